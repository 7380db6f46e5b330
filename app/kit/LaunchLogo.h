#pragma once

// The application's logo ("LaunchLogo"): our own drawing, kept as SVG inside the
// program, drawn at any size and, for a page with an accent of its own, tinted with it.

#include <QColor>
#include <QImage>
#include <QSize>

namespace cadrillo::LaunchLogo {

// The logo scaled to fit the size (aspect kept, centred), on a transparent image of
// that size in device pixels.
QImage image(QSize size);

// The image with every pixel taken to the accent's hue and saturation at the pixel's
// own luminosity (the "color" blend of the accent over the image), alpha kept.
QImage tinted(const QImage& image, const QColor& accent);

}  // namespace cadrillo::LaunchLogo
