// The roll's animations, driven by hand: each starts with its length and curve, and its
// views end where the still roll has them. The frame's rounded corners and the lane's first
// bar, probed.

#include <gtest/gtest.h>

#include <QApplication>
#include <QGraphicsOpacityEffect>
#include <QLabel>
#include <QPointer>
#include <QTest>
#include <QToolButton>
#include <QVariantAnimation>

#include "app/base/ManualClock.h"
#include "app/roll/RollController.h"
#include "app/roll/views/RollBody.h"
#include "app/roll/views/RollEdges.h"
#include "app/roll/views/RollEditor.h"
#include "app/roll/views/RollGrid.h"
#include "app/roll/views/RollHeader.h"
#include "app/roll/views/RollLane.h"
#include "app/roll/views/RollMotion.h"
#include "app/roll/views/RollSummaryLabel.h"
#include "app/roll/views/RollToolMenu.h"
#include "app/testing/ListHost.h"
#include "core/testing/MemoryDefaults.h"

namespace cadrillo {
namespace {

using testsupport::ListHost;
using testsupport::MemoryDefaults;

class RollMotionTest : public ::testing::Test {
  protected:
    void SetUp() override {
        editor.resize(900, 500);
        editor.show();
        QApplication::processEvents();
    }
    // Deletions put off with deleteLater can stay pending through a plain processEvents outside a
    // running event loop. Sending them by type runs them now, while the fixture's members still
    // exist.
    void TearDown() override { QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }

