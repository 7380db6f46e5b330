/*
 * Shows one instrument part for editing: a header with the titles and a view switch, a stack
 * holding the piano roll, the score or an unreadable notice, and under it the step input panel and
 * the keyboard. Signals from the models lead to refresh(), which takes fresh copies of the song
 * and part from the snapshot and passes them to the header, panels and editor. User actions go the
 * other way, to the models or the stored defaults, so the widgets are set from that state and not
 * from the click itself. The roll and the score are made when first needed and then kept.
 */
#include "app/pages/PartView.h"

#include <QButtonGroup>
#include <QHBoxLayout>
#include <QHideEvent>
#include <QLabel>
#include <QMessageBox>
#include <QPainter>
#include <QPushButton>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

#include "app/kit/BackButton.h"
#include "app/kit/BundledFonts.h"
#include "app/kit/Color.h"
#include "app/kit/DetailView.h"
#include "app/kit/EditableTitle.h"
#include "app/kit/MenuText.h"
#include "app/kit/PageAccent.h"
#include "app/kit/SymbolIcons.h"
#include "app/library/AppModel.h"
#include "app/library/LibraryModels.h"
#include "app/library/LibrarySelection.h"
#include "app/parts/PartHistory.h"
#include "app/parts/PartRecording.h"
#include "app/parts/PartRecords.h"
#include "app/parts/PartStepInput.h"
#include "app/parts/PartsModel.h"
#include "app/parts/PartsPlayer.h"
#include "app/parts/views/PartKeyboard.h"
#include "app/parts/views/StepInputPanel.h"
#include "app/player/NowPlayingModel.h"
#include "app/roll/views/PianoRollView.h"
#include "app/score/views/ScoreView.h"
#include "core/library/LibrarySnapshot.h"
#include "core/model/InstrumentPreset.h"
#include "core/model/PartExtras.h"
#include "core/model/UserDefaults.h"

namespace cadrillo {

namespace {

// Tells a missing value from a false one, so the caller can choose its own default. Only the exact
// texts "true" and "1" count as true; "TRUE" or "yes" gives false.
std::optional<bool> storedFlag(const UserDefaults& defaults, const char* key) {
    const auto data = defaults.data(key);
    if (!data) return std::nullopt;
    return *data == "true" || *data == "1";
}

}  // namespace

PartView::PartView(const ViewEnvironment& environment, SongNode song, InstrumentPart part,
                   QWidget* parent)
    : QWidget(parent), environment_(environment), song_(std::move(song)), part_(std::move(part)) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(pageMargin, pageMargin, pageMargin, pageMargin);
    column->setSpacing(18);
    // Needs the column installed already, since buildHeader() fetches it back through layout().
    buildHeader();
    buildControls();

    // Must exist before buildUnreadableNotice(), which adds its panel to it.
    editorArea_ = new QStackedWidget;
    buildUnreadableNotice();
    column->addWidget(editorArea_, 1);

    PartsModel& parts = *environment_.parts;
    stepPanel_ = new StepInputPanel(parts, part_);
    column->addWidget(stepPanel_);
    keyboard_ = new PartKeyboard(parts, part_);
    column->addWidget(keyboard_);

    // These two signals name the part they concern, so changes to other parts are passed over. The
    // signals connected after them are not filtered and refresh the view each time.
    const auto ofThisPart = [this](const UUID& partID) {
        if (partID == part_.id) refresh();
    };
    connect(&parts, &PartsModel::notesChanged, this, ofThisPart);
    connect(&parts, &PartsModel::settingsChanged, this, ofThisPart);
    for (const auto shared :
         {&PartsModel::inputChanged, &PartsModel::playingChanged, &PartsModel::noteJobChanged})
        connect(&parts, shared, this, &PartView::refresh);
    connect(environment_.model, &AppModel::snapshotChanged, this, &PartView::refresh);
    // The now-playing model is optional here; isPlayingWithTake() makes the same check.
    if (environment_.nowPlaying)
        connect(environment_.nowPlaying, &NowPlayingModel::isPlayingChanged, this,
                &PartView::refresh);
    Color::followTone(this);
    // Play and Record find the part's sound in.
    parts.player().prefetch(song_, part_.id);
    refresh();
}

