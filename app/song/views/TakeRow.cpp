/*
 * Draws one take of a song as a row on a rounded card and turns its clicks into calls on the app's
 * models. The constructor builds the widgets from the row's own copies of the take and song.
 * refresh() then fills in what changes while the row stands, such as playback state, waveform,
 * tempo and length, and runs again on signals from the takes and player models. Edits go to the
 * models and leave those copies as they were. looksAsDrawnFor() tells whether newer data would
 * still give the same row.
 */
#include "app/song/views/TakeRow.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QPainter>
#include <QPainterPath>
#include <QProgressBar>
#include <QPushButton>
#include <QResizeEvent>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

#include "app/export/views/ShareButton.h"
#include "app/follow/TakeFollowing.h"
#include "app/follow/views/FollowLanes.h"
#include "app/kit/BundledFonts.h"
#include "app/kit/Color.h"
#include "app/kit/DarkScheme.h"
#include "app/kit/EditableTitle.h"
#include "app/kit/PageAccent.h"
#include "app/kit/PageHistory.h"
#include "app/kit/SymbolIcons.h"
#include "app/library/AppModel.h"
#include "app/library/LibraryModels.h"
#include "app/parts/PartNoteJobs.h"
#include "app/parts/PartsModel.h"
#include "app/player/NowPlayingModel.h"
#include "app/song/views/TakeRowMenu.h"
#include "app/takes/TakesModel.h"
#include "app/takes/views/TakeBadge.h"
#include "app/takes/views/TakeTime.h"
#include "app/takes/views/WaveformView.h"
#include "core/model/FileNaming.h"
#include "core/model/LibraryLayout.h"
#include "core/model/Tempo.h"

namespace cadrillo {

namespace {

// The title's frame: its full width wherever the row has room, so the rows line up.
class TitleFrame : public QWidget {
  public:
    // Between these two widths the row may squeeze the title to make room for the rest, but it
    // can't shrink below the narrow one or spread past the full one.
    TitleFrame() {
        setMinimumWidth(TakeRow::narrowTitleWidth);
        setMaximumWidth(TakeRow::titleWidth);
    }
    // The width asked for is constant whatever the title's length or badges, which is what lines
    // the waveforms up. The height still comes from the layout inside.
    QSize sizeHint() const override { return {TakeRow::titleWidth, QWidget::sizeHint().height()}; }
};

// The row's rounded ground, painted by the row rather than by a style sheet, which would
// make every control in the row polish and paint through the style-sheet style.
class RowCard : public QFrame {
  public:
    static constexpr double cornerRadius = 10;

    // refresh() sets the fill on each model signal it hears, mostly to the colour already there,
    // so an equal fill returns before asking for a repaint.
    void setFill(const QColor& fill) {
        if (fill == fill_) return;
        fill_ = fill;
        update();
    }

  protected:
    void paintEvent(QPaintEvent*) override {
        QPainterPath ground;
        ground.addRoundedRect(QRectF(rect()), cornerRadius, cornerRadius);
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.fillPath(ground, fill_);
    }

