#pragma once

// Which takes feed a follow (the clearest stems for words and for chords) and how chord
// spans found on one take move onto another.

#include <optional>
#include <utility>
#include <vector>

#include "core/model/BeatMap.h"
#include "core/model/ChordSpan.h"
#include "core/model/StemPart.h"
#include "core/model/Take.h"
#include "core/model/UUID.h"

namespace cadrillo::FollowSources {

struct Sources {
    Take words;                // listened to for the sung words
    Take chords;               // whose notes give the chords
    std::optional<Take> bass;  // heard beside the chord stem
    // The bass stem when the chords are heard on the take itself: it only names which of a
    // chord's own tones lies lowest.
    std::optional<Take> slashBass;
    friend bool operator==(const Sources&, const Sources&) = default;
};

// For a take and the song's takes in stored order: its vocals stem for words, its
// guitar or piano stem for chords, else the take itself, with the bass stem beside a chord
// stem, else under the take for the slash bass.
Sources takes(const Take& take, const std::vector<Take>& songTakes);
std::pair<Take, Take> wordAndChordTakes(const Take& take, const std::vector<Take>& songTakes);
// The first take that is this stem.
std::optional<Take> stem(StemPart part, const std::vector<Take>& takes);
// The song's chords take when it is another recording than the followed take.
std::optional<Take> chordsTake(const UUID& takeID, const std::vector<Take>& songTakes,
                               const std::optional<UUID>& chordsTakeID);

// Spans moved by an offset in seconds, times rounded to microseconds. Starts before the
// take clamp to 0 and spans that end by then are dropped: a stored span starts at 0 or
// later.
std::vector<ChordSpan> shifted(const std::vector<ChordSpan>& spans, Seconds offset);
// Spans moved from the source take's beat grid onto the target's, bar one onto bar one;
// unchanged when either take has no beat map. Clamped and dropped as shifted.
std::vector<ChordSpan> mapped(const std::vector<ChordSpan>& spans,
                              const std::optional<BeatMap>& source,
                              const std::optional<BeatMap>& target);

}  // namespace cadrillo::FollowSources
