/*
 * Reads pictures with Qt, keeps them as shared art images and turns an art image back into a
 * QImage. The loader decodes a file, turns it upright and shrinks it to a largest side; the image
 * it makes hands out color samples from a copy shrunk further on request. A file that can't be
 * decoded comes out as null rather than as an error.
 */
#include "app/export/QtArtImages.h"

#include <QImageReader>
#include <QString>

#include <algorithm>
#include <cmath>

namespace cadrillo {

std::vector<RGBColor> QtArtImage::pixels(int side) const {
    QImage scaled = image_;
    // Only ever shrinks: a 1000 by 500 image asked for side 100 gives 100 by 50 samples, row by
    // row from the top.
    if (std::max(image_.width(), image_.height()) > side)
        scaled = image_.scaled(side, side, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    scaled = scaled.convertToFormat(QImage::Format_RGB32);
    std::vector<RGBColor> out;
    out.reserve(static_cast<std::size_t>(scaled.width()) *
                static_cast<std::size_t>(scaled.height()));
    for (int y = 0; y < scaled.height(); ++y)
        for (int x = 0; x < scaled.width(); ++x) {
            const QRgb pixel = scaled.pixel(x, y);
            out.push_back({qRed(pixel) / 255.0, qGreen(pixel) / 255.0, qBlue(pixel) / 255.0});
        }
    return out;
}

QImage QtArtImageLoader::readScaled(const std::filesystem::path& file, int largestSide) {
    QImageReader reader(QString::fromStdString(file.string()));
    // Photos keep their orientation in EXIF; the reader turns them upright.
    reader.setAutoTransform(true);
    // Measured only after reading, so the limit applies to the upright picture's sides.
    QImage image = reader.read();
    if (image.isNull() || largestSide <= 0) return {};
    if (std::max(image.width(), image.height()) > largestSide)
        image =
            image.scaled(largestSide, largestSide, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    return image;
}

std::shared_ptr<const ArtImage> QtArtImageLoader::thumbnail(const std::filesystem::path& file,
                                                            int largestSide) const {
    QImage image = readScaled(file, largestSide);
    if (image.isNull()) return nullptr;
    return std::make_shared<QtArtImage>(std::move(image));
}

QImage toQImage(const ArtImage& image) {
    if (const auto* qt = dynamic_cast<const QtArtImage*>(&image)) return qt->image();
    // The longer side is asked for so that nothing need be shrunk. The sample count is checked
    // against width times height because the loop below indexes by row and column.
    const int side = std::max(image.width(), image.height());
    const std::vector<RGBColor> pixels = image.pixels(side);
    if (image.width() <= 0 || image.height() <= 0 ||
        pixels.size() != static_cast<std::size_t>(image.width() * image.height()))
        return {};
    QImage out(image.width(), image.height(), QImage::Format_RGB32);
    const auto channel = [](double v) {
        return static_cast<int>(std::lround(std::clamp(v, 0.0, 1.0) * 255));
    };
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const RGBColor& c = pixels[static_cast<std::size_t>(y * image.width() + x)];
            out.setPixel(x, y, qRgb(channel(c.red), channel(c.green), channel(c.blue)));
        }
    return out;
}

}  // namespace cadrillo
