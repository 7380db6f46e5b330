/*
 * Paints the disc from one number, level_, which sets the swell, glow, tint and glyph colour
 * together. While the click plays, the timeline calls frame, which asks the pulse clock for the
 * level at that moment and requests a repaint. Once it stops, followPlaying halts the timeline and
 * puts the level back to 0. The painting works in coordinates centred on the disc, so the swell is
 * a plain scale.
 */
#include "app/metronome/views/MetronomeCircleFace.h"

#include <QPainter>
#include <QRadialGradient>

#include <algorithm>
#include <cmath>

#include "app/kit/Color.h"
#include "app/kit/PageAccent.h"
#include "app/kit/SymbolIcons.h"
#include "app/metronome/MetronomeModel.h"
#include "app/metronome/views/FrameTimeline.h"

namespace cadrillo {

MetronomeCircleFace::MetronomeCircleFace(MetronomeModel& metronome, double size, QWidget* parent)
    : QWidget(parent),
      metronome_(metronome),
      size_(size),
      timeline_(new FrameTimeline(metronome.clock(), this,
                                  [this](AppClock::Duration now) { frame(now); })) {
    // A size of 30 gives 30 + 2 * 14 = 58; rounding up keeps the margin whole for a fractional
    // size.
    const int side = static_cast<int>(std::ceil(size + 2 * margin));
    setFixedSize(side, side);
    setAttribute(Qt::WA_TranslucentBackground);
    connect(&metronome_, &MetronomeModel::isPlayingChanged, this,
            &MetronomeCircleFace::followPlaying);
    connect(&metronome_, &MetronomeModel::settingsChanged, this, qOverload<>(&QWidget::update));
    Color::followTone(this);
    // Starts the pulse if the click was already playing when the face was made.
    followPlaying();
}

void MetronomeCircleFace::setShowsBadge(bool shows) {
    if (shows == showsBadge_) return;
    showsBadge_ = shows;
    update();
}

void MetronomeCircleFace::followPlaying() {
    timeline_->setRunning(metronome_.isPlaying());
    // Stopping rests the face at once, even in the middle of a pulse.
    if (!metronome_.isPlaying()) level_ = 0;
    update();
}

void MetronomeCircleFace::frame(AppClock::Duration now) {
    level_ = clock_.level(*metronome_.engine().signal(), metronome_.settings(), now);
    update();
}

void MetronomeCircleFace::paintEvent(QPaintEvent*) {
    const bool playing = metronome_.isPlaying();
    const double x = playing ? level_ : 0;
    const QColor accent = PageAccent::of(this);
    const QColor ground = Color::ground();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QPointF centre(width() / 2.0, height() / 2.0);
    p.translate(centre);
    p.scale(1 + 0.14 * x, 1 + 0.14 * x);
    const double r = size_ / 2;

    if (x > 0) {
        // The glow: the accent fading out over 12 points beyond the edge at the peak,
        // within the room the widget has.
        const double room = width() / 2.0 / (1 + 0.14 * x) - r;
        const double reach = std::min(12 * x, room);
        QRadialGradient glow(QPointF(0, 0), r + reach);
        QColor inner = accent;
        inner.setAlphaF(static_cast<float>(0.9 * x));
        QColor outer = accent;
        outer.setAlphaF(0);
        glow.setColorAt(r / (r + reach), inner);
        glow.setColorAt(1, outer);
        p.setPen(Qt::NoPen);
        p.setBrush(glow);
        p.drawEllipse(QPointF(0, 0), r + reach, r + reach);
    }

    p.setPen(Qt::NoPen);
    p.setBrush(ground);
    p.drawEllipse(QPointF(0, 0), r, r);
    QColor tint = accent;
    // The opacity runs from 0.14 at rest to 1 at x = 1.
    tint.setAlphaF(static_cast<float>(0.14 + 0.86 * x));
    p.setBrush(tint);
    p.drawEllipse(QPointF(0, 0), r, r);
    QColor ring = accent;
    ring.setAlphaF(playing ? 0.9f : 0.55f);
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(ring, 1.5));
    // Drawn in by half the pen's width, so the ring's outer edge meets the disc's edge.
    p.drawEllipse(QPointF(0, 0), r - 0.75, r - 0.75);

    const double glyph = size_ * 0.5;
    // At 0.35 the tint is about 44% opaque; above that the glyph changes to the ground colour to
    // stand out from the accent. The scale passed along includes the swell.
    const QPixmap symbol =
        SymbolIcons::symbol(playing ? "metronome.fill" : "metronome", glyph,
                            x > 0.35 ? ground : accent, std::max(1.0, p.deviceTransform().m11()));
    p.drawPixmap(QPointF(-glyph / 2, -glyph / 2), symbol);

    if (showsBadge_) {
        // In the frame's top-trailing corner, moved 2 points right and 2 up.
        const QPointF badge(r - 4.5 + 2, -r + 4.5 - 2);
        p.setPen(Qt::NoPen);
        p.setBrush(accent);
        p.drawEllipse(badge, 4.5, 4.5);
        p.setBrush(Qt::NoBrush);
        p.setPen(QPen(ground, 1.5));
        p.drawEllipse(badge, 3.75, 3.75);
    }
}

}  // namespace cadrillo