  private:
    // Transparent, so the card shows no ground until the first refresh() gives it a colour.
    QColor fill_ = Qt::transparent;
};

// Only a count of 1 takes the singular: 1 gives "1 part", 3 gives "3 parts".
QString partsText(int count) {
    return count == 1 ? QStringLiteral("1 part") : QString("%1 parts").arg(count);
}

// Being local to the function, the one shared set is made at first use, so it exists whatever the
// order in which other statics are set up. It starts as a default-made Sheets until setSheets() is
// called.
TakeRow::Sheets& installedSheets() {
    static TakeRow::Sheets sheets;
    return sheets;
}

// What a row shows of its song's record besides its own take.
SongMeta withoutTakes(SongMeta meta) {
    // The record came in by value, so the caller's stays whole. With these three fields emptied on
    // both sides, two records compare equal when only their takes differ, and a change to one take
    // needn't count as a change for the rows of the others.
    meta.takes.clear();
    meta.currentTakeID.reset();
    meta.chordsTakeID.reset();
    return meta;
}

// The label has no parent yet; adding it to a layout that is installed on a widget gives it one,
// and with it an owner.
QLabel* fact(const QString& text) {
    auto* label = new QLabel(text);
    label->setFont(Font::text(Font::label));
    Color::setTextColor(label, Color::mutedInk());
    return label;
}

}  // namespace

// Overwrites the shared set in place, so a reference obtained earlier from sheets() sees the new
// contents too.
void TakeRow::setSheets(Sheets sheets) {
    installedSheets() = std::move(sheets);
}
const TakeRow::Sheets& TakeRow::sheets() {
    return installedSheets();
}

// Makes each widget once and connects it. Title, star, badges, parts button and layers mark get
// their final look here, while tempo, length and waveform stay empty until the refresh() at the
// end. The parts button appears only when there are parts to show and a callback to toggle them.
TakeRow::TakeRow(const ViewEnvironment& environment, Take take, SongNode song, int partCount,
                 bool partsOpen, std::function<void()> onToggleParts, QWidget* parent)
    : QFrame(parent),
      environment_(environment),
      take_(std::move(take)),
      song_(std::move(song)),
      partCount_(partCount),
      partsOpen_(partsOpen),
      onToggleParts_(std::move(onToggleParts)) {
    setObjectName("takeRow");
    const QColor accent = PageAccent::of(this);
    const QColor muted = Color::mutedInk();
    const std::vector<Take> takes = songTakes();

    auto* outer = new QHBoxLayout(this);
    // A part split from a take still in the song is set in from the left, under its source. The
    // margin is on the outer layout, so the card itself gets narrower, and placeFacts() has to
    // subtract it.
    outer->setContentsMargins(isNestedPart(take_, takes) ? nestedIndent : 0, 0, 0, 0);
    auto* card = card_ = new RowCard;
    card->setObjectName("takeRowCard");
    outer->addWidget(card);
    auto* column = column_ = new QVBoxLayout(card);
    column->setContentsMargins(10, 6, 10, 6);
    column->setSpacing(3);
    auto* row = row_ = new QHBoxLayout;
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(12);
    column->addLayout(row);

    auto* star = new QToolButton;
    star->setAutoRaise(true);
    star->setIcon(SymbolIcons::icon(take_.starred ? "star.fill" : "star", 14,
                                    take_.starred ? accent : muted));
    star->setIconSize(QSize(14, 14));
    star->setToolTip(take_.starred ? "Unstar" : "Star your favorite takes");
    connect(star, &QToolButton::clicked, this, [this] { toggleStar(); });
    widgets_.starButton = star;
    row->addWidget(star);

    auto* playButton = new QToolButton;
    playButton->setAutoRaise(true);
    playButton->setFixedWidth(16 + 8);
    widgets_.playButton = playButton;
    // A plain click plays the take without its layers. The same call is made whether the button
    // reads Play or Stop.
    connect(playButton, &QToolButton::clicked, this, [this] { play(false); });
    row->addWidget(playButton);

    auto* titleGroup = new TitleFrame;
    auto* titleRow = new QHBoxLayout(titleGroup);
    titleRow->setContentsMargins(0, 0, 0, 0);
    titleRow->setSpacing(6);
    widgets_.titleView =
        new EditableTitle(QString::fromStdString(take_.title), 44, systemFont(14, QFont::Medium));
    widgets_.titleView->onCommit = [this](const QString& text) { rename(text); };
    if (environment_.models) widgets_.titleView->followFlushRequests(environment_.models->texts);
    titleRow->addWidget(widgets_.titleView);
    if (isCurrent())
        titleRow->addWidget(widgets_.currentBadge =
                                new TakeBadge("Current", TakeBadge::Style::filled, accent));
    if (isChordsTake()) {
        widgets_.chordsBadge = new TakeBadge("Chords", TakeBadge::Style::outlined, accent);
        widgets_.chordsBadge->setToolTip("Follow hears the song's chords in this take");
        titleRow->addWidget(widgets_.chordsBadge);
    }
    titleRow->addStretch(1);
    row->addWidget(titleGroup);

    auto* waveColumn = new QWidget;
    auto* waves = new QVBoxLayout(waveColumn);
    waves->setContentsMargins(0, 0, 0, 0);
    waves->setSpacing(3);
    widgets_.waveform = new WaveformView(*environment_.nowPlaying, take_.id);
    // The take's own meter wins, and the song's stands in when the take has none.
    const TimeSignature meter = take_.timeSignature.value_or(song_.meta.timeSignature);
    widgets_.waveform->setBeats(BeatMap::forTake(take_, takes), meter.beats);
    widgets_.waveform->onSeek = [this](double fraction) { seek(fraction); };
    waves->addWidget(widgets_.waveform);
    // This is the one item of the row given a stretch factor, so width left over goes to the
    // waveform.
    row->addWidget(waveColumn, 1);

    auto* facts = facts_ = new QWidget;
    // The facts column lines up across rows, and grows rather than clip a fact when a row
    // also shows its parts button.
    facts->setMinimumWidth(factsWidth);
    facts->setSizePolicy(QSizePolicy::Minimum, QSizePolicy::Preferred);
    auto* factRow = new QHBoxLayout(facts);
    factRow->setContentsMargins(0, 0, 0, 0);
    factRow->setSpacing(10);
    factRow->addStretch(1);
    if (partCount_ > 0 && onToggleParts_) {
        auto* partsButton = new QToolButton;
        partsButton->setAutoRaise(true);
        partsButton->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
        partsButton->setIcon(
            SymbolIcons::icon(partsOpen_ ? "chevron.down" : "chevron.right", 9, muted));
        partsButton->setText(partsText(partCount_));
        partsButton->setFont(systemFont(12));
        Color::setTextColor(partsButton, muted);
        partsButton->setToolTip(partsOpen_ ? "Hide the split parts"
                                           : "Show the parts this take was split into");
        // The tooltip leaves out the number, so the spoken name carries it, as in "Hide 3 parts".
        partsButton->setAccessibleName((partsOpen_ ? "Hide " : "Show ") + partsText(partCount_));
        connect(partsButton, &QToolButton::clicked, this, [this] { onToggleParts_(); });
        widgets_.partsButton = partsButton;
        factRow->addWidget(partsButton);
    }
    widgets_.tempoLabel = fact({});
    widgets_.tempoLabel->setToolTip(tempoHelp);
    factRow->addWidget(widgets_.tempoLabel);
    widgets_.analyzingIndicator = new QProgressBar;
    // A range from 0 to 0 makes Qt show a busy bar without a percentage, as nothing here reports
    // how far the analysis has come.
    widgets_.analyzingIndicator->setRange(0, 0);
    widgets_.analyzingIndicator->setFixedSize(16, 6);
    widgets_.analyzingIndicator->setTextVisible(false);
    factRow->addWidget(widgets_.analyzingIndicator);
    if (!take_.layers.empty()) {
        widgets_.layersMark = new QLabel;
        widgets_.layersMark->setPixmap(
            SymbolIcons::symbol("square.stack", 12, muted, devicePixelRatioF()));
        widgets_.layersMark->setToolTip("Recorded over " + layersText(take_, takes));
        factRow->addWidget(widgets_.layersMark);
    }
    widgets_.lengthLabel = fact({});
    factRow->addWidget(widgets_.lengthLabel);
    row->addWidget(facts);

    widgets_.menuButton = new QToolButton;
    widgets_.menuButton->setObjectName("takeMenu");
    widgets_.menuButton->setAutoRaise(true);
    widgets_.menuButton->setIcon(SymbolIcons::icon("ellipsis", 14, muted));
    widgets_.menuButton->setFixedSize(20 + 8, 16 + 8);
    widgets_.menuButton->setPopupMode(QToolButton::InstantPopup);
    hideMenuIndicator(widgets_.menuButton);
    widgets_.menu = new QMenu(widgets_.menuButton);
    // The menu is filled as it is about to open rather than when the row is built, so its entries
    // can follow the state of the row at that moment.
    connect(widgets_.menu, &QMenu::aboutToShow, this,
            [this] { TakeRowMenu::fill(*widgets_.menu, *this); });
    widgets_.menuButton->setMenu(widgets_.menu);
    row->addWidget(widgets_.menuButton);

    // The lanes and their edit bar take the card's width under the row: beside the title
    // and the facts the waveform's column is too narrow for their labels.
    widgets_.followLanesSlot = new QWidget;
    widgets_.followLanesSlot->setObjectName("followLanesSlot");
    widgets_.followLanesSlot->hide();
    column->addWidget(widgets_.followLanesSlot);

    TakesModel& takesModel = *environment_.takes;
    // These connections and the first refresh() come last because refresh() uses the play button,
    // waveform, labels, busy bar and lanes slot without checking them. Qt drops the connections
    // when the row is destroyed.
    connect(&takesModel, &TakesModel::analysesChanged, this, &TakeRow::refresh);
    connect(&takesModel, &TakesModel::analyzingChanged, this, &TakeRow::refresh);
    connect(&takesModel, &TakesModel::phaseChanged, this, &TakeRow::refresh);
    connect(environment_.nowPlaying, &NowPlayingModel::queueChanged, this, &TakeRow::refresh);
    connect(environment_.nowPlaying, &NowPlayingModel::isPlayingChanged, this, &TakeRow::refresh);
    refresh();
}

// A new width can change whether the facts fit beside the waveform.
void TakeRow::resizeEvent(QResizeEvent* event) {
    QFrame::resizeEvent(event);
    placeFacts();
}

// Chooses between two places for the facts: in the row just before the menu button, or on a line
// below it. Runs on each resize and at each refresh(), since a tempo or length that arrives makes
// the facts wider without the row changing size.
void TakeRow::placeFacts() {
    const bool beside = row_->indexOf(facts_) >= 0;
    const int whole = std::max(facts_->sizeHint().width(), factsWidth);
    // What the line needs with the facts whole beside some of the waveform; beside it, the
    // row counts them at the width they are held to.
    int needed = row_->minimumSize().width() + minimumWaveWidth;
    // Both branches come to the same total, so the answer doesn't depend on where the facts stand
    // now and can't flip back and forth at one width. Say the rest of the row needs 400, the gap
    // is 12 and the facts need 180. Beside and held to 150, the row counts 562 and 30 is added;
    // below, it counts 400 and 192 is added. Both give 592.
    needed += beside ? whole - facts_->minimumWidth() : row_->spacing() + whole;
    const QMargins margins = layout()->contentsMargins() + column_->contentsMargins();
    const bool fits = needed <= width() - margins.left() - margins.right();
    // Beside the waveform the row would squeeze them below what they show; on a line of
    // their own they have the row's width.
    facts_->setMinimumWidth(fits ? whole : factsWidth);
    // The minimum width above is updated even when the place stays the same, because the facts may
    // have grown where they are. Only the move itself is skipped.
    if (fits == beside) return;
    if (fits) {
        column_->removeWidget(facts_);
        row_->insertWidget(row_->indexOf(widgets_.menuButton), facts_);
    } else {
        // A line of their own under the row rather than a fact cut short.
        row_->removeWidget(facts_);
        // Index 1 is right after the row and pushes the lanes slot down, so the facts stay next to
        // the take they describe.
        column_->insertWidget(1, facts_);
    }
}

// A tempo set on the take goes before one heard by the analysis. With neither, nothing is returned
// and the label is hidden rather than left blank.
std::optional<QString> TakeRow::tempoText(const Take& take, const SongMeta& song,
                                          const std::optional<TakeAnalysis>& analysis) {
    if (take.bpm) return QString("%1 BPM").arg(take.bpm->value());
    if (analysis && analysis->tempo)
        return QString::fromStdString(shownTempo(*analysis->tempo, take, song).summary());
    return std::nullopt;
}

// Titles follow the order of the take's layers. A layer whose take is no longer in the song is
// skipped, so layers over "Bass" and a removed take give "Bass"; when none is found the text falls
// back to "other takes".
QString TakeRow::layersText(const Take& take, const std::vector<Take>& songTakes) {
    QStringList titles;
    for (const TakeLayer& layer : take.layers) {
        const auto found = std::find_if(songTakes.begin(), songTakes.end(),
                                        [&](const Take& t) { return t.id == layer.takeId; });
        if (found != songTakes.end()) titles << QString::fromStdString(found->title);
    }
    return titles.isEmpty() ? QString("other takes") : titles.join(", ");
}

// Having a source isn't enough: it must still be among the song's takes. Once it is gone, the part
// counts as a take of its own, without indent and with its tempo shown.
bool TakeRow::isNestedPart(const Take& take, const std::vector<Take>& songTakes) {
    return take.stemOf && std::any_of(songTakes.begin(), songTakes.end(),
                                      [&](const Take& t) { return t.id == *take.stemOf; });
}

// True when a row built from these arguments would look like this one. Being current or the chords
// take is compared as a yes or no for this take, not by id: when the current take changes from A
// to B, the rows of A and B differ while that of C still matches.
bool TakeRow::looksAsDrawnFor(const Take& take, const SongNode& song, int partCount,
                              bool partsOpen) const {
    if (!(take == take_) || partCount != partCount_ || partsOpen != partsOpen_ ||
        song.url != song_.url || (song.meta.currentTakeID == take.id) != isCurrent() ||
        (song.meta.chordsTakeID == take.id) != isChordsTake() ||
        !(withoutTakes(song.meta) == withoutTakes(song_.meta)))
        return false;
    // The other takes it shows: the take it was split off, and the takes it was recorded over.
    const std::vector<Take> now = song.takes();
    // From here on the two lists are compared only through what this row draws from them, so
    // renaming an unrelated take leaves the answer true.
    const std::vector<Take> drawn = songTakes();
    if (isNestedPart(take, now) != isNestedPart(take_, drawn)) return false;
    if (!take.layers.empty() && layersText(take, now) != layersText(take_, drawn)) return false;
    // A part's beats may rest on its source, which the comparison of the take itself can't see. A
    // take that wasn't split off skips this.
    return !take.stemOf || BeatMap::forTake(take, now) == BeatMap::forTake(take_, drawn);
}

// May come back empty, and each caller handles that: refresh() shows no waveform or length, seek()
// does nothing and findNotes() goes without a hint.
std::optional<TakeAnalysis> TakeRow::analysis() const {
    return environment_.takes->ensureAnalysis(take_, song_);
}

// With no current take set, the empty optional equals no id, so the answer is false.
// isChordsTake() works the same way.
bool TakeRow::isCurrent() const {
    return song_.meta.currentTakeID == take_.id;
}
bool TakeRow::isChordsTake() const {
    return song_.meta.chordsTakeID == take_.id;
}

// Both halves are needed: the player may be running another item, or hold this take while paused.
bool TakeRow::isPlaying() const {
    return environment_.nowPlaying->isPlaying() && environment_.takes->nowPlayingItem() == take_.id;
}

// Brings the changing parts of the row up to date and can be run at any time after construction.
// It doesn't touch title, star or badges, so a change to the take or song itself isn't picked up
// here; looksAsDrawnFor() is the test for that.
void TakeRow::refresh() {
    const QColor accent = PageAccent::of(this);
    const auto analysed = analysis();
    const bool playing = isPlaying();
    static_cast<RowCard*>(card_)->setFill(
        playing ? QColor::fromRgbF(accent.redF(), accent.greenF(), accent.blueF(), 0.1f)
                : Color::faintFill());
    // The icon is made again only when the playing state or the accent differs from what was last
    // drawn, as most signals that lead here change neither.
    if (const std::pair drawing(playing, accent.rgba()); drawnPlaying_ != drawing) {
        drawnPlaying_ = drawing;
        widgets_.playButton->setIcon(
            SymbolIcons::icon(playing ? "stop.fill" : "play.fill", 12, accent));
        widgets_.playButton->setToolTip(playing ? "Stop" : "Play");
    }
    widgets_.playButton->setEnabled(environment_.takes->phase() == TakesModel::Phase::idle);
    widgets_.waveform->setWaveform(analysed ? std::optional(analysed->waveform) : std::nullopt);
    // A nested part shows no tempo of its own, and the busy bar below stays hidden for it too. For
    // other takes the bar shows only while the analysis runs and no tempo is known, so a take with
    // a set tempo never shows it.
    const std::optional<QString> tempo =
        isNestedPart(take_, songTakes()) ? std::nullopt : tempoText(take_, song_.meta, analysed);
    widgets_.tempoLabel->setText(tempo.value_or(QString()));
    widgets_.tempoLabel->setVisible(tempo.has_value());
    widgets_.analyzingIndicator->setVisible(!tempo && !isNestedPart(take_, songTakes()) &&
                                            environment_.takes->analyzing().contains(take_.id));
    widgets_.lengthLabel->setText(analysed ? formatTime(analysed->waveform.duration.value())
                                           : QString());
    // Must follow the changes to the labels and the busy bar, since it measures the facts by their
    // present size hint.
    placeFacts();
    // Until the analysis is there, the lanes are given a length of 0.
    FollowLanes::place(widgets_.followLanesSlot, environment_, take_, song_,
                       analysed ? analysed->waveform.duration : Seconds(0), accent);
}

void TakeRow::play(bool withLayers) {
    environment_.takes->playTake(take_, song_, withLayers);
}

// The flag is flipped on the take handed to the function, not worked out from the row's copy,
// which may be older.
void TakeRow::toggleStar() {
    environment_.models->takes.updateTake(take_.id, song_.meta.id,
                                          [](Take& t) { t.starred = !t.starred; });
}

void TakeRow::rename(const QString& title) {
    const std::string text = title.toStdString();
    environment_.models->takes.updateTake(take_.id, song_.meta.id,
                                          [text](Take& t) { t.title = text; });
}

// The waveform reports a fraction of its length, so the analysis is needed to turn it into
// seconds: 0.25 of a 200 second take starts at 50. Without one the click is ignored. Whether
// layers sound is kept as the player has it now.
void TakeRow::seek(double fraction) {
    const auto analysed = analysis();
    if (!analysed) return;
    environment_.takes->playTake(take_, song_, environment_.nowPlaying->withLayers(),
                                 Seconds{fraction * analysed->waveform.duration.value()});
}

// A song without a tempo takes this one at once. One that has a tempo is changed only after the
// question is answered.
void TakeRow::useTempo(std::int64_t bpm) {
    if (!song_.meta.bpm) {
        setSongTempo(bpm);
        return;
    }
    askToReplaceTempo(bpm);
}

void TakeRow::askToReplaceTempo(std::int64_t bpm) {
    auto* box = new QMessageBox(this);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setWindowTitle("Replace the song's tempo?");
    box->setText("Replace the song's tempo?");
    // The 0 only keeps the text well formed when the song has no tempo; useTempo() asks only when
    // there is one.
    box->setInformativeText(
        QString("The song is set to %1 BPM.").arg(song_.meta.bpm ? song_.meta.bpm->value() : 0));
    QPushButton* use = box->addButton(QString("Use %1 BPM").arg(bpm), QMessageBox::AcceptRole);
    box->addButton("Cancel", QMessageBox::RejectRole);
    // open() returns at once, so the change is made from the button's signal, with the tempo
    // captured by value. Cancel has nothing connected and leaves the song as it is.
    connect(use, &QPushButton::clicked, this, [this, bpm] { setSongTempo(bpm); });
    widgets_.tempoQuestion = box;
    box->open();
}

// The tempo is brought into the allowed range before it is stored, so a value past either end
// becomes that end. Only this field of the record is changed.
void TakeRow::setSongTempo(std::int64_t bpm) {
    const MeterBPM tempo = SongMeta::bpmRange.clamped(MeterBPM(bpm));
    environment_.models->records.changeSong(song_.meta.id,
                                            [tempo](SongMeta& meta) { meta.bpm = tempo; });
}

// Asks first only if there is something to replace: a section holding just spaces and line breaks
// counts as empty and is written straight away. If the text can't be had, it stops without
// writing, since it couldn't tell whether words would be lost.
void TakeRow::writeChordSheet() {
    const auto text = environment_.models->texts.readText(LibraryLayout::chordsFileName,
                                                          PackageRef::song(song_.meta.id));
    if (!text) return;
    if (!QString::fromStdString(*text).trimmed().isEmpty()) {
        auto* box = new QMessageBox(this);
        box->setAttribute(Qt::WA_DeleteOnClose);
        box->setWindowTitle("Replace the Chords section?");
        box->setText("Replace the Chords section?");
        box->setInformativeText(QString::fromUtf8("It will be written from “") +
                                QString::fromStdString(take_.title) +
                                QString::fromUtf8("”: your lyrics with the chords above them. "
                                                  "What's there now stays in the section's "
                                                  "History."));
        QPushButton* replace = box->addButton("Replace", QMessageBox::AcceptRole);
        box->addButton("Cancel", QMessageBox::RejectRole);
        // The chords are saved only on this click, from the take and song the row holds then.
        connect(replace, &QPushButton::clicked, this, [this] {
            TakeFollowing::of(*environment_.takes).inputs().saveFollowedChords(take_, song_);
        });
        widgets_.chordsQuestion = box;
        box->open();
        return;
    }
    TakeFollowing::of(*environment_.takes).inputs().saveFollowedChords(take_, song_);
}

void TakeRow::clearFollow() {
    TakeFollowing::of(*environment_.takes).clearFollowed(take_, song_);
}

// Playback is paused before the take is deleted, so the player isn't left running on a take that
// is going away. The test looks at the item alone, not at isPlaying(), so it also holds for a take
// that is loaded but paused.
void TakeRow::deleteTake() {
    if (environment_.takes->nowPlayingItem() == take_.id) environment_.takes->pausePlayback();
    // The deletion is the step the window's Undo takes back next, whatever was worked in
    // before.
    PageHistory::workedIn(this);
    environment_.models->takes.deleteTake(take_, song_.meta.id);
}

// The name has to be checked before it is joined to the folder: joining an absolute path would
// replace the folder, and ".." would lead out of it. A name that fails the check ends the call
// without a message.
void TakeRow::showInFileManager() {
    // The stored name comes from the record: only a plain name inside the takes folder.
    if (!FileNaming::isPlainComponent(take_.file)) return;
    ShareButton::showInFileManager({song_.takesFolder() / take_.file}, this);
}

// No part means the whole recording is searched. The tempo hint comes from this row's own
// analysis, fitted to the song's tempo and meter, even if the source passed in is another take;
// without an analysed tempo the hint stays empty.
void TakeRow::findNotes(const Take& source, std::optional<StemPart> part) {
    std::optional<MeterTempo> hint;
    if (const auto analysed = analysis(); analysed && analysed->tempo)
        hint = analysed->tempo->alignedToHint(song_.meta.bpm, song_.meta.timeSignature).bpm;
    environment_.parts->noteJobs().findNotes(
        source, part ? NoteSource::ofStem(*part) : NoteSource::whole(), song_, hint);
}

}  // namespace cadrillo
