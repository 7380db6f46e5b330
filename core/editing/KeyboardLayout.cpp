/*
 * Builds a row of piano keys as rectangles and answers which key a point hits and how hard. make
 * appends the white keys first and then the black ones, which overlap them. keyAt therefore has to
 * try black keys before white. velocityAt depends on no layout, just on a height and a distance
 * down the key.
 */
#include "core/editing/KeyboardLayout.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <utility>

namespace cadrillo {

namespace {

constexpr std::array<int, 7> whiteSemitones{0, 2, 4, 5, 7, 9, 11};
// Each black key's semitone and the white key it follows.
constexpr std::array<std::pair<int, int>, 5> blackKeys{{{1, 0}, {3, 1}, {6, 3}, {8, 4}, {10, 5}}};

// A MIDI note, or none past 127 (or below 0).
std::optional<std::uint8_t> midiNote(std::int64_t pitch) {
    if (pitch < 0 || pitch > 127) return std::nullopt;
    return static_cast<std::uint8_t>(pitch);
}

}  // namespace

bool KeyboardLayout::Key::contains(double px, double py) const {
    return px >= x && px < x + width && py >= y && py <= y + height;
}

KeyboardLayout KeyboardLayout::make(int lowest, int octaves, double width, double height) {
    // Bounded so that the count of white keys stays small enough to count in.
    const std::int64_t n = std::clamp(octaves, 1, 1 << 20);
    // One white key's width; seven of them make an octave.
    const double k = width / static_cast<double>(7 * n);
    KeyboardLayout out{lowest, width, height, {}};
    for (std::int64_t i = 0; i < 7 * n; ++i) {
        if (lowest + 12 * (i / 7) > 127) break;  // every later key is higher still
        // A pitch below 0 is skipped, but i still advances, so the remaining keys keep their
        // places and a gap is left.
        const auto pitch = midiNote(lowest + 12 * (i / 7) + whiteSemitones[i % 7]);
        if (pitch) out.keys.push_back({*pitch, false, static_cast<double>(i) * k, 0, k, height});
    }
    const double b = blackKeyWidth * k;
    for (std::int64_t o = 0; o < n && lowest + 12 * o <= 127; ++o) {
        for (const auto& [semitone, index] : blackKeys) {
            const auto pitch = midiNote(lowest + 12 * o + semitone);
            if (!pitch) continue;
            // With white keys 100 wide, b is 60, and the first black key (index 0) starts at 100 -
            // 30 = 70 and ends at 130, centred on the line at 100.
            const double x = k * static_cast<double>(7 * o + index + 1) - b / 2;
            out.keys.push_back({*pitch, true, x, 0, b, blackKeyHeight * height});
        }
    }
    return out;
}

std::optional<std::uint8_t> KeyboardLayout::keyAt(double x, double y) const {
    // Black keys sit at the end of the list, so searching backwards meets them first.
    for (auto it = keys.rbegin(); it != keys.rend(); ++it)
        if (it->isBlack && it->contains(x, y)) return it->pitch;
    for (const auto& key : keys)
        if (!key.isBlack && key.contains(x, y)) return key.pitch;
    return std::nullopt;
}

int KeyboardLayout::velocityAt(double y, double keyHeight) {
    const double f = keyHeight > 1 ? y / keyHeight : y;
    if (!(f > 0)) return 40;  // NaN too
    if (f > 1) return 127;
    // Halfway down, 40 + 43.5 = 83.5 rounds to 84.
    return static_cast<int>(std::round(40 + 87 * f));
}

}  // namespace cadrillo
