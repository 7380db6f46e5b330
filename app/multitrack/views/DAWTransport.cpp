/*
 * The control bar over a multitrack session: play, record, click, count-in, position, tempo,
 * bounce, snap and follow. Presses and keys go to the model's transport, the recorder or the
 * stored defaults, and the model's changed signal brings the result back through sync, which
 * redraws the controls from the current state. While the session plays, a timer at the display's
 * rate refreshes the position text alone, so the full sync need not run each frame. The toggles
 * are read from the defaults once, when the bar is built, and written back on each change. The
 * recorder belongs to the clip operations rather than to the bar, so a take can finish after the
 * bar is gone.
 */
#include "app/multitrack/views/DAWTransport.h"

#include <QApplication>
#include <QComboBox>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QGraphicsOpacityEffect>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPropertyAnimation>
#include <QScreen>
#include <QShortcut>
#include <QTimer>
#include <QToolButton>

#include <algorithm>
#include <cmath>

#include "app/base/WhenFinished.h"
#include "app/kit/Color.h"
#include "app/kit/PageAccent.h"
#include "app/kit/SymbolIcons.h"
#include "app/library/LibraryModels.h"
#include "app/metronome/MetronomeModel.h"
#include "app/multitrack/DAWClipOperations.h"
#include "app/multitrack/DAWModel.h"
#include "app/multitrack/DAWRecorder.h"
#include "app/multitrack/views/DAWBounceMenu.h"
#include "app/multitrack/views/DAWTimeline.h"
#include "core/model/UserDefaults.h"
#include "core/multitrack/DAWGrid.h"

