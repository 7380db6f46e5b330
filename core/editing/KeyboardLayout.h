#pragma once

// The keys of a piano keyboard laid out in points: white keys side by side, black keys
// narrower and shorter, centred on the line after their white key and drawn over it.

#include <cstdint>
#include <optional>
#include <vector>

namespace cadrillo {

struct KeyboardLayout {
    // A black key's share of a white key's width and height.
    static constexpr double blackKeyWidth = 0.6;
    static constexpr double blackKeyHeight = 0.6;

    struct Key {
        std::uint8_t pitch = 0;
        bool isBlack = false;
        double x = 0;
        double y = 0;
        double width = 0;
        double height = 0;

        // Left and top edges included, the right edge not, the bottom edge too.
        bool contains(double px, double py) const;

        friend bool operator==(const Key&, const Key&) = default;
    };

    int lowest = 48;  // the first white key's pitch, a C
    double width = 0;
    double height = 0;
    std::vector<Key> keys;  // the white keys, then the black keys

    // `octaves` (at least 1) from `lowest` over the size; keys past 127 are left out.
    static KeyboardLayout make(int lowest, int octaves, double width, double height);

    // The pitch of the key at the point, black keys first.
    std::optional<std::uint8_t> keyAt(double x, double y) const;

    // Soft (40) at a key's top edge, loud (127) at its bottom: y as a share of the key's
    // height (y itself for a height up to 1).
    static int velocityAt(double y, double keyHeight);

    friend bool operator==(const KeyboardLayout&, const KeyboardLayout&) = default;
};

}  // namespace cadrillo
