/*
 * Turns keys and note names into a count of fifths and that count into accidentals for each
 * letter. A key goes through its tonic's name and fifthsOfName, and accidental then reads the
 * count as a prefix of the sharp or flat order.
 */
#include "core/score/KeySignature.h"

#include <algorithm>
#include <string_view>

namespace cadrillo {

namespace {

constexpr int sharpOrder[7] = {3, 0, 4, 1, 5, 2, 6};  // F C G D A E B
constexpr int flatOrder[7] = {6, 2, 5, 1, 4, 0, 3};   // B E A D G C F

constexpr std::string_view majorTonicNames[12] = {
    "C", "D\u266D", "D", "E\u266D", "E", "F", "F\u266F", "G", "A\u266D", "A", "B\u266D", "B"};
constexpr std::string_view minorTonicNames[12] = {
    "C", "C\u266F", "D", "E\u266D", "E", "F", "F\u266F", "G", "G\u266F", "A", "B\u266D", "B"};

}  // namespace

KeySignature::KeySignature(int fifths, bool minor)
    : fifths(std::clamp(fifths, -7, 7)), minor(minor) {}

// A minor key has the signature of the major key three fifths further down: C sharp is worth 7, so
// C sharp minor gets 4 sharps. The names in both tables keep the result within -6 to 6, so the
// clamp does not change it.
KeySignature::KeySignature(const MusicalKey& key) {
    const bool isMinor = key.mode == MusicalKey::Mode::minor;
    const auto tonic = static_cast<std::size_t>(key.tonic.value());
    const int worth = fifthsOfName(isMinor ? minorTonicNames[tonic] : majorTonicNames[tonic]);
    *this = KeySignature(worth - (isMinor ? 3 : 0), isMinor);
}

int KeySignature::fifthsOfName(std::string_view name) {
    static constexpr std::string_view letters = "FCGDAEB";
    if (name.empty()) return 0;
    const auto letter = letters.find(name.front());
    if (letter == std::string_view::npos) return 0;
    int worth = static_cast<int>(letter) - 1;
    // The accidental signs take three bytes in UTF-8, hence the step of 3. Other bytes are passed
    // over one at a time, so only sharps and flats count.
    for (std::size_t i = 1; i < name.size();) {
        const std::string_view rest = name.substr(i);
        if (rest.starts_with('#')) {
            worth += 7, i += 1;
        } else if (rest.starts_with("\u266F")) {
            worth += 7, i += 3;
        } else if (rest.starts_with('b')) {
            worth -= 7, i += 1;
        } else if (rest.starts_with("\u266D")) {
            worth -= 7, i += 3;
        } else {
            ++i;
        }
    }
    return worth;
}

// The signature alters the first n letters of its order: with 2 fifths these are F and C, so only
// letters 3 and 0 give 1.
int KeySignature::accidental(int letter, int fifths) {
    if (fifths > 0) {
        const int n = std::min(fifths, 7);
        return std::find(sharpOrder, sharpOrder + n, letter) != sharpOrder + n ? 1 : 0;
    }
    if (fifths < 0) {
        const int n = std::min(-fifths, 7);
        return std::find(flatOrder, flatOrder + n, letter) != flatOrder + n ? -1 : 0;
    }
    return 0;
}

int KeySignature::pitchClass(int letter) const {
    // The second modulo matters for C flat, where 0 - 1 would otherwise stay -1 instead of 11. B
    // sharp, 11 + 1, wraps to 0.
    return ((naturalPitchClasses[letter] + accidental(letter)) % 12 + 12) % 12;
}

KeySignature KeySignature::addingFifths(int count) const {
    // The sum is made in a wider type so that a large count cannot overflow. The divisions round
    // up to whole turns of twelve: 6 + 2 = 8 becomes -4, and 19 takes two turns to reach -5.
    long long f = static_cast<long long>(fifths) + count;
    // Wrapping by twelve fifths at a time gives the same key under its other name.
    if (f > 6) f -= (f - 6 + 11) / 12 * 12;
    if (f < -6) f += (-6 - f + 11) / 12 * 12;
    KeySignature out;
    out.fifths = static_cast<int>(f);
    out.minor = minor;
    return out;
}

}  // namespace cadrillo
