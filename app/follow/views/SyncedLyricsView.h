#pragma once

// The full player's synced lyrics for the take it plays: the sliding chord strip over a
// sheet of the song's current lyric lines laid onto the take's stored timings, with the
// chords that fall on each word, named as they sound at the player's key. The sheet follows the
// player's time up to 15 times a second while shown; a click on a row plays from the row's start.

#include <QWidget>

#include <memory>
#include <vector>

#include "app/player/views/LyricsPanel.h"
#include "core/follow/FollowSheet.h"
#include "core/model/ChordSpan.h"

namespace cadrillo {

class FrameTimeline;
class SlidingChords;
class SyncedSheet;

class SyncedLyricsView : public QWidget {
    Q_OBJECT

  public:
    static constexpr auto minimumInterval = std::chrono::nanoseconds(1'000'000'000 / 15);

    SyncedLyricsView(const LyricsPanel::Synced& synced, QWidget* parent = nullptr);
    // The full player's factory.
    static QWidget* make(const LyricsPanel::Synced& synced, QWidget* parent);

    // The take's chord spans naming a chord of the song's shapes; all of them when the
    // shapes name no chord.
    static std::vector<ChordSpan> knownSpans(const Take& take, const ChordShapesDocument& shapes);
    // The spans named as they sound with the player's key moved by the half steps: each
    // chord moved, its own shape (a fingering of the old chord) dropped; a name that is
    // no chord stays.
    static std::vector<ChordSpan> soundingSpans(std::vector<ChordSpan> spans, int halfSteps);

    // Plays from a second of the take's file; an engine error goes to the player's message.
    void seek(Seconds second);
    // Reads the player's time and moves the sheet's current row; every update does this.
    void follow();

    // None when no chord of the take is known.
    SlidingChords* chords() const { return chords_; }
    SyncedSheet* sheet() const { return sheet_; }
    FrameTimeline& timeline() const { return *timeline_; }

  protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

  private:
    LyricsPanel::Synced synced_;
    SlidingChords* chords_ = nullptr;
    SyncedSheet* sheet_ = nullptr;
    FrameTimeline* timeline_ = nullptr;
};

}  // namespace cadrillo
