/*
 * Checks the roll's view arithmetic, mostly with exact numbers: zooming about a point, fitting,
 * scrolling, following the playhead, and also hover zones and toast timing. Zoom and scroll calls
 * do not move the viewport; they leave a scrollRequest and keep reckoning from the viewport last
 * set with setViewport. Tests therefore set the viewport first and often clear the request, so
 * that an old one is not taken for a new one. Unless a test sets them, a quarter is 36 points
 * wide, a row is 13 high and the top row is pitch 108.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <optional>

#include "app/base/ManualClock.h"
#include "app/roll/RollController.h"
#include "app/testing/ListHost.h"
#include "core/testing/MemoryDefaults.h"

namespace cadrillo {
namespace {

using testsupport::ListHost;
using testsupport::MemoryDefaults;
using namespace std::chrono_literals;

// The manual clock moves only through advance(), so the toast test needs no real waiting.
class RollViewActions : public ::testing::Test {
  protected:
    MemoryDefaults defaults;
    ManualClock clock;
};

TEST_F(RollViewActions, ZoomKeepsThePointUnderTheAnchor) {
    ListHost host({}, 64);
    RollController roll(host, defaults, clock, false);
    roll.zoom().setQuarterWidth(40);
    roll.zoom().setViewport(RollRect{100, 50, 600, 300});
    // The anchor is a place in the content. At 400 it shows 300 points into a view that starts at
    // 100; doubled it lies at 800, and a scroll to 500 puts it 300 points in again.
    roll.zoom().zoomHorizontally(2, 400);
    EXPECT_EQ(roll.zoom().quarterWidth(), 80);
    EXPECT_EQ(roll.zoom().scrollRequest(), (RollPoint{500, 50}));
    EXPECT_TRUE(roll.zoom().userZoomed());

    // 640 is the widest a quarter goes, so doubling has no effect. The old request is cleared
    // first, or it would look like a new one.
    roll.zoom().setQuarterWidth(640);
    roll.zoom().setScrollRequest(std::nullopt);
    roll.zoom().zoomHorizontally(2, 400);
    EXPECT_EQ(roll.zoom().quarterWidth(), 640);
    EXPECT_EQ(roll.zoom().scrollRequest(), std::nullopt)
        << "a zoom that changes nothing scrolls nothing";

    // Ten times 13 is held to 44. The x is the viewport's 100 and not the 500 requested earlier,
    // because the viewport was never moved.
    roll.zoom().zoomVertically(10, 100);
    EXPECT_EQ(roll.zoom().rowHeight(), 44);
    EXPECT_EQ(roll.zoom().scrollRequest(), (RollPoint{100, 100 / 13.0 * 44 - 50}));
}

TEST_F(RollViewActions, FitsTheNotesAndReturnsExactly) {
    struct Case {
        std::vector<PartNote> notes;
        RollSize viewport;
        double quarterWidth, rowHeight;
    };
    // The width is 85% of the view over the notes' span, taken as at least one quarter: 600 × 0.85
    // / 1 = 510. The height is 80% of the view over the pitch rows plus two: 60 to 72 is 13 rows,
    // so 400 × 0.8 / 15. Rows are held between 9 and 28.
    const Case cases[] = {
        {{PartNote(60, QuarterNotes(4), QuarterNotes(0.25), 100)}, {600, 300}, 510, 28},
        {{PartNote(60, QuarterNotes(0), QuarterNotes(4), 100),
          PartNote(72, QuarterNotes(0), QuarterNotes(4), 100)},
         {800, 400},
         170,
         400 * 0.8 / 15},
        {{PartNote(40, QuarterNotes(0), QuarterNotes(100), 100),
          PartNote(90, QuarterNotes(0), QuarterNotes(1), 100)},
         {300, 100},
         // Narrower than zooming goes, so that the whole span shows.
         300 * 0.85 / 100,
         9},
    };
    for (const Case& c : cases) {
        ListHost host(c.notes, 128);
        RollController roll(host, defaults, clock, false);
        const RollRect viewport{250, 120, c.viewport.width, c.viewport.height};
        roll.zoom().setViewport(viewport);
        roll.perform(RollCommand::of(RollCommand::Case::zoomToFit));
        EXPECT_DOUBLE_EQ(roll.zoom().quarterWidth(), c.quarterWidth);
        EXPECT_DOUBLE_EQ(roll.zoom().rowHeight(), c.rowHeight);
        // The second fit returns to this remembered zoom and clears it. Without it the command
        // would fit the notes once more.
        ASSERT_TRUE(roll.zoom().zoomBeforeFit());
        roll.perform(RollCommand::of(RollCommand::Case::zoomToFit));
        EXPECT_EQ(roll.zoom().quarterWidth(), 36);
        EXPECT_EQ(roll.zoom().rowHeight(), 13);
        EXPECT_EQ(roll.zoom().scrollRequest(), (RollPoint{250, 120}));
        EXPECT_EQ(roll.zoom().zoomBeforeFit(), std::nullopt);
    }
}

TEST_F(RollViewActions, AFitCentresTheNotes) {
    ListHost host({PartNote(60, QuarterNotes(8), QuarterNotes(1), 100),
                   PartNote(62, QuarterNotes(9), QuarterNotes(1), 100)},
                  32);
    RollController roll(host, defaults, clock, false);
    roll.zoom().setViewport(RollRect{0, 0, 600, 300});
    roll.zoom().zoomToFit(false);
    // 2 quarters at 255 points; rows of 28 points (300 × 0.8 / 5 = 48, held to 28).
    EXPECT_EQ(roll.zoom().quarterWidth(), 255);
    EXPECT_EQ(roll.zoom().rowHeight(), 28);
    const double midX = 9 * 255.0;
    // The height averages the tops of rows 63 and 59, one beyond the notes on either side: 1260
    // and 1372 give 1316. The width's middle is quarter 9, halfway from 8 to 10.
    const double midY = ((108 - 63) * 28.0 + (108 - 59) * 28.0) / 2;
    EXPECT_EQ(roll.zoom().scrollRequest(), (RollPoint{midX - 300, midY - 150}));
}

TEST_F(RollViewActions, AFitOfNothingSpreadsThePart) {
    ListHost host({}, 16);
    RollController roll(host, defaults, clock, false);
    roll.zoom().setViewport(RollRect{0, 0, 800, 300});
    roll.zoom().zoomToFit(false);
    // With no notes the whole part fills the view without a margin, 800 / 16 = 50, and the row
    // height is left alone.
    EXPECT_EQ(roll.zoom().quarterWidth(), 50);
    EXPECT_EQ(roll.zoom().rowHeight(), 13);
    // C5's row, 36 rows down, is below the view: it is centred.
    EXPECT_EQ(roll.zoom().scrollRequest(), (RollPoint{0, 36 * 13 + 0.5 - 150}));
}

TEST_F(RollViewActions, AZoomBoxFillsTheViewAndTheNextFitUndoesIt) {
    ListHost host({}, 64);
    RollController roll(host, defaults, clock, false);
    roll.zoom().setQuarterWidth(40);
    roll.zoom().setRowHeight(12);
    roll.zoom().setViewport(RollRect{10, 20, 800, 400});
    // The box is a quarter of the view both ways, so each zoom grows fourfold: 40 to 160, and 12
    // to 48, held to 44. The y follows the height really used: 240 is 20 rows down, and 20 × 44 =
    // 880.
    roll.zoom().zoomToBox(RollRect{400, 240, 200, 100});
    EXPECT_EQ(roll.zoom().quarterWidth(), 160);
    EXPECT_EQ(roll.zoom().rowHeight(), 44) << "48 held to 44";
    EXPECT_EQ(roll.zoom().scrollRequest(), (RollPoint{1600, 240 * 44 / 12.0}));
    // The box stored the earlier zoom and place just as a fit does, so this call goes back to them
    // instead of fitting the empty part.
    roll.zoom().zoomToFit(false);
    EXPECT_EQ(roll.zoom().quarterWidth(), 40);
    EXPECT_EQ(roll.zoom().rowHeight(), 12);
    EXPECT_EQ(roll.zoom().scrollRequest(), (RollPoint{10, 20}));
}

TEST_F(RollViewActions, ScrollingStaysInTheContentAndRevealsWhatIsHidden) {
    ListHost host({PartNote(60, QuarterNotes(30), QuarterNotes(1), 100)}, 32);
    RollController roll(host, defaults, clock, false);
    roll.zoom().setViewport(RollRect{0, 0, 600, 300});
    // Each axis is held by itself: x would fall to -50 and stops at 0, while y stops at 1144 - 300
    // = 844.
    roll.zoom().scrollBy(-50, 5000);
    // 32 × 36 wide, 88 rows of 13 high.
    EXPECT_EQ(roll.zoom().scrollRequest(), (RollPoint{0, 88 * 13 - 300}));
    roll.zoom().scrollBy(1e6, 0);
    EXPECT_EQ(roll.zoom().scrollRequest()->x, 32 * 36 - 600);

    roll.zoom().setScrollRequest(std::nullopt);
    roll.perform(RollCommand::of(RollCommand::Case::scrollToNotes));
    // Pitch 60 is 48 rows down. The frame is inset half a point at top and bottom, so a 13-point
    // row gives a note 12 high. The scroll puts the frame's middle in the middle of the view.
    const RollRect note = roll.zoom().frameOfNotes({0});
    EXPECT_EQ(note, (RollRect{30 * 36, 48 * 13 + 0.5, 36, 12}));
    EXPECT_EQ(roll.zoom().scrollRequest(), (RollPoint{30 * 36 + 18 - 300, 48 * 13 + 6.5 - 150}));
    roll.zoom().setViewport(RollRect{1000, 500, 600, 300});
    roll.zoom().setScrollRequest(std::nullopt);
    roll.zoom().reveal(note);
    EXPECT_EQ(roll.zoom().scrollRequest(), std::nullopt) << "already in view";
    // Indices that match no note are passed over; when none is left the frame is empty.
    EXPECT_EQ(roll.zoom().frameOfNotes({4, -1}), RollRect{});
}

TEST_F(RollViewActions, BringingNotesIntoViewMovesOnlyTheAxesThatHideThem) {
    ListHost host({}, 64);
    RollController roll(host, defaults, clock, false);
    struct Case {
        const char* what;
        RollRect viewport, notes;
        std::optional<RollPoint> scroll;
    };
    // A hidden axis is centred on the notes: for rows at 800, 50 high, y is 825 - 150 = 675, and x
    // stays put. Notes wider than the view start at its left edge, so the first is seen, whereas
    // notes taller than the view are still centred. A result below 0 becomes 0, as in the last
    // case, where centring would give -290 and -135.
    const Case cases[] = {
        {"in view", {0, 0, 600, 300}, {100, 100, 200, 50}, std::nullopt},
        {"below: centred on its rows", {0, 0, 600, 300}, {100, 800, 200, 50}, RollPoint{0, 675}},
        {"taller than the view: centred", {0, 0, 600, 300}, {100, 200, 50, 800}, RollPoint{0, 450}},
        {"left of the view: centred on it",
         {500, 0, 600, 300},
         {300, 100, 100, 20},
         RollPoint{50, 0}},
        {"wider than the view: from its start",
         {0, 0, 600, 300},
         {1000, 100, 900, 50},
         RollPoint{1000, 0}},
        {"near the top left: never before the start",
         {400, 400, 600, 300},
         {0, 10, 20, 10},
         RollPoint{0, 0}},
    };
    for (const Case& c : cases) {
        roll.zoom().setViewport(c.viewport);
        // Without this, the case that expects no scroll would find the request of the case before
        // it.
        roll.zoom().setScrollRequest(std::nullopt);
        roll.zoom().bringIntoView(c.notes);
        EXPECT_EQ(roll.zoom().scrollRequest(), c.scroll) << c.what;
    }
}

TEST_F(RollViewActions, HoverFindsTheZoneOfTheNoteUnderThePointer) {
    ListHost host({PartNote(60, QuarterNotes(1), QuarterNotes(2), 100)}, 16);
    RollController roll(host, defaults, clock, false);
    const double rowTop = 48 * 13;
    // The note runs from 36 to 108 points. At 72 the pointer is on its body; at 106, two points
    // before the end, it is in the end zone.
    roll.gesture().setHover(RollPoint{36 * 2, rowTop + 5});
    EXPECT_EQ(roll.gesture().hoverZone(), RollMetrics::Zone::body);
    roll.gesture().setHover(RollPoint{36 * 3 - 2, rowTop + 5});
    EXPECT_EQ(roll.gesture().hoverZone(), RollMetrics::Zone::end);
    // The preview puts the note at 180 to 216 points, so the place where the host's own note still
    // lies no longer counts as a hit.
    roll.gesture().setPreview(
        NoteEdit{{PartNote(60, QuarterNotes(5), QuarterNotes(1), 100)}, {}, 0});
    roll.gesture().setHover(RollPoint{36 * 2, rowTop + 5});
    EXPECT_EQ(roll.gesture().hoverZone(), std::nullopt)
        << "the preview's notes count while it shows";
    roll.gesture().setHover(std::nullopt);
    EXPECT_EQ(roll.gesture().hover(), std::nullopt);
}

// The second toast appears at 1 s. At 3 s the first one's time has passed and the second has had 2
// s, yet it must still show; by 3.2 s it is gone. No pending call may remain, not even the first
// toast's.
TEST_F(RollViewActions, TheNewestToastStaysItsFullTime) {
    ListHost host;
    RollController roll(host, defaults, clock, false);
    roll.menus().showToast("One");
    clock.advance(1s);
    roll.menus().showToast("Two");
    clock.advance(2s);
    EXPECT_EQ(roll.menus().toast(), "Two") << "the first toast's time does not clear the second";
    clock.advance(200ms);
    EXPECT_EQ(roll.menus().toast(), std::nullopt);
    EXPECT_EQ(clock.pendingCount(), 0u);
}

TEST_F(RollViewActions, WidensAnUnzoomedRollToItsView) {
    struct Case {
        double length;
        double viewWidth;
        double expected;
    };
    // The width is the view less 2 points over the length: 798 / 16 = 49.875. A part shorter than
    // one quarter counts as one, so 0.5 in 300 gives 298, and 1998 is held to 640. Where the
    // result would be below 36, as with 98 / 16, the width stays as it is.
    const Case cases[] = {
        {16, 800, 49.875}, {1, 2000, 640}, {0.5, 300, 298}, {16, 100, 36}, {64, 800, 36}};
    for (const Case& c : cases) {
        ListHost host({}, c.length);
        RollController roll(host, defaults, clock, false);
        roll.zoom().setViewport(RollRect{0, 0, c.viewWidth, 300});
        roll.zoom().widenToFit();
        EXPECT_DOUBLE_EQ(roll.zoom().quarterWidth(), c.expected)
            << c.length << " in " << c.viewWidth;
    }
    ListHost host({}, 16);
    RollController roll(host, defaults, clock, false);
    // Halving 36 to 18 marks the roll as zoomed by the user, and widening then leaves it alone,
    // though 1598 / 16 would fit.
    roll.zoom().zoomHorizontally(0.5, 0);
    roll.zoom().setViewport(RollRect{0, 0, 1600, 300});
    roll.zoom().widenToFit();
    EXPECT_EQ(roll.zoom().quarterWidth(), 18) << "the user's zoom stays";
}

TEST_F(RollViewActions, StartsScrolledToTheFirstDenseRun) {
    // The lone note at quarter 1 does not count as a run. The view starts at quarter 32, 32 × 36 =
    // 1152 points, and its height comes from pitches 60 to 66 there, whose middle is 63; the lone
    // pitch 50 has no part in it.
    std::vector<PartNote> late{
        PartNote(50, QuarterNotes(1), QuarterNotes(0.5), 100)};  // alone, before the run
    for (int i = 0; i < 7; ++i)
        late.emplace_back(static_cast<std::uint8_t>(60 + i), QuarterNotes(32 + i),
                          QuarterNotes(0.5), 100);
    ListHost host(late, 64);
    RollController roll(host, defaults, clock, false);
    roll.zoom().setViewport(RollRect{0, 0, 600, 300});
    const RollPoint at = roll.zoom().notesScrollPoint();
    EXPECT_EQ(at.x, 1152);
    EXPECT_EQ(at.y, (108 - 63) * 13 - 150) << "the middle pitch of the notes in view";

    // This run starts at quarter 4, 144 points in, which a view from 0 already shows, so x stays
    // 0.
    std::vector<PartNote> early;
    for (int i = 0; i < 7; ++i)
        early.emplace_back(static_cast<std::uint8_t>(60 + i), QuarterNotes(4 + i * 0.5),
                           QuarterNotes(0.5), 100);
    ListHost near(early, 64);
    RollController roll2(near, defaults, clock, false);
    roll2.zoom().setViewport(RollRect{0, 0, 600, 300});
    EXPECT_EQ(roll2.zoom().notesScrollPoint().x, 0);

    // With no notes the view centres on pitch 66, the same row an empty roll goes to when its
    // collapse ends.
    ListHost none({}, 64);
    RollController roll3(none, defaults, clock, false);
    EXPECT_EQ(roll3.zoom().notesScrollPoint(), (RollPoint{0, (108 - 66) * 13 - 150}));
}

TEST_F(RollViewActions, FollowKeepsThePlayheadInView) {
    ListHost host({}, 64);
    RollController roll(host, defaults, clock, false);
    roll.zoom().setViewport(RollRect{0, 10, 600, 300});
    // Positions are in quarters, so points are divided by 36. The playhead may go up to 8 points
    // before the right edge: 587 is still inside the limit of 592.
    host.playing = (600 - 8 - 5) / 36.0;
    roll.audition().followPlayhead();
    EXPECT_EQ(roll.zoom().scrollRequest(), std::nullopt) << "follow is off";
    roll.audition().setFollow(true);
    roll.audition().followPlayhead();
    EXPECT_EQ(roll.zoom().scrollRequest(), std::nullopt);
    // At 593 the playhead has passed the limit, and the view moves so that it stands 16 points
    // from the left edge: 593 - 16 = 577. The height is kept.
    host.playing = (600 - 8 + 1) / 36.0;
    roll.audition().followPlayhead();
    ASSERT_TRUE(roll.zoom().scrollRequest());
    EXPECT_DOUBLE_EQ(roll.zoom().scrollRequest()->x, 600 - 8 + 1 - 16);
    EXPECT_EQ(roll.zoom().scrollRequest()->y, 10);
    host.playing = 63.9;
    roll.audition().followPlayhead();
    EXPECT_DOUBLE_EQ(roll.zoom().scrollRequest()->x, 64 * 36 - 600) << "stops at the content's end";
}

// One note is named without a number, any other count with it. Edit titles name the kind of change
// and leave out its amount, such as the 3 of the transposition.
TEST_F(RollViewActions, NamesAndAmounts) {
    EXPECT_EQ(RollController::noteCountText(1), "Note");
    EXPECT_EQ(RollController::noteCountText(0), "0 Notes");
    EXPECT_EQ(RollController::velocityTitle(NoteVelocity::Transform::transposition(3)),
              "Transposition");
    EXPECT_EQ(RollController::timingTitle(NoteTiming::Transform::quantizeLength(QuarterNotes(0.5))),
              "Quantize Note Length");
}

}  // namespace
}  // namespace cadrillo
