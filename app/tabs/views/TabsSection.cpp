/*
 * Builds the tabs card of a song page and keeps it in step with the tab model and the library. The
 * constructor lays out the fixed widgets and connects both change signals to refresh, which works
 * out the shown part, stores it in shown_ and brings the buttons, picker, labels, staff and prompt
 * dialog up to date from it. User actions go the other way: buttons, menus and dialogs call the
 * model or its playback and practice objects, and the change signal leads back to refresh. The
 * song is looked up again for each action, because the library may have replaced it since the last
 * one. Rename and delete hold a copy of the part they were opened for, so they don't depend on
 * what is shown when they finish.
 */
#include "app/tabs/views/TabsSection.h"

#include <QActionGroup>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

#include "app/base/ThemeTone.h"
#include "app/kit/BundledFonts.h"
#include "app/kit/Color.h"
#include "app/kit/DarkScheme.h"
#include "app/kit/DetailView.h"
#include "app/kit/MenuText.h"
#include "app/kit/PageAccent.h"
#include "app/kit/PlayState.h"
#include "app/kit/SymbolIcons.h"
#include "app/library/AppModel.h"
#include "app/parts/PartsModel.h"
#include "app/score/views/ScoreExporter.h"
#include "app/tabs/TabPlayback.h"
#include "app/tabs/TabsModel.h"
#include "app/tabs/views/TabMenus.h"
#include "app/tabs/views/TabStaffView.h"
#include "core/library/LibrarySnapshot.h"
#include "core/model/FileNaming.h"
#include "core/tabs/TabPractice.h"
#include "core/theory/RGBColor.h"

