#pragma once

// A part's notes read as notation: measures of notated events per staff, and where each
// note of the part was placed. Ticks are score ticks; a placement's ticks count from the
// part's start, an event's start from its own measure's start.

#include <cstdint>
#include <optional>
#include <type_traits>
#include <vector>

#include "core/model/TimeUnits.h"
#include "core/score/NoteValue.h"

namespace cadrillo {

// A note, a chord or a rest of one measure.
struct ScoreEvent {
    ScoreTicks start{0};
    // As played: a dotted quarter 72, a triplet eighth 16, a measure rest the whole bar.
    ScoreTicks ticks{0};
    // As written: a triplet eighth is an eighth, a dotted quarter a quarter.
    NoteValue value = NoteValue::quarter;
    std::int64_t dots = 0;
    // MIDI pitches, lowest first; none for a rest.
    std::vector<std::int64_t> pitches;
    bool tiedToNext = false;
    bool triplet = false;
    bool measureRest = false;
    // For each pitch, the indices of the part's notes sounding it here.
    std::vector<std::vector<std::int64_t>> sources;

    bool isRest() const { return pitches.empty(); }

    friend bool operator==(const ScoreEvent&, const ScoreEvent&) = default;
};

struct ScoreMeasure {
    std::vector<ScoreEvent> events;

    friend bool operator==(const ScoreMeasure&, const ScoreMeasure&) = default;
};

// Where one note of the part is written.
struct ScorePlacement {
    std::int64_t index = 0;  // the note's position in the part's note list
    std::int64_t staff = 0;  // 0 the top staff
    ScoreTicks tick{0};      // where the note's written chord starts
    ScoreTicks endTick{0};   // where the note's own written length ends
    // endTick, cut where the next chord of the staff starts.
    ScoreTicks shownEnd{0};
    // False for a note left out of the notation; its ticks are then its own, rounded.
    bool shown = true;

    ScorePlacement() = default;
    ScorePlacement(std::int64_t index, std::int64_t staff, ScoreTicks tick, ScoreTicks endTick,
                   ScoreTicks shownEnd, bool shown)
        : index(index),
          staff(staff),
          tick(tick),
          endTick(endTick),
          shownEnd(shownEnd),
          shown(shown) {}
    // Shown to its own end.
    ScorePlacement(std::int64_t index, std::int64_t staff, ScoreTicks tick, ScoreTicks endTick,
                   bool shown = true)
        : ScorePlacement(index, staff, tick, endTick, endTick, shown) {}
    // A number in the last place would quietly become `shown`.
    template <class T>
    requires(!std::is_same_v<T, bool>)
        ScorePlacement(std::int64_t, std::int64_t, ScoreTicks, ScoreTicks, T)
    = delete;

    friend bool operator==(const ScorePlacement&, const ScorePlacement&) = default;
};

struct ScoreReading {
    // Top staff first; every staff has as many measures.
    std::vector<std::vector<ScoreMeasure>> staves;
    // Ordered by note index, at most one per note.
    std::vector<ScorePlacement> placements;

    // The first placement of the note, or none.
    std::optional<ScorePlacement> placement(std::int64_t noteIndex) const;

    friend bool operator==(const ScoreReading&, const ScoreReading&) = default;
};

}  // namespace cadrillo
