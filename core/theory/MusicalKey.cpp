/*
 * Names, reads and transposes keys and tests chords against them. All the arithmetic is done in
 * half steps above the tonic, folded into 0 to 11, so one degree table per mode serves every
 * tonic. Spelling is kept apart from it: major tonics use a table here, minor ones the names from
 * PitchClass.
 */
#include "core/theory/MusicalKey.h"

#include <algorithm>
#include <cctype>

#include "core/text/Unicode.h"
#include "core/theory/ChordSymbol.h"

namespace cadrillo {

namespace {

constexpr std::array<int, 7> majorDegrees{0, 2, 4, 5, 7, 9, 11};
// The natural minor scale and the raised seventh: both sevenths count as in the key.
constexpr std::array<int, 8> minorDegrees{0, 2, 3, 5, 7, 8, 10, 11};

constexpr std::array<std::string_view, 12> majorTonicNames{"C",  "Db", "D",  "Eb", "E",  "F",
                                                           "F#", "G",  "Ab", "A",  "Bb", "B"};

// Indexed by half steps above the tonic; roots outside the major scale are written as flattened
// degrees.
constexpr std::array<std::string_view, 12> numerals{"I",  "bII", "II",  "bIII", "III",  "IV",
                                                    "bV", "V",   "bVI", "VI",   "bVII", "VII"};

}  // namespace

// The same tonic can be spelled differently by mode: 1 gives "Db major" but "C# minor".
std::string MusicalKey::name() const {
    const auto i = static_cast<std::size_t>(tonic.value());
    std::string out(mode == Mode::major ? majorTonicNames[i] : tonic.minorName());
    out += mode == Mode::major ? " major" : " minor";
    return out;
}

std::optional<MusicalKey> MusicalKey::parse(std::string_view text) {
    const auto trimmed = text::trimSpaces(text);
    if (trimmed.empty()) return std::nullopt;
    // A copy with a capital first letter lets "cmin" pass the note reader, which takes capitals
    // only. The rest keeps its case, as "b" is a flat and "M" differs from "m".
    std::string upper(trimmed);
    // Only the note letters matter at the front, and they are ASCII.
    upper[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(upper[0])));
    const auto prefix = PitchClass::parsePrefix(upper);
    if (!prefix) return std::nullopt;
    const auto word = text::trimSpaces(std::string_view(upper).substr(prefix->bytes));
    Mode mode;
    const std::string lower = text::lowercased(word);
    // "M" has to be compared before lowercasing, otherwise "CM" would be read as C minor. A note
    // without a word after it is major.
    if (word.empty() || word == "M" || lower == "major" || lower == "maj")
        mode = Mode::major;
    else if (lower == "minor" || lower == "min" || lower == "m" || lower == "-")
        mode = Mode::minor;
    else
        return std::nullopt;
    return MusicalKey{prefix->pitchClass, mode};
}

const std::array<MusicalKey, 24>& MusicalKey::all() {
    static const std::array<MusicalKey, 24> keys = [] {
        std::array<MusicalKey, 24> out{};
        for (int t = 0; t < 12; ++t) {
            out[static_cast<std::size_t>(2 * t)] = {PitchClass(t), Mode::major};
            out[static_cast<std::size_t>(2 * t + 1)] = {PitchClass(t), Mode::minor};
        }
        return out;
    }();
    return keys;
}

std::span<const int> MusicalKey::scaleDegrees() const {
    if (mode == Mode::major) return majorDegrees;
    return minorDegrees;
}

// Negative distances are fine: C in A minor is 0 - 9 = -9, which folds to 3, the minor third.
bool MusicalKey::containsDegree(int halfStepsAboveTonic) const {
    const int d = PitchClass(halfStepsAboveTonic).value();
    const auto degrees = scaleDegrees();
    return std::find(degrees.begin(), degrees.end(), d) != degrees.end();
}

bool MusicalKey::isDiatonic(const ChordSymbol& chord) const {
    for (int pc : chord.pitchClasses())
        if (!containsDegree(pc - tonic.value())) return false;
    return true;
}

std::string MusicalKey::numeral(const ChordSymbol& chord) const {
    // In C major a minor chord on A is 9 half steps up, so "VI" becomes "vi". The quality signs
    // are added after the lowercasing.
    std::string out(numerals[static_cast<std::size_t>(chord.root().interval(tonic))]);
    if (chord.quality().isMinor()) out = text::asciiLowercased(out);
    const auto& suffix = chord.quality().suffix;
    if (suffix == "dim" || suffix == "dim7") out += "\u00B0";
    if (suffix == "m7b5") out += "\u00F8";
    return out;
}

MusicalKey MusicalKey::parallel() const {
    return {tonic, mode == Mode::major ? Mode::minor : Mode::major};
}

MusicalKey MusicalKey::transposed(int halfSteps) const {
    return {tonic.transposed(halfSteps), mode};
}

}  // namespace cadrillo
