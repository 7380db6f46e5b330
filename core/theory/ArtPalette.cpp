#include "core/theory/ArtPalette.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace cadrillo::ArtPalette {

namespace {

struct HSV {
    double hue = 0;  // 0 to 1
    double saturation = 0;
    double value = 0;
};

HSV toHSV(const RGBColor& c) {
    const double maxC = std::max({c.red, c.green, c.blue});
    const double minC = std::min({c.red, c.green, c.blue});
    const double delta = maxC - minC;
    HSV out;
    out.value = maxC;
    out.saturation = maxC > 0 ? delta / maxC : 0;
    if (delta > 0) {
        double h;
        if (maxC == c.red)
            h = std::fmod((c.green - c.blue) / delta, 6.0);
        else if (maxC == c.green)
            h = (c.blue - c.red) / delta + 2;
        else
            h = (c.red - c.green) / delta + 4;
        h /= 6;
        if (h < 0) h += 1;
        out.hue = h;
    }
    return out;
}

RGBColor toRGB(const HSV& hsv) {
    const double h = std::fmod(hsv.hue, 1.0) * 6;
    const double c = hsv.value * hsv.saturation;
    const double x = c * (1 - std::fabs(std::fmod(h, 2.0) - 1));
    const double m = hsv.value - c;
    double r = 0, g = 0, b = 0;
    switch (static_cast<int>(h)) {
        case 0:
            r = c, g = x;
            break;
        case 1:
            r = x, g = c;
            break;
        case 2:
            g = c, b = x;
            break;
        case 3:
            g = x, b = c;
            break;
        case 4:
            r = x, b = c;
            break;
        default:
            r = c, b = x;
            break;
    }
    return {r + m, g + m, b + m};
}

}  // namespace

std::optional<RGBColor> accentColor(const std::vector<RGBColor>& pixels, const RGBColor& background,
                                    double minimumContrast) {
    struct Bin {
        double weight = 0, red = 0, green = 0, blue = 0;
    };
    std::array<Bin, 12> bins{};
    for (const auto& p : pixels) {
        const HSV hsv = toHSV(p);
        if (!(hsv.value > 0.2 && hsv.saturation > 0.35)) continue;
        const double w = hsv.value * hsv.saturation * hsv.saturation;
        auto& bin = bins[std::min<std::size_t>(static_cast<std::size_t>(hsv.hue * 12), 11)];
        bin.weight += w;
        bin.red += w * p.red;
        bin.green += w * p.green;
        bin.blue += w * p.blue;
    }
    const auto strongest = std::max_element(
        bins.begin(), bins.end(), [](const Bin& a, const Bin& b) { return a.weight < b.weight; });
    if (strongest->weight <= 0 || strongest->weight < 0.02 * static_cast<double>(pixels.size()))
        return std::nullopt;
    RGBColor color{strongest->red / strongest->weight, strongest->green / strongest->weight,
                   strongest->blue / strongest->weight};
    HSV hsv = toHSV(color);
    hsv.saturation = std::max(hsv.saturation, 0.75);
    const bool darkBackground = background.luminance() <= 0.5;
    if (darkBackground) hsv.value = 1;
    color = toRGB(hsv);
    const double target = darkBackground ? 1.0 : 0.0;
    for (int i = 0; i < 20 && RGBColor::contrastRatio(color, background) < minimumContrast; ++i) {
        color.red += (target - color.red) * 0.1;
        color.green += (target - color.green) * 0.1;
        color.blue += (target - color.blue) * 0.1;
    }
    return color;
}

}  // namespace cadrillo::ArtPalette
