#include "app/player/views/BlurredArt.h"

#include <QColor>

#include <algorithm>
#include <map>

#include "app/base/QtArtImages.h"
#include "app/library/CoverArt.h"

namespace cadrillo::BlurredArt {

namespace {

std::map<std::filesystem::path, QImage>& cache() {
    static std::map<std::filesystem::path, QImage> kept;
    return kept;
}

// A blur this wide over a window-sized picture loses every detail: a picture of a few
// pixels, smoothly enlarged when drawn, looks the same and costs nothing to keep.
QImage blurred(const QImage& picture) {
    QImage small = picture.convertToFormat(QImage::Format_RGB32)
                       .scaled(12, 12, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
                       .scaled(24, 24, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    for (int y = 0; y < small.height(); ++y)
        for (int x = 0; x < small.width(); ++x) {
            QColor color = small.pixelColor(x, y);
            float h, s, l, a;
            color.getHslF(&h, &s, &l, &a);
            color.setHslF(h, std::min(1.0f, s * 1.5f), l, a);
            small.setPixelColor(x, y, color);
        }
    return small;
}

}  // namespace

QImage of(CoverArt& art, const std::optional<std::filesystem::path>& url) {
    if (!url) return {};
    if (const auto kept = cache().find(*url); kept != cache().end()) return kept->second;
    const auto image = art.artImage(url);
    if (!image) return {};
    return cache().emplace(*url, blurred(toQImage(*image))).first->second;
}

std::size_t cachedCount() {
    return cache().size();
}

}  // namespace cadrillo::BlurredArt