    RollController& roll() { return *editor.roll(); }
    RollBody& body() { return *editor.body(); }
    static QVariantAnimation* animation(const QObject* owner, const char* name) {
        // The search stops at the owner's own children because names recur: both the tool menu and
        // the toast's box have an "appearance". A null result means that nothing by that name is
        // there, and the tests use that too, as for a swap that must not start.
        return owner ? owner->findChild<QVariantAnimation*>(QString::fromLatin1(name),
                                                            Qt::FindDirectChildrenOnly)
                     : nullptr;
    }
    // The animation started, with that length and curve.
    static void expectStarted(const QVariantAnimation* running, int duration,
                              const QEasingCurve& curve) {
        ASSERT_TRUE(running);
        EXPECT_EQ(running->state(), QAbstractAnimation::Running);
        EXPECT_EQ(running->duration(), duration);
        EXPECT_EQ(running->easingCurve(), curve);
    }
    static void deleteLeftovers() {
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    MemoryDefaults defaults;
    ManualClock clock;
    std::shared_ptr<ListHost> host =
        std::make_shared<ListHost>(std::vector{PartNote(60, QuarterNotes(0), QuarterNotes(1), 100),
                                               PartNote(64, QuarterNotes(1), QuarterNotes(1), 100),
                                               PartNote(67, QuarterNotes(2), QuarterNotes(1), 100)},
                                   16);
    RollEditor editor{host, true, defaults, clock};
};

TEST_F(RollMotionTest, TheToolMenuEasesInGrowingAndOutBeforeItGoes) {
    roll().menus().setToolMenuAt(RollPoint{40, 40});
    // A QPointer turns null when its object is destroyed, which is how the end of this test sees
    // the menu go.
    QPointer<RollToolMenu> menu = body().grid()->toolMenu();
    ASSERT_TRUE(menu);
    QVariantAnimation* in = animation(menu, "appearance");
    expectStarted(in, RollMotion::quick, RollMotion::easeOut());
    EXPECT_EQ(menu->appearance(), 0);
    // Jumping to a time replaces waiting for it, so the result does not depend on the machine's
    // speed.
    in->setCurrentTime(RollMotion::quick / 2);
    EXPECT_GT(menu->appearance(), 0.5) << "an ease-out is past halfway at half time";
    EXPECT_LT(menu->appearance(), 1);
    in->setCurrentTime(RollMotion::quick);
    EXPECT_EQ(menu->appearance(), 1);

    roll().menus().setToolMenuAt(std::nullopt);
    // The grid lets go of the menu at once, but the widget lives on to fade, and meanwhile lets
    // clicks through to what is under it. It is destroyed once the fade is over and the pending
    // deletions are sent.
    EXPECT_FALSE(body().grid()->toolMenu()) << "closed at once for the roll";
    ASSERT_TRUE(menu) << "still fading";
    EXPECT_TRUE(menu->testAttribute(Qt::WA_TransparentForMouseEvents));
    QVariantAnimation* out = animation(menu, "appearance");
    expectStarted(out, RollMotion::quick, RollMotion::easeOut());
    out->setCurrentTime(RollMotion::quick);
    EXPECT_EQ(menu->appearance(), 0);
    deleteLeftovers();
    EXPECT_FALSE(menu) << "gone once faded";
}

TEST_F(RollMotionTest, TheToastMovesInFromTheTrailingEdgeAndBackOut) {
    QLabel* toast = body().header()->toast();
    QWidget* box = toast->parentWidget();
    EXPECT_TRUE(box->isHidden());
    roll().menus().setToast("Copied 3 notes");
    EXPECT_EQ(toast->text(), QStringLiteral("Copied 3 notes"));
    EXPECT_FALSE(box->isHidden());
    // The box is as large as the label and clips it, so a label moved right by its own width is
    // wholly out of sight.
    EXPECT_EQ(box->size(), toast->size());
    QVariantAnimation* in = animation(box, "appearance");
    expectStarted(in, RollMotion::toast, RollMotion::easeOut());
    const auto opacity = [toast] {
        return static_cast<QGraphicsOpacityEffect*>(toast->graphicsEffect())->opacity();
    };
    EXPECT_EQ(toast->x(), toast->width());
    EXPECT_EQ(opacity(), 0);
    in->setCurrentTime(RollMotion::toast);
    EXPECT_EQ(toast->x(), 0);
    EXPECT_EQ(opacity(), 1);

    // Another message while one shows only changes the text.
    roll().menus().setToast("Copied note");
    // The same animation object is still there, so the new text has not started another entrance,
    // while the box takes the new text's size.
    EXPECT_EQ(animation(box, "appearance"), in);
    EXPECT_EQ(box->size(), toast->size());

    roll().menus().setToast(std::nullopt);
    QVariantAnimation* out = animation(box, "appearance");
    expectStarted(out, RollMotion::toast, RollMotion::easeOut());
    EXPECT_FALSE(box->isHidden()) << "it leaves before it hides";
    out->setCurrentTime(RollMotion::toast);
    EXPECT_EQ(toast->x(), toast->width());
    EXPECT_TRUE(box->isHidden());
}

TEST_F(RollMotionTest, TheSummaryCountsToTheNewNumber) {
    RollSummaryLabel* summary = body().header()->summary();
    ASSERT_EQ(summary->text(), QStringLiteral("3 notes"));
    host->setNotes({PartNote(60, QuarterNotes(0), QuarterNotes(1), 100),
                    PartNote(62, QuarterNotes(1), QuarterNotes(1), 100),
                    PartNote(64, QuarterNotes(2), QuarterNotes(1), 100),
                    PartNote(65, QuarterNotes(3), QuarterNotes(1), 100),
                    PartNote(67, QuarterNotes(4), QuarterNotes(1), 100),
                    PartNote(69, QuarterNotes(5), QuarterNotes(1), 100),
                    PartNote(71, QuarterNotes(6), QuarterNotes(1), 100)});
    // Two texts are kept apart: text() is the new total at once, shownText() is what the count has
    // reached so far.
    EXPECT_EQ(summary->text(), QStringLiteral("7 notes")) << "the text is the new one at once";
    QVariantAnimation* count = animation(summary, "count");
    expectStarted(count, RollMotion::quick, RollMotion::easeOut());
    EXPECT_EQ(summary->shownText(), QStringLiteral("3 notes"));
    count->setCurrentTime(RollMotion::quick / 2);
    // The first word is the number, as 5 in "5 notes". It has to lie strictly between 3 and 7,
    // which shows a count and not a jump.
    const int halfway = summary->shownText().section(QLatin1Char(' '), 0, 0).toInt();
    EXPECT_GT(halfway, 3);
    EXPECT_LT(halfway, 7);
    count->setCurrentTime(RollMotion::quick);
    EXPECT_EQ(summary->shownText(), QStringLiteral("7 notes"));
}

TEST_F(RollMotionTest, TheLaneRisesFromTheBottomOnASpring) {
    const int gridHeight = body().grid()->height();
    roll().display().setShowLane(true);
    QPointer<QWidget> lane = body().lane();
    ASSERT_TRUE(lane);
    // The lane sits in a slot that does the sliding: the slot's height grows from 0 while the lane
    // keeps its full height and is clipped by it.
    QPointer<QWidget> slot = lane->parentWidget();
    const auto opacity = [&lane] {
        return static_cast<QGraphicsOpacityEffect*>(lane->graphicsEffect())->opacity();
    };
    QVariantAnimation* in = animation(slot, "slide");
    expectStarted(in, RollMotion::lane, RollMotion::laneSpring());
    EXPECT_EQ(slot->height(), 0) << "starts at the frame's bottom edge";
    EXPECT_EQ(opacity(), 0);
    in->setCurrentTime(RollMotion::lane / 2);
    EXPECT_GT(slot->height(), lane->height() * 2 / 3) << "a spring this stiff is most of the way";
    EXPECT_LT(slot->height(), lane->height());
    in->setCurrentTime(RollMotion::lane);
    EXPECT_EQ(slot->height(), lane->height());
    EXPECT_EQ(opacity(), 1);
    EXPECT_EQ(lane->pos(), QPoint(0, 0));
    EXPECT_EQ(lane->width(), slot->width());
    // Layout requests are posted, so the grid gets its new height once they are delivered and not
    // before.
    QApplication::sendPostedEvents();
    EXPECT_EQ(body().grid()->height(), gridHeight - lane->height()) << "the grid made room";

    roll().display().setShowLane(false);
    EXPECT_FALSE(body().lane());
    ASSERT_TRUE(slot) << "still sliding out";
    QVariantAnimation* out = animation(slot, "slide");
    expectStarted(out, RollMotion::lane, RollMotion::laneSpring());
    out->setCurrentTime(RollMotion::lane);
    EXPECT_EQ(slot->height(), 0);
    EXPECT_TRUE(slot->isHidden());
    QApplication::sendPostedEvents();
    EXPECT_EQ(body().grid()->height(), gridHeight) << "the grid has its room back";
    deleteLeftovers();
    // The lane is a child of the slot and is destroyed with it, so both pointers turn null.
    EXPECT_FALSE(slot);
    EXPECT_FALSE(lane);
}

TEST_F(RollMotionTest, TheFrameIsCutToItsRoundedCorners) {
    QWidget* frame = body().keyboard()->parentWidget();
    const QImage image = body().grab().toImage();
    const QPoint corner = frame->geometry().topLeft();
    // 0.12 of full brightness is about 31 of 255; the comparison below allows 3 either way in each
    // channel.
    const QColor cornerGrey = QColor::fromRgbF(0.12f, 0.12f, 0.12f);
    const auto near = [](QColor a, QColor b) {
        return std::abs(a.red() - b.red()) <= 3 && std::abs(a.green() - b.green()) <= 3 &&
               std::abs(a.blue() - b.blue()) <= 3;
    };
    EXPECT_FALSE(near(image.pixelColor(corner + QPoint(1, 1)), cornerGrey))
        << "the corner block is cut away at the very corner";
    EXPECT_TRUE(near(image.pixelColor(corner + QPoint(12, 12)), cornerGrey))
        << "and drawn inside the curve";
}

TEST_F(RollMotionTest, AChosenToolsSymbolTakesTheOldOnesPlaceWithAChevronBesideIt) {
    QToolButton* button = body().header()->toolButton();
    QToolButton* command = body().header()->commandToolButton();
    for (QToolButton* each : {button, command}) {
        EXPECT_TRUE(each->text().isEmpty()) << "the chevron is a symbol, not text";
        EXPECT_FALSE(each->icon().isNull());
        EXPECT_FALSE(animation(each, "swap")) << "nothing to swap at first";
    }
    EXPECT_GT(command->iconSize().width(), button->iconSize().width()) << "it says Ctrl";
    const QImage before = button->icon().pixmap(button->iconSize(), 2).toImage();

    // Picks whichever of two tools is not chosen now, since setting the current one again would
    // leave nothing to swap.
    roll().setTool(roll().tool() == RollTool::pencil ? RollTool::eraser : RollTool::pencil);
    QVariantAnimation* swap = animation(button, "swap");
    expectStarted(swap, RollMotion::quick, RollMotion::easeOut());
    EXPECT_FALSE(animation(command, "swap")) << "its tool stayed";
    EXPECT_EQ(button->icon().pixmap(button->iconSize(), 2).toImage(), before)
        << "the old symbol still shows at the start";
    swap->setCurrentTime(RollMotion::quick / 2);
    EXPECT_GT(swap->currentValue().toDouble(), 0.5) << "an ease-out is past halfway";
    const QImage halfway = button->icon().pixmap(button->iconSize(), 2).toImage();
    swap->setCurrentTime(RollMotion::quick);
    const QImage after = button->icon().pixmap(button->iconSize(), 2).toImage();
    // At half time the icon matches neither symbol, so the swap passes through pictures of its own
    // and is not a jump.
    EXPECT_NE(halfway, before);
    EXPECT_NE(halfway, after);
    EXPECT_NE(after, before);
    // An update after the end must not bring back the old symbol or an unfinished one.
    body().header()->update();
    QApplication::processEvents();
    EXPECT_EQ(button->icon().pixmap(button->iconSize(), 2).toImage(), after);
}

TEST_F(RollMotionTest, AClickOnTheCycleBarClearsItAtOnceAndTheBarFadesOut) {
    roll().snap().setCycle(RollSnap::CycleRange{1, 3});
    RollRuler* ruler = body().ruler();
    // Turns a quarter into a point on the ruler: its place in the content less how far the view is
    // scrolled. Quarter 2 is the middle of the cycle from 1 to 3, so a click there hits the bar.
    const auto onRuler = [this](double quarter) {
        return QPoint(
            static_cast<int>(quarter * roll().zoom().quarterWidth() - roll().zoom().viewport().x),
            5);
    };
    // The ruler is painted into an image and one pixel of the bar is read, a point above the
    // click. Lightness is enough for the comparisons, because the bar is lighter than the ruler
    // beneath it.
    const auto barShade = [ruler, &onRuler] {
        return ruler->grab().toImage().pixelColor(onRuler(2) + QPoint(0, -1)).lightness();
    };
    const int shown = barShade();
    QTest::mouseClick(ruler, Qt::LeftButton, {}, onRuler(2));
    EXPECT_FALSE(roll().snap().cycle());
    QVariantAnimation* fade = animation(ruler, "clearing");
    expectStarted(fade, RollMotion::quick, RollMotion::easeOut());
    // The clearing runs from 1 down to 0, so an ease-out leaves less than half of it at half time.
    // The cycle itself is already gone from the snap settings; what fades is a picture of it.
    EXPECT_EQ(ruler->clearing(), 1);
    EXPECT_EQ(barShade(), shown);
    fade->setCurrentTime(RollMotion::quick / 2);
    EXPECT_GT(ruler->clearing(), 0);
    EXPECT_LT(ruler->clearing(), 0.5) << "an ease-out is past halfway";
    const int fading = barShade();
    fade->setCurrentTime(RollMotion::quick);
    EXPECT_EQ(ruler->clearing(), 0);
    const int gone = barShade();
    EXPECT_LT(fading, shown);
    EXPECT_LT(gone, fading);
}

// A bar whose knob is 7 wide: at the part's very start it is drawn whole inside the lane.
TEST_F(RollMotionTest, TheFirstNotesVelocityBarShowsWholeAtTheLanesLeftEdge) {
    roll().display().setShowLane(true);
    // Runs the slide to its end first, so the lane is at its full height when it is painted.
    animation(body().lane()->parentWidget(), "slide")->setCurrentTime(RollMotion::lane);
    QWidget* area = static_cast<RollLane*>(body().lane())->area();
    const QImage image = area->grab().toImage();
    // A pixel near the top right, away from the first note's bar, gives the colour to compare
    // with.
    const QColor ground = image.pixelColor(image.width() - 1, 1);
    const double h = area->height();
    // The knob's row for velocity 100 of 127, with 4 points kept free at the top and the bottom.
    // In an area 88 points high that is 84 - 80 × 100 / 127, or row 21.
    const int knobRow = static_cast<int>(std::lround((h - 4) - (h - 8) * 100 / 127.0));
    int inked = 0;
    for (int x = 0; x < 12; ++x)
        inked += image.pixelColor(x, knobRow) != ground;
    // A knob 7 wide cut in half would leave about 4 pixels, so at least 6 tells a whole one from a
    // half.
    EXPECT_GE(inked, 6) << "the knob is not cut in half";
}

}  // namespace
}  // namespace cadrillo
