/*
 * Turns the player's time into a moving row of chord card widgets. Each tick of the timeline runs
 * frame(), which has cardsAt compute the spans in view and their places, then creates, moves,
 * fades or deletes cards to match. cards_ keeps a widget from frame to frame under its span's
 * index, which stays valid because spans_ is not changed after construction. The timeline is
 * switched on by the show event and off by the hide event.
 */
#include "app/follow/views/SlidingChords.h"

#include <QGraphicsOpacityEffect>

#include <algorithm>
#include <cmath>
#include <set>

#include "app/follow/views/ChordCard.h"
#include "app/library/AppModel.h"
#include "app/metronome/views/FrameTimeline.h"
#include "app/player/NowPlayingModel.h"

namespace cadrillo {

namespace {

// As a coming card is invisible where the right edge would cut it, a card pushed out at
// the left is gone by the time the edge reaches its ink: a cut "F#m7" would read ":#m7".
double leftFade(double x, double inkLeft) {
    if (x >= 0) return 1;
    // With ink starting at 10, x = -4 gives 0.6 and x = -10 or less gives 0. Without a margin
    // before the ink the card goes at once, which also avoids a division by zero.
    return inkLeft > 0 ? std::clamp(1 + x / inkLeft, 0.0, 1.0) : 0;
}

}  // namespace

SlidingChords::SlidingChords(NowPlayingModel& player, Take take, std::vector<ChordSpan> spans,
                             ChordShapesDocument shapes, QColor ink, QColor faint, QWidget* parent)
    : QWidget(parent),
      player_(player),
      take_(std::move(take)),
      spans_(std::move(spans)),
      shapes_(std::move(shapes)),
      ink_(ink),
      faint_(faint) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFixedHeight(static_cast<int>(std::lround(stripHeight)));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    timeline_ = new FrameTimeline(player_.model().clock(), this, [this](auto) { frame(); });
}

std::vector<ChordStrip::Placed> SlidingChords::cardsAt(const std::vector<ChordSpan>& spans,
                                                       Seconds time, double width) {
    const ChordStrip strip{0, step, pointsPerSecond, width};
    std::vector<ChordStrip::Placed> cards = strip.placed(spans, time);
    // The geometry also fades out the chords just played; this strip shows none of them.
    const auto now = std::find_if(cards.begin(), cards.end(),
                                  [](const ChordStrip::Placed& card) { return card.isNow; });
    if (now != cards.end()) {
        // Copied out first, as erasing shifts the elements that `now` points into. With cards 3, 4
        // and 5 and 4 sounding, 4 and 5 stay; with none sounding, all stay.
        const std::size_t nowIndex = now->index;
        std::erase_if(cards,
                      [nowIndex](const ChordStrip::Placed& card) { return card.index < nowIndex; });
    }
    return cards;
}

void SlidingChords::frame() {
    // When the player has no time for this take, the strip stands at second 0.
    const Seconds t = player_.details().currentTime(take_.id).value_or(Seconds{0});
    placed_ = cardsAt(spans_, t, width());
    std::set<std::size_t> shown;
    for (const ChordStrip::Placed& entry : placed_) {
        shown.insert(entry.index);
        // A new index gets a null entry here, and the reference lets the card made below land in
        // the map.
        ChordCard*& card = cards_[entry.index];
        if (!card) {
            card = new ChordCard(spans_[entry.index], shapes_, ink_, faint_, entry.isNow,
                                 ChordCard::pictureWidth, this);
            // Every card gets this effect when made, and the card owns it; the unchecked cast
            // below relies on that.
            card->setGraphicsEffect(new QGraphicsOpacityEffect(card));
            card->adjustSize();
            card->show();
        }
        if (card->isNow() != entry.isNow) card->setNow(entry.isNow);
        static_cast<QGraphicsOpacityEffect*>(card->graphicsEffect())
            ->setOpacity(entry.opacity * leftFade(entry.x, card->inkLeft()));
        card->move(static_cast<int>(std::lround(entry.x)), 0);
    }
    for (auto it = cards_.begin(); it != cards_.end();) {
        if (shown.contains(it->first)) {
            ++it;
            continue;
        }
        // Deleting the card also takes it out of this widget's children; its entry must go too, or
        // a later frame would use a dead pointer.
        delete it->second;
        it = cards_.erase(it);
    }
}

bool SlidingChords::isFollowing() const {
    return timeline_->isRunning();
}

QSize SlidingChords::sizeHint() const {
    return {300, static_cast<int>(std::lround(stripHeight))};
}

void SlidingChords::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    frame();
    timeline_->setRunning(true);
}

void SlidingChords::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    timeline_->setRunning(false);
}

}  // namespace cadrillo
