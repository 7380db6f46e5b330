/*
 * Paints one cover picture, or a note on a filled square when the lookup yields none. The widget
 * keeps only the path and the side, and asks the shared CoverArt for the picture at each paint, so
 * a new path needs no more than a repaint. CoverArt is held by reference and must outlive the
 * widget. Colours are also read while painting, which is why a change of tone needs only an
 * update.
 */
#include "app/kit/ArtThumb.h"

#include <QPainter>
#include <QPainterPath>

#include <algorithm>

#include "app/base/QtArtImages.h"
#include "app/base/ThemeTone.h"
#include "app/kit/Color.h"
#include "app/library/CoverArt.h"

namespace cadrillo {

namespace {

QColor lineInk() {
    return ThemeTone::shared().neutral() ? QColor(99, 99, 102) : QColor(92, 113, 91);
}

// An eighth note filling a square of the side, drawn so it looks alike everywhere.
void drawNote(QPainter& painter, QPointF centre, double side, const QColor& color) {
    // Saved and restored because the shift of origin, pen and brush set here would otherwise carry
    // over into the outline that paintEvent draws next.
    painter.save();
    painter.translate(centre.x() - side / 2, centre.y() - side / 2);
    painter.setPen(Qt::NoPen);
    painter.setBrush(color);
    QPainterPath head;
    head.addEllipse(QPointF(side * 0.36, side * 0.78), side * 0.2, side * 0.15);
    painter.drawPath(head);
    // At the smallest note, 9 wide, 8 % would be 0.72, so the stem is held at 1.
    const double stem = std::max(1.0, side * 0.08);
    painter.drawRect(QRectF(side * 0.52, side * 0.12, stem, side * 0.66));
    QPainterPath flag;
    flag.moveTo(side * 0.52, side * 0.1);
    flag.cubicTo(side * 0.6, side * 0.3, side * 0.9, side * 0.32, side * 0.78, side * 0.62);
    flag.cubicTo(side * 0.8, side * 0.42, side * 0.66, side * 0.36, side * 0.52, side * 0.32);
    flag.closeSubpath();
    painter.drawPath(flag);
    painter.restore();
}

}  // namespace

ArtThumb::ArtThumb(CoverArt& art, std::optional<std::filesystem::path> url, const QString& title,
                   double size, QWidget* parent)
    : QWidget(parent), art_(art), url_(std::move(url)), size_(size) {
    const int side = static_cast<int>(std::lround(size));
    setFixedSize(side, side);
    setTitle(title);
    Color::followTone(this);
}

void ArtThumb::setURL(std::optional<std::filesystem::path> url) {
    url_ = std::move(url);
    update();
}

void ArtThumb::setTitle(const QString& title) {
    setAccessibleName(title);
}

double ArtThumb::noteSize(double side) {
    // A side of 100 gives a note of 22; a side of 40 would give 8.8 and is raised to 9.
    return std::max(side * 0.22, 9.0);
}

bool ArtThumb::showsPlaceholder() const {
    return !art_.artImage(url_);
}

void ArtThumb::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    const QRectF frame(0, 0, size_, size_);
    QPainterPath rounded;
    rounded.addRoundedRect(frame, cornerRadius, cornerRadius);
    painter.setClipPath(rounded);
    if (const auto image = art_.artImage(url_)) {
        const QImage picture = toQImage(*image);
        // Fitted, not filled: a picture that is not square leaves bands.
        const QSizeF fitted = QSizeF(picture.size()).scaled(frame.size(), Qt::KeepAspectRatio);
        // A 200 by 100 picture on a side of 50 is scaled to 50 by 25 and starts 12.5 down, so the
        // bands are equal.
        painter.drawImage(
            QRectF(QPointF((size_ - fitted.width()) / 2, (size_ - fitted.height()) / 2), fitted),
            picture);
        // A picture gets neither the surface fill nor the outline below.
        return;
    }
    painter.fillRect(frame, Color::surface());
    drawNote(painter, frame.center(), noteSize(size_), lineInk());
    painter.setClipping(false);
    painter.setPen(QPen(Color::cardStroke(), 1));
    painter.setBrush(Qt::NoBrush);
    // The inset of half a unit puts the whole width of the 1-unit pen inside the frame; on the
    // frame's edge, half of it would fall outside the widget.
    painter.drawRoundedRect(frame.adjusted(0.5, 0.5, -0.5, -0.5), cornerRadius, cornerRadius);
}

}  // namespace cadrillo