namespace cadrillo {

namespace {

const QString noTabsText = QStringLiteral(
    "Write a riff down as tab: + makes a guitar or bass part, then click a string and type fret "
    "numbers.");

// The neutral theme has fixed greys; otherwise the theme's ink is used. fromRgbF takes channels
// from 0 to 1, unlike the constructor above it, which takes 0 to 255.
QColor mutedText() {
    if (ThemeTone::shared().neutral()) return {142, 142, 147};
    const RGBColor& c = RGBColor::themeMutedInk();
    return QColor::fromRgbF(static_cast<float>(c.red), static_cast<float>(c.green),
                            static_cast<float>(c.blue));
}

QColor inkText() {
    if (ThemeTone::shared().neutral()) return {236, 236, 236};
    const RGBColor& c = RGBColor::themeInk();
    return QColor::fromRgbF(static_cast<float>(c.red), static_cast<float>(c.green),
                            static_cast<float>(c.blue));
}

// Passing no menu gives a plain push button, as Play needs. With a menu, InstantPopup opens it on
// the press, so the caller has no click to connect. The text is set although just the icon shows,
// so that a button later switched to another style, as Practice is, has a label.
QToolButton* menuButton(const QString& text, const char* icon, const QString& tip, QMenu* menu,
                        QWidget* parent) {
    auto* button = new QToolButton(parent);
    button->setText(text);
    button->setIcon(SymbolIcons::icon(icon, 13, Color::ink()));
    button->setToolTip(tip);
    button->setAutoRaise(true);
    button->setToolButtonStyle(Qt::ToolButtonIconOnly);
    button->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    if (menu) {
        button->setMenu(menu);
        button->setPopupMode(QToolButton::InstantPopup);
        hideMenuIndicator(button);
    }
    return button;
}

}  // namespace

TabsSection::TabsSection(TabsModel& tabs, UUID songID, QWidget* sectionMenu, Frame frame,
                         QWidget* parent)
    : QWidget(parent), tabs_(tabs), songID_(songID), frame_(std::move(frame)) {
    setObjectName(QStringLiteral("tabsSection"));
    // Made without a parent: whichever header takes it below adopts it when it enters a layout,
    // along with the buttons inside.
    auto* trailing = new QWidget;
    auto* controls = new QHBoxLayout(trailing);
    controls->setContentsMargins(0, 0, 0, 0);
    controls->setSpacing(8);

    play_ = menuButton(
        QStringLiteral("Play"), "play.fill",
        QStringLiteral("Play the tab from the cursor, in time with the metronome (Space)"), nullptr,
        trailing);
    // The choice is made for the shown part's id, so a different part that is playing doesn't turn
    // this click into a stop.
    connect(play_, &QToolButton::clicked, this, [this] {
        if (!shown_) return;
        if (tabs_.playback().isPlaying(shown_->id))
            tabs_.playback().stop();
        else
            tabs_.playback().play(*shown_, *song());
    });
    practiceMenu_ = new QMenu(this);
    practice_ =
        menuButton(QStringLiteral("Practice"), "gauge.with.dots.needle.33percent",
                   QStringLiteral("Practice: slow it down, loop a section or a bar, count in"),
                   practiceMenu_, trailing);
    practice_->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    // Filled afresh at each opening, so the ticks show the practice settings of that moment.
    // clear() also deletes the old actions, which the menu owns, and their connections go with
    // them.
    connect(practiceMenu_, &QMenu::aboutToShow, this, [this] {
        practiceMenu_->clear();
        practiceMenu_->addSection(QStringLiteral("Speed"));
        for (const int speed : TabPractice::speeds) {
            QAction* action = practiceMenu_->addAction(QStringLiteral("%1%").arg(speed));
            action->setCheckable(true);
            action->setChecked(tabs_.practice().speed() == speed);
            connect(action, &QAction::triggered, this,
                    [this, speed] { tabs_.practice().setSpeed(speed); });
        }
        practiceMenu_->addSection(QStringLiteral("Loop"));
        // This array ends with the slot, so the actions below capture their loop by value.
        const std::pair<QString, TabLoop> loops[] = {
            {QStringLiteral("Whole Tab"), TabLoop::whole()},
            {QStringLiteral("This Section"), TabLoop::section()},
            {QStringLiteral("This Bar"), TabLoop::bar()}};
        for (const auto& [title, loop] : loops) {
            QAction* action = practiceMenu_->addAction(title);
            action->setCheckable(true);
            action->setChecked(tabs_.practice().practiceLoop() == loop);
            connect(action, &QAction::triggered, this,
                    [this, loop] { tabs_.practice().setPracticeLoop(loop); });
        }
        practiceMenu_->addSeparator();
        QAction* countIn = practiceMenu_->addAction(QStringLiteral("Count-in (1 bar)"));
        countIn->setCheckable(true);
        // Ticked before toggled is connected; the other way round, showing the current setting
        // would write it back to the model.
        countIn->setChecked(tabs_.practice().countIn());
        connect(countIn, &QAction::toggled, this,
                [this](bool on) { tabs_.practice().setCountIn(on); });
    });

    auto* newMenu = new QMenu(this);
    // The first argument chooses the instrument: false makes a guitar part and true a bass part.
    connect(newMenu->addAction(QStringLiteral("New Guitar Part")), &QAction::triggered, this,
            [this] { tabs_.newTab(false, *song()); });
    connect(newMenu->addAction(QStringLiteral("New Bass Part")), &QAction::triggered, this,
            [this] { tabs_.newTab(true, *song()); });
    new_ =
        menuButton(QStringLiteral("New Tab Part"), "plus",
                   QStringLiteral("A new guitar or bass part to write as tab"), newMenu, trailing);

    techniquesMenu_ = new QMenu(this);
    techniques_ = menuButton(
        QStringLiteral("Techniques"), "hand.point.up.left",
        QStringLiteral("Hammer-ons, slides, bends, vibrato, palm mute… on the note or beats at "
                       "the cursor; section labels, chord names, repeats"),
        techniquesMenu_, trailing);
    connect(techniquesMenu_, &QMenu::aboutToShow, this, [this] {
        if (shown_) TabMenus::fillTechniques(*techniquesMenu_, tabs_, *song(), *shown_);
    });
    settingsMenu_ = new QMenu(this);
    settings_ = menuButton(QStringLiteral("Tab Settings"), "slider.horizontal.3",
                           QStringLiteral("Tuning, capo, sound, Copy as Text Tab, rename or delete "
                                          "this part"),
                           settingsMenu_, trailing);
    // The part can have become unreadable or gone since the button was last shown, so the state is
    // fetched at opening and the menu is left unfilled without one. The three callbacks lead back
    // to the dialogs of this card.
    connect(settingsMenu_, &QMenu::aboutToShow, this, [this] {
        if (!shown_) return;
        const auto state = tabs_.state(*shown_, *song());
        if (!state) return;
        TabMenus::fillSettings(
            *settingsMenu_, tabs_, *song(), *shown_, state->part,
            {[this] { startRename(); }, [this] { startDelete(); }, [this] { startExport(); }});
    });
    for (QWidget* control : {static_cast<QWidget*>(play_), static_cast<QWidget*>(practice_),
                             static_cast<QWidget*>(new_), static_cast<QWidget*>(techniques_),
                             static_cast<QWidget*>(settings_)})
        controls->addWidget(control);
    if (sectionMenu) controls->addWidget(sectionMenu);

    auto* content = new QWidget;
    content_ = new QVBoxLayout(content);
    content_->setContentsMargins(0, 0, 0, 0);
    content_->setSpacing(10);
    picker_ = new QWidget(content);
    // Both kinds of row are held as a plain QLayout, so refreshPicker can fill either one without
    // knowing whether it wraps.
    if (frame_.flow) {
        pickerLayout_ = frame_.flow();
        picker_->setLayout(pickerLayout_);
    } else {
        auto* row = new QHBoxLayout(picker_);
        row->setSpacing(8);
        pickerLayout_ = row;
    }
    pickerLayout_->setContentsMargins(0, 0, 0, 0);
    message_ = new QLabel(content);
    message_->setWordWrap(true);
    message_->setFont(Font::text(Font::body));
    summary_ = new QLabel(content);
    QFont summaryFont = summary_->font();
    summaryFont.setPointSizeF(12);
    summary_->setFont(summaryFont);
    content_->addWidget(picker_);
    content_->addWidget(message_);
    content_->addWidget(summary_);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(10);
    // Each part of the frame is optional by itself: a page can supply a header and still leave the
    // body or the picker row to the plain fallback.
    if (frame_.header) {
        layout->addWidget(frame_.header(QStringLiteral("Tabs"), trailing));
    } else {
        auto* header = new QWidget(this);
        auto* row = new QHBoxLayout(header);
        row->setContentsMargins(0, 0, 0, 0);
        row->addWidget(new QLabel(QStringLiteral("Tabs"), header));
        row->addStretch(1);
        row->addWidget(trailing);
        layout->addWidget(header);
    }
    layout->addWidget(frame_.body ? frame_.body(content) : content);
    layout->addStretch(1);

    // Taken before the first refresh, which would otherwise compare the members' defaults with the
    // model. With a speed of 75 already set, 100 against 75 would count as a change and restart a
    // tab that is playing.
    speed_ = tabs_.practice().speed();
    loop_ = tabs_.practice().practiceLoop();
    countIn_ = tabs_.practice().countIn();
    connect(&tabs_, &TabsModel::changed, this, &TabsSection::refresh);
    connect(&tabs_.model(), &AppModel::snapshotChanged, this, &TabsSection::refresh);
    refresh();
}

TabsSection::~TabsSection() = default;

void TabsSection::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    // A tab still waiting for its sound would begin on a page no longer shown, with nothing
    // there to stop it.
    if (shown_ && DetailView::pageLeft(this)) tabs_.playback().callOff(shown_->id);
}