// The keyboard is a child widget and still alive at this point, as QWidget deletes its children
// only after this body has run.
PartView::~PartView() {
    releaseKeyboard();
}

void PartView::buildHeader() {
    auto* column = static_cast<QVBoxLayout*>(layout());
    back_ = cadrillo::backButton(MenuText::asIs(song_.title()), this);
    column->addWidget(back_, 0, Qt::AlignLeft);
    connect(back_, &QPushButton::clicked, this, [this] {
        if (environment_.models)
            environment_.models->selection.setSelection(SidebarItem::song(song_.id()));
    });

    auto* header = new QHBoxLayout;
    auto* titles = new QVBoxLayout;
    titles->setSpacing(4);
    songTitle_ = new QLabel(QString::fromStdString(song_.title()));
    QFont system = songTitle_->font();
    system.setPointSizeF(13);
    songTitle_->setFont(system);
    Color::setTextColor(songTitle_, Color::mutedInk());
    titles->addWidget(songTitle_);
    title_ = new EditableTitle(QString::fromStdString(part_.title), 34);
    if (environment_.models) title_->followFlushRequests(environment_.models->texts);
    // Only sends the new name to the records. The song and part copies are left alone and follow
    // when refresh() next reads the snapshot. The IDs are read at commit time, not when the header
    // is built.
    title_->onCommit = [this](const QString& text) {
        environment_.parts->records().rename(part_.id, song_.id(), text.toStdString());
    };
    titles->addWidget(title_);
    header->addLayout(titles);
    header->addStretch(1);

    picker_ = new QWidget;
    picker_->setAccessibleName(QStringLiteral("View"));
    picker_->setToolTip(
        QStringLiteral("Show the part's notes in the piano roll or as sheet music"));
    auto* segments = new QHBoxLayout(picker_);
    segments->setContentsMargins(0, 0, 0, 0);
    segments->setSpacing(0);
    // A button group is exclusive by default, so checking one choice unchecks the other.
    auto* group = new QButtonGroup(picker_);
    for (auto [text, symbol, value] : {std::tuple{"Piano Roll", "pianokeys", "roll"},
                                       std::tuple{"Score", "music.note.list", "score"}}) {
        auto* choice = new QToolButton;
        choice->setText(QString::fromUtf8(text));
        choice->setIcon(SymbolIcons::icon(symbol, 13, Color::ink()));
        choice->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
        choice->setCheckable(true);
        choice->setAutoRaise(true);
        group->addButton(choice);
        segments->addWidget(choice);
        // Listens to clicked and not toggled: refresh() checks a button in code, which sends no
        // click, so it can't lead back into setEditor() and loop. The captured value points to a
        // string literal and stays valid.
        connect(choice, &QToolButton::clicked, this,
                [this, value] { setEditor(QString::fromUtf8(value)); });
        (std::string_view(value) == "roll" ? rollChoice_ : scoreChoice_) = choice;
    }
    header->addWidget(picker_, 0, Qt::AlignBottom);
    column->addLayout(header);
}

void PartView::buildUnreadableNotice() {
    // The label stays empty until refreshEditor() gives it the text for the reason at hand, since
    // one panel serves all the reasons.
    unreadablePanel_ = new QWidget;
    auto* stack = new QVBoxLayout(unreadablePanel_);
    stack->setSpacing(12);
    stack->addStretch(1);
    unreadable_ = new QLabel;
    unreadable_->setFont(Font::text(Font::body));
    unreadable_->setAlignment(Qt::AlignCenter);
    unreadable_->setWordWrap(true);
    Color::setTextColor(unreadable_, Color::warning());
    stack->addWidget(unreadable_);
    tryAgain_ = new QPushButton(QStringLiteral("Try Again"));
    tryAgain_->setToolTip(QStringLiteral("Read the part's files again"));
    stack->addWidget(tryAgain_, 0, Qt::AlignHCenter);
    stack->addStretch(1);
    // Asks for the part that is current when the button is pressed. The view itself is not changed
    // here; it follows the model's signals.
    connect(tryAgain_, &QPushButton::clicked, this,
            [this] { environment_.parts->readAgain(part_.id); });
    // The first widget added to a stack becomes its current one, so this panel is in front until
    // refreshEditor() picks a page.
    editorArea_->addWidget(unreadablePanel_);
}

