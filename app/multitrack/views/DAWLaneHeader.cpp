/*
 * Shows one lane and turns clicks and drags into model steps. sync() draws every control from the
 * lane, the transport and two optional drafts, which win over the lane's own volume and pan. A
 * drag fills a draft and previews it; the commit sends it to the model, and when that step ends
 * the draft is dropped and sync() runs again. New lane values arrive through setLane(). The EQ
 * popup exists only while open, and the small widgets at the top do their own painting.
 */
#include "app/multitrack/views/DAWLaneHeader.h"

#include <QAbstractButton>
#include <QFutureWatcher>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QSlider>
#include <QVBoxLayout>

#include <cmath>

#include "app/kit/Color.h"
#include "app/kit/PageAccent.h"
#include "app/kit/SymbolIcons.h"
#include "app/multitrack/DAWModel.h"
#include "app/multitrack/views/DAWEQEditor.h"
#include "app/multitrack/views/DAWPanKnob.h"

namespace cadrillo {

namespace {

// In decibels; at 100 steps per decibel the slider runs from -6000 to 600.
constexpr double minVolume = -60;
constexpr double maxVolume = 6;

// Runs `done` once the future ends, whether its step was applied, refused or cancelled.
void afterward(const QFuture<void>& future, QObject* context, std::function<void()> done) {
    // The watcher belongs to the context, so if that object goes first, the watcher goes too and
    // `done` never runs on something destroyed.
    auto* watcher = new QFutureWatcher<void>(context);
    // Connected before setFuture(), so the signal of a future that has already ended is not
    // missed.
    QObject::connect(watcher, &QFutureWatcherBase::finished, context,
                     [watcher, done = std::move(done)] {
                         // Deleted later because this code runs inside the watcher's own signal.
                         watcher->deleteLater();
                         done();
                     });
    watcher->setFuture(future);
}

QPainterPath roundedBox(const QRectF& rect) {
    QPainterPath path;
    path.addRoundedRect(rect, 4, 4);
    return path;
}

// The arm, mute and solo look: a bold letter in a small rounded box, filled with the
// accent while on.
class LetterToggle : public QAbstractButton {
  public:
    LetterToggle(const QString& letter, QWidget* parent = nullptr) : QAbstractButton(parent) {
        setText(letter);
        setFixedSize(20, 18);
        setCursor(Qt::PointingHandCursor);
        setFocusPolicy(Qt::NoFocus);
        QFont font = this->font();
        font.setPointSizeF(10);
        font.setBold(true);
        font.setStyleHint(QFont::Monospace);
        font.setFamily("monospace");
        setFont(font);
    }
    // Called from sync() and not by the click, so the letter shows the state the model reports and
    // not the one just asked for.
    void setOn(bool on) {
        if (on == on_) return;
        on_ = on;
        update();
    }
    bool on() const { return on_; }

  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setOpacity(isEnabled() ? 1 : 0.4);
        painter.fillPath(roundedBox(rect()), on_ ? PageAccent::of(this) : Color::cardFill());
        painter.setPen(on_ ? Color::ground() : Color::mutedInk());
        painter.setFont(font());
        painter.drawText(rect(), Qt::AlignCenter, text());
    }

  private:
    bool on_ = false;
};

// "EQ" in a thin rounded outline, in the accent while the lane's EQ shapes the sound.
class EQLabel : public QAbstractButton {
  public:
    explicit EQLabel(QWidget* parent = nullptr) : QAbstractButton(parent) {
        setText("EQ");
        QFont font = this->font();
        font.setPointSizeF(9);
        font.setBold(true);
        setFont(font);
        // The width follows the text in the chosen font, with 4 pixels to spare on each side.
        setFixedSize(QFontMetrics(font).horizontalAdvance(text()) + 8, 18);
        setCursor(Qt::PointingHandCursor);
        setFocusPolicy(Qt::NoFocus);
    }
    void setShaped(bool shaped) {
        if (shaped == shaped_) return;
        shaped_ = shaped;
        update();
    }

  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setOpacity(isEnabled() ? 1 : 0.4);
        const QColor accent = PageAccent::of(this);
        QColor outline = accent;
        outline.setAlphaF(0.6);
        painter.setPen(QPen(shaped_ ? outline : Color::cardStroke(), 1));
        // A one-pixel line is centred on its path, so insetting by half a pixel keeps it inside
        // the widget and on whole pixels.
        painter.drawPath(roundedBox(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5)));
        painter.setPen(shaped_ ? accent : Color::mutedInk());
        painter.setFont(font());
        painter.drawText(rect(), Qt::AlignCenter, text());
    }

  private:
    bool shaped_ = false;
};

