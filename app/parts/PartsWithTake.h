#pragma once

// A part made from a take heard with that take, beat for beat: the part rendered onto the
// take's own beat times on the pool and played over the take by the song player; and the
// parts of a take kept on its beats when its bar one moves. A companion of the parts
// model.

#include <cstdint>
#include <optional>
#include <stop_token>
#include <vector>

#include "core/model/InstrumentPart.h"
#include "core/model/UUID.h"

namespace cadrillo {

class PartsModel;
struct SongNode;
struct Take;

class PartsWithTake {
  public:
    // Playback starts this long before the cursor's beat.
    static constexpr double leadIn = 0.5;

    explicit PartsWithTake(PartsModel& parts) : parts_(parts) {}
    // A render under way stops before its next block.
    ~PartsWithTake() { stop_.request_stop(); }

    const std::optional<UUID>& preparingWithTake() const;
    // Returns at once; the part then plays over its take, or errorMessage says why not.
    // With `wholeTake` a part made from a stem plays over the take the stem came from.
    void playWithTake(const InstrumentPart& part, const SongNode& song, bool wholeTake);
    void followBarOne(const Take& take, const SongNode& song, std::int64_t shift);
    // The song's parts, in its order, made from the take or from one of its stems.
    std::vector<InstrumentPart> linkedParts(const Take& take, const SongNode& song) const;

  private:
    void setPreparing(std::optional<UUID> partID);

    PartsModel& parts_;
    std::stop_source stop_;
    std::optional<UUID> preparingWithTake_;
};

}  // namespace cadrillo
