/*
 * Lays out the recording buttons and keeps them in step with the takes and metronome models. A
 * press changes a model, not the button; the model's signal then leads to refresh(), which works
 * out labels, colours and enabled states afresh. The constructor doesn't call refresh() itself, so
 * the pills get their look from setSong or the first signal. The song given there also supplies
 * the id for recording and the takes for the layer picker.
 */
#include "app/takes/views/RecordingControls.h"

#include <QHBoxLayout>
#include <QToolButton>

#include <algorithm>
#include <initializer_list>

#include "app/audio/views/OutputPicker.h"
#include "app/kit/BundledFonts.h"
#include "app/kit/Color.h"
#include "app/kit/DetailView.h"
#include "app/kit/PageAccent.h"
#include "app/kit/SymbolIcons.h"
#include "app/library/AppModel.h"
#include "app/metronome/MetronomeModel.h"
#include "app/takes/TakesModel.h"
#include "app/takes/views/InputPicker.h"
#include "app/takes/views/LayerPicker.h"

namespace cadrillo {

namespace {

QToolButton* iconButton(const QString& label, std::string_view symbol, const QString& help) {
    auto* button = new QToolButton;
    button->setAutoRaise(true);
    button->setText(label);
    button->setIcon(SymbolIcons::icon(symbol, 14, Color::mutedInk()));
    button->setToolButtonStyle(Qt::ToolButtonIconOnly);
    button->setToolTip(help);
    return button;
}

QToolButton* pill(std::string_view symbol, const QString& title) {
    auto* button = new QToolButton;
    button->setText(title);
    // The length is passed along because a string_view need not end in a null character.
    button->setProperty("symbol", QString::fromUtf8(symbol.data(), int(symbol.size())));
    button->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    button->setFont(systemFont(13, QFont::DemiBold));
    return button;
}

void paintPill(QToolButton* button, std::string_view symbol, const QColor& colour, bool on) {
    // When on, the pill is filled with its colour and the text takes the ground colour; when off,
    // the text has the colour over a 12 % tint of it. The icon is drawn in the same ink as the
    // text.
    const QColor ink = on ? Color::ground() : colour;
    QColor fill = colour;
    if (!on) fill.setAlphaF(0.12f);
    button->setIcon(SymbolIcons::icon(symbol, 13, ink));
    QColor faded = colour;
    faded.setAlphaF(0.4f);
    // HexArgb keeps the alpha that a plain name() drops; without it the tint and the faded
    // disabled colour would come out solid.
    const QString sheet(QString("QToolButton { color: %1; background: %2; border: 1px solid %3;"
                                " border-radius: 13px; padding: 5px 11px; }"
                                " QToolButton:disabled { color: %4; border-color: %4; }")
                            .arg(ink.name(), fill.name(QColor::HexArgb), colour.name(),
                                 faded.name(QColor::HexArgb)));
    // Set anew, even the same sheet restyles the button.
    if (button->styleSheet() != sheet) button->setStyleSheet(sheet);
}

// A pill as wide as its widest label, so that a change of label neither shows it cut
// short for a frame nor moves the controls beside it.
void keepWidthFor(QToolButton* button, std::initializer_list<const char*> labels) {
    // Measured in the style it is drawn in, before it is first shown too.
    button->ensurePolished();
    // The labels are tried on the button itself, as its size hint takes in the icon, font and
    // padding as well; the text shown before is put back afterwards.
    const QString shown = button->text();
    int widest = 0;
    for (const char* label : labels) {
        button->setText(QString::fromUtf8(label));
        widest = std::max(widest, button->sizeHint().width());
    }
    button->setText(shown);
    button->setMinimumWidth(widest);
}

}  // namespace

RecordingControls::RecordingControls(TakesModel& takes, MetronomeModel& metronome,
                                     UserDefaults& defaults, QWidget* menu, QWidget* parent)
    : QWidget(parent), takes_(takes), metronome_(metronome) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    layers_ =
        iconButton("Record Over…", "square.stack", "Record a new take while earlier ones play");
    connect(layers_, &QToolButton::clicked, this, &RecordingControls::openLayerPicker);
    row->addWidget(layers_);
    import_ = iconButton(
        "Import…", "square.and.arrow.down",
        "Add audio files (WAV, AIFF, MP3, M4A, CAF). You can also drop them on the page.");
    connect(import_, &QToolButton::clicked, this, [this] {
        // The owner may set onImport after construction or not at all, so it is looked up at each
        // press.
        if (onImport) onImport();
    });
    row->addWidget(import_);
    input_ = new InputPicker(defaults, DeviceQuestions::shared(), {});
    row->addWidget(input_);
    output_ = new OutputPicker(defaults, DeviceQuestions::shared());
    row->addWidget(output_);
    click_ = pill("metronome", "Click");
    click_->setAccessibleName("Click while recording");
    connect(click_, &QToolButton::clicked, this, [this] {
        // The settings are changed as a copy and set as a whole; the toggle's look follows through
        // settingsChanged.
        MetronomeSettings settings = metronome_.settings();
        settings.clickWhileRecording = !settings.clickWhileRecording;
        metronome_.setSettings(settings);
    });
    row->addWidget(click_);
    record_ = pill("record.circle", "Record");
    // The same call is made whatever the label says, so starting and stopping are told apart by
    // the model and not here. The empty list means no layers.
    connect(record_, &QToolButton::clicked, this,
            [this] { takes_.toggleRecording(song_.meta.id, {}); });
    row->addWidget(record_);
    if (menu) row->addWidget(menu);

