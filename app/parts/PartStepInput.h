#pragma once

// Step input: a part written one key at a time at its cursor, each key a note of the
// chosen length moving the cursor on (or stacked in chord mode), with rests and sustains;
// each note one undo step through the parts model's commit, the part grown up to its last
// bar. On for at most one part. A companion of the parts model.

#include <cstdint>
#include <memory>
#include <optional>
#include <unordered_map>
#include <utility>
#include <vector>

#include "core/editing/StepInput.h"
#include "core/editing/StepInputSession.h"
#include "core/library/SongNode.h"
#include "core/model/InstrumentPart.h"
#include "core/model/PartNote.h"
#include "core/model/UUID.h"

namespace cadrillo {

class PartsModel;
struct LibrarySnapshot;

class PartStepInput {
  public:
    explicit PartStepInput(PartsModel& parts) : parts_(parts) {}

    const std::optional<UUID>& stepInputPart() const { return part_; }
    bool isStepInputOn(const UUID& partID) const { return part_ == partID; }
    void setStepInput(bool on, const UUID& partID);
    const StepInput& stepInput() const { return input_; }
    void setStepInputSettings(const StepInput& input);

    void stepKey(std::uint8_t pitch, const UUID& partID);
    void stepRest(const UUID& partID);
    void stepSustain(const UUID& partID);
    // A key let go: it no longer joins the next key's chord.
    void release(std::uint8_t pitch);

    // The part with its song in the current snapshot, by the part's id.
    std::optional<std::pair<SongNode, InstrumentPart>> partContext(const UUID& partID);

  private:
    StepInputSession currentStepSession(const InstrumentPart& part) const;
    // The part's notes and record as the shown snapshot has them.
    struct Fitted {
        std::vector<PartNote> notes;
        InstrumentPart part;
    };
    // None when the end passes the last bar or the part cannot be read.
    std::optional<Fitted> fitStepLength(const InstrumentPart& part, const SongNode& song,
                                        double end);

    PartsModel& parts_;
    std::optional<UUID> part_;
    StepInput input_;
    std::optional<StepInputSession> session_;
    // Each part's song in the snapshot the index was made from.
    std::weak_ptr<const LibrarySnapshot> indexed_;
    std::unordered_map<UUID, UUID> songOfPart_;
};

}  // namespace cadrillo