// Never null, so callers may dereference it directly: a song that is gone gives one shared empty
// node. In a call such as play(*shown_, *song()) the temporary pointer keeps the node alive until
// the call returns; code that keeps a reference for longer must hold the pointer, as refresh does.
std::shared_ptr<const SongNode> TabsSection::song() const {
    static const auto none = std::make_shared<const SongNode>();
    auto held = tabs_.model().heldSong(songID_);
    return held ? held : none;
}

std::optional<std::string> TabsSection::undoName() const {
    return shown_ ? tabs_.undoName(shown_->id) : std::nullopt;
}

std::optional<std::string> TabsSection::redoName() const {
    return shown_ ? tabs_.redoName(shown_->id) : std::nullopt;
}

// Undo and redo work on the shown part's own history. With no part shown they do nothing, matching
// the empty names given above.
void TabsSection::undo() {
    if (shown_) tabs_.undo(*shown_, *song());
}

void TabsSection::redo() {
    if (shown_) tabs_.redo(*shown_, *song());
}

// Read from the layout, so the order is that of the song's tabs. Items that are not push buttons
// are passed over, because the cast gives null for them.
std::vector<QPushButton*> TabsSection::pickerButtons() const {
    std::vector<QPushButton*> buttons;
    for (int i = 0; i < pickerLayout_->count(); ++i)
        if (auto* button = qobject_cast<QPushButton*>(pickerLayout_->itemAt(i)->widget()))
            buttons.push_back(button);
    return buttons;
}

