/*
 * Implements the models' cover art on QImage. The loader decodes a file, scaled down where needed,
 * and wraps the result; pixels redraws that image on a small sRGB grid and reads out its colours.
 * toQImage goes the other way for the views, taking the wrapped image directly when it can and
 * rebuilding it from colours otherwise.
 */
#include "app/base/QtArtImages.h"

#include <QColorSpace>
#include <QImageReader>
#include <QPainter>
#include <QString>

#include <algorithm>
#include <cmath>

namespace cadrillo {

std::vector<RGBColor> QtArtImage::pixels(int side) const {
    if (side <= 0 || image_.isNull()) return {};
    QImage source = image_;
    // Pixels in another colour space would give different numbers for the same colour. An image
    // with no valid colour space is taken as it stands. The conversion works on the local copy, so
    // image_ keeps its own space.
    if (source.colorSpace().isValid() && source.colorSpace() != QColorSpace(QColorSpace::SRgb))
        source.convertToColorSpace(QColorSpace(QColorSpace::SRgb));
    // The whole picture stretched over the square grid, on transparent black: any
    // transparency reads as black and fails the value test of the accent.
    QImage grid(side, side, QImage::Format_RGBA8888_Premultiplied);
    grid.fill(Qt::transparent);
    grid.setColorSpace(QColorSpace(QColorSpace::SRgb));
    {
        // The inner scope ends the painter before the grid's rows are read.
        QPainter painter(&grid);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.drawImage(QRectF(0, 0, side, side), source);
    }
    std::vector<RGBColor> out;
    out.reserve(static_cast<std::size_t>(side) * static_cast<std::size_t>(side));
    for (int y = 0; y < side; ++y) {
        const uchar* row = grid.constScanLine(y);
        for (int x = 0; x < side; ++x) {
            // This format stores red, green, blue and alpha in that byte order on every platform.
            // The values are premultiplied, so white at half opacity reads as about 0.5 in each
            // channel.
            const uchar* pixel = row + 4 * x;
            out.push_back({pixel[0] / 255.0, pixel[1] / 255.0, pixel[2] / 255.0});
        }
    }
    return out;
}

// Gives a null image for a side of zero or less and for a file that can't be decoded. Smaller
// pictures keep their size.
QImage QtArtImageLoader::readScaled(const std::filesystem::path& file, int largestSide) {
    if (largestSide <= 0) return {};
    QImageReader reader(QString::fromStdString(file.string()));
    // Photos keep their orientation in EXIF; the reader turns them upright after
    // scaling, and the longer side is the same either way.
    reader.setAutoTransform(true);
    const QSize stored = reader.size();
    // Setting the size before the read lets a decoder that supports it scale while decoding, which
    // saves memory on large photos. With a largest side of 512, a 4000 × 3000 picture is read at
    // 512 × 384.
    if (stored.isValid() && std::max(stored.width(), stored.height()) > largestSide)
        reader.setScaledSize(stored.scaled(largestSide, largestSide, Qt::KeepAspectRatio));
    QImage image = reader.read();
    if (image.isNull()) return {};
    // A reader that can't tell the size beforehand is scaled afterwards.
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
    // An image from this loader is handed back whole, without the loss of going through colours.
    if (const auto* qt = dynamic_cast<const QtArtImage*>(&image)) return qt->image();
    const int side = std::max(image.width(), image.height());
    const std::vector<RGBColor> pixels = image.pixels(side);
    if (image.width() <= 0 || image.height() <= 0 ||
        pixels.size() != static_cast<std::size_t>(image.width() * image.height()))
        return {};
    QImage out(image.width(), image.height(), QImage::Format_RGB32);
    // Undoes the division by 255 in pixels: 0.2 becomes 51 again. Clamping comes first, so 1.2
    // gives 255 rather than spilling out of its byte.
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
