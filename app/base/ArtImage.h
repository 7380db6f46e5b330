#pragma once

// Cover art as the models hold it. The models link no image library: the application
// gives them an ArtImageLoader that decodes files (Qt's image readers, with the EXIF
// orientation applied), and its images answer the few questions the models ask.

#include <filesystem>
#include <memory>
#include <optional>
#include <vector>

#include "core/theory/RGBColor.h"

namespace cadrillo {

class ArtImage {
  public:
    virtual ~ArtImage() = default;
    virtual int width() const = 0;
    virtual int height() const = 0;
    // The whole picture stretched over a side × side grid (its aspect not kept), row by
    // row as sRGB colours; transparent parts read as black.
    virtual std::vector<RGBColor> pixels(int side) const = 0;
};

class ArtImageLoader {
  public:
    virtual ~ArtImageLoader() = default;
    // The image no larger than `largestSide` pixels on its longer side, orientation
    // applied; none when the file can't be read as an image. Any thread may call it.
    virtual std::shared_ptr<const ArtImage> thumbnail(const std::filesystem::path& file,
                                                      int largestSide) const = 0;
};

// The accent colour of a picture: the image sampled on a 24 × 24 grid and its strongest
// vivid colour made readable against the background; none when the picture has no
// usable colour.
std::optional<RGBColor> accentColorOfImage(const ArtImage& image, const RGBColor& background,
                                           double minimumContrast);

}  // namespace cadrillo
