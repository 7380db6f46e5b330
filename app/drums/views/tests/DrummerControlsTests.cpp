// The Drummer editor's small controls on their own: the knob dragged and stepped, the
// pattern picker's label, list and dots, the beat's drawing, and the texts the tabs show
// for their values.

#include <gtest/gtest.h>

#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QApplication>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

#include "app/drums/views/DrummerDetailsTab.h"
#include "app/drums/views/DrummerHitsView.h"
#include "app/drums/views/DrummerKnob.h"
#include "app/drums/views/DrummerMainTab.h"
#include "app/drums/views/DrummerPatternPicker.h"
#include "app/testing/Pictures.h"

namespace cadrillo {
namespace {

// A drag on the widget from `from`, moved by `by` in steps, then released.
void dragBy(QWidget* widget, QPoint from, QPoint by) {
    // The press is still held on return, so a caller can read the knob's draft first and then send
    // the release itself.
    QTest::mousePress(widget, Qt::LeftButton, {}, from);
    for (int i = 1; i <= 4; ++i) {
        // The offset is counted from the press point, not from the last move: a drag of -80 passes
        // through -20, -40, -60 and -80, so the final move lands exactly on `from + by`.
        const QPoint p = from + by * i / 4;
        // A move reports no button of its own, only the left button as held. Without that held
        // button the widget would see a hover instead of a drag.
        QMouseEvent move(QEvent::MouseMove, p, widget->mapToGlobal(p), Qt::NoButton, Qt::LeftButton,
                         Qt::NoModifier);
        // sendEvent delivers before it returns, so the draft can be checked straight after the
        // loop without running the event loop.
        QApplication::sendEvent(widget, &move);
    }
}

// A shown knob together with the values it committed, in order. The commit callback only records:
// it never hands the new value back to the knob, so the knob keeps the value it was built with.
struct Knob {
    explicit Knob(std::int64_t value, std::int64_t lower = 0, std::int64_t upper = 100)
        : widget(QStringLiteral("Fills"), value, lower, upper, {}, false) {
        // The callback captures `this`, so a Knob has to stay where it was built. It is set in the
        // constructor's body, when `commits` already exists.
        widget.commit = [this](std::int64_t v) { commits.push_back(v); };
        widget.resize(80, 100);
        widget.show();
    }
    QPoint centre() const { return widget.dialRect().center().toPoint(); }
    DrummerKnob widget;
    std::vector<std::int64_t> commits;
};

// On a range of 0 to 100, 80 points upwards are worth 50, so 40 becomes 90. The drag shows this as
// a draft, and the release turns the draft into a single commit and clears it.
TEST(DrummerKnob, ADragUpShowsItsDraftAndCommitsOnceWhenLetGo) {
    Knob knob(40);
    dragBy(&knob.widget, knob.centre(), {0, -80});
    EXPECT_EQ(knob.widget.shownText(), "90");
    EXPECT_TRUE(knob.commits.empty()) << "nothing while dragging";
    QTest::mouseRelease(&knob.widget, Qt::LeftButton, {}, knob.centre() + QPoint(0, -80));
    EXPECT_EQ(knob.commits, (std::vector<std::int64_t>{90}));
    EXPECT_FALSE(knob.widget.draft());

    // Far past the bottom stops at the lower bound.
    Knob low(10);
    // 400 points down from 10 would go far below the range. The draft is held at 0, and that bound
    // is committed like any other value.
    dragBy(&low.widget, low.centre(), {0, 400});
    QTest::mouseRelease(&low.widget, Qt::LeftButton, {}, low.centre() + QPoint(0, 400));
    EXPECT_EQ(low.commits, (std::vector<std::int64_t>{0}));
}

// Two ways to commit nothing: a press on the dial that never moves, and a full drag whose press
// missed the dial. What counts is where the press lands, not where the pointer goes afterwards.
TEST(DrummerKnob, ATapOrAPressOutsideTheDialCommitsNothing) {
    Knob knob(40);
    QTest::mouseClick(&knob.widget, Qt::LeftButton, {}, knob.centre());
    // A corner of the dial's square lies outside its circle.
    dragBy(&knob.widget, knob.widget.dialRect().topLeft().toPoint() + QPoint(1, 1), {0, -80});
    QTest::mouseRelease(&knob.widget, Qt::LeftButton, {}, QPoint(1, -79));
    EXPECT_TRUE(knob.commits.empty());
    // No draft is left behind either, so the text is still that of the original value.
    EXPECT_EQ(knob.widget.shownText(), "40");
}

TEST(DrummerKnob, DraftsRoundHalvesAwayFromZero) {
    // 52.5 tells this rule from rounding halves to even, which would give 52, and -0.5 tells it
    // from adding a half and taking the floor, which would give 0.
    EXPECT_EQ(DrummerKnob::rounded(52.5), 53);
    EXPECT_EQ(DrummerKnob::rounded(-0.5), -1);
    EXPECT_EQ(DrummerKnob::draftFor(40, 80, 0, 100), 90);
    EXPECT_EQ(DrummerKnob::draftFor(5, 80, 5, 5), 5) << "a range of one value stays put";
    // With equal bounds the range is 0, and dividing by it has no usable result, so the fraction
    // is fixed at 0.
    EXPECT_EQ(DrummerKnob::fraction(5, 5, 5), 0);
}

// The step is 5 for a range of 100, 10 for 200 and 1 for 39. At the upper bound an increase still
// commits, with the value unchanged: 39 gives 39.
TEST(DrummerKnob, AccessibilityStepsByATwentiethOfLargeRanges) {
    struct Case {
        std::int64_t upper;
        std::int64_t value;
        std::int64_t increased;
        std::int64_t decreased;
    };
    for (const Case c : {Case{100, 40, 45, 35}, Case{39, 39, 39, 38}, Case{200, 100, 110, 90}}) {
        Knob knob(c.value, 0, c.upper);
        QAccessibleInterface* access = QAccessible::queryAccessibleInterface(&knob.widget);
        // Both pointers are used below, so a missing interface has to end the test here.
        ASSERT_TRUE(access && access->actionInterface());
        EXPECT_EQ(access->text(QAccessible::Name), "Fills");
        EXPECT_EQ(access->text(QAccessible::Value), QString::number(c.value));
        access->actionInterface()->doAction(QAccessibleActionInterface::increaseAction());
        access->actionInterface()->doAction(QAccessibleActionInterface::decreaseAction());
        // Both actions start from the built value because the commits are not fed back: from 40
        // they give 45 and 35, not 45 and then 40.
        EXPECT_EQ(knob.commits, (std::vector<std::int64_t>{c.increased, c.decreased})) << c.upper;
    }
}

// The accessible name says what a click will do, while the tooltip describes the present state. A
// click reports through `toggleLock` exactly once.
TEST(DrummerKnob, TheLockButtonTellsItsState) {
    for (const bool locked : {false, true}) {
        DrummerKnob knob(QStringLiteral("Swing"), 0, 0, 60, {}, locked);
        int toggles = 0;
        knob.toggleLock = [&] { ++toggles; };
        QToolButton* lock = knob.lockButton();
        ASSERT_TRUE(lock);
        EXPECT_EQ(lock->accessibleName(), locked ? "Unlock Swing" : "Lock Swing");
        EXPECT_EQ(lock->toolTip(), locked ? "Locked: presets leave it as it is"
                                          : "Lock it so presets leave it as it is");
        lock->click();
        EXPECT_EQ(toggles, 1);
    }
    // An empty lock state means the knob has no lock at all, which differs from false, where the
    // button exists and offers to lock.
    EXPECT_EQ(DrummerKnob(QStringLiteral("X"), 0, 0, 1, {}, std::nullopt).lockButton(), nullptr);
}

// The values sit on both sides of the borders between words: complexity reads as a word up to 33
// and from 67, and as the bare number from 34 to 66. Feel goes by sign, so -12 is "Push" and 7 is
// "Pull". Moving a threshold by one breaks a row here.
TEST(DrummerLabels, ValuesReadAsTheTabsShowThem) {
    struct Case {
        QString (*format)(std::int64_t);
        std::int64_t value;
        const char* text;
    };
    for (const Case c : {
             Case{&DrummerMainTab::complexityText, 33, "Simple"},
             Case{&DrummerMainTab::complexityText, 34, "34"},
             Case{&DrummerMainTab::complexityText, 66, "66"},
             Case{&DrummerMainTab::complexityText, 67, "Busy"},
             Case{&DrummerMainTab::intensityText, 33, "Soft"},
             Case{&DrummerMainTab::intensityText, 67, "Loud"},
             Case{&DrummerMainTab::fillsText, 0, "None"},
             Case{&DrummerMainTab::fillsText, 1, "End"},
             Case{&DrummerMainTab::fillsText, 24, "End"},
             Case{&DrummerMainTab::fillsText, 25, "8 bars"},
             Case{&DrummerMainTab::fillsText, 50, "4 bars"},
             Case{&DrummerMainTab::fillsText, 75, "2 bars"},
             Case{&DrummerMainTab::fillsText, 89, "2 bars"},
             Case{&DrummerMainTab::fillsText, 90, "Most"},
             Case{&DrummerMainTab::fillSizeText, 33, "1 beat"},
             Case{&DrummerMainTab::fillSizeText, 34, "2 beats"},
             Case{&DrummerMainTab::fillSizeText, 66, "2 beats"},
             Case{&DrummerMainTab::fillSizeText, 67, "Bar"},
             Case{&DrummerDetailsTab::feelText, -12, "Push"},
             Case{&DrummerDetailsTab::feelText, 0, "On"},
             Case{&DrummerDetailsTab::feelText, 7, "Pull"},
         })
        EXPECT_EQ(c.format(c.value), c.text) << c.value;
}

// All three share one kick line, so a test that tells them apart does so by name or index alone.
std::vector<PieceOption> threeOptions() {
    std::vector<PieceOption> options;
    for (const char* name : {"Straight", "Push", "Gallop"})
        options.push_back(PieceOption::make(name, {DrumLine::fromGroups(DrumVoice::kick, "x---")}));
    return options;
}

TEST(DrummerPatternPicker, TheLabelShowsTheChoice) {
    const auto options = threeOptions();
    struct Case {
        PieceChoice choice;
        std::optional<std::int64_t> resolved;
        const char* label;
    };
    // A pattern index outside the list is pulled to the nearest end: with three options 9 shows
    // the last and -1 the first. A resolved index gets no such treatment, so 7 leaves the part
    // after "Auto · " empty. `resolved` matters to auto only: pattern 1 with resolved 0 still
    // reads "Push".
    for (const Case c :
         {Case{PieceChoice::auto_(), std::nullopt, "Auto · "},
          Case{PieceChoice::auto_(), 7, "Auto · "}, Case{PieceChoice::auto_(), 2, "Auto · Gallop"},
          Case{PieceChoice::pattern(1), 0, "Push"}, Case{PieceChoice::pattern(9), 0, "Gallop"},
          Case{PieceChoice::pattern(-1), 0, "Straight"}, Case{PieceChoice::off(), 0, "Off"}})
        EXPECT_EQ(DrummerPatternPicker::choiceLabel(c.choice, options, c.resolved), c.label)
            << c.label;
    // With no options there is no nearest end to fall back on, so the label is empty.
    EXPECT_EQ(DrummerPatternPicker::choiceLabel(PieceChoice::pattern(0), {}, 0), "");
}

TEST(DrummerPatternPicker, TheListMarksTheChoiceAndHandsEveryRowOn) {
    DrummerPatternPicker picker(QStringLiteral("Kick & Snare"), threeOptions(),
                                PieceChoice::pattern(1), 0, false);
    std::vector<PieceChoice> picks;
    picker.pick = [&](PieceChoice c) { picks.push_back(c); };
    picker.show();
    EXPECT_EQ(picker.button()->toolTip(), "Kick & Snare pattern");
    EXPECT_EQ(picker.button()->accessibleName(), "Kick & Snare pattern: Push");
    QTest::mouseClick(picker.button(), Qt::LeftButton);
    ASSERT_TRUE(picker.list());
    EXPECT_EQ(picker.list()->width(), DrummerPatternPicker::listWidth);
    EXPECT_LE(picker.list()->height(), DrummerPatternPicker::listMaxHeight);
    // Row 0 is auto and the patterns follow, so pattern i sits at row i + 1, and the chosen
    // pattern 1 is row 2. The size is asserted because rows are indexed below.
    ASSERT_EQ(picker.rows().size(), 4u);
    std::vector<bool> marked;
    for (QPushButton* row : picker.rows())
        marked.push_back(row->isChecked());
    EXPECT_EQ(marked, (std::vector<bool>{false, false, true, false}));
    testsupport::savePicture(picker.list(), "picker-list.png");
    // The chosen row again still picks, and closes the list.
    QTest::mouseClick(picker.rows()[2], Qt::LeftButton);
    // The first pick closed the list, so it has to be opened again, and `rows()` is read anew for
    // it.
    QTest::mouseClick(picker.button(), Qt::LeftButton);
    QTest::mouseClick(picker.rows()[0], Qt::LeftButton);
    EXPECT_EQ(picks, (std::vector<PieceChoice>{PieceChoice::pattern(1), PieceChoice::auto_()}));
}

TEST(DrummerPatternPicker, ALongListScrollsWithinItsHeight) {
    std::vector<PieceOption> many;
    for (int i = 0; i < 20; ++i)
        many.push_back(
            PieceOption::make("Option " + std::to_string(i),
                              {DrumLine::fromGroups(DrumVoice::kick, "x---|----|x---|----"),
                               DrumLine::fromGroups(DrumVoice::snare, "----|x---|----|x---")}));
    DrummerPatternPicker picker(QStringLiteral("Hi-Hat"), many, PieceChoice::off(), std::nullopt,
                                true);
    picker.show();
    picker.openList();
    // Twenty options fill the list to exactly its limit, where the short list above only had to
    // stay within it.
    EXPECT_EQ(picker.list()->height(), DrummerPatternPicker::listMaxHeight);
    for (QPushButton* row : picker.rows())
        EXPECT_FALSE(row->isChecked()) << "off marks no row";
}

TEST(PieceDots, HitsFaintHitsAndRestsGroupedByTheBeat) {
    using Dot = PieceDots::Dot;
    using K = PieceDots::Kind;
    // The first string holds the hits and the second the faint ones, step by step. The two merge
    // into one row of dots, and a step marked in neither is a rest.
    const PieceOption one{"One", {DrumLine{DrumVoice::kick, "x---", "--o-"}}, {}, 0};
    EXPECT_EQ(PieceDots::dots(one, false).front(),
              (std::vector<Dot>{{K::hit, 1.0}, {K::rest, 0.6}, {K::faint, 0.35}, {K::rest, 0.6}}));
    // The flag lowers the opacity by kind: a hit goes from 1.0 to 0.7 and a faint hit from 0.35 to
    // 0.25.
    EXPECT_EQ(PieceDots::dots(one, true).front()[0], (Dot{K::hit, 0.7}));
    EXPECT_EQ(PieceDots::dots(one, true).front()[2], (Dot{K::faint, 0.25}));
    for (const std::size_t length : {12u, 16u}) {
        const PieceOption rests{
            "R",
            {DrumLine{DrumVoice::ride, std::string(length, '-'), std::string(length, '-')}},
            {},
            0};
        // Twelve steps are grouped in threes and sixteen in fours, so the strong rests are 0, 3,
        // 6, 9 or 0, 4, 8, 12. The others stay at 0.6.
        const std::size_t group = length == 12 ? 3 : 4;
        const auto row = PieceDots::dots(rests, false).front();
        ASSERT_EQ(row.size(), length);
        for (std::size_t i = 0; i < length; ++i)
            EXPECT_EQ(row[i].opacity, i % group == 0 ? 1.0 : 0.6) << length << " " << i;
    }
    EXPECT_TRUE(PieceDots::dots(PieceOption{"None", {}, {}, 0}, false).empty());
}

TEST(DrummerHitsView, RowsLinesDotsAndLabel) {
    // The hits are out of time order on purpose of the checks below: rows follow a fixed order of
    // voices, the pedal hat gets no row, and a velocity of 0 still counts as a hit.
    const std::vector<DrummerHit> hits{{DrumVoice::closedHat, QuarterNotes{0}, 127},
                                       {DrumVoice::kick, QuarterNotes{4}, 64},
                                       {DrumVoice::snare, QuarterNotes{2}, 0},
                                       {DrumVoice::pedalHat, QuarterNotes{1}, 90}};
    const auto rows = DrummerHitsView::rows(hits);
    EXPECT_EQ(rows,
              (std::vector<DrumVoice>{DrumVoice::kick, DrumVoice::snare, DrumVoice::closedHat}));
    EXPECT_EQ(DrummerHitsView::label(hits),
              "The beat the Drummer plays: 4 hits on Kick, Snare, Closed Hat");
    // Without hits the list of names is empty, so the text ends in a space.
    EXPECT_EQ(DrummerHitsView::label({}), "The beat the Drummer plays: 0 hits on ");

    std::vector<double> bars;
    std::vector<double> beats;
    // Two bars of 4/4 are eight beats, so 800 points put a line every 100. No line is drawn at
    // 800, the right edge.
    for (const auto& line : DrummerHitsView::lines(2, {4, 4}, 800))
        (line.bar ? bars : beats).push_back(line.x);
    EXPECT_EQ(bars, (std::vector<double>{0, 400}));
    EXPECT_EQ(beats, (std::vector<double>{100, 200, 300, 500, 600, 700}));
    // In 6/8 the lines fall on eighths: six in the bar, 300 / 6 = 50 points apart, with the first
    // as the bar line.
    const auto sixEight = DrummerHitsView::lines(1, {6, 8}, 300);
    ASSERT_EQ(sixEight.size(), 6u);
    EXPECT_TRUE(sixEight[0].bar);
    EXPECT_EQ(sixEight[1].x, 50);

    // Quarter 4 of 8 across 800 points is x 400, and the middle of the first 18-point row is y 9.
    // The pedal hat has no row, so it has no centre.
    EXPECT_EQ(DrummerHitsView::dotCentre(hits[1], rows, 800, 8), QPointF(400, 9));
    EXPECT_EQ(DrummerHitsView::dotCentre(hits[3], rows, 800, 8), std::nullopt);
    EXPECT_NEAR(DrummerHitsView::dotOpacity(64), 0.628, 0.001);
    // A pattern of no bars gets a tiny length instead of 0, so that positions can still be divided
    // by it.
    EXPECT_EQ(DrummerHitsView::totalQuarters(0, {4, 4}), 0.001);

    DrummerHitsView view(hits, 2, {4, 4}, 3.0);
    EXPECT_EQ(view.height(), 3 * 18);
    // With no hits the view keeps the height of one row instead of collapsing to nothing.
    EXPECT_EQ(DrummerHitsView({}, 1, {4, 4}, std::nullopt).height(), 18);
}

}  // namespace
}  // namespace cadrillo
