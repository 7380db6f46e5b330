// The Drummer editor on the drum part page, in the application main() builds, used by
// mouse over a real library: the drum file and the MIDI file (read by python3-mido) after
// each step, the frame and its beat, the regions lane and the bass follow row.

#include <QAbstractButton>
#include <QAccessible>
#include <QComboBox>
#include <QMenu>
#include <QPointer>

#include "app/drums/views/DrummerDetailsTab.h"
#include "app/drums/views/DrummerFollowRow.h"
#include "app/drums/views/DrummerHitsView.h"
#include "app/drums/views/DrummerKnob.h"
#include "app/drums/views/DrummerMainTab.h"
#include "app/drums/views/DrummerManualTab.h"
#include "app/drums/views/DrummerPatternPicker.h"
#include "app/drums/views/tests/DrumPageFixture.h"
#include "app/kit/BundledFonts.h"
#include "app/kit/CommitSlider.h"
#include "app/kit/PageAccent.h"
#include "app/kit/Stepper.h"
#include "app/takes/TakesModel.h"
#include "app/testing/LoadLibraryNow.h"
#include "core/testing/Mido.h"
#include "platform/audio/tests/WavWriting.h"

namespace cadrillo {
using testsupport::DrumPage;
namespace fs = std::filesystem;
namespace {

// The tests follow one path: set the drum part up through the model, open the page, act on its
// widgets, pump, then read the result back from `stored()` or the files. The accessors look their
// widget up on each call, because an edit can replace the tabs and leave a held pointer behind.
class DrummerEditor : public DrumPage {
  protected:
    // "Beat 1" chaining the Drummer's pattern "A" of `bars` bars and an empty step
    // pattern "B" (a chain of Drummer patterns alone would become regions).
    void drummerPattern(std::int64_t bars = 1) {
        drums().change(beat(), song(), "Setup", [&](DrumMachine& m) {
            m.setBars("A", bars, {4, 4});
            m.addPattern(1);
            m.chain.push_back("B");
            m.useDrummer("A", 11);
        });
    }
    // Three 4-bar regions at bars 0, 8 and 16.
    void regions() {
        drums().change(beat(), song(), "Setup", [&](DrumMachine& m) {
            m = DrumMachine::drummerStarter(5);
            m.setRegion(0, 0, 4);
            m.addRegion(std::nullopt, 4, 6);
            m.addRegion(std::nullopt, 4, 7);
            // The last region moves away first, so that bars 8 to 11 are free when the middle one
            // goes there. A region may not land on another.
            m.moveRegion(2, 16);
            m.moveRegion(1, 8);
        });
    }
    DrummerView* editor() { return page->drummerView(); }
    DrummerTabs* tabs() { return editor()->tabs(); }
    DrummerManualTab* manual() { return tabs()->manualTab(); }
    DrummerRegionLane* lane() { return page->regionLane(); }
    DrummerSettings settings(const std::string& pattern = "A") {
        // The pattern has to exist and still have Drummer settings. After "Edit as Steps" it has
        // none, so this may not be called then.
        return *stored().pattern(pattern)->drummer;
    }
    // The kicks (note 36) of the part's MIDI file, by their start in ticks.
    std::vector<std::int64_t> midiKicks() {
        // This reads the file on disk, not the model, so it also proves that an edit was written
        // out.
        const JSONValue dump = testsupport::midoDump(songFolder / "parts" / beat().file);
        std::vector<std::int64_t> kicks;
        for (const JSONValue& track : *dump.asObject()->find("tracks")->second.asArray())
            for (const JSONValue& note : *track.asObject()->find("notes")->second.asArray()) {
                // Element 1 of a note is its number and element 2 its start in ticks.
                const auto& n = *note.asArray();
                if (*n[1].asNumber() == 36)
                    kicks.push_back(static_cast<std::int64_t>(*n[2].asNumber()));
            }
        // The notes are gathered track by track, so they need sorting before they are compared
        // with a list in time order.
        std::sort(kicks.begin(), kicks.end());
        return kicks;
    }
    // A whole sideways drag with press, two moves, release and pump. A test that needs to look at
    // the state in mid-drag has to send the events itself.
    void dragOn(QWidget* widget, QPoint from, int dx) {
        QTest::mousePress(widget, Qt::LeftButton, {}, from);
        for (int i = 1; i <= 2; ++i) {
            const QPoint p = from + QPoint(dx * i / 2, 0);
            QMouseEvent move(QEvent::MouseMove, p, widget->mapToGlobal(p), Qt::NoButton,
                             Qt::LeftButton, Qt::NoModifier);
            QApplication::sendEvent(widget, &move);
        }
        QTest::mouseRelease(widget, Qt::LeftButton, {}, from + QPoint(dx, 0));
        pump();
    }
    // In the canvas's coordinates and taken from the stored part, so it has to be asked again once
    // a region has moved or changed length.
    QPoint regionMiddle(std::size_t i) {
        const DrumMachine m = stored();
        return DrummerRegionLane::blockRect(m.regions[i].start,
                                            DrummerRegionLane::regionLength(m, i))
            .center()
            .toPoint();
    }
    // In the order the part holds its regions, without sorting, so a change of that order would
    // show as well.
    std::vector<std::int64_t> starts() {
        std::vector<std::int64_t> out;
        for (const DrumRegion& r : stored().regions)
            out.push_back(r.start);
        return out;
    }
};

TEST_F(DrummerEditor, KicksPlacedByHandAreTheMIDIFilesKicks) {
    drummerPattern(2);
    open();
    ASSERT_TRUE(editor()->isVisible());
    // Fills to "None" on their knob.
    DrummerKnob* fills = tabs()->mainTab()->fills();
    const QPoint dial = fills->dialRect().center().toPoint();
    QTest::mousePress(fills, Qt::LeftButton, {}, dial);
    // 200 points down is more than the knob's whole range, so the draft stops at 0 whatever the
    // fill amount was.
    QMouseEvent down(QEvent::MouseMove, dial + QPoint(0, 200), fills->mapToGlobal(dial),
                     Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(fills, &down);
    QTest::mouseRelease(fills, Qt::LeftButton, {}, dial + QPoint(0, 200));
    pump();
    EXPECT_EQ(settings().fillAmount, 0);
    // The knob is fetched again here, since the commit changed the settings that the tab was built
    // from.
    EXPECT_EQ(tabs()->mainTab()->fills()->shownText(), "None");

    editor()->picker()->segments()[2]->click();
    pump();
    manual()->placeButton()->click();
    pump();
    EXPECT_EQ(drums().undoName(beatID), "Manual Kick & Snare");
    // A copy, taken before the clicks below change the steps: placing by hand has to begin from
    // what the Drummer was playing.
    const ManualPattern started = *settings().manual;
    EXPECT_EQ(started, ManualPattern::fromDrummer(settings(), 4, 4)) << "the drummer's own kicks";
    // Only cells that differ from the wanted pattern are clicked, because a click flips a cell.
    // The state is read afresh each time round, and afterwards steps 0 and 10 are on and the other
    // fourteen are off.
    for (std::int64_t i = 0; i < 16; ++i) {
        const bool on = settings().manual->kick.at(static_cast<std::size_t>(i));
        if (on != (i == 0 || i == 10)) {
            manual()->rows()[0].cells[static_cast<std::size_t>(i)]->click();
            pump();
        }
    }
    // This is the name of the latest step, so it relies on at least one cell having needed a
    // click.
    EXPECT_EQ(drums().undoName(beatID), "Kick Step");
    // Steps 0 and 10 are quarters 0 and 2.5, in both bars of the pattern.
    EXPECT_EQ(midiKicks(), (std::vector<std::int64_t>{0, 2400, 3840, 6240}));
    testsupport::savePicture(page.get(), "manual-page.png");

    manual()->rows()[0].mute->click();
    pump();
    EXPECT_EQ(drums().undoName(beatID), "Mute Kick");
    EXPECT_TRUE(midiKicks().empty());

    // A dimmed row taken over by a click turns bold and full strength.
    ASSERT_TRUE(manual()->rows()[3].dimmed);
    manual()->rows()[3].cells[2]->click();
    pump();
    EXPECT_EQ(drums().undoName(beatID), "Open Hat Step");
    EXPECT_FALSE(manual()->rows()[3].dimmed);
    EXPECT_EQ(manual()->rows()[3].label->font(), bundledFont("CourierPrime-Bold", 12));
    ASSERT_TRUE(manual()->rows()[3].drummer);
}

TEST_F(DrummerEditor, TheFrameShowsTheBeatAndEditAsStepsIsOneStep) {
    drummerPattern();
    open();
    // The count of builds is the measure here: opening the page generates the hits once, and later
    // checks watch that the number stays.
    EXPECT_EQ(editor()->hitsBuilt(), 1);
    ASSERT_TRUE(editor()->hitsView());
    EXPECT_FALSE(editor()->hitsView()->shownRows().empty());
    EXPECT_FALSE(editor()->redrawTimer()->isActive()) << "nothing plays";
    // Called by hand because the redraw timer rests while nothing plays. A tick may only move what
    // is drawn, since generating hits on every one would be costly.
    editor()->tick();
    EXPECT_EQ(editor()->hitsBuilt(), 1) << "a tick generates nothing";
    // Details stays on Details while it shows the new settings.
    editor()->picker()->segments()[1]->click();
    pump();
    // One press of the key moves the slider by one, from 0 to 1, and is stored at once. That
    // change of settings must not throw the user back to the main tab.
    QTest::keyClick(tabs()->detailsTab()->humanize()->slider(), Qt::Key_Right);
    pump();
    EXPECT_EQ(settings().humanize, 1);
    EXPECT_EQ(tabs()->tab(), DrummerTabs::Tab::details);
    EXPECT_TRUE(editor()->picker()->segments()[1]->isChecked());
    testsupport::savePicture(page.get(), "drummer-page.png");

    const std::size_t before = steps();
    editor()->editAsStepsButton()->click();
    pump();
    // Turning the pattern into steps must be undone by a single undo, however many steps it
    // writes.
    EXPECT_EQ(steps(), before + 1);
    EXPECT_EQ(drums().undoName(beatID), "Edit as Steps");
    // With the Drummer's settings gone from the pattern, the page swaps the editor for the step
    // grid.
    EXPECT_FALSE(stored().pattern("A")->drummer);
    EXPECT_TRUE(page->gridArea()->isVisible());
    EXPECT_FALSE(editor()->isVisible());
}

// A change of the drum part that leaves the edited pattern as it was (another pattern, a
// region selected) keeps the tabs, and with them an open pattern list.
TEST_F(DrummerEditor, AChangeElsewhereInThePartKeepsTheTabsAndAnOpenList) {
    drummerPattern();
    open();
    ASSERT_TRUE(tabs()->mainTab());
    // The QPointer turns null if the tab is destroyed, which a plain pointer would not show.
    // `picker` belongs to that tab, so the assertion below has to pass before it is used again.
    const QPointer<DrummerMainTab> shown = tabs()->mainTab();
    DrummerPatternPicker* picker = shown->leadPicker();
    ASSERT_TRUE(picker);
    picker->openList();
    pump();
    ASSERT_TRUE(picker->list() && picker->list()->isVisible());

    drums().change(beat(), song(), "Another Pattern", [](DrumMachine& m) { m.addPattern(1); });
    pump();
    EXPECT_EQ(stored().patterns.size(), 3u);
    EXPECT_EQ(tabs()->mainTab(), shown.data()) << "the main tab was made anew";
    ASSERT_FALSE(shown.isNull());
    EXPECT_TRUE(picker->list() && picker->list()->isVisible()) << "the list closed";
    // The list is a window of its own, so it is closed before the page is torn down.
    picker->list()->close();
}

// The playhead is counted in quarters from the start of the edited pattern, and is empty whenever
// something else is playing.
TEST_F(DrummerEditor, ThePlayheadFindsTheEditedPattern) {
    DrumMachine regions = DrumMachine::drummerStarter(1);
    // The region starts at bar 2 and is four bars long, so it covers quarters 8 up to 24. Position
    // 10 is 2 quarters in, while 24 is already past the end.
    regions.regions[0].start = 2;
    regions.patterns[0].bars = 4;
    const std::string region = regions.regions[0].pattern;
    DrumMachine chain = DrumMachine::starter();
    chain.setBars("A", 2, {4, 4});
    chain.addPattern(2);
    // "A" takes quarters 0 to 8 and "B" follows, so position 9 is quarter 1 of "B" and position 3
    // is still in "A". No position at all gives no playhead.
    chain.chain = {"A", "B"};
    struct Case {
        const DrumMachine* machine;
        std::string pattern;
        std::optional<double> position;
        std::optional<double> playhead;
    };
    for (const Case& c :
         {Case{&regions, region, 10.0, 2.0}, Case{&regions, region, 24.0, std::nullopt},
          Case{&chain, "B", 9.0, 1.0}, Case{&chain, "B", 3.0, std::nullopt},
          Case{&chain, "B", std::nullopt, std::nullopt}})
        EXPECT_EQ(DrummerView::playhead(*c.machine, c.pattern, {4, 4}, c.position), c.playhead)
            << c.pattern << " " << c.position.value_or(-1);
}

TEST_F(DrummerEditor, ClicksSelectRegionsAndTheEditorCountsThem) {
    regions();
    open(1100);
    ASSERT_TRUE(lane()->isVisible());
    EXPECT_FALSE(editor()->editAsStepsButton()->isVisible());
    QTest::mouseClick(lane()->canvas(), Qt::LeftButton, {}, regionMiddle(1));
    // Shift adds to the selection, where the plain click above and the one further down replace
    // it.
    QTest::mouseClick(lane()->canvas(), Qt::LeftButton, Qt::ShiftModifier, regionMiddle(2));
    pump();
    EXPECT_EQ(drums().selectedRegionIndices(beat(), song()), (std::set<std::int64_t>{1, 2}));
    ASSERT_TRUE(tabs()->mainTab()->regionText());
    EXPECT_EQ(tabs()->mainTab()->regionText()->text(), "Editing 2 regions");
    testsupport::savePicture(lane(), "regions-lane.png");
    QAccessibleInterface* blocks = QAccessible::queryAccessibleInterface(lane()->canvas());
    ASSERT_TRUE(blocks);
    ASSERT_EQ(blocks->childCount(), 3);
    // The spoken bar counts from 1, so a start of 8 is read as bar 9.
    EXPECT_EQ(blocks->child(1)->text(QAccessible::Name), "Region at bar 9, 4 bars, Rock");
    EXPECT_TRUE(blocks->child(1)->state().selected);
    EXPECT_FALSE(blocks->child(0)->state().selected);
    QTest::mouseClick(lane()->canvas(), Qt::LeftButton, {}, regionMiddle(0));
    pump();
    EXPECT_EQ(drums().selectedRegionIndices(beat(), song()), (std::set<std::int64_t>{0}));
    // The count is shown for several regions only. With one selected the label does not exist, so
    // it has to be checked for null before use.
    EXPECT_EQ(tabs()->mainTab()->regionText(), nullptr);

    drums().change(beat(), song(), "Length", [&](DrumMachine& m) { m.setRegion(1, 8, 1); });
    pump();
    // The interface taken earlier reads the present state of the lane, so it follows the change,
    // including the singular "bar".
    EXPECT_EQ(blocks->child(1)->text(QAccessible::Name), "Region at bar 9, 1 bar, Rock");
}

TEST_F(DrummerEditor, DragsMoveRegionsByWholeBarsAndNeverOntoAnother) {
    regions();
    open(1100);
    // Generating hits is the expensive part of drawing the lane, so the count is kept to show that
    // dragging does none of it.
    const int built = lane()->hitsBuilt();
    const std::size_t before = steps();
    // A bar is 28 points wide and the move is rounded to whole bars: 13 points are less than half
    // a bar, so nothing moves and no undo step is made.
    dragOn(lane()->canvas(), regionMiddle(0), 13);
    EXPECT_EQ(starts(), (std::vector<std::int64_t>{0, 8, 16}));
    EXPECT_EQ(steps(), before);
    // Onto the next region: refused, nothing recorded, and no hits generated for the drag.
    dragOn(lane()->canvas(), regionMiddle(0), 28 * 6);
    EXPECT_EQ(starts(), (std::vector<std::int64_t>{0, 8, 16}));
    EXPECT_EQ(steps(), before);
    EXPECT_EQ(lane()->hitsBuilt(), built);
    EXPECT_FALSE(lane()->drag());

    // Mid-drag the block follows while its hits stay as they were.
    const QPoint from = regionMiddle(0);
    // The events are sent one by one so that the drag can be inspected before the release. 14
    // points are exactly half a bar and round up to one.
    QTest::mousePress(lane()->canvas(), Qt::LeftButton, {}, from);
    QMouseEvent move(QEvent::MouseMove, from + QPoint(14, 0), lane()->canvas()->mapToGlobal(from),
                     Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(lane()->canvas(), &move);
    // Region 0, proposed to start at bar 1 with its length of 4. Nothing is stored until the
    // release.
    EXPECT_EQ(lane()->drag(), (DrummerRegionLane::Drag{0, 1, 4}));
    EXPECT_EQ(lane()->hitsBuilt(), built);
    QTest::mouseRelease(lane()->canvas(), Qt::LeftButton, {}, from + QPoint(14, 0));
    pump();
    EXPECT_EQ(starts(), (std::vector<std::int64_t>{1, 8, 16}));
    EXPECT_EQ(drums().undoName(beatID), "Move Region");

    // The trailing edge drawn far right stops at the next region.
    const DrumMachine m = stored();
    const QRectF block = DrummerRegionLane::blockRect(1, 4);
    // Pressing 3 points inside the right edge takes hold of the edge instead of the block. Twenty
    // bars are asked for, but the region starts at 1 and the next at 8, which leaves 7.
    dragOn(lane()->canvas(), QPoint(static_cast<int>(block.right()) - 3, 40), 28 * 20);
    EXPECT_EQ(DrummerRegionLane::regionLength(stored(), 0), 7);
    EXPECT_EQ(drums().undoName(beatID), "Resize Region");
}

TEST_F(DrummerEditor, TheRegionMenuActsOnItsRegionOrTheSelection) {
    regions();
    open(1100);
    // Matches the exact text and returns null when there is no such item. The tests use that to
    // prove an item absent, and otherwise rely on it being there.
    const auto item = [](QMenu* menu, const QString& text) -> QAction* {
        for (QAction* a : menu->actions())
            if (a->text() == text) return a;
        return nullptr;
    };
    // Length 32 with four bars of room before the next region gives four.
    drums().change(beat(), song(), "Setup", [](DrumMachine& m) { m.setRegion(0, 4, 2); });
    pump();
    std::unique_ptr<QMenu> menu(lane()->regionMenu(0));
    QMenu* lengths = item(menu.get(), "Length")->menu();
    EXPECT_TRUE(item(lengths, "2 bars")->isChecked());
    item(lengths, "32 bars")->trigger();
    pump();
    EXPECT_EQ(DrummerRegionLane::regionLength(stored(), 0), 4);
    // The item is left out rather than disabled when there is nowhere to split.
    EXPECT_EQ(item(menu.get(), "Split at Playhead (Bar 1)"), nullptr);
    EXPECT_EQ(DrummerRegionLane::playheadSplit(0, 8, 0), std::nullopt) << "the first bar";
    // A split has to leave something on both sides, so in a region of bars 0 to 7 the first bar
    // and the end at 8 give nothing, while bar 3 does.
    EXPECT_EQ(DrummerRegionLane::playheadSplit(0, 8, 3), 3);
    EXPECT_EQ(DrummerRegionLane::playheadSplit(0, 8, 8), std::nullopt);

    // Delete from an unselected region's menu removes that region alone.
    drums().regions().selectRegion(1, beat(), song(), false);
    drums().regions().selectRegion(2, beat(), song(), true);
    // Regions 1 and 2 are selected and the menu is for 0, so its Delete must leave the selected
    // ones alone.
    menu.reset(lane()->regionMenu(0));
    item(menu.get(), "Delete")->trigger();
    pump();
    EXPECT_EQ(starts(), (std::vector<std::int64_t>{8, 16}));
    // Region 0 is now the one at bar 8, since the delete moved the indices down. Its four bars
    // split into two and two, which gives the new start at 10.
    menu.reset(lane()->regionMenu(0));
    EXPECT_TRUE(item(menu.get(), "Split in Half")->isEnabled());
    item(menu.get(), "Split in Half")->trigger();
    pump();
    EXPECT_EQ(starts(), (std::vector<std::int64_t>{8, 10, 16}));
}

TEST_F(DrummerEditor, TheLaneIsMeasuredInBarsOf28Points) {
    regions();
    drums().change(beat(), song(), "Setup", [](DrumMachine& m) { m.setRegion(2, 16, 14); });
    open(1100);
    // The last region ends at 16 + 14 = 30, and eight empty bars are shown after it. The add
    // button sits just past that end, at 30 × 28 + 6 = 846.
    EXPECT_EQ(DrummerRegionLane::shownBars(stored()), 38);
    EXPECT_EQ(lane()->canvas()->width(), 38 * 28);
    EXPECT_EQ(lane()->addButton()->pos(), QPoint(846, 32));
    // One bar is 28 points, and a block is 2 narrower, which leaves a gap between neighbours.
    EXPECT_EQ(DrummerRegionLane::blockRect(0, 1).width(), 26);
    EXPECT_EQ(DrummerRegionLane::barsMoved(13), 0);
    EXPECT_EQ(DrummerRegionLane::barsMoved(14), 1);
    EXPECT_EQ(DrummerRegionLane::barsMoved(-14), -1);
    const auto kick =
        DrummerRegionLane::tick({DrumVoice::kick, QuarterNotes{4}, 127}, {100, 31}, 16);
    // Quarter 4 of 16 across 100 points is x 25. The top and the height add up to 31, so the
    // kick's tick reaches the bottom of the area, while the hat's starts at the top.
    EXPECT_EQ(kick.rect.x(), 25);
    EXPECT_NEAR(kick.rect.y(), 22.67, 0.01);
    EXPECT_NEAR(kick.rect.height(), 8.33, 0.01);
    EXPECT_EQ(kick.opacity, 1.0);
    const auto hat =
        DrummerRegionLane::tick({DrumVoice::closedHat, QuarterNotes{0}, 0}, {100, 31}, 16);
    EXPECT_EQ(hat.rect.topLeft(), QPointF(0, 0));
    // Velocity 0 still draws at 0.35, so even the quietest hit can be seen.
    EXPECT_EQ(hat.opacity, 0.35);
    lane()->addButton()->click();
    pump();
    EXPECT_EQ(stored().regions.size(), 4u);
    EXPECT_EQ(drums().undoName(beatID), "Add Region");
}

// Blocks show their style's whole words, then "…" where the next would not fit; a block as
// short as a bar, with no room for "Rock", shows its first letters marked as cut ("Ro…"),
// never bare letters that read as another word, nor nothing.
TEST_F(DrummerEditor, ARegionsTitleShowsWholeWordsOrLettersMarkedAsCut) {
    drums().change(beat(), song(), "Setup", [](DrumMachine& m) {
        m = DrumMachine::drummerStarter(5);
        // The regions end up 1, 2, 2, 4 and 8 bars long. The first two keep the name "Rock", and
        // the others get the long one.
        m.setRegion(0, 0, 1);
        for (const std::int64_t bars : {2, 2, 4, 8})
            m.addRegion(std::nullopt, bars, 6);
        for (const std::size_t i : {2u, 3u, 4u})
            DrumsModel::editDrummer(m.patterns, m.regions[i].pattern,
                                    [](DrummerSettings& s) { s.styleName = "Slow Brushed Rock"; });
    });
    open(1100);
    // Grabbing the canvas makes it paint, and the titles read below are those that were drawn, so
    // this has to come first.
    lane()->canvas()->grab();
    testsupport::savePicture(page.get(), "drummer-region-titles.png");
    EXPECT_EQ(lane()->titleDrawn(1), QStringLiteral("Rock"));
    EXPECT_EQ(lane()->titleDrawn(4), QStringLiteral("Slow Brushed Rock"));
    const QFontMetricsF metrics(Font::text(Font::caption, Font::bold));
    const DrumMachine m = stored();
    for (std::size_t i = 0; i < m.regions.size(); ++i) {
        const QString name = i < 2 ? QStringLiteral("Rock") : QStringLiteral("Slow Brushed Rock");
        const QString shown = lane()->titleDrawn(i);
        SCOPED_TRACE(std::to_string(i) + ": " + shown.toStdString());
        const std::int64_t bars = DrummerRegionLane::regionLength(m, i);
        // Only the width matters, so the start is given as 0. A one-bar block is 26 points wide
        // and gives up 6, leaving 20 for the text; longer blocks give up 14.
        const double room = DrummerRegionLane::blockRect(0, bars).width() - (bars == 1 ? 6 : 14);
        EXPECT_LE(metrics.horizontalAdvance(shown), room) << "whole, not cut at the edge";
        if (shown == name) continue;
        ASSERT_TRUE(shown.endsWith(QStringLiteral("\u2026")));
        // Without the ellipsis, what remains has to be a true beginning of the name.
        const QString kept = shown.chopped(1);
        ASSERT_FALSE(kept.isEmpty()) << "the title shows";
        EXPECT_TRUE(name.startsWith(kept)) << "the name's own beginning";
        if (bars > 1) {
            // The next character of the name being a space shows that the cut fell between words.
            // One-bar blocks are exempt, as they may cut inside a word.
            EXPECT_EQ(name.at(kept.size()), u' ') << "whole words where one fits";
        }
    }
}

// A take of eight 4/4 bars at 120 beats a minute with its beat map, and its Bass stem.
class FollowRow : public DrummerEditor {
  protected:
    // Call this before `open()`, so the page sees the take from the start. The audio files are
    // written first, then the song's entries that name them, and only then is the library loaded
    // again.
    Take addTake() {
        std::vector<Seconds> times;
        // Beats run from 0.5 to 17.0 seconds, 34 in all, which is eight full bars and two beats
        // over.
        for (double t = 0.5; t < 17.5; t += 0.5)
            times.push_back(Seconds(t));
        Take take(UUID::random(), "take.wav", "Take", Date());
        take.beats = BeatMap::make(times, 0);
        Take stem(UUID::random(), "bass.wav", "Take – Bass", Date());
        stem.stemOf = take.id;
        stem.stemPart = StemPart::bass;
        // Eighteen seconds of silence, long enough to cover the last beat. Following it finds no
        // bass, which leads to the refusal message.
        const std::vector<float> quiet(16000 * 18, 0.0f);
        testsupport::writeFloatWAV(song().takesFolder() / take.file, {quiet}, 16000);
        testsupport::writeFloatWAV(song().takesFolder() / stem.file, {quiet}, 16000);
        Library(*models().model.library()).updateMeta<SongMeta>(songFolder, [&](SongMeta& meta) {
            meta.takes.push_back(take);
            meta.takes.push_back(stem);
        });
        loadLibraryNow(models().model);
        return take;
    }
    void setFollow(std::optional<DrummerFollow> follow) {
        drums().change(beat(), song(), "Setup", [&](DrumMachine& m) {
            DrumsModel::editDrummer(m.patterns, "A",
                                    [&](DrummerSettings& s) { s.follow = follow; });
        });
        pump();
    }
    DrummerFollowRow* row() { return tabs()->mainTab()->followRow(); }
    void finish() {
        // Each round waits for the workers and then pumps, so that their results reach the model.
        // The limit of 50 lets a listener that never finishes fail the test instead of hanging it.
        for (int round = 0; round < 50 && !drums().bassFollow().listening().empty(); ++round) {
            models().model.pool().waitForDone();
            pump();
        }
    }
};

TEST_F(FollowRow, OffWithNoTakeToFollowAndADeletedTakeKeepsItsRhythm) {
    drummerPattern();
    open();
    ASSERT_TRUE(row());
    EXPECT_EQ(row()->menuTitle(), "Off");
    QStringList items;
    for (QAction* a : row()->takeMenu()->menu()->actions())
        if (!a->isSeparator()) items << a->text() + (a->isChecked() ? "✓" : "");
    EXPECT_EQ(items, (QStringList{"Off✓", "Split a take to follow its bass"}));
    // A random id matches no take in the song, which is how a deleted take looks to the row.
    // Without a take there are no bars to choose, so those controls are not made.
    setFollow(DrummerFollow(UUID::random(), std::nullopt, {0}, {}, 4));
    EXPECT_EQ(row()->takeMenu()->text(), "A deleted take (rhythm kept)");
    EXPECT_EQ(row()->barsMenu(), nullptr);
    EXPECT_EQ(row()->followAgainButton(), nullptr);
}

TEST_F(FollowRow, TheBarsSheetOpensAtTheFollowedBarsAndFollowsAtLeastOneBar) {
    drummerPattern();
    const Take take = addTake();
    open();
    // Both ends are included and counted from 1, so the title and the sheet repeat 5 and 12 as
    // they are.
    setFollow(DrummerFollow(take.id, DrummerFollow::Bars{5, 12}, {0}, {}, 4));
    EXPECT_EQ(row()->takeMenu()->text(), "Take's bass");
    EXPECT_EQ(row()->barsMenu()->text(), "Bars 5–12");
    row()->openBarsSheet();
    EXPECT_EQ(row()->fromStepper()->text(), "From bar 5");
    EXPECT_EQ(row()->toStepper()->text(), "To bar 12");
    // Rejecting the sheet leaves the follow as it was and lets the next one open with fresh
    // values.
    row()->barsSheet()->reject();
    pump();

    setFollow(DrummerFollow(take.id, std::nullopt, {0}, {}, 4));
    EXPECT_EQ(row()->barsMenu()->text(), "Whole Take");
    row()->openBarsSheet();
    ASSERT_TRUE(row()->barsSheet()->isVisible());
    EXPECT_EQ(row()->barsSheet()->windowModality(), Qt::WindowModal);
    EXPECT_EQ(row()->fromStepper()->text(), "From bar 1");
    // With no bars stored the sheet offers the whole take: the two beats left over after bar 8 do
    // not make a ninth.
    EXPECT_EQ(row()->toStepper()->text(), "To bar 8");
    testsupport::savePicture(row()->barsSheet(), "bars-sheet.png");
    // Nine clicks take the start from bar 1 to bar 10, past the end at 8. The end may not lie
    // before the start, so the range that is followed becomes 10 to 10.
    for (int i = 0; i < 9; ++i)
        row()->fromStepper()->plus()->click();
    QPushButton* go = nullptr;
    for (QPushButton* b : row()->barsSheet()->findChildren<QPushButton*>())
        if (b->text() == "Follow") go = b;
    ASSERT_TRUE(go && go->isDefault());
    // Another drum part's row shows no spinner while this one listens.
    Library library = *models().model.library();
    const UUID otherID = DrumParts(library).createDrumPart(songFolder, true, 3).id;
    // The sheet and its button have to live through this reload, because `go` is clicked after it.
    loadLibraryNow(models().model);
    InstrumentPart other;
    for (const InstrumentPart& p : song().parts())
        if (p.id == otherID) other = p;
    // Built by hand on the same model, so it sees the same set of listening parts and has to pick
    // out its own.
    DrummerFollowRow otherRow(drums(), song(), other, "A", settings());
    go->click();
    EXPECT_TRUE(drums().bassFollow().listening().contains(beatID));
    EXPECT_FALSE(row()->listeningIndicator()->isHidden());
    // This row is never shown, so asking whether the indicator is visible would always say no.
    // `isHidden` reads the indicator's own flag and keeps the check meaningful.
    EXPECT_TRUE(otherRow.listeningIndicator()->isHidden());
    finish();
    // The stem is silent there: the refusal names the one bar followed.
    EXPECT_EQ(drums().bassFollow().followMessage(),
              "Couldn't hear the bass in bars 10–10 of this take.");
    EXPECT_TRUE(row()->message()->isVisibleTo(row()));
    EXPECT_TRUE(row()->listeningIndicator()->isHidden());
}

}  // namespace
}  // namespace cadrillo
