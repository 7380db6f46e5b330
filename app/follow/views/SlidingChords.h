#pragma once

// The strip of chord cards over a synced lyric sheet: the chord sounding now at the left
// edge under "NOW", the coming ones sliding in from the right at 90 points a second of
// the take's time and fading in near the right edge; the sounding one, pushed out at the
// left by the next, fades before the edge cuts it. Redrawn every frame of the
// application's clock while shown; takes no clicks.

#include <QColor>
#include <QWidget>

#include <map>
#include <vector>

#include "core/follow/ChordStrip.h"
#include "core/model/ChordSpan.h"
#include "core/model/Take.h"
#include "core/theory/ChordShapesDocument.h"

namespace cadrillo {

class ChordCard;
class FrameTimeline;
class NowPlayingModel;

class SlidingChords : public QWidget {
    Q_OBJECT

  public:
    static constexpr double stripHeight = 114.1;
    static constexpr double step = 78;
    static constexpr double pointsPerSecond = 90;

    SlidingChords(NowPlayingModel& player, Take take, std::vector<ChordSpan> spans,
                  ChordShapesDocument shapes, QColor ink, QColor faint, QWidget* parent = nullptr);

    // The cards of a strip `width` wide at a second of the take: the sounding chord, then
    // the coming ones; chords already played get none.
    static std::vector<ChordStrip::Placed> cardsAt(const std::vector<ChordSpan>& spans,
                                                   Seconds time, double width);

    // Places the cards for the player's time now; every frame does this.
    void frame();
    // The cards shown, by span index.
    const std::map<std::size_t, ChordCard*>& cards() const { return cards_; }
    const std::vector<ChordStrip::Placed>& placed() const { return placed_; }
    bool isFollowing() const;
    FrameTimeline& timeline() const { return *timeline_; }

    QSize sizeHint() const override;

  protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

  private:
    NowPlayingModel& player_;
    Take take_;
    std::vector<ChordSpan> spans_;
    ChordShapesDocument shapes_;
    QColor ink_;
    QColor faint_;
    std::map<std::size_t, ChordCard*> cards_;
    std::vector<ChordStrip::Placed> placed_;
    FrameTimeline* timeline_;
};

}  // namespace cadrillo
