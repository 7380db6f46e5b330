/*
 * Paints the artwork from a stored pixmap, scaled about the widget's centre, so the spring only
 * has to change one number and ask for a repaint. A new side or a new picture goes through
 * remake(), the one place where the pixmap is taken, while the play state touches the scale alone.
 * A positive side must come from setSide() before anything shows: until then remake() returns at
 * once and paintEvent() finds a null pixmap.
 */
#include "app/player/views/PlayerArtwork.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QVariantAnimation>

#include <cmath>

#include "app/kit/ArtThumb.h"

namespace cadrillo {

PlayerArtwork::PlayerArtwork(CoverArt& art, PlayerArtworkLook look, QWidget* parent)
    : QWidget(parent), art_(art), look_(look), spring_(new QVariantAnimation(this)) {
    // A spring of response 0.45 s and damping 0.75 overshoots a little before it settles.
    spring_->setDuration(450);
    QEasingCurve curve(QEasingCurve::OutBack);
    curve.setOvershoot(0.8);
    spring_->setEasingCurve(curve);
    connect(spring_, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        scale_ = value.toDouble();
        update();
    });
}

void PlayerArtwork::setSide(double side) {
    if (side == side_) return;
    side_ = side;
    // The margin counts twice, once for each edge: a side of 300 makes a widget of 300 + 72 = 372.
    const int whole = std::max(1, static_cast<int>(std::lround(side + 2 * margin)));
    setFixedSize(whole, whole);
    remake();
}

void PlayerArtwork::placeArt(QPointF topLeft) {
    // The widget starts one margin before the art, so art wanted at x = 100 puts the widget at 64.
    move(static_cast<int>(std::lround(topLeft.x() - margin)),
         static_cast<int>(std::lround(topLeft.y() - margin)));
}

void PlayerArtwork::setArt(std::optional<std::filesystem::path> url, const QString& title) {
    // The same art is skipped only once a picture exists; before that the call still tries to make
    // one.
    if (url == url_ && title == title_ && !picture_.isNull()) return;
    url_ = std::move(url);
    title_ = title;
    setAccessibleName(title);
    remake();
}

void PlayerArtwork::setPlaying(bool playing, bool animated) {
    const double target = playing ? 1.0 : pausedScale;
    if (target == target_) return;
    target_ = target;
    spring_->stop();
    if (!animated) {
        scale_ = target;
        update();
        return;
    }
    // Starting from the scale drawn now keeps the art from jumping when play and pause follow each
    // other within one spring.
    spring_->setStartValue(scale_);
    spring_->setEndValue(target);
    spring_->start();
}

void PlayerArtwork::setAlwaysFull() {
    spring_->stop();
    // The target is set as well, so a later setPlaying(true) finds nothing to change.
    scale_ = target_ = 1;
    update();
}

void PlayerArtwork::mouseReleaseEvent(QMouseEvent* event) {
    if (onClick && event->button() == Qt::LeftButton && rect().contains(event->pos())) onClick();
}

void PlayerArtwork::remake() {
    if (side_ <= 0) return;
    // The thumbnail draws the picture or its placeholder; it is only ever drawn here.
    ArtThumb thumb(art_, url_, title_, side_);
    picture_ = thumb.grab();
    update();
}

void PlayerArtwork::paintEvent(QPaintEvent*) {
    if (picture_.isNull()) return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    const QPointF centre = QRectF(rect()).center();
    painter.translate(centre);
    painter.scale(scale_, scale_);
    painter.translate(-centre);
    const QRectF frame(margin, margin, side_, side_);
    // The soft shadow, as rings of black that fade outwards.
    painter.setPen(Qt::NoPen);
    constexpr int rings = 7;
    const double radius = look_.cornerRadius;
    for (int ring = rings; ring >= 1; --ring) {
        // With the default look the rings spread from 28 / 3 = 9.3 down to 1.3, each at alpha 11.
        // They overlap, so the shadow is darkest next to the art.
        const double spread = look_.shadowRadius / 3 * ring / rings;
        painter.setBrush(
            QColor(0, 0, 0, static_cast<int>(look_.shadowOpacity * 255 / (rings + 3))));
        painter.drawRoundedRect(
            frame.translated(0, look_.shadowDrop).adjusted(-spread, -spread, spread, spread),
            radius + spread, radius + spread);
    }
    QPainterPath rounded;
    rounded.addRoundedRect(frame, radius, radius);
    // The clip comes after the shadow, which lies mostly outside this outline and would be cut
    // away by it.
    painter.setClipPath(rounded);
    painter.drawPixmap(frame, picture_, QRectF(picture_.rect()));
}

}  // namespace cadrillo
