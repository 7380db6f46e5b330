/*
 * Draws the row of dots straight from the model and keeps no copy of the beat. While the click
 * plays, the timeline asks for a repaint on each frame, and paintEvent then reads the engine's
 * beat and the settings afresh. A change of settings also renews the size hint, since the number
 * of dots may have changed.
 */
#include "app/metronome/views/BeatDots.h"

#include <QPainter>
#include <QRadialGradient>

#include <algorithm>

#include "app/kit/Color.h"
#include "app/kit/PageAccent.h"
#include "app/metronome/MetronomeModel.h"
#include "app/metronome/views/FrameTimeline.h"

namespace cadrillo {

namespace {

constexpr int frameSide = 12;
constexpr int spacing = 5;

}  // namespace

BeatDots::BeatDots(MetronomeModel& metronome, QWidget* parent)
    : QWidget(parent),
      metronome_(metronome),
      timeline_(
          new FrameTimeline(metronome.clock(), this, [this](AppClock::Duration) { update(); })) {
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    connect(&metronome_, &MetronomeModel::isPlayingChanged, this, &BeatDots::followPlaying);
    connect(&metronome_, &MetronomeModel::settingsChanged, this, [this] {
        updateGeometry();
        update();
    });
    Color::followTone(this);
    // The signal reports changes only, so a click that is already playing has to start the
    // timeline here.
    followPlaying();
}

int BeatDots::dotCount() const {
    // Clamped in 64 bits before the cast, so a large beat count cannot overflow int.
    return static_cast<int>(
        std::clamp<std::int64_t>(metronome_.settings().timeSignature.beats, 0, maxDots));
}

std::optional<std::int64_t> BeatDots::currentBeat() const {
    if (!metronome_.isPlaying()) return std::nullopt;
    // Relaxed order is enough: the beat is used alone, to pick a dot, and guards no other data.
    return metronome_.engine().signal()->beat.load(std::memory_order_relaxed);
}

QSize BeatDots::sizeHint() const {
    // Four beats give 4 * 12 + 3 * 5 = 63, plus 12 for the glow: 75 wide. No beats would give -5
    // before the glow, hence the max.
    const int n = dotCount();
    // Room for the lit dot's glow on each side.
    return {std::max(0, n * frameSide + (n - 1) * spacing) + 12, frameSide + 12};
}

void BeatDots::followPlaying() {
    timeline_->setRunning(metronome_.isPlaying());
    update();
}

void BeatDots::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor accent = PageAccent::of(this);
    const QColor muted = Color::mutedInk();
    const auto current = currentBeat();
    const MetronomeSettings& settings = metronome_.settings();
    const double y = height() / 2.0;
    for (int i = 0; i < dotCount(); ++i) {
        const BeatAccent kind = settings.accent(i);
        const double x = 6 + i * (frameSide + spacing) + frameSide / 2.0;
        const double r = kind == BeatAccent::accent ? 5 : 3.5;
        // Beats count from 0; one past the last dot, such as 12 in a bar of 15, lights nothing.
        const bool lit = current && *current == i;
        if (lit) {
            QRadialGradient glow(QPointF(x, y), r + 6);
            QColor inner = accent;
            inner.setAlphaF(0.9f);
            QColor outer = accent;
            outer.setAlphaF(0);
            // The first stop lies on the dot's edge, 5 / 11 of the glow's radius for an accented
            // beat, so the fade starts there.
            glow.setColorAt(r / (r + 6), inner);
            glow.setColorAt(1, outer);
            p.setPen(Qt::NoPen);
            p.setBrush(glow);
            p.drawEllipse(QPointF(x, y), r + 6, r + 6);
        }
        QColor fill = Qt::transparent;
        if (lit) {
            fill = accent;
        } else if (kind != BeatAccent::mute) {
            fill = muted;
            fill.setAlphaF(0.5f);
        }
        p.setPen(Qt::NoPen);
        p.setBrush(fill);
        p.drawEllipse(QPointF(x, y), r, r);
        // A muted beat keeps its outline while lit, drawn over the accent fill.
        if (kind == BeatAccent::mute) {
            p.setBrush(Qt::NoBrush);
            p.setPen(QPen(muted, 1));
            p.drawEllipse(QPointF(x, y), r - 0.5, r - 0.5);
        }
    }
}

}  // namespace cadrillo