    // refresh() reads the phase, the recording song and the starting take, each with a signal of
    // its own; leaving one out could leave a stale label.
    connect(&takes_, &TakesModel::phaseChanged, this, &RecordingControls::refresh);
    connect(&takes_.recording(), &TakeRecording::recordingSongIDChanged, this,
            &RecordingControls::refresh);
    connect(&takes_.recording(), &TakeRecording::startingTakeChanged, this,
            &RecordingControls::refresh);
    connect(&metronome_, &MetronomeModel::settingsChanged, this, &RecordingControls::refresh);
}

void RecordingControls::setSong(const SongNode& song) {
    song_ = song;
    refresh();
}

void RecordingControls::refresh() {
    // The phase counts for all songs, the ids only for this one. While another song records, idle
    // and here are both false, so the layer, input, click and record buttons are all greyed.
    const bool idle = takes_.phase() == TakesModel::Phase::idle;
    const bool here = takes_.recording().recordingSongID() == song_.meta.id;
    const QColor accent = PageAccent::of(this);
    layers_->setVisible(!song_.takes().empty());
    layers_->setEnabled(idle);
    input_->setEnabled(idle);
    const bool clickOn = metronome_.settings().clickWhileRecording;
    click_->setEnabled(idle);
    paintPill(click_, "metronome", accent, clickOn);
    click_->setToolTip(clickOn ? "The click plays while you record. Tap to turn it off."
                               : "Recording won't play the click (a count-in still does). "
                                 "Tap to turn it on.");
    // A take being saved has stopped: the button waits, greyed, for the next one.
    const bool running = here && !idle && takes_.phase() != TakesModel::Phase::saving;
    // A take waits for its beat's sounds before it counts in; a press meanwhile calls it off.
    const bool loading = takes_.recording().startingTakeSongID() == song_.meta.id;
    // Loading is tested before running here, in the icon and in the tooltip, so the three name the
    // same state.
    record_->setText(loading ? "Loading…" : running ? "Stop" : "Record");
    paintPill(record_,
              loading   ? "clock.arrow.circlepath"
              : running ? "stop.fill"
                        : "record.circle",
              Color::warning(), running);
    // Comes after paintPill because the padding in its style sheet counts towards the measured
    // width.
    keepWidthFor(record_, {"Record", "Stop", "Loading…"});
    // Saving makes both running and idle false, which greys the button; a count-in or recording of
    // this song keeps it pressable as Stop.
    record_->setEnabled(running || idle);
    record_->setToolTip(loading   ? "Counts in once the beat's sounds are in"
                        : running ? "Stop recording (Ctrl+R)"
                                  : "Record a new take (Ctrl+R)");
}

// Hiding alone isn't enough: the starting take is called off only if the page was left, and no
// other recording is stopped here.
void RecordingControls::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    // A take still waiting for its beat's sounds would count in on a page no longer shown,
    // with nothing there to stop it.
    if (DetailView::pageLeft(this)) takes_.recording().callOffStartingTake(song_.meta.id);
}

void RecordingControls::openLayerPicker() {
    // One panel at a time: picker_ is set for as long as a panel exists.
    if (picker_) return;
    picker_ = new LayerPicker(song_.takes(), [this](std::vector<UUID> ids) {
        // With WA_DeleteOnClose, close() deletes the panel only once control is back in the event
        // loop, so this callback, which the panel owns, can still finish.
        picker_->close();
        takes_.toggleRecording(song_.meta.id, ids);
    });
    picker_->setWindowFlags(Qt::Popup);
    // The panel is created without a parent, so closing it is what frees it.
    picker_->setAttribute(Qt::WA_DeleteOnClose);
    // Clears the pointer however the panel goes; otherwise it would dangle and the check at the
    // top would block the next opening.
    connect(picker_, &QObject::destroyed, this, [this] { picker_ = nullptr; });
    // A window without a parent is placed in screen coordinates, here just under the button's left
    // edge.
    picker_->move(layers_->mapToGlobal(QPoint(0, layers_->height())));
    picker_->show();
}

}  // namespace cadrillo
