/*
 * Converts tunings between text and MIDI notes, and derives new tunings by moving, adding or
 * removing a string. Parsing splits the text, reads each piece, then takes the octaves as written,
 * borrows them from a preset or works them out by climbing from the lowest string. Writing goes
 * the other way and calls the parser to check that names without octaves are enough. Both
 * directions share one preset table, and the editing methods return new values, leaving the
 * original as it was.
 */
#include "core/theory/Tuning.h"

#include <algorithm>

#include "core/text/Unicode.h"
#include "core/theory/PitchClass.h"

namespace cadrillo {

namespace {

struct Piece {
    PitchClass pitchClass;
    std::optional<int> octave;
};

// One piece of a tuning text: a note letter in either case, at most one accidental, then
// optionally a one-digit octave with an optional minus sign, and nothing else.
std::optional<Piece> readPiece(std::string_view piece) {
    if (piece.empty()) return std::nullopt;
    const char letter = piece[0];
    // Lower-case letters lie 32 above their capitals in ASCII; other characters pass through and
    // fail the range test below.
    const char upperLetter =
        static_cast<char>(letter >= 'a' && letter <= 'g' ? letter - 32 : letter);
    if (upperLetter < 'A' || upperLetter > 'G') return std::nullopt;
    std::size_t i = 1;
    // The letter is already taken, so a b here is a flat: "bb" reads as B flat. The two Unicode
    // signs take several bytes, hence the step by size(). A second accidental stays in the rest
    // and fails the digit test.
    for (std::string_view accidental : {"#", "b", "\u266F", "\u266D"})
        if (piece.substr(i).starts_with(accidental)) {
            i += accidental.size();
            break;
        }
    std::string note(1, upperLetter);
    note += piece.substr(1, i - 1);
    Piece out;
    auto pitchClass = PitchClass::parse(note);
    if (!pitchClass) return std::nullopt;
    out.pitchClass = *pitchClass;
    const auto rest = piece.substr(i);
    if (rest.empty()) return out;
    const bool negative = rest[0] == '-';
    const auto digits = rest.substr(negative ? 1 : 0);
    if (digits.size() != 1 || digits[0] < '0' || digits[0] > '9') return std::nullopt;
    out.octave = negative ? -(digits[0] - '0') : digits[0] - '0';
    return out;
}

std::vector<std::string_view> splitAtWhitespace(std::string_view text) {
    std::vector<std::string_view> pieces;
    std::size_t start = 0, offset = 0;
    // Offsets count bytes, so the pieces are views into the caller's text and must not outlive it.
    // Neighbouring white space leaves offset equal to start, which adds no empty piece.
    for (auto cluster : text::graphemes(text)) {
        if (text::isWhitespace(cluster)) {
            if (offset > start) pieces.push_back(text.substr(start, offset - start));
            start = offset + cluster.size();
        }
        offset += cluster.size();
    }
    if (offset > start) pieces.push_back(text.substr(start, offset - start));
    return pieces;
}

std::string join(const std::vector<std::string>& names) {
    std::string out;
    for (const auto& n : names) {
        if (!out.empty()) out += ' ';
        out += n;
    }
    return out;
}

}  // namespace

const std::vector<Tuning::Preset>& Tuning::presets() {
    // Order matters: standard() returns the first entry, and searches stop at the first match.
    static const std::vector<Preset> table{
        {"Standard", "E A D G B E", {{40, 45, 50, 55, 59, 64}}},
        {"Drop D", "D A D G B E", {{38, 45, 50, 55, 59, 64}}},
        {"DADGAD", "D A D G A D", {{38, 45, 50, 55, 57, 62}}},
        {"Open D", "D A D F# A D", {{38, 45, 50, 54, 57, 62}}},
        {"Open G", "D G D G B D", {{38, 43, 50, 55, 59, 62}}},
        {"Open C", "C G C G C E", {{36, 43, 48, 55, 60, 64}}},
        {"FACGCE", "F A C G C E", {{41, 45, 48, 55, 60, 64}}},
        {"Half-step down", "Eb Ab Db Gb Bb Eb", {{39, 44, 49, 54, 58, 63}}},
        {"Bass", "E A D G", {{28, 33, 38, 43}}},
        {"7-string", "B E A D G B E", {{35, 40, 45, 50, 55, 59, 64}}},
    };
    return table;
}

const Tuning& Tuning::standard() {
    return presets().front().tuning;
}

std::optional<Tuning> Tuning::parse(std::string_view text) {
    const auto pieces = splitAtWhitespace(text);
    if (pieces.size() < static_cast<std::size_t>(minStrings) ||
        pieces.size() > static_cast<std::size_t>(maxStrings))
        return std::nullopt;
    std::vector<Piece> read;
    for (auto piece : pieces) {
        auto p = readPiece(piece);
        if (!p) return std::nullopt;
        read.push_back(*p);
    }
    const auto withOctave = std::count_if(read.begin(), read.end(),
                                          [](const Piece& p) { return p.octave.has_value(); });
    Tuning out;
    // With every octave given, the strings keep their written order and need not rise. E2 becomes
    // 12 * (2 + 1) + 4 = 40.
    if (withOctave == static_cast<std::ptrdiff_t>(read.size())) {
        for (const auto& p : read)
            out.notes.push_back(12 * (*p.octave + 1) + p.pitchClass.value());
        return out;
    }
    // A mixture of names with and without octaves is refused.
    if (withOctave > 0) return std::nullopt;

    // Presets are compared by pitch class, not by spelling, and a match brings the preset's own
    // octaves.
    for (const auto& preset : presets()) {
        const auto& notes = preset.tuning.notes;
        if (notes.size() != read.size()) continue;
        bool same = true;
        for (std::size_t i = 0; i < notes.size() && same; ++i)
            same = PitchClass(notes[i]) == read[i].pitchClass;
        if (same) return preset.tuning;
    }
    // The lowest string sits in the octave that begins at A; each next string is the nearest
    // note strictly above the one before with its pitch class.
    int note = PitchClass(read[0].pitchClass.value() - 9).value() + (read.size() > 5 ? 33 : 21);
    out.notes.push_back(note);
    for (std::size_t i = 1; i < read.size(); ++i) {
        int step = PitchClass(read[i].pitchClass.value() - note).value();
        // From 40 to A the step is 9 - 40 = -31, which wraps to 5 and gives 45. A repeated pitch
        // class gives 0, so it goes up a whole octave to keep the notes rising.
        note += step == 0 ? 12 : step;
        out.notes.push_back(note);
    }
    return out;
}

std::string Tuning::text() const {
    if (const Preset* p = preset()) return p->text;
    std::vector<std::string> names;
    for (int n : notes)
        names.emplace_back(PitchClass(n).name());
    std::string plain = join(names);
    // A failed parse compares unequal as well, so it also leads to names with octaves. For 28 45
    // 50 55 59 64 the plain names would read back as standard tuning with 40 at the bottom, so the
    // text begins with E1 instead.
    if (parse(plain) == *this) return plain;
    return join(stringNames());
}

const Tuning::Preset* Tuning::preset() const {
    for (const auto& p : presets())
        if (p.tuning.notes == notes) return &p;
    return nullptr;
}

Tuning Tuning::shiftString(int index, int halfSteps) const {
    if (index < 0 || index >= static_cast<int>(notes.size())) return *this;
    const long moved = static_cast<long>(notes[static_cast<std::size_t>(index)]) + halfSteps;
    // A move out of bounds is dropped whole, not cut short at the limit. Neighbouring strings
    // aren't consulted, so the result may no longer rise from string to string.
    if (moved < lowestNote || moved > highestNote) return *this;
    Tuning out = *this;
    out.notes[static_cast<std::size_t>(index)] = static_cast<int>(moved);
    return out;
}

std::optional<Tuning> Tuning::addingLowerString() const {
    if (notes.empty() || notes.size() >= static_cast<std::size_t>(maxStrings)) return std::nullopt;
    Tuning out;
    out.notes.reserve(notes.size() + 1);
    // A lowest note of 35 gains 30 below it; one of 14 would give 9, which is raised to 12.
    out.notes.push_back(std::max(notes.front() - 5, lowestNote));
    out.notes.insert(out.notes.end(), notes.begin(), notes.end());
    return out;
}

std::optional<Tuning> Tuning::removingLowestString() const {
    // Five is the smallest count that still leaves minStrings after the removal.
    if (notes.size() < 5) return std::nullopt;
    return Tuning{{notes.begin() + 1, notes.end()}};
}

std::string Tuning::noteName(int midiNote) {
    // Integer division gives the octave: 40 / 12 - 1 = 2, and 59 is still in octave 3 while 60
    // begins octave 4.
    return std::string(PitchClass(midiNote).name()) + std::to_string(midiNote / 12 - 1);
}

std::vector<std::string> Tuning::stringNames() const {
    std::vector<std::string> out;
    for (int n : notes)
        out.push_back(noteName(n));
    return out;
}

}  // namespace cadrillo