namespace cadrillo {

namespace {

constexpr const char* on = "true";
constexpr const char* off = "false";

QToolButton* toolButton(const char* name, const QString& help) {
    auto* button = new QToolButton;
    button->setObjectName(name);
    button->setToolTip(help);
    button->setFocusPolicy(Qt::NoFocus);
    return button;
}

// The starting and saving phases do not count: in those the button keeps its record symbol, and
// sync handles them separately.
bool recordingShown(DAWRecordPhase phase) {
    return phase == DAWRecordPhase::countingIn || phase == DAWRecordPhase::recording;
}

// The recorder of the model's companions: one per model, made by the first bar that
// needs it, and gone with the companions (before the model they point to).
DAWRecorder* recorderOf(DAWModel& model, DAWClipOperations& operations, const AppModel& app) {
    // The recorder's parent is the operations object, so a later bar for the same model finds the
    // existing one here instead of making a second that would not know of a running take.
    if (auto* made = operations.findChild<DAWRecorder*>(QString(), Qt::FindDirectChildrenOnly))
        return made;
    return new DAWRecorder(model, app.services().recordingFolder(), &operations);
}

// Whether the focus lies in a widget laid over `area`: in a branch of a shared parent raised
// above the area's branch and crossing it.
bool focusLiesOver(const QWidget& area, const QWidget* focus) {
    // A popup or a sheet is a window of its own, however deep its owner lies in the area.
    if (!focus || focus->window() != area.window() || area.isAncestorOf(focus)) return false;
    // Climbs from the focus widget to the first parent it shares with the area. There, branch and
    // own are siblings, so their stacking order and geometry can be compared directly.
    for (const QWidget* branch = focus; branch->parentWidget(); branch = branch->parentWidget()) {
        const QWidget* parent = branch->parentWidget();
        if (!parent->isAncestorOf(&area)) continue;
        const QWidget* own = &area;
        while (own->parentWidget() != parent)
            own = own->parentWidget();
        // Qt keeps sibling widgets in the children list from bottom to top, so a higher index
        // means drawn above. Being above is not enough: a sibling that stands beside the area
        // without crossing it leaves the keys on.
        const QObjectList& stack = parent->children();
        return stack.indexOf(branch) > stack.indexOf(own) &&
               branch->geometry().intersects(own->geometry());
    }
    return false;
}

}  // namespace

// The opacity effect is built on record_ and the pulse on the effect, so the members must stay
// declared in that order, whatever the order of this list. The buttons and labels start without a
// parent; the bar adopts them once their layout is part of its own.
DAWTransport::DAWTransport(DAWModel& model, DAWClipOperations& operations, LibraryModels& models,
                           const MetronomeModel* metronome, QWidget* area, QWidget* parent)
    : QWidget(parent),
      model_(model),
      operations_(operations),
      models_(models),
      metronome_(metronome),
      recorder_(recorderOf(model, operations, models.model)),
      play_(toolButton("play", {})),
      record_(toolButton("record", {})),
      recordOpacity_(new QGraphicsOpacityEffect(record_)),
      pulse_(new QPropertyAnimation(recordOpacity_, "opacity", this)),
      click_(toolButton("click", "Click while playing and recording")),
      countIn_(toolButton("countIn", "Count in before recording")),
      back_(toolButton("backToStart", "Back to the start")),
      position_(new QLabel),
      tempo_(new QLabel),
      bounce_(new DAWBounceMenu(model, operations, models, [this] { return songTitle(); })),
      snapLabel_(new QLabel("Snap")),
      snap_(new QComboBox),
      follow_(toolButton("follow", "Keep the playhead in view while playing")),
      frames_(new QTimer(this)) {
    setObjectName("dawTransport");
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(10, 6, 10, 6);
    row->setSpacing(14);

    play_->setFixedSize(36, 30);
    play_->setIconSize(QSize(15, 15));
    connect(play_, &QToolButton::clicked, this, &DAWTransport::playOrStop);
    row->addWidget(play_);

    auto* recordGroup = new QHBoxLayout;
    recordGroup->setSpacing(6);
    record_->setAutoRaise(true);
    record_->setIconSize(QSize(17, 17));
    recordOpacity_->setOpacity(1);
    // The button takes ownership of the effect, which the pulse then animates from full opacity
    // down to 0.3 and back each second.
    record_->setGraphicsEffect(recordOpacity_);
    pulse_->setDuration(1000);
    pulse_->setKeyValueAt(0, 1.0);
    pulse_->setKeyValueAt(0.5, 0.3);
    pulse_->setKeyValueAt(1, 1.0);
    pulse_->setLoopCount(-1);
    connect(record_, &QToolButton::clicked, this, &DAWTransport::record);
    recordGroup->addWidget(record_);
    click_->setCheckable(true);
    // Set before the connection below, so that restoring the stored value does not run storeClick,
    // which would write it back and call sync on a bar still being built. The count-in and follow
    // buttons keep the same order.
    click_->setChecked(clickSetting(model_));
    click_->setIconSize(QSize(14, 14));
    // Each change, however made, reaches a running playback at once.
    connect(click_, &QToolButton::toggled, this, &DAWTransport::storeClick);
    recordGroup->addWidget(click_);
    countIn_->setCheckable(true);
    countIn_->setChecked(countInSetting(model_));
    countIn_->setText("1234");
    QFont digits = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    digits.setPointSizeF(10);
    digits.setWeight(QFont::DemiBold);
    countIn_->setFont(digits);
    connect(countIn_, &QToolButton::toggled, this, [this](bool checked) {
        model_.defaults().setData(countInKey, checked ? on : off);
        sync();
    });
    recordGroup->addWidget(countIn_);
    row->addLayout(recordGroup);

    back_->setAutoRaise(true);
    back_->setIconSize(QSize(14, 14));
    connect(back_, &QToolButton::clicked, this,
            [this] { model_.transport().setStartAt(QuarterNotes(0)); });
    row->addWidget(back_);

    position_->setObjectName("position");
    QFont monospaced = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    monospaced.setPointSizeF(15);
    monospaced.setWeight(QFont::Medium);
    position_->setFont(monospaced);
    // Wide enough for the words it shows in place of the position, so nothing beside it moves.
    const QFontMetrics metrics(monospaced);
    position_->setMinimumWidth(std::max({64, metrics.horizontalAdvance(QStringLiteral("Loading…")),
                                         metrics.horizontalAdvance(QStringLiteral("Count-in"))}) +
                               2);
    position_->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    row->addWidget(position_);

    tempo_->setObjectName("tempoAndMeter");
    QFont small = tempo_->font();
    small.setPointSizeF(12);
    tempo_->setFont(small);
    row->addWidget(tempo_);

    row->addSpacing(8);
    row->addStretch(1);
    row->addWidget(bounce_);

    auto* snapGroup = new QHBoxLayout;
    snapGroup->setSpacing(6);
    snapLabel_->setBuddy(snap_);
    snapGroup->addWidget(snapLabel_);
    snap_->setObjectName("snap");
    snap_->setAccessibleName("Snap");
    snap_->setToolTip(QString::fromUtf8(DAWSnaps::menuHelp.data(), DAWSnaps::menuHelp.size()));
    snap_->setFocusPolicy(Qt::NoFocus);
    snap_->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    for (const DAWSnap snap : DAWSnaps::all) {
        const auto text = label(snap);
        snap_->addItem(QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())));
    }
    // The enum value serves as the combo box index here, and the handler below uses the index to
    // look up DAWSnaps::all. The list's order must therefore match the enum's values.
    snap_->setCurrentIndex(static_cast<int>(DAWTimeline::snapSetting(model_)));
    // The activated signal comes from a choice by the user only, so setting the index in code does
    // not write the default.
    connect(snap_, &QComboBox::activated, this, [this](int index) {
        const auto text = enumName(DAWSnaps::all.at(static_cast<std::size_t>(index)));
        model_.defaults().setData(DAWSnaps::userDefaultsKey, text);
    });
    snapGroup->addWidget(snap_);
    row->addLayout(snapGroup);

    follow_->setCheckable(true);
    follow_->setChecked(DAWTimeline::followSetting(model_));
    follow_->setText("Follow");
    follow_->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    follow_->setIconSize(QSize(13, 13));
    connect(follow_, &QToolButton::toggled, this, [this](bool checked) {
        model_.defaults().setData(followKey, checked ? on : off);
        sync();
    });
    row->addWidget(follow_);

    // Without an area the shortcuts hang on the bar itself and are tied to its own visibility.
    makeKeys(area ? area : this);

    const QScreen* screen = QGuiApplication::primaryScreen();
    const double rate = screen && screen->refreshRate() > 0 ? screen->refreshRate() : 60;
    // Rounded to whole milliseconds: 60 Hz gives 16.67 and so 17, 120 Hz gives 8.33 and so 8. A
    // missing screen or an unknown rate falls back to 60.
    frames_->setInterval(static_cast<int>(std::lround(1000 / rate)));
    connect(frames_, &QTimer::timeout, this, &DAWTransport::showPosition);

    connect(&model_, &DAWModel::changed, this, &DAWTransport::sync);
    Color::followTone(this, [this] { sync(); });
}

