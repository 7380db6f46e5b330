// The paged staff and its fret pad for narrow screens: pages and their label, taps that
// start writing, pad keys that reach the tab file, and the Undo and Redo keys' state.

#include <QLabel>
#include <QPushButton>

#include "app/tabs/views/TabFretPad.h"
#include "app/tabs/views/TabPhonePager.h"
#include "app/tabs/views/tests/TabsCardFixture.h"

namespace cadrillo::testsupport {
namespace {

using Kind = TabCommand::Kind;

// Tests the pad without a tab behind it: the callback collects what the keys send, so each key can
// be checked by the command it produces.
TEST(TabFretPad, KeysSendTheirCommandsAndUndoWaitsForAStep) {
    std::vector<TabCommand> sent;
    TabFretPad pad([&](const TabCommand& c) { sent.push_back(c); });
    pad.resize(360, 300);
    pad.show();
    std::vector<std::size_t> sizes;
    for (const auto& row : pad.keys())
        sizes.push_back(row.size());
    EXPECT_EQ(sizes, (std::vector<std::size_t>{5, 5, 5, 5, 4}));
    // Rows count from zero, so this is the last of the five keys in the second row.
    EXPECT_EQ(pad.keys()[1].back()->text(), "0");

    // Undo and Redo start out disabled and dimmed. Qt delivers no clicks to a disabled widget, so
    // nothing may have been sent after both.
    for (const char* silent : {"Undo", "Redo"}) {
        TabFretPad::Key* key = pad.key(silent);
        EXPECT_FALSE(key->isEnabled()) << silent;
        EXPECT_DOUBLE_EQ(key->opacity(), 0.35) << silent;
        QTest::mouseClick(key, Qt::LeftButton);
    }
    EXPECT_TRUE(sent.empty());
    savePicture(&pad, "fret-pad.png");

    pad.setCanUndo(true);
    EXPECT_DOUBLE_EQ(pad.key("Undo")->opacity(), 1);
    const std::vector<std::pair<QString, TabCommand>> keys = {
        {"Fret 1", TabCommand::digit(1)},
        {"Fret 0", TabCommand::digit(0)},
        {"Rest", TabCommand::of(Kind::rest)},
        {"Next beat (adds one at the end)", TabCommand::of(Kind::right)},
        {"Delete", TabCommand::of(Kind::remove)},
        {"Dotted", TabCommand::of(Kind::dot)},
        {"Triplet", TabCommand::of(Kind::triplet)},
        {"Tie to the note before", TabCommand::of(Kind::tie)},
        {"Undo", TabCommand::of(Kind::undo)},
        {"Play or stop", TabCommand::of(Kind::playStop)},
    };
    // The list is emptied before each click, so the comparison fails on an extra command as well
    // as on a wrong or absent one.
    for (const auto& [name, command] : keys) {
        sent.clear();
        QTest::mouseClick(pad.key(name), Qt::LeftButton);
        EXPECT_EQ(sent, std::vector<TabCommand>{command}) << name.toStdString();
    }
    // The pad is sized to 360 by 300 above, and at that size no key may shrink below the minimum
    // height.
    for (const auto& row : pad.keys())
        for (TabFretPad::Key* key : row)
            EXPECT_GE(key->height(), TabFretPad::keyHeight);
}

using TabPager = TabsCardTest;

TEST_F(TabPager, PagesAreNumberedAndTheCursorTurnsThemWhileWriting) {
    // Three measures of four beats each, which at this width come to one measure per page; the
    // page and measure numbers below rely on that.
    writeTab("| 1\n4 1:1\n4\n4\n4\n| 2\n4 1:2\n4\n4\n4\n| 3\n4 1:3\n4\n4\n4\n");
    TabPhonePager pager(tabs(), song(), ref(tabID));
    pager.resize(360, 620);
    pager.show();
    pump();
    ASSERT_EQ(pager.pageCount(), 3);
    EXPECT_EQ(pager.pageLabel()->text(), "Page 1 of 3 · swipe for more");
    EXPECT_FALSE(pager.fretPad()->isVisible());
    // A swipe to the left shows the next page.
    QTest::mousePress(pager.pageWidget(0), Qt::LeftButton, {}, QPoint(300, 40));
    // Released 200 pixels to the left of the press, far enough to count as a swipe. It turns from
    // page 0 to page 1, while the label counts from one.
    QTest::mouseRelease(pager.pageWidget(0), Qt::LeftButton, {}, QPoint(100, 40));
    pump();
    EXPECT_EQ(pager.page(), 1);
    EXPECT_EQ(pager.pageLabel()->text(), "Page 2 of 3 · swipe for more");
    EXPECT_FALSE(pager.editing()) << "a swipe is no tap";

    // A tap on the second page writes there.
    const auto staff = pager.renderer();
    // Indexes count from zero: this is the third beat on the second page, and the tap's height
    // within the staff picks the string.
    const auto beat = staff->beats(1)[2];
    QTest::mouseClick(pager.pageWidget(1), Qt::LeftButton, {},
                      QPointF(beat.x, staff->above() + 14).toPoint());
    pump();
    EXPECT_TRUE(pager.editing());
    EXPECT_TRUE(pager.fretPad()->isVisible());
    EXPECT_EQ(pager.writeButton()->text(), "Done");
    // The tap lands on measure 1, beat 2, and starts writing, but moving the cursor is no edit, so
    // there is no history yet.
    EXPECT_EQ(tabs().states().at(tabID).cursor, (TabCursor{1, 2, 2}));
    EXPECT_EQ(tabs().history(tabID), nullptr);

    // Two digits typed in a row at the same place join into one fret: 1 and then 2 give 12, not 2.
    // That edit also enables the pad's Undo key.
    QTest::mouseClick(pager.fretPad()->key("Fret 1"), Qt::LeftButton);
    QTest::mouseClick(pager.fretPad()->key("Fret 2"), Qt::LeftButton);
    pump();
    EXPECT_EQ(storedFret(1, 2, 2), 12);
    EXPECT_TRUE(pager.fretPad()->key("Undo")->isEnabled());
    savePicture(&pager, "pager-fret-pad.png");

    // From beat 2 the first press reaches beat 3, the last of the measure, and the second crosses
    // into measure 2. The pager must turn to its page without a swipe.
    for (int i = 0; i < 2; ++i)
        QTest::mouseClick(pager.fretPad()->key("Next beat (adds one at the end)"), Qt::LeftButton);
    pump();
    EXPECT_EQ(tabs().states().at(tabID).cursor.measure, 2);
    EXPECT_EQ(pager.page(), 2);
    EXPECT_EQ(pager.pageLabel()->text(), "Page 3 of 3 · swipe for more");
}

// With a single row there are no pages to count, so the label gives a hint instead and goes blank
// once writing has begun.
TEST_F(TabPager, AOneRowTabInvitesATapUntilWriting) {
    TabPhonePager pager(tabs(), song(), ref(tabID));
    pager.resize(360, 620);
    pager.show();
    pump();
    EXPECT_EQ(pager.pageLabel()->text(), "Tap a string to write");
    // The button works as a toggle: this click starts writing and brings up the fret pad, and the
    // second one below ends it.
    pager.writeButton()->click();
    pump();
    EXPECT_EQ(pager.pageLabel()->text(), "");
    EXPECT_TRUE(pager.fretPad()->isVisible());
    // A tap that misses every beat: on a page past the tab's rows there is none.
    pager.writeButton()->click();
    EXPECT_FALSE(pager.editing());
}

}  // namespace
}  // namespace cadrillo::testsupport
