#pragma once

// Names a set of sounding notes: every played pitch class is tried as a root against every
// chord quality, and the matches are ranked by a fixed score, whole chords first.

#include <string>
#include <vector>

#include "core/theory/ChordSymbol.h"

namespace cadrillo::ChordNamer {

struct Candidate {
    ChordSymbol symbol;
    double score = 0;  // higher is better

    std::string description() const { return symbol.description(); }
    friend bool operator==(const Candidate&, const Candidate&) = default;
};

// At most `limit` chord names for the MIDI notes (any order, repeats allowed), best first;
// none for fewer than two different pitch classes. A chord with a third whose every tone
// sounds comes before the others whatever their scores; notes no chord explains whole, but a
// triad over another bass does, are also named as that slash chord, last.
std::vector<Candidate> candidates(const std::vector<int>& midiNotes, int limit);

}  // namespace cadrillo::ChordNamer
