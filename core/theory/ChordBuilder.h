#pragma once

// The state of the fret-by-fret chord editor: a tuning, a capo and one optional fret per
// string, with the edits the editor's fretboard makes and the names it shows.

#include <optional>
#include <string>
#include <vector>

#include "core/theory/ChordNamer.h"
#include "core/theory/Tuning.h"

namespace cadrillo {

struct ChordBuilder {
    Tuning tuning;
    int capo = 0;  // half steps added to every string
    // One per string, lowest first: none is muted, 0 open, n fret n counted from the capo.
    std::vector<std::optional<int>> frets;

    static constexpr int maxFret = 15;

    // Frets are taken only when there is one per string (those above maxFret become maxFret);
    // otherwise every string starts muted.
    ChordBuilder(Tuning tuning, int capo,
                 std::optional<std::vector<std::optional<int>>> frets = std::nullopt);

    // Frets the string, or mutes it when it already has that fret; out-of-range taps are ignored.
    void tapFret(int string, int fret);
    // An open string becomes muted; a muted or fretted one becomes open.
    void toggleOpen(int string);

    // Sounding MIDI notes in string order.
    std::vector<int> pitches() const;
    // Up to six names: of the shape as fingered when ignoring the capo, else of what sounds.
    std::vector<ChordNamer::Candidate> candidates(bool ignoringCapo) const;
    // One note name per sounding note; sharps when the best chord lives in a sharp key.
    std::vector<std::string> noteNames() const;
    // One interval name per sounding note, counted from the lowest note.
    std::vector<std::string> intervalNames() const;
    // "R", "b2" ... "7" for a number of half steps, taken modulo 12.
    static std::string intervalName(int halfSteps);

    friend bool operator==(const ChordBuilder&, const ChordBuilder&) = default;
};

}  // namespace cadrillo
