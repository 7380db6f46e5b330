#pragma once

// Bouncing a part to a new take of its song: rendered on the pool with its sound, score
// dynamics and controller events into an M4A in the temporary folder, then filed as an
// imported take. One bounce at a time; cancelling stops the render before its next block
// and leaves nothing behind. A companion of the parts model.

#include <memory>
#include <optional>
#include <stop_token>

#include "core/model/InstrumentPart.h"
#include "core/model/UUID.h"

namespace cadrillo {

class PartsModel;
struct SongNode;

class PartBounce {
  public:
    explicit PartBounce(PartsModel& parts) : parts_(parts) {}
    // Stops a render under way; its outcome is then dropped.
    ~PartBounce();

    const std::optional<UUID>& bouncing() const;
    // Returns at once; the outcome is a new take or errorMessage.
    void bounce(const InstrumentPart& part, const SongNode& song);
    // Nothing is filed or shown.
    void cancel();

  private:
    PartsModel& parts_;
    std::shared_ptr<std::stop_source> running_;
    std::optional<UUID> bouncing_;
};

}  // namespace cadrillo
