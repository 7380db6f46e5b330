/*
 * Lays the tuner's card over the window's content and moves it in and out with a spring. Each
 * change of the model's open state runs follow(), which takes a picture of the card, hides the
 * real one and starts the transition from the current progress. Each value of the transition
 * repaints scrim, shadow and picture, and at its end the real card is shown or the layer hides.
 * Clicks and Escape only ask the model to close, and the layer then follows its signal.
 */
#include "app/tuner/views/TunerPanelLayer.h"

#include <QApplication>
#include <QEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QVariantAnimation>

#include <algorithm>

#include "app/kit/ViewEnvironment.h"
#include "app/library/LibraryModels.h"
#include "app/metronome/MetronomeModel.h"
#include "app/metronome/views/MetronomePanelLayer.h"
#include "app/metronome/views/Spring.h"
#include "app/tuner/TunerModel.h"
#include "app/tuner/views/TunerButton.h"
#include "app/tuner/views/TunerPanel.h"
#include "app/tuner/views/TunerViewSlots.h"

namespace cadrillo {

namespace {

// Where the spring stands at a share of its run.
qreal spring(qreal share) {
    // A spring only approaches its target, so the end is set to exactly 1. Before that the share
    // becomes seconds: with a run of 500 ms, a share of 0.5 asks for the position at 0.25 s.
    if (share >= 1) return 1;
    return Spring::position(share * Spring::settleMilliseconds / 1000.0,
                            TunerPanelLayer::springResponse, TunerPanelLayer::springDamping);
}

}  // namespace

void TunerPanelLayer::fillLibraryWindowSlots() {
    TunerViewSlots::setButtonFactory(
        [](const ViewEnvironment& environment, QWidget* parent) -> QWidget* {
            if (!environment.tuner) return nullptr;
            auto* button = new TunerButton(*environment.tuner, parent);
            // The button works without a metronome too. The pointer is captured as it is, so the
            // metronome must outlive the button's clicks.
            if (auto* metronome = environment.metronome)
                button->closeMetronomePanel = [metronome] { metronome->setPanelOpen(false); };
            return button;
        });
    TunerViewSlots::setLayerFactory(
        [](const ViewEnvironment& environment, QWidget* parent) -> QWidget* {
            // The models are needed as well, for the settings in which the input picker keeps its
            // choice.
            if (!environment.tuner || !environment.models) return nullptr;
            return new TunerPanelLayer(*environment.tuner, environment.models->model.defaults(),
                                       parent);
        });
}

// The two handlers can't call each other in circles, because each acts only on an opening: the
// tuner opens, the panel closes, and the second handler sees a closed panel and does nothing.
void TunerPanelLayer::closeEachOther(TunerModel& tuner, MetronomeModel& metronome,
                                     MetronomePanelLayer& layer) {
    QObject::connect(&tuner, &TunerModel::isOpenChanged, &layer, [&tuner, &metronome, &layer] {
        if (!tuner.isOpen()) return;
        metronome.setPanelOpen(false);
        // This must follow the closing, whose spring it brings to its end.
        layer.finishAnimation();
    });
    // The tuner isn't the sender here and may be gone before the metronome signals, hence the
    // guarded pointer.
    QObject::connect(&metronome, &MetronomeModel::panelOpenChanged, &layer,
                     [tuner = QPointer<TunerModel>(&tuner), &metronome] {
                         if (tuner && metronome.panelOpen()) tuner->close();
                     });
}

TunerPanelLayer::TunerPanelLayer(TunerModel& tuner, UserDefaults& defaults, QWidget* content)
    : QWidget(content),
      tuner_(&tuner),
      content_(content),
      transition_(new QVariantAnimation(this)) {
    panel_ = new TunerPanel(tuner, defaults, this);
    panel_->adjustSize();
    QEasingCurve curve;
    curve.setCustomType(spring);
    transition_->setEasingCurve(curve);
    transition_->setDuration(Spring::settleMilliseconds);
    connect(transition_, &QVariantAnimation::valueChanged, this,
            [this](const QVariant& value) { setProgress(value.toDouble()); });
    // A run that follow() stops midway doesn't get here. Dropping the picture lets the live card
    // take its place, and hiding the closed layer lets clicks through to the content again.
    connect(transition_, &QVariantAnimation::finished, this, [this] {
        card_ = {};
        if (tuner_ && tuner_->isOpen()) {
            panel_->show();
            panel_->setFocus(Qt::OtherFocusReason);
        } else {
            hide();
        }
        update();
    });
    connect(&tuner, &TunerModel::isOpenChanged, this, &TunerPanelLayer::follow);
    content->installEventFilter(this);
    panel_->installEventFilter(this);
    setGeometry(content->rect());
    hide();
    panel_->hide();
    // A tuner that was already open sends no further signal, so the layer catches up here.
    if (tuner.isOpen()) follow();
}

TunerPanelLayer::~TunerPanelLayer() {
    // The tuner may have gone first. Otherwise the disconnection has to come before close(), whose
    // signal would run follow() on a layer being destroyed.
    if (!tuner_) return;
    // The window around it is going too: nothing is shown of the closing.
    disconnect(tuner_, nullptr, this, nullptr);
    tuner_->close();
}

void TunerPanelLayer::keepBelow(QWidget* bar) {
    bar_ = bar;
    panel_->setGeometry(cardRect());
}

QRect TunerPanelLayer::cardRect() const {
    const int cardWidth = TunerPanel::panelWidth;
    // Wrapped lines need the height for the card's width.
    const int cardHeight = std::max(panel_->minimumSizeHint().height(),
                                    panel_->hasHeightForWidth() ? panel_->heightForWidth(cardWidth)
                                                                : panel_->sizeHint().height());
    // mapTo needs an ancestor, so a bar outside the content, or one deleted since, counts as none.
    // In a content 640 wide without a bar, the card starts at x = 640 - 10 - 280 = 350 and y = 8;
    // a bar ending at 40 makes y 48.
    const int top = bar_ && content_->isAncestorOf(bar_)
                        ? bar_->mapTo(content_, QPoint(0, bar_->height())).y()
                        : 0;
    return {width() - trailingInset - cardWidth, top + topInset, cardWidth, cardHeight};
}

void TunerPanelLayer::follow() {
    const bool open = tuner_ && tuner_->isOpen();
    panel_->setGeometry(cardRect());
    // The picture is taken after the geometry is set, so it has the card's present size, and the
    // real card then makes way for it.
    card_ = panel_->grab();
    panel_->hide();
    if (open) {
        setGeometry(content_->rect());
        show();
        raise();
        // Escape reaches the layer from the card or from the layer itself while it springs.
        QWidget* focused = QApplication::focusWidget();
        // A focus already inside the layer isn't remembered, or closing would send it back into
        // the hidden layer.
        if (!focused || !isAncestorOf(focused)) focusBefore_ = focused;
        setFocus(Qt::OtherFocusReason);
    } else if (QWidget* focused = QApplication::focusWidget();
               focused && (focused == this || isAncestorOf(focused))) {
        // The widget may have been deleted while the tuner was open; the content takes the focus
        // then.
        if (focusBefore_)
            focusBefore_->setFocus(Qt::OtherFocusReason);
        else
            content_->setFocus(Qt::OtherFocusReason);
    }
    // Starting at the present progress avoids a jump when the direction turns: closed at 0.6, the
    // card goes from 0.6 to 0.
    transition_->stop();
    transition_->setStartValue(progress_);
    transition_->setEndValue(open ? 1.0 : 0.0);
    transition_->start();
}

void TunerPanelLayer::setProgress(double progress) {
    progress_ = progress;
    update();
}

bool TunerPanelLayer::eventFilter(QObject* watched, QEvent* event) {
    // The card grows and shrinks with its rows (a status line, the refusal).
    if (watched == panel_ && event->type() == QEvent::LayoutRequest) {
        panel_->setGeometry(cardRect());
        update();
    }
    if (watched == content_ && event->type() == QEvent::Resize) {
        setGeometry(content_->rect());
        panel_->setGeometry(cardRect());
    }
    return QWidget::eventFilter(watched, event);
}

void TunerPanelLayer::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape && tuner_ && tuner_->isOpen()) {
        tuner_->close();
        return;
    }
    QWidget::keyPressEvent(event);
}

