/*
 * Turns the playing song's stored text and take data into one child widget and replaces that
 * widget whole when a source changes. rebuild asks the static read for a Reading, then hands its
 * synced part to the registered factory or, lacking either, lays the text out in a scrolling
 * label. The factory is one static shared by all panels, so it must be set before a panel is built
 * to count from the start. Each rebuild reads the player, snapshot and texts again.
 */
#include "app/player/views/LyricsPanel.h"

#include <QLabel>
#include <QScrollArea>
#include <QVBoxLayout>

#include <unordered_set>

#include "app/kit/BundledFonts.h"
#include "app/library/AppModel.h"
#include "app/library/LibraryTexts.h"
#include "app/player/NowPlayingModel.h"
#include "app/player/views/PanelScrollArea.h"
#include "app/player/views/PlayerColors.h"
#include "core/follow/ChordCandidate.h"
#include "core/follow/FollowMerge.h"
#include "core/follow/FollowSheet.h"
#include "core/library/SongNode.h"
#include "core/model/LibraryLayout.h"
#include "core/model/TakeList.h"
#include "core/theory/LyricText.h"

namespace cadrillo {

namespace {

// Built on the first call, so registering does not depend on static initialisation order. Until
// set it is an empty function, which tests false in rebuild.
LyricsPanel::SyncedFactory& syncedFactory() {
    static LyricsPanel::SyncedFactory factory;
    return factory;
}

// Text of white space alone comes back empty, which makes rebuild show its hint instead of a blank
// panel.
std::string trimmed(const std::string& text) {
    const auto first = text.find_first_not_of(" \t\r\n");
    if (first == std::string::npos) return {};
    const auto last = text.find_last_not_of(" \t\r\n");
    return text.substr(first, last - first + 1);
}

}  // namespace

void LyricsPanel::setSyncedLyricsFactory(SyncedFactory factory) {
    syncedFactory() = std::move(factory);
}

// Fills the Reading step by step and returns early with what it has, so lyrics can be set while
// followedTake and synced stay empty.
LyricsPanel::Reading LyricsPanel::read(NowPlayingModel& player, AppModel& model,
                                       LibraryTexts& texts, const QColor& ink) {
    Reading reading;
    const auto& queue = player.queue();
    const auto current = queue ? queue->current() : std::nullopt;
    if (!current) return reading;
    const PackageRef ref = PackageRef::song(current->songID);
    reading.lyrics =
        trimmed(texts.readText(LibraryLayout::lyricsFileName, ref).value_or(std::string()));
    const SongNode* song = model.snapshot().song(current->songID);
    if (!song || !song->meta.followIsOn()) return reading;
    for (const Take& take : TakeList::reconcile(song->meta.takes, song->takeFiles))
        if (take.id == current->takeID) reading.followedTake = take;
    if (!reading.followedTake) return reading;
    const Take& take = *reading.followedTake;
    ChordShapesDocument shapes = ChordShapesDocument::templateDocument();
    // The shapes file is read only for a take with chords; otherwise the template document is used
    // and readShapes stays false.
    if (take.chordTimeline && !take.chordTimeline->empty()) {
        reading.readShapes = true;
        shapes = ChordShapesDocument::parse(
            texts.readText(LibraryLayout::chordShapesFileName, ref).value_or(std::string()));
    }
    const auto timings = FollowMerge::lyricTimings(
        take.lyricTimeline.value_or(std::vector<LyricLineTiming>{}), reading.lyrics);
    // The names must be gathered before shapes is moved into synced below.
    std::unordered_set<std::string> names;
    for (const ChordCandidate& candidate : ChordCandidate::fromShapes(shapes))
        names.insert(candidate.name);
    const auto chords =
        FollowMerge::knownChords(take.chordTimeline.value_or(std::vector<ChordSpan>{}), names);
    const bool hasLines = !LyricText::lyricLines(reading.lyrics).empty();
    if (FollowSheet::hasContent(timings, chords, hasLines))
        reading.synced = Synced{
            take, reading.lyrics, std::move(shapes), ink, PlayerColors::white(0.55), &player};
    return reading;
}

LyricsPanel::LyricsPanel(NowPlayingModel& player, AppModel& model, LibraryTexts& texts,
                         const QColor& ink, QWidget* parent)
    : QWidget(parent), player_(player), model_(model), texts_(texts), ink_(ink) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    connect(&player_, &NowPlayingModel::queueChanged, this, &LyricsPanel::rebuild);
    connect(&model_, &AppModel::snapshotChanged, this, &LyricsPanel::rebuild);
    // The synced view names the chords as they sound at the player's key.
    connect(&player_.speed(), &NowPlayingSpeed::semitonesChanged, this, [this] {
        // The plain text does not depend on the key, so it stays and keeps its scroll position.
        if (synced_) rebuild();
    });
    rebuild();
}

void LyricsPanel::rebuild() {
    // The label lives inside the scroll area and synced_ points to the body itself, so this delete
    // takes them along. All three pointers are cleared so that plainText and syncedView do not
    // return a dead widget.
    delete body_;
    body_ = nullptr;
    text_ = nullptr;
    synced_ = nullptr;
    const Reading reading = read(player_, model_, texts_, ink_);
    if (reading.synced && syncedFactory()) {
        // reading ends with this call, so the view has to copy what it keeps from it.
        body_ = synced_ = syncedFactory()(*reading.synced, this);
        layout()->addWidget(body_);
        return;
    }
    auto* scroll = panelScrollArea(this);
    fadeAtEnds(scroll);
    text_ = new QLabel(scroll);
    text_->setWordWrap(true);
    text_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    text_->setContentsMargins(0, 12, 0, 12);
    text_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    QPalette palette = text_->palette();
    if (!reading.lyrics.empty()) {
        text_->setFont(systemFont(28, QFont::Bold));
        // About 10 points between lines beyond the font's own.
        const QString escaped = QString::fromStdString(reading.lyrics).toHtmlEscaped();
        text_->setTextFormat(Qt::RichText);
        text_->setText(QStringLiteral("<div style=\"line-height: 140%;\">") +
                       QString(escaped).replace(QLatin1Char('\n'), QStringLiteral("<br>")) +
                       QStringLiteral("</div>"));
        palette.setColor(QPalette::WindowText, PlayerColors::withOpacity(ink_, 0.9));
    } else {
        text_->setFont(systemFont(20, QFont::DemiBold));
        text_->setText(QStringLiteral("No lyrics yet. Write them on the song's page."));
        palette.setColor(QPalette::WindowText, PlayerColors::white(0.55));
    }
    text_->setPalette(palette);
    scroll->setWidget(text_);
    body_ = scroll;
    layout()->addWidget(body_);
}

}  // namespace cadrillo