// Valid for the arm, mute and solo buttons alone, which the constructor makes as LetterToggle. The
// members have the base type because this class is local to the file; the EQ button must not be
// passed here.
LetterToggle* letters(QAbstractButton* button) {
    return static_cast<LetterToggle*>(button);
}

// The lane's name on one line: what does not fit ends in "…", and the whole name is its
// help text then.
class NameLabel : public QLabel {
  public:
    QString shownText() const {
        return fontMetrics().elidedText(text(), Qt::ElideRight, contentsRect().width());
    }

  protected:
    // Paints in place of QLabel, which would cut a long name off without the "…".
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setPen(palette().color(foregroundRole()));
        painter.drawText(contentsRect(), Qt::AlignLeft | Qt::AlignVCenter, shownText());
    }
    void resizeEvent(QResizeEvent* event) override {
        QLabel::resizeEvent(event);
        // The width decides whether the name fits, so the help text is worked out again at each
        // resize; sync() does the same when the text changes.
        setToolTip(shownText() == text() ? QString() : text());
    }
};

}  // namespace

QString DAWLaneHeader::shownName() const {
    return static_cast<const NameLabel*>(name_)->shownText();
}

DAWLaneHeader::DAWLaneHeader(DAWModel& model, DAWLane lane, QWidget* parent)
    : QWidget(parent), model_(model), lane_(std::move(lane)) {
    setObjectName("laneHeader");
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(10, 0, 10, 0);
    column->setSpacing(6);
    column->addStretch(1);

    auto* top = new QHBoxLayout;
    top->setSpacing(6);
    icon_ = new QLabel;
    icon_->setObjectName("laneKind");
    top->addWidget(icon_);
    name_ = new NameLabel;
    name_->setObjectName("laneName");
    QFont nameFont = name_->font();
    nameFont.setPointSizeF(12);
    nameFont.setWeight(QFont::DemiBold);
    name_->setFont(nameFont);
    // Ignoring the name's own width keeps a long name from widening the header or pushing the
    // buttons out; the label takes what is left in the row.
    name_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    top->addWidget(name_, 1);
    top->addSpacing(4);
    arm_ = new LetterToggle("R");
    arm_->setObjectName("armToggle");
    top->addWidget(arm_);
    eqButton_ = new EQLabel;
    eqButton_->setObjectName("eqButton");
    top->addWidget(eqButton_);
    mute_ = new LetterToggle("M");
    mute_->setObjectName("muteToggle");
    top->addWidget(mute_);
    solo_ = new LetterToggle("S");
    solo_->setObjectName("soloToggle");
    top->addWidget(solo_);
    column->addLayout(top);

    auto* bottom = new QHBoxLayout;
    bottom->setSpacing(8);
    volumeSlider_ = new QSlider(Qt::Horizontal);
    volumeSlider_->setObjectName("volumeSlider");
    volumeSlider_->setRange(static_cast<int>(minVolume * volumeSteps),
                            static_cast<int>(maxVolume * volumeSteps));
    // One decibel for a small step and six for a page step, while dragging still moves in
    // hundredths.
    volumeSlider_->setSingleStep(volumeSteps);
    volumeSlider_->setPageStep(6 * volumeSteps);
    volumeSlider_->setFocusPolicy(Qt::NoFocus);
    bottom->addWidget(volumeSlider_, 1);
    knob_ = new DAWPanKnob;
    bottom->addWidget(knob_);
    column->addLayout(bottom);
    column->addStretch(1);

    // The transport holds one armed lane at most, so arming this one replaces another, and a click
    // on the armed lane clears it.
    connect(arm_, &QAbstractButton::clicked, this, [this] {
        model_.transport().setArmed(
            model_.transport().armed() == lane_.id ? std::nullopt : std::optional(lane_.id));
    });
    // Both the new value and the step's name come from the state before the click: a muted lane
    // sends false under the name "Unmute". lane_ itself is left alone until setLane() brings the
    // result.
    connect(mute_, &QAbstractButton::clicked, this, [this] {
        DAWLaneFields fields;
        fields.muted = !lane_.muted;
        model_.setLane(lane_.id, std::move(fields), lane_.muted ? "Unmute" : "Mute");
    });
    connect(solo_, &QAbstractButton::clicked, this, [this] {
        DAWLaneFields fields;
        fields.solo = !lane_.solo;
        model_.setLane(lane_.id, std::move(fields), lane_.solo ? "Unsolo" : "Solo");
    });
    connect(eqButton_, &QAbstractButton::clicked, this, &DAWLaneHeader::openEQ);
    connect(volumeSlider_, &QSlider::valueChanged, this, &DAWLaneHeader::volumeMoved);
    connect(volumeSlider_, &QSlider::sliderReleased, this, &DAWLaneHeader::commitVolume);
    // The draft is set before the preview, so a sync() arriving during the drag keeps the knob
    // where the user has it.
    knob_->preview = [this](double pan) {
        pan_ = pan;
        knob_->setValue(pan);
        DAWLaneFields fields;
        fields.pan = pan;
        model_.previewLaneMix(lane_.id, fields);
    };
    knob_->commit = [this](double pan) { commitPan(pan); };
    // The icon's pixmap and the slider's tint hold fixed colours, so a change of tone has to make
    // them again through sync().
    Color::followTone(this, [this] {
        Color::setTextColor(name_, Color::ink());
        sync();
    });
    sync();
}