QString PartView::unreadableText(PartUnreadable why, const InstrumentPart& part) {
    const QString midi = QStringLiteral("\u201C%1\u201D").arg(QString::fromStdString(part.file));
    switch (why) {
        case PartUnreadable::midiMissing:
            return QStringLiteral(
                       "This part's MIDI file, %1, isn't in the song's parts folder, "
                       "so there are no notes to change here. Its record is kept: "
                       "rename or delete the part from its row in the sidebar.")
                .arg(midi);
        // Names the settings file, derived from the MIDI file's name, because here it is that file
        // and not the notes that can't be read.
        case PartUnreadable::sidecar:
            return QStringLiteral(
                       "This part's settings file, \u201C%1\u201D, couldn't be read, "
                       "so the part can't be changed here: a change would lose the "
                       "muted notes it may hold. Both files are kept as they are.")
                .arg(QString::fromStdString(PartExtras::fileName(part.file)));
        // Leaves the switch for the text after it, so the function has a result on each path, even
        // for a value with no case.
        case PartUnreadable::midi:
            break;
    }
    return QStringLiteral(
               "This part's MIDI file, %1, couldn't be read, so it can't be changed "
               "here. It's kept as it is.")
        .arg(midi);
}

// Without a stored choice the piano roll is used. Callers compare only with "score", so any other
// stored text also shows the roll.
QString PartView::editor() const {
    const auto stored = environment_.model->defaults().data(editorKey);
    return stored ? QString::fromStdString(*stored) : QStringLiteral("roll");
}

// The choice is stored first, because refresh() reads it back through editor() and would otherwise
// show the old view.
void PartView::setEditor(const QString& editor) {
    environment_.model->defaults().setData(editorKey, editor.toStdString());
    refresh();
}

bool PartView::isRecordingPart() const {
    return environment_.parts->recording().recordingPartID() == part_.id;
}

bool PartView::isPlayingPart() const {
    return environment_.parts->playing() == PartsModel::Playing::part(part_.id);
}

// A part is editable when the song still lists it and its notes can be read. The list matters
// because refresh() keeps the last copy of a part that has been deleted, so having the copy
// doesn't prove that the part still exists. For a part no longer listed, the notes aren't asked
// for.
bool PartView::isEditable() {
    const std::vector<InstrumentPart> present = song_.parts();
    const bool listed =
        std::ranges::any_of(present, [this](const InstrumentPart& p) { return p.id == part_.id; });
    return listed && environment_.parts->notes(part_, song_).has_value();
}

// The order decides: a drum kit never shows a score, whatever is stored. For other parts the
// stored choice of "score" is enough, and the debug flag is read only when that isn't the choice.
bool PartView::showsScore() const {
    if (isDrumKit(part_.preset())) return false;
    if (editor() == QStringLiteral("score")) return true;
    return storedFlag(environment_.model->defaults(), debugScoreKey).value_or(false);
}

// Each test guards the next: the player may be absent and the mixer may have no overlay, so the
// title is compared last.
bool PartView::isPlayingWithTake() const {
    const NowPlayingModel* player = environment_.nowPlaying;
    return player && player->isPlaying() && player->mixer().overlay() &&
           player->mixer().overlay()->title == QString::fromStdString(part_.title);
}

void PartView::releaseKeyboard() {
    if (keyboard_) keyboard_->releaseKeyboard();
}

std::optional<std::string> PartView::undoName() const {
    return environment_.parts->undoHistory().undoName(part_, song_);
}

std::optional<std::string> PartView::redoName() const {
    return environment_.parts->undoHistory().redoName(part_, song_);
}

// Changes nothing in the view directly. The history is told which part and song to act on, and the
// result is shown through the models' signals.
void PartView::undo() {
    environment_.parts->undoHistory().undo(part_.id, song_.id());
}

void PartView::redo() {
    environment_.parts->undoHistory().redo(part_.id, song_.id());
}

void PartView::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    // Leaving the page, not a minimised window.
    if (!event->spontaneous()) releaseKeyboard();
    // A play or a recording still waiting for its sounds would begin on a page no longer
    // shown, with nothing there to stop it.
    if (DetailView::pageLeft(this) && environment_.parts) {
        // Both calls name this part, so a play waiting for another part isn't the one called off.
        environment_.parts->player().callOff(PartsModel::Playing::part(part_.id));
        environment_.parts->recording().callOff(part_.id);
    }
}

