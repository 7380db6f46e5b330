/*
 * Checks the three things that move over the engraved page: the cursor bar, the follower that
 * scrolls to the playing system, and the caret shown while writing. Playback is advanced by hand
 * to a chosen quarter, the view settles, and the marks of the page rows are then read back.
 * Follower tests call look() themselves after each advance, so a scroll can be tied to one look.
 */
#include <gtest/gtest.h>

#include <QPropertyAnimation>
#include <QTimer>

#include "app/parts/PartSettings.h"
#include "app/parts/PartsPlayer.h"
#include "app/score/views/ScoreCaretMark.h"
#include "app/score/views/ScoreCursor.h"
#include "app/score/views/ScoreFollower.h"
#include "app/score/views/tests/ScoreViewFixture.h"

namespace cadrillo {
namespace {

class Following : public testsupport::ScoreViewTest {
  protected:
    // Twelve bars of four quarters make 48 quarters, with notes at 0, 20 and 40. The width of 420
    // breaks them into several systems, which the last assertion secures because the tests need a
    // second one.
    void SetUp() override {
        ScoreViewTest::SetUp();
        parts->records().setBars(part("Lead").id, song().id(), 12);
        writeLead({PartNote(60, QuarterNotes(0), QuarterNotes(4), 90),
                   PartNote(64, QuarterNotes(20), QuarterNotes(4), 90),
                   PartNote(67, QuarterNotes(40), QuarterNotes(4), 90)});
        open("Lead", 420);
        ASSERT_GT(view->rows().rows.size(), 1u);
    }
    // The first quarter shown on the second system.
    double secondSystem() {
        for (const ScoreAnchor& anchor : view->rows().page.anchors)
            if (anchor.system == 1) return anchor.quarter.value();
        ADD_FAILURE() << "one system only";
        return 0;
    }
    // Plays on until that many quarters from the part's start (120 a minute).
    void playTo(double quarters) {
        const double now =
            parts->player().playPosition(part("Lead"), song()).value_or(QuarterNotes(0)).value();
        // At 120 quarters a minute a quarter lasts half a second: going from quarter 1 to 5 plays
        // (5 - 1) * 0.5 = 2 seconds.
        play((quarters - now) * 0.5);
        settleView();
    }
    // Keyed by row, with an empty value for a row that shows no bar, so a test can also state
    // where the bar must be absent.
    std::map<std::int64_t, std::optional<ScoreCursor::Bar>> bars() {
        std::map<std::int64_t, std::optional<ScoreCursor::Bar>> shown;
        for (const auto& [id, entry] : view->pageArea()->entries())
            shown[id] = entry->cursor()->bar();
        return shown;
    }
    // Where the follower's last look scrolled to; none when it did not scroll.
    std::optional<int> scrolledTo() {
        // The follower may still hold the animation of an earlier scroll, so its presence proves
        // nothing; only a count higher than the one last seen means a new scroll.
        const int made = view->follower()->scrolls();
        const bool scrolled = made > scrollsSeen;
        scrollsSeen = made;
        QPropertyAnimation* scroll = view->follower()->scroll();
        if (!scrolled || !scroll) return std::nullopt;
        EXPECT_EQ(scroll->duration(), 300);
        return scroll->endValue().toInt();
    }
    int scrollsSeen = 0;
};

TEST_F(Following, ThePlayingBarStandsOnThePlayingSystemOnly) {
    parts->settings().setCursor(part("Lead"), 2);
    settleView();
    auto resting = bars();
    ASSERT_TRUE(resting[0]);
    // A resting bar has half the opacity of a playing one, 0.2475 against 0.495.
    EXPECT_DOUBLE_EQ(resting[0]->opacity, 0.2475);
    const auto place = view->rows().page.position(QuarterNotes{2});
    ASSERT_TRUE(place);
    // The bar is 2 wide and starts 1 to the left of the position, which centres it there.
    EXPECT_DOUBLE_EQ(resting[0]->rect.x(), place->x * view->sp() - 1);
    EXPECT_DOUBLE_EQ(resting[0]->rect.width(), 2);
    EXPECT_FALSE(resting[1]);
    EXPECT_FALSE(view->cursorTimer()->isActive());

    parts->settings().setCursor(part("Lead"), 0);
    parts->player().playPart(song(), lead.id);
    settleView();
    EXPECT_TRUE(view->cursorTimer()->isActive());
    // 17 milliseconds redraw the bar about 59 times a second; the timer runs during playback only.
    EXPECT_EQ(view->cursorTimer()->interval(), 17);
    EXPECT_TRUE(view->follower()->isFollowing());
    playTo(secondSystem() + 0.5);
    auto playing = bars();
    EXPECT_FALSE(playing[0]);
    ASSERT_TRUE(playing[1]);
    EXPECT_DOUBLE_EQ(playing[1]->opacity, 0.495);
    picture(*window, "score-playing");

    parts->player().stop();
    settleView();
    EXPECT_FALSE(view->cursorTimer()->isActive());
    EXPECT_FALSE(view->follower()->isFollowing());
}

TEST_F(Following, TheFollowerScrollsOnAChangeOfSystemAndBackOnAWrap) {
    parts->player().playPart(song(), lead.id);
    settleView();
    // This first look finds playback on the system it began with, so there is nothing to scroll
    // to.
    view->follower()->look();
    EXPECT_EQ(scrolledTo(), std::nullopt) << "the system playing at the start";
    playTo(1);
    view->follower()->look();
    EXPECT_EQ(scrolledTo(), std::nullopt);
    playTo(secondSystem() + 0.25);
    view->follower()->look();
    EXPECT_EQ(scrolledTo(), view->pageArea()->rowTop(1));
    EXPECT_EQ(view->follower()->timer()->interval(), 100);
    // A second look on the same system must not scroll again; the change of system counts, not the
    // time passed.
    view->follower()->look();
    EXPECT_EQ(scrolledTo(), std::nullopt);

    // The part's 48 quarters end: playing wraps to its start.
    playTo(48.5);
    view->follower()->look();
    EXPECT_EQ(scrolledTo(), 0);
}

TEST_F(Following, TheCaretShowsWhileWritingPastTheLastAnchorTooTwoPointTwoLeftOfIt) {
    // The part ends at tick 12 * 192 = 2304, and the caret stands 96 ticks, half a bar, beyond it,
    // where no anchor exists.
    editing().setScoreCaret(lead.id, {0, ScoreTicks{12 * 192 + 96}});
    settleView();
    const auto carets = [&] {
        std::map<std::int64_t, std::optional<QRectF>> shown;
        for (const auto& [id, entry] : view->pageArea()->entries())
            shown[id] = entry->caret()->caret();
        return shown;
    };
    for (const auto& [id, caret] : carets())
        EXPECT_FALSE(caret) << "not writing";
    run(ScoreCommand::toggleWriting());
    editing().setScoreCaret(lead.id, {0, ScoreTicks{12 * 192 + 96}});
    settleView();
    const ScoreAnchor& last = view->rows().page.anchors.back();
    // Brings the last system into view before the carets are read; at() below throws for a row
    // missing from the map.
    view->pageArea()->verticalScrollBar()->setValue(*view->pageArea()->rowTop(last.system));
    const auto shown = carets();
    ASSERT_TRUE(shown.at(last.system));
    // Past the end the caret hangs on the last anchor: 2.2 staff spaces left of it, then 1.5
    // further. At 8 points to a space its height of 6 spaces is 48.
    EXPECT_DOUBLE_EQ(shown.at(last.system)->x(), (last.x - 2.2) * view->sp() - 1.5);
    EXPECT_DOUBLE_EQ(shown.at(last.system)->height(), 6 * view->sp());

    editing().setScoreCaret(lead.id, {0, ScoreTicks{0}});
    run(ScoreCommand::letter(0));
    view->pageArea()->verticalScrollBar()->setValue(0);
    settleView();
    picture(*window, "score-writing-caret");
    // A staff the system does not have shows no caret.
    editing().setScoreCaret(lead.id, {3, ScoreTicks{0}});
    settleView();
    for (const auto& [id, caret] : carets())
        EXPECT_FALSE(caret);
}

}  // namespace
}  // namespace cadrillo
