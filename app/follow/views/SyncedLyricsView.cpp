/*
 * Lays the take's stored chords and lyric timings onto the song's current lyrics once, in the
 * constructor, and builds the strip and the sheet from the same spans, so both name chords alike,
 * for the key set at that moment. After that only time flows: follow() turns the player's time
 * into a row for the sheet, and a clicked row comes back through seek().
 */
#include "app/follow/views/SyncedLyricsView.h"

#include <QVBoxLayout>

#include <unordered_set>

#include "app/follow/views/SlidingChords.h"
#include "app/follow/views/SyncedSheet.h"
#include "app/library/AppModel.h"
#include "app/metronome/views/FrameTimeline.h"
#include "app/player/NowPlayingModel.h"
#include "core/follow/ChordCandidate.h"
#include "core/follow/FollowMerge.h"
#include "core/theory/ChordSymbol.h"

namespace cadrillo {

SyncedLyricsView::SyncedLyricsView(const LyricsPanel::Synced& synced, QWidget* parent)
    : QWidget(parent), synced_(synced) {
    NowPlayingModel& player = *synced_.player;
    // Filtered before renaming, because the shapes hold the unmoved names: at +2 a C is looked up
    // as C and only then becomes D.
    const auto spans =
        soundingSpans(knownSpans(synced_.take, synced_.shapes), player.speed().semitones());
    const auto timings = FollowMerge::lyricTimings(
        synced_.take.lyricTimeline.value_or(std::vector<LyricLineTiming>{}), synced_.lyrics);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(4);
    if (!spans.empty()) {
        chords_ = new SlidingChords(player, synced_.take, spans, synced_.shapes, synced_.ink,
                                    synced_.faint);
        column->addWidget(chords_);
    }
    sheet_ = new SyncedSheet(FollowSheet(timings, spans), synced_.ink, synced_.faint,
                             player.model().clock(), [this](Seconds t) { seek(t); });
    column->addWidget(sheet_, 1);
    timeline_ = new FrameTimeline(player.model().clock(), this, [this](auto) { follow(); });
    timeline_->setMinimumInterval(minimumInterval);
    // The sheet's first current row, which colours it without scrolling; showEvent brings it into
    // place later.
    follow();
}

QWidget* SyncedLyricsView::make(const LyricsPanel::Synced& synced, QWidget* parent) {
    return new SyncedLyricsView(synced, parent);
}

std::vector<ChordSpan> SyncedLyricsView::knownSpans(const Take& take,
                                                    const ChordShapesDocument& shapes) {
    std::unordered_set<std::string> names;
    for (const ChordCandidate& candidate : ChordCandidate::fromShapes(shapes))
        names.insert(candidate.name);
    return FollowMerge::knownChords(take.chordTimeline.value_or(std::vector<ChordSpan>{}), names);
}

std::vector<ChordSpan> SyncedLyricsView::soundingSpans(std::vector<ChordSpan> spans,
                                                       int halfSteps) {
    // Whole octaves, such as 0, 12 or -12, keep every name, so the spans keep their own shapes
    // too.
    if (halfSteps % 12 == 0) return spans;
    for (ChordSpan& span : spans)
        if (const auto symbol = ChordSymbol::parse(span.chord)) {
            span.chord = symbol->transposed(halfSteps).description();
            span.shape.reset();
        }
    return spans;
}

void SyncedLyricsView::seek(Seconds second) {
    NowPlayingModel& player = *synced_.player;
    // Rows are timed in seconds of the file, so the offset comes off: with an offset of 2, second
    // 10 seeks to 8.
    player.seek(second - player.fileOffset());
}

void SyncedLyricsView::follow() {
    const Seconds t = synced_.player->details().currentTime(synced_.take.id).value_or(Seconds{0});
    sheet_->setCurrent(FollowSheet::rowIndex(sheet_->sheet().rows, t));
}

void SyncedLyricsView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    follow();
    // After follow(), so that it jumps to the row for the present time and ends any scroll
    // follow() has just started.
    sheet_->showCurrent();
    timeline_->setRunning(true);
}

void SyncedLyricsView::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    timeline_->setRunning(false);
}

}  // namespace cadrillo
