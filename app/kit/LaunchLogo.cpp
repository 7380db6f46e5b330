/*
 * Renders the logo from its SVG resource and recolours images with an accent. The drawing is
 * scaled to fit and centred on a transparent image. Tinting works pixel by pixel: the accent is
 * shifted to the pixel's luminosity, then pulled back into range, so light and dark parts stay
 * apart and the alpha is kept.
 */
#include "app/kit/LaunchLogo.h"

#include <QPainter>
#include <QSvgRenderer>

#include <algorithm>

// The shell's resources live in a static library, so nothing registers them on its own.
static void registerShellResources() {
    // Qt's macro can't be used inside a namespace, so this function stands outside cadrillo.
    Q_INIT_RESOURCE(shell);
}

namespace cadrillo::LaunchLogo {

namespace {

struct RGB {
    double r, g, b;
};

// The weights add up to 1, so adding the same amount to each channel changes the luminosity by
// exactly that amount; setLum() relies on this.
double lum(RGB c) {
    return 0.3 * c.r + 0.59 * c.g + 0.11 * c.b;
}

// The colour brought back into 0...1 without changing its luminosity.
RGB clipColor(RGB c) {
    const double l = lum(c);
    const double n = std::min({c.r, c.g, c.b});
    const double x = std::max({c.r, c.g, c.b});
    auto scaled = [&](double v, double factor) { return l + (v - l) * factor; };
    if (n < 0) {
        const double f = l / (l - n);
        c = {scaled(c.r, f), scaled(c.g, f), scaled(c.b, f)};
    }
    if (x > 1) {
        // Red (1, 0, 0) set to luminosity 0.5 is first shifted by 0.2 to (1.2, 0.2, 0.2). The
        // factor 0.5 / 0.7 then gives about (1, 0.286, 0.286), still at 0.5.
        const double f = (1 - l) / (x - l);
        c = {scaled(c.r, f), scaled(c.g, f), scaled(c.b, f)};
    }
    return c;
}

RGB setLum(RGB c, double l) {
    const double d = l - lum(c);
    return clipColor({c.r + d, c.g + d, c.b + d});
}

QSvgRenderer& renderer() {
    // Runs once, on first use; the resources must be registered before the path is loaded.
    static QSvgRenderer svg = [] {
        registerShellResources();
        return QSvgRenderer(QStringLiteral(":/cadrillo/LaunchLogo.svg"));
    }();
    return svg;
}

}  // namespace

QImage image(QSize size) {
    QImage out(size, QImage::Format_ARGB32_Premultiplied);
    out.fill(Qt::transparent);
    if (size.isEmpty() || !renderer().isValid()) return out;
    QSizeF fitted = renderer().defaultSize();
    fitted.scale(QSizeF(size), Qt::KeepAspectRatio);
    const QRectF target(
        QPointF((size.width() - fitted.width()) / 2, (size.height() - fitted.height()) / 2),
        fitted);
    QPainter painter(&out);
    painter.setRenderHint(QPainter::Antialiasing);
    renderer().render(&painter, target);
    return out;
}

QImage tinted(const QImage& source, const QColor& accent) {
    // Straight alpha gives the pixel's real colour; premultiplied channels would make translucent
    // pixels count as darker.
    QImage out = source.convertToFormat(QImage::Format_ARGB32);
    const RGB tint{accent.redF(), accent.greenF(), accent.blueF()};
    for (int y = 0; y < out.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(out.scanLine(y));
        for (int x = 0; x < out.width(); ++x) {
            const QRgb pixel = line[x];
            const int alpha = qAlpha(pixel);
            if (alpha == 0) continue;
            const RGB own{qRed(pixel) / 255.0, qGreen(pixel) / 255.0, qBlue(pixel) / 255.0};
            const RGB blended = setLum(tint, lum(own));
            // Adding 0.5 rounds to the nearest step, and the clamp catches small floating-point
            // overshoots.
            auto channel = [](double v) {
                return std::clamp(static_cast<int>(v * 255 + 0.5), 0, 255);
            };
            line[x] = qRgba(channel(blended.r), channel(blended.g), channel(blended.b), alpha);
        }
    }
    return out;
}

}  // namespace cadrillo::LaunchLogo
