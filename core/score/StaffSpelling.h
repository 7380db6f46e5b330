#pragma once

// How one staff writes its notes: each pitch spelled and given the accidental it prints,
// walking the staff's events with the accidentals in force in each measure. The engraving
// and the MusicXML writer both take their spelling from here, so that a document read by
// another program shows what the score shows.

#include <cstddef>
#include <optional>
#include <vector>

#include "core/model/TimeUnits.h"
#include "core/score/ScoreReading.h"
#include "core/score/ScoreStaffSetup.h"
#include "core/score/SpelledPitch.h"

namespace cadrillo {

// One pitch of an event as written.
struct SpelledNote {
    SpelledPitch spelled;
    std::optional<int> accidental;  // the alteration printed before the head, if any

    friend bool operator==(const SpelledNote&, const SpelledNote&) = default;
};

class StaffSpelling {
  public:
    // The setup's key, shift and stored spellings are used; `barTicks` makes each event's
    // tick from its measure.
    StaffSpelling(const std::vector<ScoreMeasure>& measures, const ScoreStaffSetup& setup,
                  ScoreTicks barTicks);

    // The notes of one event in the order of its pitches; none for a rest or an event
    // beyond the staff.
    const std::vector<SpelledNote>& notes(std::size_t measure, std::size_t event) const;

  private:
    std::vector<std::vector<std::vector<SpelledNote>>> notes_;  // measure, event, pitch
};

}  // namespace cadrillo