void DAWTransport::makeKeys(QWidget* area) {
    // Keys of the window while the area shows, wherever the focus is. A text field or a
    // note editor that takes the key keeps it, as it is asked first; a widget laid over
    // the area that holds the focus (the full player) has them to itself.
    space_ = new QShortcut(QKeySequence(Qt::Key_Space), area);
    space_->setContext(Qt::WindowShortcut);
    connect(space_, &QShortcut::activated, this, &DAWTransport::playOrStop);
    r_ = new QShortcut(QKeySequence(Qt::Key_R), area);
    r_->setContext(Qt::WindowShortcut);
    connect(r_, &QShortcut::activated, this, &DAWTransport::record);
    connect(qApp, &QApplication::focusChanged, this, [this, area](QWidget*, QWidget* focus) {
        // With no focus widget, as when the application loses the focus, this is false and the
        // keys stay enabled.
        const bool covered = focusLiesOver(*area, focus);
        for (QShortcut* key : {space_.data(), r_.data()})
            if (key) key->setEnabled(!covered);
    });
}

DAWTransport::~DAWTransport() {
    // The shortcuts are children of the area, which can outlive the bar, so they must go here or
    // they would stay behind holding Space and R with nothing to trigger.
    delete space_;
    delete r_;
}

std::string DAWTransport::positionText(QuarterNotes position, TimeSignature meter) {
    double x = position.value();
    // Negative, infinite and NaN positions all read as the start, 1.1; converting them to an
    // integer below would be undefined or give a bar below 1.
    if (!std::isfinite(x) || x < 0) x = 0;
    const double beat = DAWGrid::beatQuarters(meter).value();
    const double bar = DAWGrid::barQuarters(meter).value();
    // Bars and beats count from 1. In 4/4 the position 9.5 gives bar floor(9.5 / 4) + 1 = 3, and
    // the remainder 1.5 gives beat 2, so the text is "3.2".
    const auto barNumber = static_cast<std::int64_t>(std::floor(x / bar)) + 1;
    const auto beatNumber = static_cast<std::int64_t>(std::floor(std::fmod(x, bar) / beat)) + 1;
    return std::to_string(barNumber) + "." + std::to_string(beatNumber);
}

