/*
 * Holds the edits and derived names of the chord editor. The two edit methods change only the
 * stored frets; everything shown is worked out anew from them through ChordShape::pitches, so no
 * cached name can go stale. Pitches skip muted strings, so the name lists run parallel to the
 * sounding notes and not to the strings.
 */
#include "core/theory/ChordBuilder.h"

#include <algorithm>
#include <array>

#include "core/theory/ChordShape.h"

namespace cadrillo {

ChordBuilder::ChordBuilder(Tuning tuning_, int capo_,
                           std::optional<std::vector<std::optional<int>>> frets_)
    : tuning(std::move(tuning_)), capo(capo_) {
    // The count is compared with the member tuning, because the parameter has already been moved
    // from.
    if (frets_ && frets_->size() == tuning.notes.size()) {
        frets = std::move(*frets_);
        for (auto& fret : frets)
            if (fret && *fret > maxFret) fret = maxFret;
    } else {
        frets.assign(tuning.notes.size(), std::nullopt);
    }
}

void ChordBuilder::tapFret(int string, int fret) {
    if (string < 0 || static_cast<std::size_t>(string) >= frets.size() || fret < 1 ||
        fret > maxFret)
        return;
    auto& current = frets[static_cast<std::size_t>(string)];
    // A muted string holds no value and never equals a fret, so tapping it sets the fret.
    if (current == fret)
        current.reset();
    else
        current = fret;
}

void ChordBuilder::toggleOpen(int string) {
    if (string < 0 || static_cast<std::size_t>(string) >= frets.size()) return;
    auto& current = frets[static_cast<std::size_t>(string)];
    if (current == 0)
        current.reset();
    else
        current = 0;
}

std::vector<int> ChordBuilder::pitches() const {
    return ChordShape{frets}.pitches(tuning, capo);
}

std::vector<ChordNamer::Candidate> ChordBuilder::candidates(bool ignoringCapo) const {
    // Leaving out the capo names the fingered shape: an E shape behind capo 1 is E here, but F as
    // it sounds.
    return ChordNamer::candidates(ChordShape{frets}.pitches(tuning, ignoringCapo ? 0 : capo), 6);
}

std::vector<std::string> ChordBuilder::noteNames() const {
    const auto notes = pitches();
    bool sharps = false;
    const auto best = ChordNamer::candidates(notes, 6);
    if (!best.empty()) {
        const auto& symbol = best.front().symbol;
        // A minor chord is spelled like its relative major, three half steps up: E minor (4) goes
        // by G (7) and gets sharps, A minor (9) by C (0) and does not. With no candidate the flag
        // stays false.
        const PitchClass major =
            symbol.quality().isMinor() ? symbol.root().transposed(3) : symbol.root();
        constexpr std::array<int, 7> sharpKeys{1, 2, 4, 6, 7, 9, 11};
        sharps = std::find(sharpKeys.begin(), sharpKeys.end(), major.value()) != sharpKeys.end();
    }
    std::vector<std::string> names;
    for (int note : notes) {
        const PitchClass pc(note);
        names.emplace_back(sharps ? pc.sharpName() : pc.name());
    }
    return names;
}

std::vector<std::string> ChordBuilder::intervalNames() const {
    const auto notes = pitches();
    if (notes.empty()) return {};
    // The reference is the lowest pitch, which need not be on the first string nor be the chord's
    // root.
    const int lowest = *std::min_element(notes.begin(), notes.end());
    std::vector<std::string> names;
    for (int note : notes)
        names.push_back(intervalName(note - lowest));
    return names;
}

std::string ChordBuilder::intervalName(int halfSteps) {
    static const std::array<const char*, 12> names{"R",  "b2", "2",  "b3", "3",  "4",
                                                   "b5", "5",  "b6", "6",  "b7", "7"};
    // Octaves drop out: 16 half steps reduce to 4, which is "3".
    return names[static_cast<std::size_t>(PitchClass(halfSteps).value())];
}

}  // namespace cadrillo
