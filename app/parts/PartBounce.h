#pragma once

// Bouncing a part to a new take of its song: rendered offline on the pool with its sound,
// score dynamics and controller events into an M4A in the temporary folder, then filed as
// an imported take. One bounce at a time; it can be cancelled. A companion of the parts
// model.

#include <QString>

#include <filesystem>
#include <memory>
#include <optional>

#include "core/model/InstrumentPart.h"
#include "core/model/UUID.h"

namespace cadrillo {

class PartsModel;
struct SongNode;

class PartBounce {
  public:
    explicit PartBounce(PartsModel& parts);
    ~PartBounce();

    const std::optional<UUID>& bouncing() const;
    // Returns at once; the outcome is a new take or errorMessage.
    void bounce(const InstrumentPart& part, const SongNode& song);
    // The render stops before its next block; nothing is filed or shown.
    void cancel();
    // Where the rendered file waits until it is filed; the system's temporary folder
    // unless set.
    std::filesystem::path temporaryFolder;

  private:
    struct Job;
    PartsModel& parts_;
    std::shared_ptr<Job> job_;
};

}  // namespace cadrillo
