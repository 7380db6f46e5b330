// The follow lanes of a followed take in the application as main() builds it, over a real
// library: what they show, what a click plays and selects, what a drag and the edit bar
// store in "song.json", and the playhead while the take plays.

#include <gtest/gtest.h>

#include <QApplication>
#include <QFontMetricsF>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QToolButton>
#include <QVBoxLayout>

#include <future>

#include "app/follow/TakeFollowing.h"
#include "app/follow/views/FollowLanes.h"
#include "app/kit/BundledFonts.h"
#include "app/kit/Color.h"
#include "app/player/NowPlayingModel.h"
#include "app/songtools/views/ChordEditBar.h"
#include "app/testing/FollowValues.h"
#include "app/testing/Pictures.h"
#include "app/testing/TakesCardFixture.h"

namespace cadrillo {
namespace {

using namespace FollowLanesLayout;

using testsupport::line;
using testsupport::span;

// Keeps the order of the menu, so comparing the list also checks the order in which the names are
// offered.
QStringList names(const QMenu* menu) {
    QStringList out;
    for (const QAction* action : menu->actions())
        out << action->text();
    return out;
}

// Matches the whole text exactly and gives the first such action, or null when the menu has none.
QAction* named(const QMenu* menu, const QString& text) {
    for (QAction* action : menu->actions())
        if (action->text() == text) return action;
    return nullptr;
}

// Runs each test on a song with following switched on and holds one set of lanes at a time in its
// own frame, so the lanes can be tested without the take row that normally contains them.
class FollowLanesTest : public testsupport::TakesCardTest {
  protected:
    void SetUp() override {
        TakesCardTest::SetUp();
        changeSong([](SongMeta& meta) { meta.follow = true; });
    }
    void TearDown() override {
        // The lanes were built from the application's environment, so they are destroyed before
        // the base fixture begins its own teardown.
        frame.reset();
        TakesCardTest::TearDown();
    }

    void writeSongText(std::string_view name, std::string_view text) {
        testsupport::writeFile(songFolder / name, text);
    }
    std::optional<Take> storedTake(const UUID& id) {
        // Searches what stored() returns at the time of the call, so a test can call it again
        // after an edit and compare with a copy taken earlier.
        for (const Take& take : stored().takes)
            if (take.id == id) return take;
        return std::nullopt;
    }

    // The take's lanes 10 s long across 1000 points, on the page's ground.
    FollowLanes& lanesOf(const Take& take) {
        // Replacing the frame deletes the previous one with its lanes, so a reference from an
        // earlier call must not be used after this.
        frame = std::make_unique<QWidget>();
        frame->setAutoFillBackground(true);
        QPalette palette = frame->palette();
        palette.setColor(QPalette::Window, Color::ground());
        frame->setPalette(palette);
        auto* column = new QVBoxLayout(frame.get());
        column->setContentsMargins(12, 12, 12, 12);
        auto* lanes = new FollowLanes(app->delegate().environment(), take, song(), Seconds(10),
                                      QColor(255, 159, 10), "test", frame.get());
        column->addWidget(lanes);
        column->addStretch(1);
        // The margins take 12 points on each side, which leaves the lanes 1000 points for 10 s. In
        // these tests x is therefore the time in seconds times 100: x = 450 is 4.5 s.
        frame->resize(1000 + 24, 140);
        frame->show();
        pump();
        // Grabbing renders the widget at once, so the counts and labels recorded while drawing are
        // there before a test reads them.
        lanes->grab();
        return *lanes;
    }

    // The pointer pressed at one point, moved through the others and released at the last.
    static void gesture(QWidget* area, std::vector<QPointF> points,
                        const std::function<void()>& beforeRelease = {}) {
        // sendEvent() delivers each event before it returns, so the state can be checked directly
        // after a gesture without pumping. The list needs at least one point; a single point makes
        // a plain click.
        auto send = [&](QEvent::Type type, QPointF at, Qt::MouseButton button,
                        Qt::MouseButtons buttons) {
            QMouseEvent event(type, at, area->mapToGlobal(at), button, buttons, Qt::NoModifier);
            QApplication::sendEvent(area, &event);
        };
        send(QEvent::MouseButtonPress, points.front(), Qt::LeftButton, Qt::LeftButton);
        for (std::size_t i = 1; i < points.size(); ++i)
            send(QEvent::MouseMove, points[i], Qt::NoButton, Qt::LeftButton);
        // Runs after the last move with the button still down, the one moment at which a drag and
        // its preview can be observed.
        if (beforeRelease) beforeRelease();
        send(QEvent::MouseButtonRelease, points.back(), Qt::LeftButton, Qt::NoButton);
    }

