/*
 * Samples the picture down to 24 × 24, at most 576 colours, and lets ArtPalette judge vividness
 * and contrast.
 */
#include "app/base/ArtImage.h"

#include "core/theory/ArtPalette.h"

namespace cadrillo {

std::optional<RGBColor> accentColorOfImage(const ArtImage& image, const RGBColor& background,
                                           double minimumContrast) {
    return ArtPalette::accentColor(image.pixels(24), background, minimumContrast);
}

}  // namespace cadrillo
