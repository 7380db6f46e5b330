#pragma once

// Cover art decoded by Qt's image readers, with the EXIF orientation applied.

#include <QImage>

#include "app/base/ArtImage.h"

namespace cadrillo {

class QtArtImage : public ArtImage {
  public:
    explicit QtArtImage(QImage image) : image_(std::move(image)) {}

    int width() const override { return image_.width(); }
    int height() const override { return image_.height(); }
    std::vector<RGBColor> pixels(int side) const override;

    const QImage& image() const { return image_; }

  private:
    QImage image_;
};

class QtArtImageLoader : public ArtImageLoader {
  public:
    std::shared_ptr<const ArtImage> thumbnail(const std::filesystem::path& file,
                                              int largestSide) const override;

    // The image read upright and scaled down (never up) to the side; a null image when
    // the file can't be read as one.
    static QImage readScaled(const std::filesystem::path& file, int largestSide);
};

// The picture as a view can draw it: the Qt image itself, or one made from its pixels.
QImage toQImage(const ArtImage& image);

}  // namespace cadrillo