// The popup is deleted here, while this class's members still exist, and not left to the QWidget
// base, which deletes its children after they are gone.
DAWLaneHeader::~DAWLaneHeader() {
    // The popup says it closed as it goes; this header is past hearing it.
    if (eqEditor_) {
        disconnect(eqEditor_, nullptr, this, nullptr);
        delete eqEditor_;
    }
}

const char* DAWLaneHeader::kindSymbol(DAWLaneKind kind) {
    switch (kind) {
        case DAWLaneKind::drummer:
            return "music.quarternote.3";
        case DAWLaneKind::instrument:
            return "pianokeys";
        case DAWLaneKind::audio:
            return "waveform";
    }
    // Reached only by a value outside the enum, which then looks like an audio lane.
    return "waveform";
}

// For example, -5.5 reads -6 dB. The cast to an integer also drops the sign of a rounded -0.4,
// which reads 0 dB.
QString DAWLaneHeader::volumeHelp(double volumeDB) {
    return QString("Volume %1 dB").arg(static_cast<long>(std::round(volumeDB)));
}

// A lane with no EQ and one with a flat EQ count the same.
bool DAWLaneHeader::eqShaped(const std::optional<ChannelEQ>& eq) {
    return eq && !eq->isFlat();
}

// The drafts are kept, so an update arriving during a drag does not throw the user's value away.
void DAWLaneHeader::setLane(DAWLane lane) {
    lane_ = std::move(lane);
    sync();
}

double DAWLaneHeader::shownVolume() const {
    return volume_.value_or(lane_.volumeDB);
}

