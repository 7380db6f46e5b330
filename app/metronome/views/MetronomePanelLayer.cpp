/*
 * Opens and closes the metronome panel with a spring, over a scrim that covers the parent widget.
 * The metronome's open flag drives everything: followOpen builds or drops the panel, takes a still
 * picture of it and starts the animation, whose frames reach paintEvent through the progress
 * property. When the run ends, settle throws the picture away and shows the live panel, or hides
 * the whole layer. The panel exists only while the flag is on, so a closing run has nothing but
 * the picture to draw.
 */
#include "app/metronome/views/MetronomePanelLayer.h"

#include <QEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPropertyAnimation>

#include <algorithm>

#include "app/metronome/MetronomeModel.h"
#include "app/metronome/views/MetronomePanel.h"
#include "app/metronome/views/Spring.h"

namespace cadrillo {

// The parent must not be null: the layer takes its size at once and watches its resizes. A
// metronome whose panel is already open is followed straight away, since no change signal will
// come for it.
MetronomePanelLayer::MetronomePanelLayer(MetronomeModel& metronome, AppModel& model,
                                         LibrarySelection& selection, SongRecords& records,
                                         QWidget* parent)
    : QWidget(parent),
      metronome_(metronome),
      model_(model),
      selection_(selection),
      records_(records),
      animation_(new QPropertyAnimation(this, "progress", this)) {
    QEasingCurve spring;
    // Turns the animation's share of time, 0 to 1, into seconds for the spring. The last frame
    // returns exactly 1, so the run ends on its end value even if the spring is still a hair away
    // from rest.
    spring.setCustomType([](qreal share) -> qreal {
        if (share >= 1) return 1;
        return Spring::position(share * Spring::settleMilliseconds / 1000.0, springResponse,
                                springDamping);
    });
    animation_->setEasingCurve(spring);
    animation_->setDuration(Spring::settleMilliseconds);
    connect(animation_, &QPropertyAnimation::finished, this, &MetronomePanelLayer::settle);
    parent->installEventFilter(this);
    setGeometry(parent->rect());
    connect(&metronome_, &MetronomeModel::panelOpenChanged, this, &MetronomePanelLayer::followOpen);
    setVisible(false);
    if (metronome_.panelOpen()) followOpen();
}

void MetronomePanelLayer::setProgress(double progress) {
    progress_ = progress;
    update();
}

void MetronomePanelLayer::keepBelow(QWidget* bar) {
    bar_ = bar;
    place();
}

// A bar that is missing, destroyed or outside the parent counts as height 0. With a bar whose
// bottom edge is at 40 in the parent's coordinates, the panel starts at 48.
int MetronomePanelLayer::panelTop() const {
    QWidget* content = parentWidget();
    const int barBottom = bar_ && content && content->isAncestorOf(bar_)
                              ? bar_->mapTo(content, QPoint(0, bar_->height())).y()
                              : 0;
    return barBottom + topInset;
}

// Keeps 16 points free under the panel: a layer 600 high with the panel's top at 48 leaves 536.
int MetronomePanelLayer::panelMaxHeight() const {
    return height() - panelTop() - 16;
}

QRect MetronomePanelLayer::panelRect() const {
    const int height = panel_ ? panel_->preferredHeight() : pictureRect_.height();
    return {width() - trailingInset - MetronomePanel::panelWidth, panelTop(),
            MetronomePanel::panelWidth, height};
}

void MetronomePanelLayer::place() {
    if (!panel_) return;
    // The maximum has to be set first, because panelRect asks the panel for its preferred height,
    // which depends on it.
    panel_->setMaxHeight(panelMaxHeight());
    panel_->setGeometry(panelRect());
}

void MetronomePanelLayer::followOpen() {
    const bool open = metronome_.panelOpen();
    // Stopping midway does not emit finished, so settle does not run for the interrupted
    // animation.
    animation_->stop();
    if (open) {
        if (!panel_) {
            panel_ = new MetronomePanel(metronome_, model_, selection_, records_, panelMaxHeight(),
                                        this);
            connect(panel_, &MetronomePanel::preferredHeightChanged, this,
                    &MetronomePanelLayer::place);
        }
        // The panel needs its final geometry before the picture is taken. The live panel then
        // stays hidden until settle, so that only the scaled picture is seen.
        place();
        setVisible(true);
        raise();
        pictureRect_ = panel_->geometry();
        picture_ = panel_->grab();
        panel_->setVisible(false);
        panel_->setFocus();
    } else if (panel_) {
        // Closing ends the panel's state at once; its picture fades out.
        pictureRect_ = panel_->geometry();
        picture_ = panel_->grab();
        // Escape reaches here from inside the panel's own key handling.
        MetronomePanel* closing = panel_;
        // Cleared before the run starts, so panel() gives none while closing, and opening again
        // during the fade builds a new panel.
        panel_ = nullptr;
        closing->hide();
        // Deleting at once would destroy the panel while its key handler is still on the stack.
        closing->deleteLater();
    }
    // Starts from the present progress, so a panel closed at 0.6 shrinks from there without a jump
    // to full size.
    animation_->setStartValue(progress_);
    animation_->setEndValue(open ? 1.0 : 0.0);
    animation_->start();
    // The layer stops taking clicks the moment the panel closes.
    setAttribute(Qt::WA_TransparentForMouseEvents, !open);
}

void MetronomePanelLayer::finishAnimation() {
    if (animation_->state() != QAbstractAnimation::Running) return;
    // Reaching the full duration sets the end value and emits finished, so settle has run before
    // this returns.
    animation_->setCurrentTime(animation_->duration());
}

void MetronomePanelLayer::settle() {
    picture_ = {};
    if (metronome_.panelOpen() && panel_) {
        panel_->setVisible(true);
        panel_->setFocus();
        place();
    } else if (!metronome_.panelOpen()) {
        setVisible(false);
    }
    update();
}

bool MetronomePanelLayer::eventFilter(QObject* watched, QEvent* event) {
    if (watched == parent() && event->type() == QEvent::Resize) {
        setGeometry(parentWidget()->rect());
        place();
    }
    // The event is only observed; the parent still handles its own resize.
    return QWidget::eventFilter(watched, event);
}

void MetronomePanelLayer::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // The spring may overshoot a little; the fades stay within their range.
    const double shown = std::clamp(progress_, 0.0, 1.0);
    p.fillRect(rect(), QColor::fromRgbF(0, 0, 0, static_cast<float>(scrimOpacity * shown)));
    const QRect card = picture_.isNull() ? (panel_ ? panel_->geometry() : QRect()) : pictureRect_;
    if (card.isEmpty()) return;
    // Grown out of the top-trailing corner.
    const double scale = smallestScale + (1 - smallestScale) * progress_;
    p.translate(card.topRight());
    p.scale(scale, scale);
    p.translate(-card.width(), 0);
    p.setOpacity(shown);
    // The card's shadow: black at 0.5, soft over 18 points, 8 points down.
    p.setPen(Qt::NoPen);
    // Nine faint rectangles lie on top of each other, the widest first. Ring 9 reaches 9 points
    // beyond the card on each side and ring 1 only 1 point, so the shadow thins outwards.
    for (int ring = 9; ring >= 1; --ring) {
        const double spread = ring * 2.0;
        p.setBrush(QColor::fromRgbF(0, 0, 0, static_cast<float>(0.5 / 9)));
        p.drawRoundedRect(
            QRectF(-spread / 2, 8 - spread / 2, card.width() + spread, card.height() + spread),
            22 + spread / 2, 22 + spread / 2);
    }
    // Without a picture only the shadow is drawn here; the live panel, a child widget, paints
    // itself above it.
    if (!picture_.isNull()) p.drawPixmap(QPointF(0, 0), picture_);
}

void MetronomePanelLayer::mousePressEvent(QMouseEvent* event) {
    // The scrim: a click anywhere but on the panel closes it.
    if (panel_ && panel_->geometry().contains(event->position().toPoint())) return;
    metronome_.setPanelOpen(false);
}

}  // namespace cadrillo
