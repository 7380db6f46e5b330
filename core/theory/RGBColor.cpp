/*
 * Holds the theme's fixed colours and the colour arithmetic: luminance, the contrast built on it,
 * mixing and hashing. The theme colours are statics created on first use, so the returned
 * references stay valid after the call.
 */
#include "core/theory/RGBColor.h"

#include <algorithm>
#include <cmath>
#include <functional>

namespace cadrillo {

// 0x39FF14 splits into 57, 255 and 20, each divided by 255.
RGBColor RGBColor::fromHex(std::uint64_t rgb) {
    return {static_cast<double>((rgb >> 16) & 0xFF) / 255,
            static_cast<double>((rgb >> 8) & 0xFF) / 255, static_cast<double>(rgb & 0xFF) / 255};
}

const RGBColor& RGBColor::themeAccent() {
    static const RGBColor accent{57.0 / 255, 255.0 / 255, 20.0 / 255};
    return accent;
}

const RGBColor& RGBColor::themeBackground() {
    static const RGBColor background{5.0 / 255, 17.0 / 255, 5.0 / 255};
    return background;
}

const RGBColor& RGBColor::themeSurface() {
    static const RGBColor surface{11.0 / 255, 28.0 / 255, 11.0 / 255};
    return surface;
}

const RGBColor& RGBColor::themeInk() {
    static const RGBColor ink{228.0 / 255, 239.0 / 255, 226.0 / 255};
    return ink;
}

const RGBColor& RGBColor::themeMutedInk() {
    static const RGBColor ink{127.0 / 255, 151.0 / 255, 126.0 / 255};
    return ink;
}

const RGBColor& RGBColor::themeWarning() {
    static const RGBColor warning{255.0 / 255, 69.0 / 255, 58.0 / 255};
    return warning;
}

const RGBColor& RGBColor::themeYellow() {
    static const RGBColor yellow{242.0 / 255, 217.0 / 255, 78.0 / 255};
    return yellow;
}

const RGBColor& RGBColor::themeOrange() {
    static const RGBColor orange{255.0 / 255, 159.0 / 255, 67.0 / 255};
    return orange;
}

const RGBColor& RGBColor::themeSky() {
    static const RGBColor sky{79.0 / 255, 216.0 / 255, 255.0 / 255};
    return sky;
}

// Undoes the sRGB transfer curve before weighting, because the weights hold for linear light. They
// add up to 1, so white comes out as 1.
double RGBColor::luminance() const {
    const auto linear = [](double c) {
        return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * linear(red) + 0.7152 * linear(green) + 0.0722 * linear(blue);
}

// The order of the arguments does not matter. The 0.05 keeps the division defined for black: white
// on black is 1.05 / 0.05 = 21.
double RGBColor::contrastRatio(const RGBColor& a, const RGBColor& b) {
    const double la = a.luminance(), lb = b.luminance();
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// From 0.2 towards 0.6 with an amount of 0.5 gives 0.4.
RGBColor RGBColor::mixed(const RGBColor& other, double amount) const {
    return {red + (other.red - red) * amount, green + (other.green - green) * amount,
            blue + (other.blue - blue) * amount};
}

}  // namespace cadrillo

std::size_t std::hash<cadrillo::RGBColor>::operator()(
    const cadrillo::RGBColor& color) const noexcept {
    // +0 and -0 are equal, so they must hash alike.
    const auto channel = [](double value) { return std::hash<double>{}(value == 0 ? 0.0 : value); };
    // Each channel is folded into the running seed, so the order of the channels affects the hash.
    std::size_t seed = channel(color.red);
    for (double value : {color.green, color.blue})
        seed ^= channel(value) + 0x9e3779b97f4a7c15ULL + (seed << 6) + (seed >> 2);
    return seed;
}
