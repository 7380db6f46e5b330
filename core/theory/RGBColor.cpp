#include "core/theory/RGBColor.h"

#include <algorithm>
#include <cmath>

namespace cadrillo {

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

double RGBColor::luminance() const {
    const auto linear = [](double c) {
        return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * linear(red) + 0.7152 * linear(green) + 0.0722 * linear(blue);
}

double RGBColor::contrastRatio(const RGBColor& a, const RGBColor& b) {
    const double la = a.luminance(), lb = b.luminance();
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

}  // namespace cadrillo
