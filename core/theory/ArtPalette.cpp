/*
 * Picks an accent colour by a weighted vote. Each pixel that is bright and saturated enough adds
 * its weight and weighted channels to one of twelve hue bins, and the heaviest bin's mean colour
 * wins. That mean is made vivid for the background, then blended toward white or black until the
 * contrast suffices or the moves run out. The hue helpers expect the value and chroma of the same
 * colour that is passed in.
 */
#include "core/theory/ArtPalette.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace cadrillo::ArtPalette {

namespace {

constexpr int hueBins = 12;
constexpr double minimumValue = 0.2;
constexpr double minimumSaturation = 0.35;
constexpr double minimumShare = 0.02;
constexpr double vividSaturation = 0.75;
constexpr int contrastMoves = 20;

struct Bin {
    double weight = 0, red = 0, green = 0, blue = 0;
};

// The hue in 0 to 1 of a colour whose value and chroma are given; red wins a tie for
// the largest channel, then green.
double hue(const RGBColor& c, double value, double chroma) {
    // A grey has no hue; returning 0 here also avoids dividing by zero below.
    if (chroma <= 0) return 0;
    double h6;
    if (value == c.red)
        h6 = std::fmod((c.green - c.blue) / chroma, 6.0);
    else if (value == c.green)
        h6 = (c.blue - c.red) / chroma + 2;
    else
        h6 = (c.red - c.green) / chroma + 4;
    const double h = h6 / 6;
    // Reds leaning to blue come out negative and wrap round: (1, 0, 0.25) gives -0.25 / 6, about
    // -0.042, so 0.958, which is bin 11.
    return h < 0 ? h + 1 : h;
}

int binOf(const RGBColor& c, double value, double chroma) {
    // The modulo matters when rounding makes the hue exactly 1: 1 * 12 would index past the last
    // bin, and instead wraps to bin 0.
    auto index = static_cast<long long>(hue(c, value, chroma) * hueBins) % hueBins;
    return static_cast<int>(index < 0 ? index + hueBins : index);
}

}  // namespace

int hueBin(const RGBColor& color) {
    const double value = std::max({color.red, color.green, color.blue});
    return binOf(color, value, value - std::min({color.red, color.green, color.blue}));
}

RGBColor vivid(const RGBColor& color, bool darkBackground) {
    const double value = std::max({color.red, color.green, color.blue});
    const double minimum = std::min({color.red, color.green, color.blue});
    if (value <= 0) return color;
    const double chroma = value - minimum;
    const double saturation = std::max(chroma / value, vividSaturation);
    const double newValue = darkBackground ? 1.0 : value;
    const auto channel = [&](double x) {
        // k is the channel's place between minimum and value, which keeps the hue. On a dark
        // background (0.8, 0.6, 0.4) has saturation 0.5, raised to 0.75, and becomes (1, 0.625,
        // 0.25). A grey takes k = 1 throughout and stays grey.
        const double k = value == minimum ? 1.0 : (x - minimum) / chroma;
        return newValue * (1 - saturation * (1 - k));
    };
    return {channel(color.red), channel(color.green), channel(color.blue)};
}

std::optional<RGBColor> accentColor(const std::vector<RGBColor>& pixels, const RGBColor& background,
                                    double minimumContrast) {
    if (pixels.empty()) return std::nullopt;
    std::array<Bin, hueBins> bins{};
    for (const RGBColor& p : pixels) {
        const double value = std::max({p.red, p.green, p.blue});
        // Written as a negated comparison so that a NaN value is skipped too.
        if (!(value > minimumValue)) continue;
        const double chroma = value - std::min({p.red, p.green, p.blue});
        const double saturation = chroma / value;
        if (!(saturation > minimumSaturation)) continue;
        // Squaring favours saturated pixels: at value 1, saturation 0.5 weighs 0.25 against 1 for
        // a pure colour.
        const double w = value * saturation * saturation;
        Bin& bin = bins[static_cast<std::size_t>(binOf(p, value, chroma))];
        bin.weight += w;
        bin.red += p.red * w;
        bin.green += p.green * w;
        bin.blue += p.blue * w;
    }
    // A later bin must be strictly heavier, so ties go to the lower hue.
    std::size_t best = 0;
    for (std::size_t i = 1; i < bins.size(); ++i)
        if (bins[i].weight > bins[best].weight) best = i;
    const Bin& strongest = bins[best];
    // The share is taken of all pixels, skipped ones included: 100 pixels need a weight of 2. With
    // no votes the weight is 0 and this returns before the divisions below.
    if (!(strongest.weight >= minimumShare * static_cast<double>(pixels.size())))
        return std::nullopt;
    const bool dark = background.luminance() <= 0.5;
    RGBColor color = vivid({strongest.red / strongest.weight, strongest.green / strongest.weight,
                            strongest.blue / strongest.weight},
                           dark);
    const double target = dark ? 1.0 : 0.0;
    // Each move closes a tenth of the remaining gap, so after 20 about 12 % is left and the result
    // can still miss minimumContrast.
    for (int move = 0; move < contrastMoves && color.contrast(background) < minimumContrast;
         ++move) {
        color.red += (target - color.red) * 0.1;
        color.green += (target - color.green) * 0.1;
        color.blue += (target - color.blue) * 0.1;
    }
    return color;
}

}  // namespace cadrillo::ArtPalette
