// The part editor's row of transport and part controls, its menus and its confirmations.

#include <QAction>
#include <QActionGroup>
#include <QHBoxLayout>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

#include "app/kit/BundledFonts.h"
#include "app/kit/Color.h"
#include "app/kit/DarkScheme.h"
#include "app/kit/EditableTitle.h"
#include "app/kit/PlayState.h"
#include "app/kit/Stepper.h"
#include "app/kit/SymbolIcons.h"
#include "app/pages/PartView.h"
#include "app/parts/PartBounce.h"
#include "app/parts/PartNoteJobs.h"
#include "app/parts/PartRecording.h"
#include "app/parts/PartRecords.h"
#include "app/parts/PartSettings.h"
#include "app/parts/PartStepInput.h"
#include "app/parts/PartsModel.h"
#include "app/parts/PartsPlayer.h"
#include "app/parts/PartsWithTake.h"
#include "app/parts/views/PartKeyboard.h"
#include "app/player/NowPlayingModel.h"
#include "core/editing/NoteRepeat.h"
#include "core/model/InstrumentPreset.h"

namespace cadrillo {

namespace {

// Copies by the view's length, since a string_view need not end in a zero byte.
QString qt(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// The wording for the bars stepper: 1 gives "1 bar", 16 gives "16 bars".
QString barsText(double bars) {
    return bars == 1 ? QStringLiteral("1 bar") : QStringLiteral("%1 bars").arg(bars);
}

// Fractions, shown as percentages in the Gate menu. All four are exact in binary, so the menu can
// find the current one with a plain equality test.
constexpr std::array gates{0.25, 0.5, 0.75, 1.0};
// What a control that may show its symbol only says in full.
constexpr const char* fullTextProperty = "fullText";
// The fixed choices only. "As Played" is not among them: buildRepeatMenu puts an empty optional in
// front of these.
constexpr std::array<std::int64_t, 4> velocities{64, 90, 110, 127};

}  // namespace

// Creates and connects the controls; what they say, and whether they can be used, is set by
// refreshControls. The order of the calls is the order in the row, because both helpers add what
// they make to the layout at once.
void PartView::buildControls() {
    auto* controls = new QHBoxLayout;
    // Kept because showControlTexts changes the row's spacing and fitToSize measures its width.
    controls_ = controls;
    controls->setSpacing(14);
    PartsModel& parts = *environment_.parts;
    auto button = [&](const QString& text, const QString& help) {
        auto* made = new QPushButton(text);
        made->setToolTip(help);
        controls->addWidget(made);
        return made;
    };
    record_ = button(QStringLiteral("Record"),
                     QStringLiteral("Records what you play on the keyboard into this part, after "
                                    "the metronome's count-in. It replaces the notes that are "
                                    "there."));
    Color::setTextColor(record_, Color::warning());
    // A click leaves the focus where it was: the keys typed into the take go to the keyboard.
    record_->setFocusPolicy(Qt::TabFocus);
    // One button starts and finishes. Which of the two a click means is asked of the model at the
    // click, not read from the button's text.
    connect(record_, &QPushButton::clicked, this, [this] {
        PartsModel& parts = *environment_.parts;
        if (isRecordingPart()) {
            parts.recording().finishRecording();
            return;
        }
        parts.recording().startRecording(part_.id, song_.id());
        // The start may have taken hold at once, may still be preparing, or may not have happened.
        // Only in the first two cases does the keyboard take the typing keys.
        if (isRecordingPart() || parts.recording().isPreparing(part_.id))
            keyboard_->takeTypingKeys();
    });
    toStart_ = button(QStringLiteral("Back to Start"),
                      QStringLiteral("Back to the start: Play then starts from bar 1 (Return)"));
    // refreshControls never sets this button's text, so the full text is stored here. Without it
    // showControlTexts would read an empty property and leave the button blank even in a wide row.
    toStart_->setProperty(fullTextProperty, toStart_->text());
    toStart_->setIcon(SymbolIcons::icon("backward.end.fill", 13, Color::ink()));
    connect(toStart_, &QPushButton::clicked, this,
            [this] { environment_.parts->player().returnToStart(part_.id, song_); });
    play_ = button(QStringLiteral("Play"), {});
    connect(play_, &QPushButton::clicked, this, [this] {
        PartsModel& parts = *environment_.parts;
        if (isPlayingPart())
            parts.player().stop();
        else
            parts.player().playPart(song_, part_.id);
    });
    withTake_ = button(QStringLiteral("With Take"),
                       QStringLiteral("Play the recording these notes came from, with the part on "
                                      "top, lined up beat for beat"));
    // While the take and the part sound together the click pauses them through the now playing
    // model, which may be null; in every other case it starts them. The false sets this apart from
    // "Play with Whole Take" in the More menu, which passes true.
    connect(withTake_, &QPushButton::clicked, this, [this] {
        if (isPlayingWithTake() && environment_.nowPlaying)
            environment_.nowPlaying->pause();
        else
            environment_.parts->withTake().playWithTake(part_, song_, false);
    });
    stepInput_ = button(QStringLiteral("Step Input"),
                        QStringLiteral("Add notes one key at a time at the playhead, each a set "
                                       "length"));
    stepInput_->setProperty(fullTextProperty, stepInput_->text());
    stepInput_->setIcon(SymbolIcons::icon("music.note.list", 13, Color::ink()));
    stepInput_->setCheckable(true);
    // clicked, not toggled: refreshControls calls setChecked on this button, and that must not
    // come back here as a wish of the user.
    connect(stepInput_, &QPushButton::clicked, this,
            [this](bool on) { environment_.parts->steps().setStepInput(on, part_.id); });

    // The menu belongs to its button and goes with it. With InstantPopup a press opens the menu
    // and the button has no action of its own.
    auto menuButton = [&](const QString& help) {
        auto* made = new QToolButton;
        made->setPopupMode(QToolButton::InstantPopup);
        made->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
        made->setToolTip(help);
        made->setMenu(new QMenu(made));
        controls->addWidget(made);
        return made;
    };
    repeat_ =
        menuButton(QStringLiteral("Note Repeat: while recording, a held key plays again and "
                                  "again at the rate"));
    repeat_->setIcon(SymbolIcons::icon("repeat", 13, Color::ink()));
    buildRepeatMenu();
    instrument_ = menuButton({});
    // The button's text is the name of the current sound, which doesn't say what the button is
    // for; the accessible name does.
    instrument_->setAccessibleName(QStringLiteral("Instrument"));
    buildInstrumentMenu();

    QFont digits = Font::text(Font::body);
    digits.setStyleHint(QFont::TypeWriter);
    bars_ = new Stepper(static_cast<double>(part_.bars), 1, 999, 1, barsText);
    bars_->setFont(digits);
    controls->addWidget(bars_);
    // The stepper counts in doubles and the part in whole bars, so 8.0 is stored as 8; the cast
    // would drop a fraction.
    connect(bars_, &Stepper::valueChanged, this, [this](double value) {
        environment_.parts->records().setBars(part_.id, song_.id(),
                                              static_cast<std::int64_t>(value));
    });
    // Takes up the spare width, which pushes the More button to the right end of the row.
    controls->addStretch(1);
    more_ = menuButton({});
    more_->setIcon(SymbolIcons::icon("ellipsis.circle", 15, Color::ink()));
    more_->setAccessibleName(QStringLiteral("More"));
    hideMenuIndicator(more_);
    // The entries depend on the bounce, the note jobs and the part, so they are made anew each
    // time the menu opens.
    connect(more_->menu(), &QMenu::aboutToShow, this, &PartView::updateMoreMenu);
    // The cast is unchecked: the page's own layout must already be set, and be a QVBoxLayout,
    // before this runs. fitToSize relies on the same.
    static_cast<QVBoxLayout*>(layout())->addLayout(controls);
    (void)parts;
}

// Built once, with repeat_ already made. The items write to the settings, and the marks are read
// back from them each time the menu opens, so a change made elsewhere shows too. The handlers hold
// the settings by reference, which must therefore outlive this page.
void PartView::buildRepeatMenu() {
    QMenu* menu = repeat_->menu();
    PartSettings& settings = environment_.parts->settings();
    QAction* on = menu->addAction(QStringLiteral("Note Repeat"));
    on->setCheckable(true);
    // triggered comes from the user's choice and not from setChecked, so putting the marks right
    // on opening writes nothing back to the settings.
    connect(on, &QAction::triggered, this,
            [&settings](bool checked) { settings.setNoteRepeatOn(checked); });
    // The action group is exclusive by default, so marking one item of a submenu clears the mark
    // on the one before.
    auto picker = [&](const QString& title) {
        QMenu* sub = menu->addMenu(title);
        return std::pair{sub, new QActionGroup(sub)};
    };
    auto [rates, rateGroup] = picker(QStringLiteral("Rate"));
    for (const auto& [rate, name] : EnumNames<NoteRepeat::Rate>::cases) {
        QAction* item = rates->addAction(qt(label(rate)));
        item->setCheckable(true);
        item->setData(static_cast<int>(rate));
        rateGroup->addAction(item);
        // Changes a copy of the current settings, so the gate and velocity stay as they are.
        // Choosing a rate also turns Note Repeat on; choosing a gate or a velocity doesn't.
        connect(item, &QAction::triggered, this, [&settings, rate = rate] {
            NoteRepeat repeat = settings.noteRepeat();
            repeat.rate = rate;
            settings.setNoteRepeat(repeat);
            if (!settings.noteRepeatOn()) settings.setNoteRepeatOn(true);
        });
    }
    auto [gateMenu, gateGroup] = picker(QStringLiteral("Gate"));
    for (const double gate : gates) {
        // Rounded to a whole number for the text, so 0.25 reads "25%". The item's data keeps the
        // fraction itself.
        QAction* item = gateMenu->addAction(QStringLiteral("%1%").arg(std::lround(gate * 100)));
        item->setCheckable(true);
        item->setData(gate);
        gateGroup->addAction(item);
        connect(item, &QAction::triggered, this, [&settings, gate] {
            NoteRepeat repeat = settings.noteRepeat();
            repeat.gate = gate;
            settings.setNoteRepeat(repeat);
        });
    }
    auto [velocityMenu, velocityGroup] = picker(QStringLiteral("Velocity"));
    // The empty choice comes first and stands for "As Played", so the submenu has five items: that
    // one, then 64, 90, 110 and 127.
    std::vector<std::optional<std::int64_t>> choices{std::nullopt};
    choices.insert(choices.end(), velocities.begin(), velocities.end());
    for (const std::optional<std::int64_t> velocity : choices) {
        QAction* item = velocityMenu->addAction(velocity ? QString::number(*velocity)
                                                         : QStringLiteral("As Played"));
        item->setCheckable(true);
        // "As Played" carries an invalid QVariant instead of a number. The marks below depend on
        // it: read as a number it would be 0, which can't be told from a velocity of 0.
        item->setData(velocity ? QVariant(static_cast<qlonglong>(*velocity)) : QVariant());
        velocityGroup->addAction(item);
        connect(item, &QAction::triggered, this, [&settings, velocity] {
            NoteRepeat repeat = settings.noteRepeat();
            repeat.velocity = velocity;
            settings.setNoteRepeat(repeat);
        });
    }
    connect(menu, &QMenu::aboutToShow, this, [this, on, rates, gateMenu, velocityMenu] {
        const PartSettings& settings = environment_.parts->settings();
        const NoteRepeat& repeat = settings.noteRepeat();
        on->setChecked(settings.noteRepeatOn());
        for (QAction* item : rates->actions())
            item->setChecked(item->data().toInt() == static_cast<int>(repeat.rate));
        // A gate that isn't one of the four offered leaves every item without a mark.
        for (QAction* item : gateMenu->actions())
            item->setChecked(item->data().toDouble() == repeat.gate);
        // With a velocity of 90 only the item holding 90 is marked, as an empty optional equals no
        // number. With no velocity set, only the item without data is.
        for (QAction* item : velocityMenu->actions())
            item->setChecked(item->data().isValid() ? repeat.velocity == item->data().toLongLong()
                                                    : !repeat.velocity);
    });
}

// Fills the menu from scratch, with the mark on the part's current preset. The marks are set only
// here, so refreshControls calls this again when the preset's name changes. A part on a drum kit
// is offered the drum kits alone, any other part the list by family.
void PartView::buildInstrumentMenu() {
    QMenu* menu = instrument_->menu();
    menu->clear();
    auto offer = [this, menu](InstrumentPreset preset) {
        QAction* item = menu->addAction(qt(displayName(preset)));
        item->setCheckable(true);
        item->setChecked(preset == part_.preset());
        connect(item, &QAction::triggered, this, [this, preset] {
            environment_.parts->records().setPreset(part_.id, song_.id(), preset);
        });
    };
    if (isDrumKit(part_.preset())) {
        for (const InstrumentPreset preset : InstrumentPresets::drumKits())
            offer(preset);
        return;
    }
    // Starts empty, so the first preset always gets a heading. After that a heading comes only
    // where the family changes: presets of families A, A, B give headings before the first and the
    // third. The list must keep each family together, or its heading would be repeated.
    std::optional<InstrumentFamily> section;
    for (const InstrumentPreset preset : InstrumentPresets::byFamily()) {
        if (family(preset) != section) {
            section = family(preset);
            menu->addSection(qt(displayName(*section)));
        }
        offer(preset);
    }
}

// Runs just before the menu opens. The More button is disabled while recording, so these entries
// are normally reached only between recordings.
void PartView::updateMoreMenu() {
    QMenu* menu = more_->menu();
    menu->clear();
    PartsModel& parts = *environment_.parts;
    const std::optional<UUID>& bouncing = parts.bounces().bouncing();
    // An empty optional never equals an id, so this holds only while this very part is being
    // bounced. While another part is, the entry below is shown but disabled.
    if (bouncing == part_.id) {
        connect(menu->addAction(QStringLiteral("Cancel Bounce")), &QAction::triggered, this,
                [this] { environment_.parts->bounces().cancel(); });
    } else {
        QAction* bounce = menu->addAction(QStringLiteral("Bounce to Take"));
        bounce->setToolTip(QStringLiteral(
            "Render this part (with its sound, dynamics and pedal) as an audio take"));
        bounce->setEnabled(!bouncing && !isRecordingPart() && isEditable());
        connect(bounce, &QAction::triggered, this,
                [this] { environment_.parts->bounces().bounce(part_, song_); });
    }
    // Not offered for a part without a madeFrom, nor for one whose source is already "whole".
    if (part_.madeFrom() && part_.madeFrom()->source != "whole")
        connect(menu->addAction(QStringLiteral("Play with Whole Take")), &QAction::triggered, this,
                [this] { environment_.parts->withTake().playWithTake(part_, song_, true); });
    // Copied into the handlers below, so the question names the part as it was when the menu
    // opened. The actions themselves use part_ as it stands when the user confirms.
    const QString title = QString::fromStdString(part_.title);
    // Left out when there is no source to redo from; only disabled while a note job is under way
    // or the part can't be edited.
    if (parts.noteJobs().redoSource(part_, song_)) {
        QAction* redo = menu->addAction(QStringLiteral("Redo from Take…"));
        redo->setEnabled(!parts.noteJobs().hasNoteJob() && isEditable());
        connect(redo, &QAction::triggered, this, [this, title] {
            confirm(QStringLiteral("Redo “%1”?").arg(title),
                    QStringLiteral("Its notes are found again from the recording. Your edits to "
                                   "this part will be replaced; the old version goes to Recently "
                                   "Deleted."),
                    QStringLiteral("Redo from Take"), false,
                    [this] { environment_.parts->noteJobs().redoFromTake(part_, song_); });
        });
    }
    // Doesn't ask isEditable(), so a part whose notes can't be read can still be deleted.
    connect(menu->addAction(QStringLiteral("Delete Part")), &QAction::triggered, this,
            [this, title] {
                confirm(QStringLiteral("Delete “%1”?").arg(title),
                        environment_.parts->records().deletingNote(part_, song_),
                        QStringLiteral("Delete Part"), true,
                        [this] { environment_.parts->records().deletePart(part_.id, song_.id()); });
            });
}

// Asks without blocking: open() returns at once and the action runs later, only if its own button
// was clicked. Cancel, Escape or closing the box drops it.
void PartView::confirm(const QString& title, const QString& message, const QString& button,
                       bool destructive, std::function<void()> action) {
    // One question at a time. Deleting a dialog doesn't emit finished, so the action of an
    // unanswered question never runs; with no box open the pointer is null and this does nothing.
    delete confirmation_;
    // The question is the text a sheet shows, not only the window's title, which it may not.
    confirmation_ =
        new QMessageBox(QMessageBox::Warning, title, title, QMessageBox::NoButton, this);
    confirmation_->setInformativeText(message);
    confirmation_->setWindowModality(Qt::WindowModal);
    QPushButton* act = confirmation_->addButton(
        button, destructive ? QMessageBox::DestructiveRole : QMessageBox::AcceptRole);
    confirmation_->addButton(QMessageBox::Cancel);
    // The field is cleared first, so the action may open a new question without confirm deleting
    // this box. The box is still sending its signal, hence deleteLater. The action comes last, as
    // it may delete the part this page shows.
    connect(confirmation_, &QMessageBox::finished, this, [this, act, action = std::move(action)] {
        QMessageBox* box = std::exchange(confirmation_, nullptr);
        const bool chosen = box->clickedButton() == act;
        box->deleteLater();
        if (chosen) action();
    });
    confirmation_->open();
}

// Sets the whole row from the models' present state and keeps no state of its own, so it can be
// called after any change. The keyboard and the title must exist by then, as well as the row.
void PartView::refreshControls() {
    PartsModel& parts = *environment_.parts;
    const bool recording = isRecordingPart();
    const bool editable = isEditable();

    // A press while the sounds load is the same press: the button says why nothing moves.
    const bool recordLoading = parts.recording().isPreparing(part_.id);
    // The order matters: loading wins over everything, and the count-in is asked about only once a
    // recording runs. The texts go from "Record" through "Loading…" and "Count-in…" to "Stop".
    record_->setText(recordLoading                      ? QStringLiteral("Loading…")
                     : !recording                       ? QStringLiteral("Record")
                     : parts.recording().isCountingIn() ? QStringLiteral("Count-in…")
                                                        : QStringLiteral("Stop"));
    record_->setIcon(SymbolIcons::icon(recordLoading ? "clock.arrow.circlepath"
                                       : recording   ? "stop.circle.fill"
                                                     : "record.circle",
                                       13, Color::warning()));
    // A running recording keeps the button usable even if the part stops being editable; otherwise
    // it couldn't be stopped here.
    record_->setEnabled(editable || recording);
    toStart_->setEnabled(!recording && editable);
    const bool playing = isPlayingPart();
    const bool loading = parts.player().loading() == PartsModel::Playing::part(part_.id);
    // Loading is tested before playing, so a part that counts as both shows that it is loading.
    showPlayState(*play_,
                  loading   ? PlayState::loading
                  : playing ? PlayState::stop
                            : PlayState::play,
                  Color::ink());
    play_->setEnabled(!recording && !recordLoading && editable);

    // Holds the id of whichever part is being prepared. The clock appears only on that part's
    // page, but the button is disabled on every part's page until the preparing is over.
    const std::optional<UUID>& preparing = parts.withTake().preparingWithTake();
    withTake_->setVisible(part_.madeFrom().has_value());
    if (preparing == part_.id) {
        setControlText(withTake_, QStringLiteral("With Take"));
        withTake_->setIcon(SymbolIcons::icon("clock.arrow.circlepath", 13, Color::ink()));
    } else if (isPlayingWithTake()) {
        setControlText(withTake_, QStringLiteral("Stop"));
        withTake_->setIcon(SymbolIcons::icon("stop.fill", 13, Color::ink()));
    } else {
        setControlText(withTake_, QStringLiteral("With Take"));
        withTake_->setIcon(SymbolIcons::icon("waveform", 13, Color::ink()));
    }
    withTake_->setEnabled(!recording && !preparing);

    stepInput_->setChecked(parts.steps().isStepInputOn(part_.id));
    stepInput_->setEnabled(!recording && editable);

    const PartSettings& settings = parts.settings();
    setControlText(repeat_, settings.noteRepeatOn()
                                ? QStringLiteral("Repeat ") + qt(label(settings.noteRepeat().rate))
                                : QStringLiteral("Repeat"));
    repeat_->setEnabled(!recording);
    // The menu is refilled only when the name shown differs from the preset's. On the first
    // refresh the text is still empty, so it happens then as well.
    if (instrument_->text() != qt(displayName(part_.preset()))) {
        instrument_->setText(qt(displayName(part_.preset())));
        buildInstrumentMenu();
    }
    // A part whose notes can't be read, or whose MIDI file is missing, has nothing to fit a
    // sound, a length or a name to: its page, which says so, changes nothing.
    instrument_->setEnabled(!recording && editable);
    bars_->setValue(static_cast<double>(part_.bars));
    bars_->setEnabled(!recording && editable);
    title_->setEnabled(editable);
    more_->setEnabled(!recording);
    // Comes last, because the texts set above change how wide the row wants to be.
    fitToSize();
}

// The full text is stored in either case, so a text set while the row shows symbols only isn't
// lost when it widens again.
void PartView::setControlText(QAbstractButton* control, const QString& text) {
    control->setProperty(fullTextProperty, text);
    control->setText(compact_ ? QString() : text);
}

// compact_ is set before the loop because setControlText reads it. Only these four controls give
// up their text; Record, Play and the instrument keep theirs.
void PartView::showControlTexts(bool shown) {
    compact_ = !shown;
    controls_->setSpacing(shown ? 14 : 6);
    for (QAbstractButton* control :
         std::initializer_list<QAbstractButton*>{toStart_, withTake_, stepInput_, repeat_})
        setControlText(control, control->property(fullTextProperty).toString());
}

// Called after every refresh of the controls. A page 650 high is cramped: it gets margins of 16
// above and below and a spacing of 12. At exactly 700 it isn't, and gets 32 and 18.
void PartView::fitToSize() {
    const bool cramped = height() < foldKeyboardBelow;
    // Once the user has shown or hidden the keyboard, the page's height no longer decides.
    if (!keyboard_->foldChosen()) keyboard_->setFolded(cramped);
    keyboard_->setShortKeys(cramped);
    // A short page gives the notes the room of half its margins above and below.
    const int vertical = cramped ? pageMargin / 2 : pageMargin;
    auto* column = static_cast<QVBoxLayout*>(layout());
    column->setContentsMargins(pageMargin, vertical, pageMargin, vertical);
    column->setSpacing(cramped ? 12 : 18);
    // The side margins stay full even on a cramped page, so a page 900 wide leaves the row 836.
    const int room = width() - 2 * pageMargin;
    // Measured with all texts shown, whatever the row showed before. Measuring the symbols-only
    // row would say that it fits, and the texts would never be judged by their own width.
    showControlTexts(true);
    // Drops the layout's cached size, so the hint below counts the texts just set. A row that fits
    // exactly keeps them.
    controls_->invalidate();
    if (controls_->sizeHint().width() > room) showControlTexts(false);
}

}  // namespace cadrillo
