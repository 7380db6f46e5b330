/*
 * Spells the twelve pitch classes and reads them back from text. The constructor keeps the value
 * within 0 to 11, which is why the name tables are indexed without a check. Reading works on whole
 * characters; parse builds on parsePrefix and differs in demanding that nothing is left over.
 */
#include "core/theory/PitchClass.h"

#include <array>

#include "core/text/Unicode.h"

namespace cadrillo {

namespace {

constexpr std::array<std::string_view, 12> generalNames{"C",  "C#", "D",  "Eb", "E",  "F",
                                                        "F#", "G",  "Ab", "A",  "Bb", "B"};
constexpr std::array<std::string_view, 12> sharpNames{"C",  "C#", "D",  "D#", "E",  "F",
                                                      "F#", "G",  "G#", "A",  "A#", "B"};
constexpr std::array<std::string_view, 12> minorNames{"C",  "C#", "D",  "Eb", "E",  "F",
                                                      "F#", "G",  "G#", "A",  "Bb", "B"};

// Takes one grapheme cluster; a letter that carries a combining mark is longer than one byte and
// is refused.
std::optional<int> letterValue(std::string_view c) {
    if (c.size() != 1) return std::nullopt;
    switch (c[0]) {
        case 'C':
            return 0;
        case 'D':
            return 2;
        case 'E':
            return 4;
        case 'F':
            return 5;
        case 'G':
            return 7;
        case 'A':
            return 9;
        case 'B':
            return 11;
        default:
            return std::nullopt;
    }
}

// 0 means the character is not an accidental and ends the reading.
int accidentalStep(std::string_view c) {
    if (c == "#" || c == "\u266F") return 1;
    if (c == "b" || c == "\u266D") return -1;
    return 0;
}

}  // namespace

std::string_view PitchClass::name() const {
    return generalNames[static_cast<std::size_t>(value_)];
}
std::string_view PitchClass::sharpName() const {
    return sharpNames[static_cast<std::size_t>(value_)];
}
std::string_view PitchClass::minorName() const {
    return minorNames[static_cast<std::size_t>(value_)];
}

std::optional<PitchClass::Prefix> PitchClass::parsePrefix(std::string_view text) {
    if (text.empty()) return std::nullopt;
    // Only the first three characters can matter; cut them off a short head of the text
    // so long texts are not segmented in full.
    const auto chars = text::graphemes(text.substr(0, std::min<std::size_t>(text.size(), 64)));
    if (chars.empty()) return std::nullopt;
    auto letter = letterValue(chars[0]);
    if (!letter) return std::nullopt;
    int value = *letter;
    Prefix out;
    out.length = 1;
    out.bytes = chars[0].size();
    // Accidentals add up, and the sum may leave the octave until the constructor folds it: "Cb" is
    // 0 - 1 = -1, thus 11, and "F##" is 5 + 2 = 7. A third accidental is left unread.
    for (std::size_t i = 1; i < chars.size() && i <= 2; ++i) {
        const int step = accidentalStep(chars[i]);
        if (step == 0) break;
        value += step;
        ++out.length;
        out.bytes += chars[i].size();
    }
    out.pitchClass = PitchClass(value);
    return out;
}

// The byte count tells whether the whole text was used: for "C#m" the prefix takes 2 of 3 bytes,
// so the result is none.
std::optional<PitchClass> PitchClass::parse(std::string_view text) {
    const auto trimmed = text::trimSpaces(text);
    const auto prefix = parsePrefix(trimmed);
    if (!prefix || prefix->bytes != trimmed.size()) return std::nullopt;
    return prefix->pitchClass;
}

}  // namespace cadrillo