// Any one departure from full speed, whole tab and no count-in is enough. At 100 with the count-in
// on this is true while the label still reads "Practice", so the accent colour is then the sign
// that something is set.
bool TabsSection::practiceActive() const {
    return tabs_.practice().speed() < 100 || tabs_.practice().practiceLoop() != TabLoop::whole() ||
           tabs_.practice().countIn();
}

QString TabsSection::practiceLabel() const {
    return tabs_.practice().speed() >= 100 ? QStringLiteral("Practice")
                                           : QStringLiteral("%1%").arg(tabs_.practice().speed());
}

// Safe to run at any change signal, since it derives the whole card from current state. A signal
// raised by a step in here is dropped by the guard, not queued, so each step must leave the card
// right without a second pass.
void TabsSection::refresh() {
    if (refreshing_) return;
    refreshing_ = true;
    const std::shared_ptr<const SongNode> held = song();
    const SongNode& current = *held;
    // From here there are three cases: no part at all, a part whose state can't be had, and a
    // readable one. The state is empty in the first two, and shown_ tells them apart for the
    // message.
    shown_ = tabs_.openTab(current);
    const auto state = shown_ ? tabs_.state(*shown_, current) : std::nullopt;
    const bool readable = state.has_value();
    // The New button is left out, so a part can still be made when there is none or the shown one
    // can't be read.
    for (QToolButton* control : {play_, practice_, techniques_, settings_})
        control->setVisible(readable);
    const bool playing = shown_ && tabs_.playback().isPlaying(shown_->id);
    const bool loading = shown_ && tabs_.playback().isLoading(shown_->id);
    // Loading is tested first, so it wins if a tab counts as both loading and playing.
    showPlayState(*play_,
                  loading   ? PlayState::loading
                  : playing ? PlayState::stop
                            : PlayState::play,
                  Color::ink());
    // Play finds the tab's sound in: asked for once per sound shown, not at every refresh.
    if (readable && prefetched_ != state->part.sound()) {
        // Only the last sound is remembered: going from one sound to another and back asks for the
        // first again.
        prefetched_ = state->part.sound();
        tabs_.playback().prefetch(state->part);
    }
    practice_->setText(practiceLabel());
    const QColor labelColour = practiceActive() ? PageAccent::of(this) : inkText();
    // Setting a style sheet replaces the button's previous one entirely, so the rule that hides
    // the menu arrow has to be repeated with the colour.
    practice_->setStyleSheet(
        QStringLiteral("QToolButton { color: %1; } QToolButton::menu-indicator "
                       "{ image: none; }")
            .arg(labelColour.name()));

    // Must follow the update of shown_, which decides the highlighted button.
    refreshPicker();
    const QString muted = QStringLiteral("color: %1;").arg(mutedText().name());
    message_->setStyleSheet(muted);
    summary_->setStyleSheet(muted);
    if (!shown_) {
        message_->setText(noTabsText);
    } else if (!readable) {
        message_->setText(
            QString::fromStdString(shown_->title) +
            QStringLiteral("'s file couldn't be read, so it's left exactly as it is."));
    }
    message_->setVisible(!readable);
    summary_->setVisible(readable);
    if (readable) summary_->setText(TabMenus::summary(state->part));
    // The staff is made at the first readable state and then kept: later refreshes point it at the
    // current song and part, and an unreadable part merely hides it.
    if (readable && !staff_) {
        staff_ = new TabStaffView(tabs_, current, *shown_, this);
        content_->addWidget(staff_);
    } else if (staff_ && readable) {
        staff_->setTab(current, *shown_);
    }
    if (staff_) staff_->setVisible(readable);

    // prompting_ tells whether a prompt was already there at the last refresh, so the dialog opens
    // once when a prompt appears and not again at each refresh while it stays. If the model drops
    // the prompt first, the open dialog is rejected.
    if (tabs_.textPrompt() && !prompting_) showPrompt();
    if (!tabs_.textPrompt() && promptDialog_) promptDialog_->reject();
    prompting_ = tabs_.textPrompt().has_value();

    // The new values are stored and the guard is lifted before the restart. Signals raised by
    // stopping and playing can then refresh the card fully, and that nested refresh finds no
    // difference, so it doesn't restart again.
    const bool settingsChanged = speed_ != tabs_.practice().speed() ||
                                 loop_ != tabs_.practice().practiceLoop() ||
                                 countIn_ != tabs_.practice().countIn();
    speed_ = tabs_.practice().speed();
    loop_ = tabs_.practice().practiceLoop();
    countIn_ = tabs_.practice().countIn();
    refreshing_ = false;
    if (settingsChanged) restartIfPlaying();
}