bool DAWTransport::clickSetting(const DAWModel& model) {
    // Off unless "true" is stored, so a default that was never set leaves the click off.
    return model.defaults().data(clickKey) == on;
}

bool DAWTransport::countInSetting(const DAWModel& model) {
    // The opposite default to the click: on unless "false" is stored, so a new user gets a
    // count-in.
    return model.defaults().data(countInKey) != off;
}

// 0 means no count-in at all. With the toggle on, the metronome's own bar count applies, or the
// default settings without a metronome, raised to at least 1 so that the toggle has an effect even
// when that count is 0.
std::int64_t DAWTransport::countInBars() const {
    if (!countInSetting(model_)) return 0;
    const std::int64_t bars =
        metronome_ ? metronome_->settings().countInBars : MetronomeSettings().countInBars;
    return std::max<std::int64_t>(bars, 1);
}

std::string DAWTransport::songTitle() const {
    const auto& app = models_.model;
    if (!app.library()) return {};
    const LibrarySnapshot& snapshot = app.snapshot();
    // The ID is tried first; if it is absent or the snapshot no longer has it, the song is looked
    // up by its location. An empty title means that neither matched or that there is no library.
    if (model_.songID())
        if (const SongNode* song = snapshot.song(*model_.songID())) return song->title();
    for (const SongNode* song : snapshot.allSongs())
        if (song->url == model_.song()) return song->title();
    return {};
}

void DAWTransport::playOrStop() {
    // The click state is handed over before the start, because storeClick passes a change on only
    // while the session plays; a toggle made while stopped reaches playback here.
    model_.playback().state().setClickOn(clickSetting(model_));
    // A press while the start waits for the sounds calls it off.
    if (model_.transport().isPlaying() || model_.transport().waitingStart())
        model_.transport().stop();
    else
        model_.transport().playWhenLoaded(model_.transport().startAt());
}

void DAWTransport::record() {
    // The R key calls this directly, and a disabled button blocks only its own clicks, so the
    // check keeps the key from acting during a save or without a session.
    if (!record_->isEnabled()) return;
    // The task is the recorder's, so a saved take reaches the library with the bar gone.
    AppModel* app = &models_.model;
    // The callback holds the app model and not this bar, which may be deleted before the take is
    // saved. A run that ends without a take skips the reload.
    whenFinished(recorder_->toggleRecording(countInBars(), clickSetting(model_)), recorder_,
                 [app](std::optional<Take> take) {
                     if (take) app->reload();
                 });
}

void DAWTransport::storeClick(bool checked) {
    model_.defaults().setData(clickKey, checked ? on : off);
    if (model_.transport().isPlaying()) model_.playback().state().setClickOn(checked);
    sync();
}