// May be called at any time and as often as needed: it sends nothing to the model and leaves a
// held slider alone.
void DAWLaneHeader::sync() {
    const QColor accent = PageAccent::of(this);
    icon_->setPixmap(SymbolIcons::symbol(kindSymbol(lane_.kind), 11, accent, devicePixelRatioF()));
    name_->setText(QString::fromStdString(lane_.name));
    name_->setToolTip(shownName() == name_->text() ? QString() : name_->text());

    const bool armed = model_.transport().armed() == lane_.id;
    arm_->setVisible(lane_.kind == DAWLaneKind::audio);
    letters(arm_)->setOn(armed);
    arm_->setToolTip(armed ? "Disarm" : "Arm for recording");
    arm_->setAccessibleName(arm_->toolTip());
    // Which lane is armed can't be changed from here unless the transport is idle.
    arm_->setEnabled(model_.transport().recordPhase() == DAWRecordPhase::idle);

    const bool shaped = eqShaped(lane_.eq);
    static_cast<EQLabel*>(eqButton_)->setShaped(shaped);
    eqButton_->setToolTip(shaped ? "EQ" : "EQ (flat)");
    eqButton_->setAccessibleName(QString("EQ for %1").arg(QString::fromStdString(lane_.name)));
    eqButton_->setEnabled(!model_.loadError());

    letters(mute_)->setOn(lane_.muted);
    mute_->setToolTip(lane_.muted ? "Unmute" : "Mute");
    mute_->setAccessibleName(mute_->toolTip());
    letters(solo_)->setOn(lane_.solo);
    solo_->setToolTip(lane_.solo ? "Unsolo" : "Solo");
    solo_->setAccessibleName(solo_->toolTip());

    // The handle stays under the pointer during a drag. The flag is needed because setValue()
    // emits valueChanged at once, and volumeMoved() would take the lane's own volume for a new
    // draft and commit it.
    if (!volumeSlider_->isSliderDown()) {
        settingSlider_ = true;
        volumeSlider_->setValue(static_cast<int>(std::round(shownVolume() * volumeSteps)));
        settingSlider_ = false;
    }
    volumeSlider_->setToolTip(volumeHelp(shownVolume()));
    QPalette tint = volumeSlider_->palette();
    tint.setColor(QPalette::Highlight, accent);
    volumeSlider_->setPalette(tint);
    knob_->setValue(pan_.value_or(lane_.pan));

    // The effect dims the whole strip, children included. An existing one is reused, and passing
    // null when the lane is unmuted makes Qt delete it.
    if (lane_.muted) {
        auto* dim = qobject_cast<QGraphicsOpacityEffect*>(graphicsEffect());
        if (!dim) {
            dim = new QGraphicsOpacityEffect(this);
            setGraphicsEffect(dim);
        }
        dim->setOpacity(mutedOpacity);
    } else if (graphicsEffect()) {
        setGraphicsEffect(nullptr);
    }
}

// Keeps the fine value as the draft and previews it: position -1234 sounds as -12.34 dB, although
// the commit will store -12.
void DAWLaneHeader::volumeMoved(int position) {
    if (settingSlider_) return;
    const double volume = static_cast<double>(position) / volumeSteps;
    volume_ = volume;
    volumeSlider_->setToolTip(volumeHelp(volume));
    DAWLaneFields fields;
    fields.volumeDB = volume;
    model_.previewLaneMix(lane_.id, fields);
    // A step by a click on the track is a whole gesture: it commits at once.
    if (!volumeSlider_->isSliderDown()) commitVolume();
}

void DAWLaneHeader::commitVolume() {
    // Pressing and releasing the handle without moving it leaves no draft, and so adds no step.
    if (!volume_) return;
    DAWLaneFields fields;
    fields.volumeDB = std::round(*volume_);
    // The draft stays until the step has ended, so the slider doesn't jump back to the old volume
    // meanwhile. After that sync() shows whatever the lane holds, also when the step was refused.
    afterward(model_.setLane(lane_.id, std::move(fields), "Change Volume"), this, [this] {
        volume_.reset();
        sync();
    });
}

// Works as commitVolume() does, but stores the knob's value without rounding and needs no draft to
// be present.
void DAWLaneHeader::commitPan(double pan) {
    DAWLaneFields fields;
    fields.pan = pan;
    afterward(model_.setLane(lane_.id, std::move(fields), "Change Pan"), this, [this] {
        pan_.reset();
        sync();
    });
}

// One popup at a time: a call while it is open does nothing. The editor copies the lane's EQ as it
// stands at this moment.
void DAWLaneHeader::openEQ() {
    if (eqEditor_) return;
    eqEditor_ = new DAWEQEditor(model_, lane_, this);
    connect(eqEditor_, &DAWEQEditor::closed, this, [this] {
        // The signal comes from inside the popup's hideEvent(), so it is deleted later. Clearing
        // the pointer lets the next click build a new popup.
        eqEditor_->deleteLater();
        eqEditor_ = nullptr;
    });
    // On the button's trailing side, level with it.
    const QRect button = eqButton_->geometry();
    // The button's geometry is in this header's coordinates, so the header does the mapping.
    // right() is the last pixel inside a QRect, hence the 1: a button at x 100 and 24 wide gives
    // 123, and the popup starts at 124.
    const QPoint at = mapToGlobal(QPoint(button.right() + 1, button.center().y()));
    eqEditor_->popUp(at);
}

}  // namespace cadrillo
