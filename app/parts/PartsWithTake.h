#pragma once

// A part made from a take heard with that take, beat for beat: the part rendered onto the
// take's own beat times off the main thread and played over the take by the song player;
// and the parts of a take kept on its beats when its bar one moves. A companion of the
// parts model.

#include <cstdint>
#include <memory>
#include <optional>

#include "core/model/InstrumentPart.h"
#include "core/model/UUID.h"

namespace cadrillo {

class PartsModel;
struct SongNode;
struct Take;

class PartsWithTake {
  public:
    explicit PartsWithTake(PartsModel& parts);
    ~PartsWithTake();

    const std::optional<UUID>& preparingWithTake() const;
    // Returns at once; the part then plays over its take, or errorMessage says why not.
    void playWithTake(const InstrumentPart& part, const SongNode& song, bool wholeTake);
    void followBarOne(const Take& take, const SongNode& song, std::int64_t shift);

  private:
    struct Render;
    PartsModel& parts_;
    std::shared_ptr<Render> render_;
};

}  // namespace cadrillo