// Rebuilds the buttons just when the parts, their order, the shown part or a title has changed,
// since this runs at every refresh. Titles are compared as the buttons show them, after the same
// MenuText conversion.
void TabsSection::refreshPicker() {
    const std::shared_ptr<const SongNode> held = song();
    const SongNode& current = *held;
    std::vector<UUID> ids;
    for (const TabPartRef& ref : current.meta.tabs)
        ids.push_back(ref.id);
    const std::optional<UUID> shownID = shown_ ? std::optional(shown_->id) : std::nullopt;
    std::vector<QString> titles;
    for (QPushButton* button : pickerButtons())
        titles.push_back(button->text());
    std::vector<QString> wanted;
    for (const TabPartRef& ref : current.meta.tabs)
        wanted.push_back(MenuText::asIs(ref.title));
    // With a single part there is nothing to choose, so the row is hidden, though its button is
    // still built.
    picker_->setVisible(current.meta.tabs.size() >= 2);
    if (ids == pickerIDs_ && shownID == pickerShown_ && titles == wanted) return;
    pickerIDs_ = ids;
    pickerShown_ = shownID;
    // A click on a button rebuilds the picker: the old buttons go once it returns.
    for (QPushButton* button : pickerButtons()) {
        // Taken out of the layout at once, because pickerButtons reads the layout and would
        // otherwise return the old buttons among the new until they are deleted. The loop runs
        // over a separate list, so removing items doesn't disturb it.
        pickerLayout_->removeWidget(button);
        button->hide();
        button->deleteLater();
    }
    for (const TabPartRef& ref : current.meta.tabs) {
        auto* button = new QPushButton(MenuText::asIs(ref.title), picker_);
        button->setFlat(false);
        if (ref.id == shownID)
            button->setStyleSheet(QStringLiteral("QPushButton { color: %1; border: 1px solid %1; "
                                                 "border-radius: 5px; padding: 3px 10px; }")
                                      .arg(PageAccent::of(this).name()));
        // Holds the id rather than the loop's reference, which points into a song node that may be
        // gone by the time of the click.
        connect(button, &QPushButton::clicked, this,
                [this, id = ref.id] { tabs_.setOpenTab(id, *song()); });
        pickerLayout_->addWidget(button);
    }
}

// Stops and starts a playing tab so that a changed speed, loop or count-in is taken up.
void TabsSection::restartIfPlaying() {
    if (!shown_ || !tabs_.playback().isPlaying(shown_->id)) return;
    // Copied because a refresh during stop() assigns shown_ anew and may leave it empty.
    const TabPartRef ref = *shown_;
    tabs_.playback().stop();
    tabs_.playback().play(ref, *song());
}

// Returns with the dialog already open and doesn't wait for an answer, so the caller connects to
// finished afterwards. The dialog deletes itself on closing; callers keep it in a QPointer, which
// then turns null. It holds exactly one line edit, which the callers find by type.
QDialog* TabsSection::textDialog(const QString& title, const QString& placeholder,
                                 const QString& text, const QString& message,
                                 const QString& okTitle) {
    auto* dialog = new QDialog(this);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setWindowTitle(title);
    auto* layout = new QVBoxLayout(dialog);
    auto* heading = new QLabel(title, dialog);
    QFont bold = heading->font();
    bold.setBold(true);
    heading->setFont(bold);
    layout->addWidget(heading);
    auto* field = new QLineEdit(text, dialog);
    field->setObjectName(QStringLiteral("field"));
    field->setPlaceholderText(placeholder);
    layout->addWidget(field);
    // An empty message, as Rename passes, leaves the note out instead of adding a blank line.
    if (!message.isEmpty()) {
        auto* note = new QLabel(message, dialog);
        note->setWordWrap(true);
        layout->addWidget(note);
    }
    auto* buttons = new QDialogButtonBox(dialog);
    buttons->addButton(okTitle, QDialogButtonBox::AcceptRole);
    buttons->addButton(QStringLiteral("Cancel"), QDialogButtonBox::RejectRole);
    connect(buttons, &QDialogButtonBox::accepted, dialog, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, dialog, &QDialog::reject);
    layout->addWidget(buttons);
    dialog->open();
    field->setFocus();
    return dialog;
}