void PartView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    fitToSize();
}

void PartView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), Color::ground());
}

// Brings the whole view in line with the models, and may be called at any time after construction.
// The order matters: the copies of the song and part come first, then the accent, then the widgets
// that read them.
void PartView::refresh() {
    // When the song is gone from the snapshot, or no longer lists the part, the last copies stay.
    // The view then still has titles and a part to show, while isEditable() turns false for a part
    // that has left the list.
    if (const SongNode* fresh = environment_.model->snapshot().song(song_.id())) {
        song_ = *fresh;
        for (const InstrumentPart& p : song_.meta.parts)
            if (p.id == part_.id) part_ = p;
    }
    // Set before the segment style is made, since that style takes its colour from the page
    // accent.
    if (environment_.models) {
        const auto art = environment_.model->snapshot().artURLForSong(song_.id());
        PageAccent::set(this, Color::fromRGB(environment_.models->art.accentColor(art)));
    }
    back_->setText(MenuText::asIs(song_.title()));
    songTitle_->setText(QString::fromStdString(song_.title()));
    title_->setTitle(QString::fromStdString(part_.title));
    // A drum kit never shows a score, so there is nothing to choose between.
    picker_->setVisible(!isDrumKit(part_.preset()));
    (editor() == QStringLiteral("score") ? scoreChoice_ : rollChoice_)->setChecked(true);
    const QString segments = QStringLiteral(
                                 "QToolButton { padding: 3px 8px; border: 1px solid %1; }"
                                 " QToolButton:checked { background: %1; color: black; }")
                                 .arg(PageAccent::of(this).name());
    // Setting a style sheet polishes the widgets again even when the text is the same, and
    // refresh() runs often, so it is set only when the accent has changed it.
    if (picker_->styleSheet() != segments) picker_->setStyleSheet(segments);
    keyboard_->setPart(part_);
    stepPanel_->setPart(part_);
    refreshControls();
    refreshEditor();
}

void PartView::refreshEditor() {
    PartsModel& parts = *environment_.parts;
    // Asked anew on each refresh, so a part whose files read again after Try Again leaves the
    // notice for an editor.
    const bool readable = parts.notes(part_, song_).has_value();
    const bool recording = isRecordingPart();
    const bool score = readable && showsScore();
    if (!readable) {
        // The plain MIDI reason stands in when the model gives none, so the panel always has a
        // text.
        unreadable_->setText(
            unreadableText(parts.unreadable(part_, song_).value_or(PartUnreadable::midi), part_));
        editorArea_->setCurrentWidget(unreadablePanel_);
    } else if (score) {
        // Made on first showing, so a part that is only ever seen in the roll costs no score view.
        // The stack keeps it for later switches.
        if (!score_) {
            score_ = new ScoreView(environment_, song_, part_);
            editorArea_->addWidget(score_);
        }
        editorArea_->setCurrentWidget(score_);
    } else {
        if (!roll_) {
            // A new roll gets the part and its editable state through the constructor; one that
            // exists is brought up to date instead. In both cases notes can't be edited while this
            // part is being recorded.
            roll_ = new PianoRollView(parts, part_, song_, !recording);
            editorArea_->addWidget(roll_);
        } else {
            roll_->update(part_, song_);
            roll_->setEditable(!recording);
        }
        editorArea_->setCurrentWidget(roll_);
        // The take's notes are stored once the recording has ended, after this refresh.
        if (wasRecording_ && !recording)
            QMetaObject::invokeMethod(roll_, &PianoRollView::revealNotes, Qt::QueuedConnection);
    }
    // Stored after the comparison, so the end of a recording is noticed once. While recording it
    // becomes true; the next refresh without recording finds true and false, queues the reveal and
    // stores false; the one after that finds false twice and does nothing. If the recording ends
    // while the score or the notice is shown, no reveal is queued.
    wasRecording_ = recording;
    // Step input belongs to the piano roll: the panel shows only when the notes can be read, step
    // input is on for this part, no recording of it is running and the score isn't in front.
    stepPanel_->setVisible(readable && parts.steps().isStepInputOn(part_.id) && !recording &&
                           !score);
}

}  // namespace cadrillo