// Brings every control in line with the model and may run at any time, as often as needed. The
// toggles' colours come from the buttons' checked state, not from the defaults, so their handlers
// call this after a change.
void DAWTransport::sync() {
    const auto& session = model_.session();
    // Shown by its place in the area only; a bar without a parent would be a window.
    if (parentWidget()) setVisible(session && !model_.loadError());
    const bool hasSession = operations_.hasSession();
    const QColor accent = PageAccent::of(this);
    // Remembered for paintEvent, which compares it with the page's current accent to notice a
    // change.
    accent_ = accent;
    const QColor ink = Color::ink();
    const DAWRecordPhase phase = model_.transport().recordPhase();

    const bool playing = model_.transport().isPlaying();
    // A start can be waiting for sounds before playing turns true, so waiting is tested first in
    // the choices below.
    const bool waiting = model_.transport().waitingStart().has_value();
    play_->setIcon(SymbolIcons::icon(waiting   ? "clock.arrow.circlepath"
                                     : playing ? "stop.fill"
                                               : "play.fill",
                                     15, Color::ground()));
    play_->setToolTip(waiting   ? "Loading… (Space calls it off)"
                      : playing ? "Stop (Space)"
                                : "Play (Space)");
    play_->setAccessibleName(waiting ? "Loading…" : playing ? "Stop" : "Play");
    QPalette tint = play_->palette();
    tint.setColor(QPalette::Button, accent);
    tint.setColor(QPalette::ButtonText, Color::ground());
    play_->setPalette(tint);

    const bool stopShown = recordingShown(phase);
    record_->setIcon(SymbolIcons::icon(stopShown ? "stop.circle.fill" : "record.circle", 17,
                                       stopShown ? accent : ink));
    // A run whose start waits for the sounds: its press calls it off.
    const bool recordWaits = phase == DAWRecordPhase::starting && waiting;
    record_->setToolTip(stopShown     ? "Stop recording (R)"
                        : recordWaits ? "Loading… (R calls it off)"
                                      : "Record into the armed audio lane (R)");
    record_->setAccessibleName(stopShown ? "Stop recording" : recordWaits ? "Loading…" : "Record");
    // Locked while a take is being saved, but left enabled in the starting phase, so that a second
    // press can call off the wait.
    record_->setEnabled(phase != DAWRecordPhase::saving && hasSession);
    if (phase == DAWRecordPhase::recording) {
        if (pulse_->state() != QAbstractAnimation::Running) pulse_->start();
    } else {
        pulse_->stop();
        // Stopping the pulse leaves the opacity wherever the cycle was, possibly at 0.3, so it is
        // set back to full.
        recordOpacity_->setOpacity(1);
    }

    click_->setIcon(SymbolIcons::icon("metronome", 14, click_->isChecked() ? accent : ink));
    QPalette countInInk = countIn_->palette();
    countInInk.setColor(QPalette::ButtonText, countIn_->isChecked() ? accent : ink);
    countIn_->setPalette(countInInk);
    back_->setIcon(SymbolIcons::icon("backward.end.fill", 14, ink));
    follow_->setIcon(
        SymbolIcons::icon("arrow.right.to.line", 13, follow_->isChecked() ? accent : ink));
    Color::setTextColor(position_, ink);
    Color::setTextColor(tempo_, Color::mutedInk());
    Color::setTextColor(snapLabel_, ink);
    if (session)
        tempo_->setText(QStringLiteral("%1 BPM · %2/%3")
                            .arg(session->bpm.value())
                            .arg(session->timeSignature.beats)
                            .arg(session->timeSignature.unit));
    snap_->setEnabled(hasSession);
    bounce_->sync();

    // Starting an active timer would restart its interval, and frequent syncs could then hold back
    // the next position update, hence the check.
    if (playing && !frames_->isActive()) frames_->start();
    if (!playing) frames_->stop();
    // Needed after the timer has stopped too: this last call replaces the playing position with
    // the start position.
    showPosition();
}

// Called by the timer and by sync. Waiting for sounds outranks the count-in, and both outrank the
// position, which is the running playback's while playing and otherwise the place the next start
// will use.
void DAWTransport::showPosition() {
    const auto& session = model_.session();
    const TimeSignature meter = session ? session->timeSignature : TimeSignature::fourFour;
    const QuarterNotes at = model_.transport().isPlaying() ? model_.playback().state().position()
                                                           : model_.transport().startAt();
    position_->setText(model_.transport().waitingStart() ? QStringLiteral("Loading…")
                       : model_.transport().recordPhase() == DAWRecordPhase::countingIn
                           ? QStringLiteral("Count-in")
                           : QString::fromStdString(positionText(at, meter)));
}

bool DAWTransport::event(QEvent* event) {
    // A bar built without a parent skips setVisible in sync; this runs it again once the bar is
    // placed, so that its visibility follows the session.
    if (event->type() == QEvent::ParentChange) sync();
    return QWidget::event(event);
}

void DAWTransport::paintEvent(QPaintEvent*) {
    // The page sets its accent by repainting: the symbols drawn in it follow.
    if (PageAccent::of(this) != accent_)
        QMetaObject::invokeMethod(this, &DAWTransport::sync, Qt::QueuedConnection);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(Color::panelGround());
    painter.drawRoundedRect(QRectF(rect()), 10, 10);
}

}  // namespace cadrillo