void TunerPanelLayer::mousePressEvent(QMouseEvent* event) {
    // Accepting the press keeps it from the content below. Presses the card leaves unhandled
    // arrive here too, so the place is checked before closing.
    event->accept();
    if (!cardRect().contains(event->position().toPoint()) && tuner_) tuner_->close();
}

void TunerPanelLayer::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const double shown = std::clamp(progress_, 0.0, 1.0);
    painter.fillRect(rect(), QColor::fromRgbF(0, 0, 0, static_cast<float>(scrimOpacity * shown)));
    // The card springs from a fifth of its size about its top-trailing corner.
    const QRectF card = cardRect();
    // The scale uses the unclamped progress, so the spring's overshoot shows in the size: 0.5
    // gives 0.6, and 1.02 gives 1.016. The opacities use the clamped value.
    const double scale = smallestScale + (1 - smallestScale) * progress_;
    // Moving the corner to the origin, scaling and moving back keeps that corner in place.
    painter.translate(card.topRight());
    painter.scale(scale, scale);
    painter.translate(-card.topRight());
    // Its shadow: black at 0.5, 18 points soft, 6 points down.
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    constexpr int rings = 9;
    painter.setBrush(QColor::fromRgbF(0, 0, 0, static_cast<float>(0.5 * shown / rings)));
    // The rings overlap, so the shadow darkens inwards from a spread of 18 to one of 2.
    for (int ring = rings; ring >= 1; --ring) {
        const double spread = 18.0 * ring / rings;
        painter.drawRoundedRect(card.adjusted(-spread, -spread + 6, spread, spread + 6),
                                TunerPanel::cornerRadius + spread,
                                TunerPanel::cornerRadius + spread);
    }
    // Once the spring has ended, the live card paints itself over the shadow.
    if (card_.isNull()) return;
    painter.setOpacity(shown);
    painter.drawPixmap(card.topLeft(), card_);
}

}  // namespace cadrillo