void TabsSection::startRename() {
    if (!shown_) return;
    // The part is fixed now, so a refresh that shows another one while the dialog is open doesn't
    // change which part gets the name.
    renaming_ = shown_;
    renameDialog_ = textDialog(QStringLiteral("Rename Tab Part"), QStringLiteral("Name"),
                               QString::fromStdString(shown_->title), {}, QStringLiteral("Rename"));
    QDialog* dialog = renameDialog_;
    connect(dialog, &QDialog::finished, this, [this, dialog](int result) {
        // Taken out and cleared before the model is called, so that Cancel leaves nothing pending
        // either.
        const auto target = renaming_;
        renaming_.reset();
        // finished arrives while the dialog still exists, as its deletion is deferred, so the text
        // can still be read here.
        if (result == QDialog::Accepted && target)
            tabs_.rename(target->id, dialog->findChild<QLineEdit*>()->text().toStdString(),
                         *song());
    });
}

void TabsSection::showPrompt() {
    // A copy, which the slot below captures too: the answer is committed to the prompt it was
    // asked for, even if the model's own has changed by then.
    const TabTextPrompt prompt = *tabs_.textPrompt();
    promptDialog_ = textDialog(
        prompt.chord ? QStringLiteral("Chord Name") : QStringLiteral("Section Label"),
        prompt.chord ? QStringLiteral("Am7") : QStringLiteral("Verse 1"),
        QString::fromStdString(prompt.text),
        prompt.chord
            ? QStringLiteral("Shown above the beat at the cursor. Leave it empty to remove it.")
            : QStringLiteral("Shown above the measure at the cursor. Leave it empty to remove it."),
        QStringLiteral("OK"));
    QDialog* dialog = promptDialog_;
    connect(dialog, &QDialog::finished, this, [this, dialog, prompt](int result) {
        // An accepted empty text is passed on like any other, since that is how a name or label is
        // removed. Cancel must clear the model's prompt: while it stays set, prompting_ stays true
        // and no later prompt would open a dialog.
        if (result == QDialog::Accepted)
            tabs_.commitPrompt(prompt, dialog->findChild<QLineEdit*>()->text().toStdString());
        else
            tabs_.setTextPrompt(std::nullopt);
    });
}

void TabsSection::startDelete() {
    if (!shown_) return;
    deleting_ = shown_;
    auto* box = new QMessageBox(this);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setIcon(QMessageBox::Warning);
    box->setText(QStringLiteral("Delete %1?").arg(QString::fromStdString(shown_->title)));
    box->setInformativeText(
        QStringLiteral("It goes to Recently Deleted, so it can be brought back."));
    QPushButton* remove = box->addButton(QStringLiteral("Delete"), QMessageBox::DestructiveRole);
    box->addButton(QMessageBox::Cancel);
    // The clicked button is compared instead of the result code, because Delete is a custom button
    // without a standard code. Cancel and Escape therefore just clear the pending part.
    connect(box, &QMessageBox::finished, this, [this, box, remove] {
        const auto target = deleting_;
        deleting_.reset();
        if (box->clickedButton() == remove && target) tabs_.remove(target->id, *song());
    });
    deleteDialog_ = box;
    box->open();
}

void TabsSection::startExport() {
    if (!shown_) return;
    // The pointer is held for the whole method because the reference below it is used until the
    // file name is built.
    const std::shared_ptr<const SongNode> held = song();
    const SongNode& current = *held;
    // Without a document no dialog opens. The suggested name joins the song's and the part's
    // title, each made fit for a file name separately: "Blue" and "Riff" become "Blue - Riff" if
    // nothing in them needs replacing.
    const auto document = TabMenus::musicXML(tabs_, current, *shown_);
    if (!document) return;
    // What the save comes to is not shown: the exporter's failure goes unheard.
    auto* dialog = new ScoreExporter(
        ScoreExportDocument{QByteArray::fromStdString(*document), ScoreExportDocument::musicXML()},
        QString::fromStdString(FileNaming::safeName(current.meta.title) + " - " +
                               FileNaming::safeName(shown_->title)),
        this);
    exporter_ = dialog;
}

}  // namespace cadrillo