    std::unique_ptr<QWidget> frame;
};

TEST_F(FollowLanesTest, RowsAreEighteenPointsEachAndNothingShowsWithoutBlocksOrLength) {
    writeSongText("lyrics.md", "First line\nSecond line\n");
    const Take lyricsOnly =
        addTake("Words", [](Take& t) { t.lyricTimeline = {line("First line", 1, 3)}; });
    const Take both = addTake("Both", [](Take& t) {
        t.lyricTimeline = {line("First line", 1, 3)};
        t.chordTimeline = {span(0, 2, "C")};
    });
    // emplace() makes a timeline that exists but holds no spans, which is a different state from
    // having no timeline.
    const Take empty = addTake("Empty", [](Take& t) { t.chordTimeline.emplace(); });

    // The lyrics have two lines but the take has a timing for the first only, and still two lines
    // are drawn.
    FollowLanes& words = lanesOf(lyricsOnly);
    EXPECT_EQ(words.lanesArea()->height(), 18);
    EXPECT_EQ(words.drawn().lanes(), std::vector<Lane>{Lane::lyrics});
    EXPECT_EQ(words.drawn().lines.size(), 2u) << "one timing per current lyric line";
    EXPECT_EQ(words.lanesArea()->toolTip().toStdString(), FollowLanes::help);
    EXPECT_TRUE(words.editBar()->isHidden());

    // Two lanes of 18 points each.
    EXPECT_EQ(lanesOf(both).lanesArea()->height(), 36);
    EXPECT_TRUE(lanesOf(empty).isHidden());
    FollowLanes& noLength = lanesOf(both);
    // The same take showed two lanes above, so only the zero length can account for the hiding.
    noLength.setDuration(Seconds(0));
    EXPECT_TRUE(noLength.isHidden());
}

TEST_F(FollowLanesTest, ALabelLongerThanItsBlockShowsItsWholeWordsThenAnEllipsisOrNothing) {
    writeSongText("lyrics.md", "Down low where the river bends\nWaiting on the morning train\n");
    writeSongText("chord-shapes.md", "- Cmaj7: x32000\n");
    // Each block a little wider than its first words and "…" need, at 100 points a second.
    const QFontMetricsF metrics(Font::text(Font::footnote));
    const auto endFor = [&](double start, const char* shown) {
        // Turns a text width into an end time: the text, an inset on both sides and 3 points to
        // spare, at 100 points a second. A text of 57 points makes a block of 0.6 s plus the time
        // the two insets take.
        return start +
               (metrics.horizontalAdvance(QString::fromUtf8(shown)) + 2 * labelInset + 1 + 2) / 100;
    };
    const Take take = addTake("Words", [&](Take& t) {
        t.lyricTimeline = {line("Down low where the river bends", 1, endFor(1, "Down low…")),
                           line("Waiting on the morning train", 3, endFor(3, "Waiting on…"))};
        // A chord name cut short would read as another chord.
        t.chordTimeline = {span(5, endFor(5, "Cmaj"), "Cmaj7")};
    });
    FollowLanes& lanes = lanesOf(take);
    testsupport::savePicture(frame.get(), "lanes with long lines.png");
    // The chord's label comes first and is empty, although its block has room for "Cmaj"; the two
    // lines follow, each cut after a whole word.
    EXPECT_EQ(lanes.labelsDrawn(), (std::vector<QString>{QString(), QStringLiteral("Down low…"),
                                                         QStringLiteral("Waiting on…")}));
    const Lists drawn = lanes.drawn();
    for (std::size_t i = 0; i < drawn.lines.size(); ++i) {
        // Rebuilds the block with the 10 s and 1000 points used by lanesOf() and takes off both
        // insets, which leaves the room a label may fill. The labels are read at i + 1 because the
        // chord's label comes before those of the lines.
        const QRectF room = block(drawn.lines[i].start, drawn.lines[i].end, 1, Seconds(10), 1000)
                                .adjusted(labelInset, 0, -labelInset, 0);
        EXPECT_LE(metrics.horizontalAdvance(lanes.labelsDrawn()[i + 1]), room.width())
            << "shown whole, not cut at the block's edge";
    }
}

TEST_F(FollowLanesTest,
       AClickSelectsTheChordAndPlaysFromItsStartAndAPressFarFromEdgesDragsNothing) {
    writeSongText("chord-shapes.md", "- C: x32010\n- G: 320003\n");
    const Take take = addTake("Take", [](Take& t) {
        t.chordTimeline = {span(1, 3, "C"), span(3, 6, "G")};
    });
    FollowLanes& lanes = lanesOf(take);
    // Taken before the click, so the comparison below covers every stored take and not just this
    // one.
    const auto before = stored();

    // Pressed mid-chord, far from every left edge, and moved well sideways.
    gesture(lanes.lanesArea(), {{450, 9}, {470, 9}, {520, 12}},
            [&] { EXPECT_EQ(lanes.dragging(), std::nullopt); });
    // x = 450 is 4.5 s, inside G from 3 to 6 s. A selection consists of the chord's start and
    // name, not its index.
    EXPECT_EQ(lanes.selected(), (Selection{Seconds(3), "G"}));
    EXPECT_FALSE(lanes.editBar()->isHidden());
    EXPECT_EQ(lanes.editBar()->nameLabel()->text(), "G");
    ASSERT_TRUE(app->delegate().nowPlaying().queue());
    EXPECT_EQ(app->delegate().nowPlaying().queue()->current()->takeID, take.id);
    EXPECT_EQ(stored().takes, before.takes) << "a click stores nothing";

    // A click in a gap plays from there and keeps the selection; under 3 points is a click.
    gesture(lanes.lanesArea(), {{50, 9}, {52, 30}});
    EXPECT_EQ(lanes.selected(), (Selection{Seconds(3), "G"}));
}

TEST_F(FollowLanesTest, ADraggedChordStartSnapsAndIsStoredOnceOnRelease) {
    writeSongText("chord-shapes.md", "- C: x32010\n- G: 320003\n- D: xx0232\n");
    writeSongText("lyrics.md", "Hello\n");
    // At 120 beats a minute the beats are 0.5 s apart. Counted from the downbeat at 0.5 s plus the
    // latency of 0.1 s, they fall at 0.6, 1.1, 1.6 and 2.1 s.
    const Take take = addTake("Take", [](Take& t) {
        t.bpm = MeterBPM(120);
        t.downbeatOffset = Seconds(0.5);
        t.latencyOffset = Seconds(0.1);
        t.chordTimeline = {span(0, 1.5, "C"), span(1.5, 3, "G"), span(3, 4, "D")};
    });
    FollowLanes& lanes = lanesOf(take);
    int saves = 0;
    // Connected after lanesOf() has pumped, so earlier changes are not counted. With the lanes as
    // context object, the connection ends when they are deleted.
    QObject::connect(&models().model, &AppModel::snapshotChanged, &lanes, [&] { ++saves; });

    // The press is 2 points right of G's start at 150. Moving 57 points to 209 takes the start
    // from 1.5 to 2.07 s, and the nearest beat is at 2.1 s. Without the latency that beat would be
    // at 2.0 s.
    gesture(lanes.lanesArea(), {{152, 9}, {170, 9}, {209, 9}}, [&] {
        ASSERT_TRUE(lanes.dragging());
        EXPECT_EQ(lanes.drawn().chords[1].start, Seconds(2.1)) << "the preview snaps";
        EXPECT_EQ(lanes.drawn().chords[0].end, Seconds(2.1));
        EXPECT_EQ(saves, 0);
        EXPECT_EQ(storedTake(take.id)->chordTimeline, take.chordTimeline);
    });
    EXPECT_EQ(lanes.dragging(), std::nullopt);
    // C's end moves together with G's start, so no gap or overlap arises, and both spans become
    // fixed. D was not touched and stays unfixed.
    EXPECT_EQ(storedTake(take.id)->chordTimeline,
              (std::vector<ChordSpan>{span(0, 2.1, "C", true), span(2.1, 3, "G", true),
                                      span(3, 4, "D")}));
    pump();
    // Three mouse moves and releases would show up as several saves if the preview were stored;
    // the whole drag makes one.
    EXPECT_EQ(saves, 1);
    EXPECT_EQ(lanes.take().chordTimeline, storedTake(take.id)->chordTimeline)
        << "the lanes follow the reloaded snapshot";

    // A line dragged away and back still counts as placed by hand.
    changeSong([&](SongMeta& meta) {
        for (Take& each : meta.takes)
            if (each.id == take.id) each.lyricTimeline = {line("Hello", 5, 6)};
    });
    // Built from the take as stored now, since the lanes made earlier still describe the take
    // without lyrics. Those earlier lanes are deleted by this call.
    FollowLanes& again = lanesOf(*storedTake(take.id));
    // x = 550 is the middle of the block from 5 to 6 s, 50 points from either edge: a line is
    // picked up anywhere on its block, a chord only near its start.
    gesture(again.lanesArea(), {{550, 27}, {600, 27}, {550, 27}});
    ASSERT_EQ(storedTake(take.id)->lyricTimeline->size(), 1u);
    EXPECT_EQ(storedTake(take.id)->lyricTimeline->front().start, Seconds(5));
    EXPECT_TRUE(storedTake(take.id)->lyricTimeline->front().fixed);
}

TEST_F(FollowLanesTest, NothingDragsWhileTheTakeIsFollowed) {
    writeSongText("lyrics.md", "Hello\n");
    const Take take = addTake("Take", [](Take& t) {
        t.chordTimeline = {span(0, 2, "C"), span(2, 4, "G")};
        t.lyricTimeline = {line("Hello", 5, 6)};
    });
    TakeFollowing& following = TakeFollowing::of(takes());
    // Holds the recognising step until the test sets the promise, which keeps the follow job
    // running while the gestures are tried. The step captures the shared future by value and so
    // has its own handle to the result.
    std::promise<void> go;
    std::shared_future<void> released = go.get_future().share();
    following.steps.recognise = [released](auto&&...) {
        released.wait();
        return std::vector<ChordSpan>{};
    };
    following.steps.listen = [](auto&&...) { return std::vector<HeardWord>{}; };
    FollowLanes& lanes = lanesOf(take);
    // Before any follow the same kind of gesture works. The press is 1 point right of G's start at
    // 200 and ends 18 points further on, so the start goes from 2 to 2.18 s; the take has no tempo
    // to snap to.
    gesture(lanes.lanesArea(), {{201, 9}, {205, 9}, {219, 9}},
            [&] { EXPECT_TRUE(lanes.dragging()) << "a drag before the follow starts"; });
    pump();
    const auto afterDrag = storedTake(take.id)->chordTimeline;
    ASSERT_EQ(afterDrag->at(1).start, Seconds(2.18));
    // A click at 3 s selects G, so the edit bar is already open when the follow starts.
    gesture(lanes.lanesArea(), {{300, 9}});

    following.follow(*storedTake(take.id), song(), false);
    ASSERT_TRUE(following.followJob());
    // No pump until the step is released: it would wait for the held step.
    ASSERT_FALSE(lanes.editBar()->isHidden()) << "the bar stays while the take is followed";
    EXPECT_FALSE(lanes.editBar()->isEnabled());
    // G's start is now at x = 218, so this press is 2 points from it and would begin a drag if no
    // follow were running.
    gesture(lanes.lanesArea(), {{220, 9}, {240, 9}, {300, 9}},
            [&] { EXPECT_EQ(lanes.dragging(), std::nullopt); });
    // The press lies inside the lyric line's block, where a drag of the line would begin.
    gesture(lanes.lanesArea(), {{550, 27}, {600, 27}, {650, 27}},
            [&] { EXPECT_EQ(lanes.dragging(), std::nullopt); });
    EXPECT_EQ(storedTake(take.id)->chordTimeline, afterDrag);
    EXPECT_EQ(storedTake(take.id)->lyricTimeline->front().start, Seconds(5));

    // The job is cancelled first and the held step released after it, so the step ends in a job
    // that is already cancelled. The loop then pumps and advances the clock until the job has
    // wound down, for 200 rounds at most.
    following.cancelFollow();
    go.set_value();
    for (int step = 0; step < 200 && following.isFollowBusy(); ++step) {
        pump();
        clock->advanceToNext();
    }
}

TEST_F(FollowLanesTest, TheEditBarOffersTheSongsNamesAndStoresEachEdit) {
    writeSongText("chord-shapes.md", "- Am: x02210\n- Riff\n- C: x32010\n- Am\n");
    const Take take = addTake("Take", [](Take& t) {
        t.chordTimeline = {span(0, 2, "Am"), span(2, 4, "C"), span(4, 5, "E7")};
    });
    FollowLanes& lanes = lanesOf(take);
    // x = 300 is 3 s, the middle of C, which runs from 2 to 4 s.
    gesture(lanes.lanesArea(), {{300, 9}});
    ChordEditBar* bar = lanes.editBar();
    ASSERT_FALSE(bar->isHidden());
    // The selected chord's own name is left out, and Am, listed twice in the document, is offered
    // once.
    EXPECT_EQ(names(bar->changeMenu()), (QStringList{"Am", "Riff"}));
    // Here the selected name is offered too, because adding it splits the chord. The order is that
    // of the document.
    EXPECT_EQ(names(bar->addAfterMenu()), (QStringList{"Am", "Riff", "C"}));
    EXPECT_EQ(lanes.drawn().chords.size(), 2u) << "E7 is no chord of the song";
    testsupport::savePicture(frame.get(), "lanes with the edit bar.png");

    named(bar->addAfterMenu(), "C")->trigger();
    // C from 2 to 4 s is split at its middle, 3 s. The added half takes the document's shape for
    // C, while the first half keeps having none. E7 is not drawn but stays in the stored timeline.
    EXPECT_EQ(storedTake(take.id)->chordTimeline,
              (std::vector<ChordSpan>{span(0, 2, "Am"), span(2, 3, "C", true),
                                      [] {
                                          ChordSpan second = span(3, 4, "C", true);
                                          second.shape = "x 3 2 0 1 0";
                                          return second;
                                      }(),
                                      span(4, 5, "E7")}))
        << "its own name gives two fixed halves";
    pump();
    // The selection moves from the chord starting at 2 s to the new half starting at 3 s.
    EXPECT_EQ(lanes.selected(), (Selection{Seconds(3), "C"}));
    ASSERT_FALSE(lanes.editBar()->isHidden()) << "the new half stays selected";

    // The menu is fetched again because the selection, and with it the names on offer, has changed
    // since.
    named(lanes.editBar()->changeMenu(), "Riff")->trigger();
    pump();
    const auto changed = storedTake(take.id)->chordTimeline;
    EXPECT_EQ((*changed)[2], span(3, 4, "Riff", true)) << "Riff has no shape, so the shape goes";
    EXPECT_TRUE(lanes.editBar()->isHidden())
        << "Riff is an entry but no chord the song can hear, so it leaves the lane";

    // x = 100 is 1 s, inside Am, so the bar opens again.
    gesture(lanes.lanesArea(), {{100, 9}});
    lanes.editBar()->closeButton()->click();
    EXPECT_TRUE(lanes.editBar()->isHidden());
    EXPECT_EQ(storedTake(take.id)->chordTimeline, changed) << "closing stores nothing";
}

TEST_F(FollowLanesTest, WithoutChordShapesTheBarOffersTheLanesNames) {
    const Take take = addTake("Take", [](Take& t) {
        t.chordTimeline = {span(0, 2, "G"), span(2, 4, "D"), span(4, 6, "G")};
    });
    FollowLanes& lanes = lanesOf(take);
    gesture(lanes.lanesArea(), {{100, 9}});
    // The names come from the take's own chords, each once in order of first appearance, and G
    // itself is missing from the names to change to.
    EXPECT_EQ(names(lanes.editBar()->changeMenu()), QStringList{"D"});
    EXPECT_EQ(names(lanes.editBar()->addAfterMenu()), (QStringList{"G", "D"}));
    lanes.editBar()->deleteButton()->click();
    // The deleted chord was the first, so D after it is stretched back to 0 and becomes fixed. The
    // later G has the same name but is left alone.
    EXPECT_EQ(storedTake(take.id)->chordTimeline,
              (std::vector<ChordSpan>{span(0, 4, "D", true), span(4, 6, "G")}));
    EXPECT_EQ(lanes.selected(), std::nullopt);
}

TEST_F(FollowLanesTest, PlayingRedrawsOnlyThePlayheadAtMostThirtyTimesASecond) {
    const Take take = addTake("Take", [](Take& t) { t.chordTimeline = {span(0, 2, "C")}; });
    FollowLanes& lanes = lanesOf(take);
    EXPECT_TRUE(lanes.playhead()->isHidden());
    // Taken after the lanes were first drawn. Comparing with it later shows whether playing made
    // them draw again.
    const auto drawn = lanes.lanesDrawn();
    ASSERT_GT(drawn, 0);

    app->delegate().nowPlaying().setQueue(
        NowPlayingModel::Queue({QueueItem{songID, take.id}}, 0, false));
    pump();
    EXPECT_FALSE(lanes.playhead()->isHidden());
    EXPECT_EQ(lanes.playhead()->height(), 18);
    const auto frames = lanes.playheadFrames();
    // One second on the clock brings between 25 and 30 playhead frames, while the count of lane
    // drawings stays where it was.
    clock->advance(std::chrono::seconds(1));
    pump();
    EXPECT_GE(lanes.playheadFrames() - frames, 25);
    EXPECT_LE(lanes.playheadFrames() - frames, 30);
    EXPECT_EQ(lanes.lanesDrawn(), drawn);

    app->delegate().nowPlaying().setQueue(std::nullopt);
    pump();
    EXPECT_TRUE(lanes.playhead()->isHidden());
    // Once the queue is gone, another second on the clock must add no frame, so the playhead does
    // not keep running while hidden.
    const auto stopped = lanes.playheadFrames();
    clock->advance(std::chrono::seconds(1));
    EXPECT_EQ(lanes.playheadFrames(), stopped);
}

TEST_F(FollowLanesTest, ATakeRowShowsItsLanesUnderTheWaveformWhileFollowingIsOn) {
    writeSongText("lyrics.md", "Hello there\n");
    const Take take = addTake("Followed", [](Take& t) {
        t.chordTimeline = {span(0, 0.5, "C"), span(0.5, 1, "G")};
        t.lyricTimeline = {line("Hello there", 0.1, 0.9)};
    });
    addTake("Plain");
    open();
    // The lanes' length comes from the take's analysis, which finishes in its own time, so this
    // pumps until the result is there, for up to 20 s.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            pump();
            return takes().analyses().contains(take.id);
        },
        20000));
    pump();
    QWidget* slot = row("Followed")->widgets().followLanesSlot;
    auto* lanes = slot->findChild<FollowLanes*>();
    ASSERT_TRUE(lanes);
    EXPECT_TRUE(slot->isVisibleTo(row("Followed")));
    EXPECT_EQ(lanes->duration(), takes().analyses().at(take.id).waveform.duration);
    EXPECT_EQ(lanes->lanesArea()->height(), 36);
    // Following is on for the whole song, but this take has neither chords nor lyrics timed.
    // isVisibleTo() asks about the slot within its row, whether or not the row itself is on
    // screen.
    EXPECT_FALSE(row("Plain")->widgets().followLanesSlot->isVisibleTo(row("Plain")));
    testsupport::savePicture(row("Followed"), "lanes in a take row.png");

    // Deleting the only chord of a take without lyrics leaves nothing to show.
    changeSong([&](SongMeta& meta) {
        for (Take& each : meta.takes)
            if (each.id == take.id) {
                each.chordTimeline = {span(0, 0.5, "C")};
                each.lyricTimeline.reset();
            }
    });
    pump();
    // Looked up again after the reload instead of reusing the earlier pointer, which may no longer
    // be the row's lanes.
    lanes = row("Followed")->widgets().followLanesSlot->findChild<FollowLanes*>();
    ASSERT_TRUE(lanes);
    // Close to the left edge, so the click falls on the chord that starts at 0.
    gesture(lanes->lanesArea(), {{5, 9}});
    ASSERT_FALSE(lanes->editBar()->isHidden());
    lanes->editBar()->deleteButton()->click();
    // The timeline is stored as an empty list and not removed, and an empty one is enough to hide
    // the slot.
    EXPECT_EQ(storedTake(take.id)->chordTimeline, std::vector<ChordSpan>{});
    pump();
    EXPECT_FALSE(row("Followed")->widgets().followLanesSlot->isVisibleTo(row("Followed")));

    changeSong([](SongMeta& meta) { meta.follow = false; });
    pump();
    EXPECT_FALSE(row("Followed")->widgets().followLanesSlot->isVisibleTo(row("Followed")));
}

}  // namespace
}  // namespace cadrillo
