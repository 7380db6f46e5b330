// The beats sheet by mouse, over the application's own models and a real library.

#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QSlider>
#include <QStackedWidget>
#include <QTest>

#include <cmath>
#include <mutex>
#include <sstream>

#include "app/analysis/views/BarOneMarker.h"
#include "app/analysis/views/BeatsButtons.h"
#include "app/analysis/views/BeatsCanvas.h"
#include "app/analysis/views/BeatsSheet.h"
#include "app/entry/AppDelegate.h"
#include "app/entry/CadrillworkApp.h"
#include "app/follow/views/FollowLanes.h"
#include "app/parts/PartsModel.h"
#include "app/player/MusicEngine.h"
#include "app/player/NowPlayingModel.h"
#include "app/songtools/views/ChordEditBar.h"
#include "app/takes/TakesModel.h"
#include "app/testing/FollowValues.h"
#include "app/testing/LibraryWindowAppFixture.h"
#include "app/testing/LoadLibraryNow.h"
#include "app/testing/Pictures.h"
#include "core/analysis/AudioFileOpening.h"
#include "core/library/PackageFolders.h"
#include "core/model/LibraryLayout.h"
#include "core/testing/BeatTimes.h"
#include "core/testing/PrivatePulseAudio.h"
#include "core/testing/RecordFiles.h"
#include "platform/audio/SystemAudioFileOpener.h"
#include "platform/audio/tests/AudioTestSupport.h"
#include "platform/audio/tests/WavWriting.h"

namespace cadrillo {
namespace {

namespace fs = std::filesystem;

using testsupport::beatMap;
using testsupport::everyBeat;

// Decaying noise bursts on the beats of 120 a minute from 0.25 s.
std::vector<float> clicks(double seconds) {
    // For the twelve-second take this gives 24 bursts, from 0.25 s to 11.75 s, which are the same
    // beats the fixture's default answer lists.
    std::vector<float> out(static_cast<std::size_t>(seconds * 44100), 0.0f);
    // A fixed seed makes the noise, and so the file, the same on every run.
    std::uint32_t state = 7;
    for (double t = 0.25; t < seconds; t += 0.5) {
        const auto start = static_cast<std::size_t>(t * 44100);
        // A burst lasts 1500 samples, about 34 ms, by which time the decay has brought it to under
        // 1% of its start. The second condition cuts off a burst that would run past the end of
        // the buffer.
        for (std::size_t i = 0; i < 1500 && start + i < out.size(); ++i) {
            state = state * 1664525u + 1013904223u;
            // The shift leaves 24 bits, 0 to 16777215; divided by 8388608 and less 1, that lies
            // from -1 up to just under 1.
            const float noise = static_cast<float>(state >> 8) / 8388608.0f - 1.0f;
            out[start + i] = 0.7f * noise * std::exp(-static_cast<float>(i) / 300.0f);
        }
    }
    return out;
}

// A song of 120 beats a minute in 4/4 with a twelve-second take, in the application as
// main() builds it; the beat finder answers with the test's map.
class BeatsSheetByMouse : public testsupport::LibraryWindowAppTest {
  protected:
    // The library, the song and its take are written to disk first, and only then is the
    // application built and made to open the folder, so the models read the take as they would any
    // stored one. songID can be taken only after the opening has finished, because it comes from
    // the snapshot.
    void SetUp() override {
        Library library = makeLibrary(dir / "Lib");
        PackageFolders folders(library);
        songFolder = folders.createSong("Song", folders.createProject("Band"), std::nullopt);
        fs::create_directories(LibraryLayout::takesFolder(songFolder));
        testsupport::writeFloatWAV(LibraryLayout::takesFolder(songFolder) / "take.wav",
                                   {clicks(12)}, 44100);
        take = Take(UUID::random(), "take.wav", "Take 1", Date());
        library.updateMeta<SongMeta>(songFolder, [&](SongMeta& meta) {
            meta.bpm = MeterBPM(120);
            meta.takes = {take};
        });
        app = std::make_unique<CadrillworkApp>(*defaults, services());
        await(models().opening.open(dir / "Lib", false));
        songID = models().model.snapshot().projects.front().unsorted.front().id();
        // Replaces the real search, so no test depends on what a beat finder makes of the noise
        // bursts. The lock covers the counter and the answer while they are read here;
        // searchCount() takes the same lock.
        takes().beats().searchBeats = [this](const TakesBeats::BeatSearch&) {
            std::lock_guard lock(mutex);
            ++searches;
            return answer;
        };
    }
    // The sheet goes before the application because it works on the application's models. The pump
    // between them lets events still queued run while those models are alive.
    void TearDown() override {
        sheet.reset();
        pump();
        app.reset();
    }

    LibraryModels& models() { return app->delegate().models(); }
    TakesModel& takes() { return app->delegate().takes(); }
    NowPlayingModel& player() { return app->delegate().nowPlaying(); }
    SongNode song() { return *models().model.snapshot().song(songID); }
    // Looks the take up again in the current snapshot; the member take is the copy made in SetUp()
    // and does not get the beats stored later. It throws when the take is gone, so a test fails
    // there and not on a stale value.
    Take stored() {
        for (auto& t : song().takes())
            if (t.id == take.id) return t;
        throw std::runtime_error("no take");
    }
    // Writes through the takes model, as the sheet does, then pumps so that the change has arrived
    // before the test goes on.
    void store(const BeatMap& map) {
        models().takes.updateTake(take.id, songID, [&](Take& t) { t.beats = map; });
        pump();
    }
    BeatsSheet& open() {
        sheet = std::make_unique<BeatsSheet>(app->delegate().environment(), take, song());
        sheet->resize(900, 520);
        sheet->show();
        // Handles the events at hand without pumping, so a test can still see the sheet before the
        // work it started has finished, such as the finding page. Tests that need the settled
        // sheet pump after this.
        QApplication::processEvents();
        return *sheet;
    }
    int searchCount() {
        std::lock_guard lock(mutex);
        return searches;
    }

    // Declared before the application and the sheet, so it is destroyed after both: members go in
    // reverse order.
    testsupport::PrivatePulseAudio server;
    std::unique_ptr<CadrillworkApp> app;
    fs::path songFolder;
    UUID songID;
    Take take;
    std::unique_ptr<BeatsSheet> sheet;
    std::mutex mutex;
    int searches = 0;
    // Beats at 0.25 s, 0.75 s and so on to 11.75 s with bar 1 on the first. Tests change it before
    // a search, and an empty value stands for a search that found nothing.
    std::optional<BeatMap> answer = beatMap(everyBeat(0.25, 0.5, 24), 0);
};

TEST_F(BeatsSheetByMouse, WithoutAMapItFindsTheBeatAndThenShowsIt) {
    BeatsSheet& s = open();
    EXPECT_GE(s.width(), BeatsSheet::minimumWidth);
    EXPECT_GE(s.height(), BeatsSheet::minimumHeight);
    // The three pages are told apart by their index: 0 while finding, 1 when no beat was found, 2
    // with a map. This check must come before the pump, which lets the search finish.
    ASSERT_EQ(s.body()->currentIndex(), 0);
    EXPECT_EQ(s.findingLabel()->text(), QString::fromUtf8("Finding the beat…"));
    testsupport::savePicture(&s, "finding.png");
    pump();
    ASSERT_EQ(s.body()->currentIndex(), 2);
    EXPECT_EQ(searchCount(), 1);
    EXPECT_EQ(stored().beats, answer);
    EXPECT_EQ(s.tempoLabel()->text(), QString::fromUtf8("From the whole take · about 120 BPM"));
    EXPECT_TRUE(s.detail()) << "the detailed waveform was read";
    EXPECT_FALSE(s.partsNote()->isVisible());
    EXPECT_EQ(s.zoomLabel()->text(), "8 bars across");
    testsupport::savePicture(&s, "found.png");

    // Found nothing: the sheet says so and offers to look again; a search started
    // elsewhere shows as finding and is not repeated.
    answer.reset();
    LibraryModels& m = models();
    // The map is taken away while the first sheet is still open. That sheet must not search again
    // because of it, which the count of 2 below also proves.
    m.takes.updateTake(take.id, songID, [](Take& t) { t.beats.reset(); });
    pump();
    sheet.reset();
    // Started before the second sheet exists, so the sheet meets a search already running for its
    // take.
    auto elsewhere = takes().beats().findBeats(take, song(), true, true);
    sheet = std::make_unique<BeatsSheet>(app->delegate().environment(), take, song());
    BeatsSheet& again = *sheet;
    again.resize(900, 520);
    again.show();
    EXPECT_EQ(again.body()->currentIndex(), 0);
    pump();
    EXPECT_TRUE(elsewhere.isFinished());
    // One search by the first sheet and one started elsewhere; a third would mean that a sheet
    // repeated a search.
    EXPECT_EQ(searchCount(), 2);
    EXPECT_EQ(again.body()->currentIndex(), 1);
    EXPECT_EQ(again.noBeatLabel()->text(), "No steady beat was found in this take.");
    // Given back before the click, so the search the button starts has something to find and the
    // sheet moves on to the map page.
    answer = beatMap(everyBeat(0.25, 0.5, 24), 0);
    QTest::mouseClick(again.findButton(), Qt::LeftButton);
    EXPECT_EQ(again.body()->currentIndex(), 0);
    pump();
    EXPECT_EQ(again.body()->currentIndex(), 2);
    EXPECT_EQ(searchCount(), 3);
}

TEST_F(BeatsSheetByMouse, TheTempoLineSaysWhereTheBeatsCameFrom) {
    // Builds a map whose first tenth of intervals has another length. Integer division sets how
    // many: 39 beats give 3 such intervals and 40 give 4, the two sides of the limit the cases
    // below test.
    auto withStart = [](int count, double firstIntervals) {
        std::vector<Seconds> times{Seconds(0)};
        for (int i = 1; i < count; ++i)
            times.push_back(times.back() + Seconds(i <= count / 10 ? firstIntervals : 0.5));
        return times;
    };
    // Beats 0.6 s apart make 100 a minute. With 40 beats, four intervals of 0.49 s and 35 of 0.5 s
    // add up to 19.46 s, a mean of about 120.2, so the tempo still reads 120 and only the note on
    // the start differs. With 0.51 s the mean is about 119.8, which also reads 120.
    const struct {
        BeatMap map;
        const char* text;
    } cases[] = {
        {beatMap(everyBeat(0, 0.5, 8), 0), "From the whole take · about 120 BPM"},
        {beatMap(everyBeat(0, 0.6, 8), 0, false, BeatMap::Origin::drums),
         "From the Drums part · about 100 BPM"},
        {beatMap(everyBeat(0, 0.5, 8), 0, true, BeatMap::Origin::click),
         "From the click it was recorded on · about 120 BPM · bar 1 set by hand"},
        {beatMap(withStart(39, 0.49), 0), "From the whole take · about 120 BPM"},
        {beatMap(withStart(40, 0.49), 0),
         "From the whole take · about 120 BPM, a little faster at the start"},
        {beatMap(withStart(40, 0.51), 0, true),
         "From the whole take · about 120 BPM, a little slower at the start · bar 1 set by "
         "hand"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(BeatsSheet::tempoLine(c.map), QString::fromUtf8(c.text));
}

// The widths are made up, 300 and 400 for two groups and 12 for a gap, so that each limit can be
// hit exactly without depending on fonts. One row needs 824 with a Find Again button of 100, and
// 823 falls to the second arrangement; without that button 712 is enough. At 400, the width of the
// wider group, the second still fits, and at 399 the third takes over.
TEST_F(BeatsSheetByMouse, TheButtonsTakeTheFirstArrangementThatFits) {
    const struct {
        int available;
        std::optional<int> findAgain;
        int arrangement;
    } cases[] = {
        {300 + 12 + 400 + 12 + 100, 100, 1},
        {300 + 12 + 400 + 11 + 100, 100, 2},
        {300 + 12 + 400, std::nullopt, 1},
        {400, 88, 2},
        {399, 88, 3},
        {400, std::nullopt, 2},
        {399, std::nullopt, 3},
    };
    for (const auto& c : cases)
        EXPECT_EQ(BeatsButtons::buttonArrangement(c.available, 300, 400, c.findAgain),
                  c.arrangement)
            << c.available;
    store(beatMap(everyBeat(0.25, 0.5, 24), 0));
    EXPECT_EQ(open().buttons()->arrangement(), 1) << "one row at the sheet's width";
}

// Dragged two beats later the marker sets bar 1 there by hand and the parts move by two;
// a drag of less than half a beat stores nothing.
TEST_F(BeatsSheetByMouse, DraggingTheMarkerSetsBarOne) {
    store(beatMap(everyBeat(0.25, 0.5, 24), 4));
    BeatsSheet& s = open();
    pump();
    ASSERT_EQ(s.body()->currentIndex(), 2);
    QSignalSpy moved(&app->delegate().parts(), &PartsModel::partsOfTakeMoved);
    BarOneMarker* marker = s.marker();
    // Beats lie 0.5 s apart, so this is the distance in points from one beat to the next at the
    // current zoom.
    const double beatWidth = s.perSecond() * 0.5;
    const QPoint centre(BarOneMarker::side / 2, BarOneMarker::side / 2);
    // The whole file is kept as text: comparing it after the short drag shows that nothing at all
    // was written, not just that bar 1 is the same.
    const std::string json = testsupport::readFile(songFolder / "song.json");

    QTest::mousePress(marker, Qt::LeftButton, {}, centre);
    // Three tenths of a beat is nearer to the old beat than to the next, so the drag is under way,
    // with dragBeat set, but still names beat 4.
    QTest::mouseMove(marker, centre + QPoint(static_cast<int>(0.3 * beatWidth), 0));
    EXPECT_EQ(s.dragBeat(), 4);
    QTest::mouseRelease(marker, Qt::LeftButton, {}, centre);
    pump();
    EXPECT_EQ(testsupport::readFile(songFolder / "song.json"), json);
    EXPECT_EQ(moved.count(), 0);

    QTest::mousePress(marker, Qt::LeftButton, {}, centre);
    // Rounded to the nearest whole point, so the pointer is at most half a point off beat 6, two
    // after beat 4.
    QTest::mouseMove(marker, centre + QPoint(static_cast<int>(std::lround(2 * beatWidth)), 0));
    EXPECT_EQ(s.dragBeat(), 6);
    // During the drag only the view has moved; the canvas shows beat 6 before anything is stored,
    // and the release is what stores it.
    EXPECT_EQ(s.canvas()->barOneShown(), 6);
    EXPECT_TRUE(marker->ringed());
    testsupport::savePicture(&s, "dragging.png");
    QTest::mouseRelease(marker, Qt::LeftButton, {}, centre);
    pump();
    EXPECT_FALSE(s.dragBeat());
    EXPECT_FALSE(marker->ringed());
    ASSERT_TRUE(stored().beats);
    EXPECT_EQ(stored().beats->barOne, 6);
    EXPECT_TRUE(stored().beats->movedByHand);
    ASSERT_EQ(moved.count(), 1);
    // The third argument is the shift in beats, 6 - 4 = 2. The short drag before it must not have
    // sent a signal, hence the single count.
    EXPECT_EQ(moved.front().at(2).toLongLong(), 2);
    EXPECT_TRUE(s.tempoLabel()->text().endsWith(QString::fromUtf8(" · bar 1 set by hand")));
    // The dots tell that the button now asks first, because bar 1 was set by hand.
    EXPECT_EQ(s.buttons()->findAgainButton()->text(), QString::fromUtf8("Find Again…"));
}

TEST_F(BeatsSheetByMouse, EarlierAndLaterStopAtTheEnds) {
    // Three beats are the fewest that let bar 1 have a beat on both sides, so two clicks go from
    // the first beat, index 0, to the last, index 2. The pump after each click matters, since the
    // buttons follow the stored map.
    store(beatMap(everyBeat(0.25, 0.5, 3), 0));
    BeatsSheet& s = open();
    pump();
    EXPECT_FALSE(s.buttons()->earlierButton()->isEnabled());
    EXPECT_TRUE(s.buttons()->laterButton()->isEnabled());
    QTest::mouseClick(s.buttons()->laterButton(), Qt::LeftButton);
    pump();
    EXPECT_EQ(stored().beats->barOne, 1);
    QTest::mouseClick(s.buttons()->laterButton(), Qt::LeftButton);
    pump();
    EXPECT_EQ(stored().beats->barOne, 2);
    EXPECT_FALSE(s.buttons()->laterButton()->isEnabled());
    EXPECT_TRUE(s.buttons()->earlierButton()->isEnabled());
}

// Over a bar 1 set by hand the sheet asks; "Find Again" keeps bar 1 on the nearest new
// beat, "Cancel" does nothing, the guess lets the finder choose.
TEST_F(BeatsSheetByMouse, FindingAgainAsksOverABarOneSetByHand) {
    store(beatMap(everyBeat(0.25, 0.5, 24), 3, true));
    // Bar 1 stands on beat 3 of the old map, at 1.75 s. In the new map beat 3 is at 1.77 s and is
    // the nearest, so keeping bar 1 gives 3 again, while the finder's own choice is 1; the two
    // outcomes can be told apart.
    answer = beatMap(everyBeat(0.27, 0.5, 24), 1);
    BeatsSheet& s = open();
    pump();
    struct Step {
        const char* button;
        int searches;
        std::int64_t barOne;
        bool byHand;
    };
    // The guess has to come last: it clears the mark that bar 1 was set by hand, and without that
    // mark the button no longer asks. The searches are running totals, so Cancel expects the same
    // 1 as the step before it.
    for (const Step& step : {Step{"Find Again", 1, 3, true}, Step{"Cancel", 1, 3, true},
                             Step{"Find Again and Guess Bar 1", 2, 1, false}}) {
        ASSERT_EQ(s.buttons()->findAgainButton()->text(), QString::fromUtf8("Find Again…"));
        QTest::mouseClick(s.buttons()->findAgainButton(), Qt::LeftButton);
        QMessageBox* question = s.question();
        ASSERT_TRUE(question);
        EXPECT_EQ(question->windowTitle(), "Find the beats again?");
        EXPECT_EQ(question->informativeText(),
                  QString::fromUtf8("You put bar 1 where it is. “Find Again” keeps it there."));
        QAbstractButton* chosen = nullptr;
        QStringList names;
        for (QAbstractButton* b : question->buttons()) {
            // A style may put a mnemonic sign into a button's text, so it is taken out before
            // comparing. The names are collected to show what was offered if the wanted button is
            // missing.
            names << b->text().remove('&');
            if (b->text().remove('&') == QString::fromUtf8(step.button)) chosen = b;
        }
        ASSERT_TRUE(chosen) << names.join(", ").toStdString();
        chosen->click();
        // Looked at before the pump, while the step's search has not yet been counted. For Cancel
        // the count is already 1, so the check is skipped.
        if (step.searches > searchCount()) {
            EXPECT_FALSE(s.buttons()->findAgainButton()->isEnabled()) << "while the search runs";
        }
        pump();
        EXPECT_EQ(searchCount(), step.searches) << step.button;
        EXPECT_EQ(stored().beats->barOne, step.barOne) << step.button;
        EXPECT_EQ(stored().beats->movedByHand, step.byHand) << step.button;
        if (!step.byHand) break;
    }
    EXPECT_EQ(s.buttons()->findAgainButton()->text(), "Find Again");
    EXPECT_FALSE(s.tempoLabel()->text().contains("by hand"));
}

// With 4 beats a bar: beat ticks from 40 points a bar; numbers on every bar from 34, every
// 2nd from 17, every 4th from 8, else every 8th, counted from bar 1.
TEST_F(BeatsSheetByMouse, TheStripNumbersBarsByTheirWidth) {
    // A canvas on its own, without a sheet, so that the bar width can be set exactly. At the
    // widest case, 20 points a second, the map's 80 s take 1600 of the 2000 points, so the strip
    // fits whole.
    BeatsCanvas canvas;
    canvas.resize(2000, BeatsSheet::stripHeight);
    // Bar 1 is on beat 8 with 4 beats a bar, so two bars precede it, numbered -1 and 0.
    const auto map = beatMap(everyBeat(0, 0.5, 160), 8);
    struct Case {
        double barWidth;
        bool ticks;
        std::vector<QString> first;
    } cases[] = {
        {40, true, {"-1", "0", "2", "3"}},   {39, false, {"-1", "0", "2", "3"}},
        {34, false, {"-1", "0", "2", "3"}},  {33, false, {"-1", "3", "5", "7"}},
        {16, false, {"5", "9", "13", "17"}}, {7, false, {"9", "17", "25", "33"}},
    };
    for (const auto& c : cases) {
        // A bar lasts 2 s here, so half the bar width is the points a second takes.
        canvas.set(map, 4, std::nullopt, c.barWidth / 2, Qt::green, std::nullopt);
        EXPECT_DOUBLE_EQ(canvas.barWidth(), c.barWidth);
        std::vector<QString> first;
        for (const auto& [x, text] : canvas.numbers())
            if (first.size() < 4) first.push_back(text);
        EXPECT_EQ(first, c.first) << c.barWidth;
        const QImage image = canvas.grab().toImage();
        // The second beat of bar 1 (0.5 s after it) has its tick at the foot of the strip.
        const int x = static_cast<int>(std::lround(c.barWidth / 2 * 4.5));
        EXPECT_EQ(image.pixelColor(x, BeatsSheet::stripHeight - 4) !=
                      image.pixelColor(x + 3, BeatsSheet::stripHeight - 4),
                  c.ticks)
            << c.barWidth;
    }
}

// The slider shows -log2 of the bars across; zooming out keeps bar 1 half a bar in.
TEST_F(BeatsSheetByMouse, TheZoomSetsTheBarsAcross) {
    store(beatMap(everyBeat(0.25, 0.5, 24), 12));
    BeatsSheet& s = open();
    pump();
    // The slider holds whole numbers, a hundred to each doubling: -300 is 8 bars, -600 is 64 and
    // -100 is 2.
    EXPECT_EQ(s.zoomSlider()->value(), -300);
    const int viewport = s.beatArea()->viewport()->width();
    // Eight bars of 2 s each fill the viewport, so 16 s fit and the take of 12 s needs no
    // scrolling.
    EXPECT_NEAR(s.perSecond() * 2 * 8, viewport, 1);
    // Eight bars take longer than the take: the strip stays at its start.
    EXPECT_EQ(s.beatArea()->horizontalScrollBar()->value(), 0);
    s.zoomSlider()->setValue(-600);
    QApplication::processEvents();
    EXPECT_DOUBLE_EQ(s.barsAcross(), 64);
    EXPECT_EQ(s.zoomLabel()->text(), "64 bars across");
    EXPECT_EQ(s.beatArea()->horizontalScrollBar()->value(), 0);
    testsupport::savePicture(&s, "zoomed-out.png");
    s.zoomSlider()->setValue(-100);
    EXPECT_DOUBLE_EQ(s.barsAcross(), 2);
    // Bar 1 at 6.25 s lies half a bar (1 s) from the left edge.
    EXPECT_NEAR(s.beatArea()->horizontalScrollBar()->value(), s.perSecond() * 5.25, 1);
}

// The click file: 44.1 kHz, two channels, a second longer than the take, 1600 Hz on the
// first beat of each bar and 1000 Hz on the others, played under the overlay "Click".
TEST_F(BeatsSheetByMouse, ListeningWithTheClickPlaysTheRenderedClickOverTheTake) {
    // Beat 5 lies at 0.25 + 5 × 0.5 = 2.75 s, and the bar before it starts on beat 1, at 0.75 s.
    // The bounds on the player's time below follow from these two.
    store(beatMap(everyBeat(0.25, 0.5, 24), 5));
    BeatsSheet& s = open();
    pump();
    EXPECT_EQ(s.buttons()->clickButton()->text(), "Listen with Click");
    QTest::mouseClick(s.buttons()->clickButton(), Qt::LeftButton);
    pump();
    const auto& overlay = player().mixer().overlay();
    ASSERT_TRUE(overlay);
    EXPECT_EQ(overlay->title, "Click");
    const fs::path file = overlay->url;
    EXPECT_EQ(testsupport::mustRun("soxi -r " + testsupport::quoted(file)), "44100\n");
    EXPECT_EQ(testsupport::mustRun("soxi -c " + testsupport::quoted(file)), "2\n");
    // Twelve seconds of take and one more make 13.
    EXPECT_NEAR(std::stod(testsupport::mustRun("soxi -D " + testsupport::quoted(file))), 13, 0.01);
    EXPECT_TRUE(player().isPlaying());
    // From one bar before bar 1.
    ASSERT_TRUE(player().details().currentTime(take.id));
    // The player runs on while the test looks: it started there, not at bar 1 (2.75 s).
    EXPECT_GE(player().details().currentTime(take.id)->value(), 0.7);
    EXPECT_LT(player().details().currentTime(take.id)->value(), 2.5);
    EXPECT_EQ(s.buttons()->clickButton()->text(), "Stop");
    EXPECT_EQ(s.buttons()->playButton()->text(), "Stop");

    const auto reader = AudioFileOpening::open(file, SystemAudioFileOpener());
    // The block is as long as the whole file, so one read is enough and samples can be indexed by
    // time from the start.
    AudioBlock block(reader->channelCount(), static_cast<std::size_t>(reader->length().value()));
    reader->read(block);
    const auto samples = std::as_const(block).channel(0);
    // Beats 1, 5 and 9 are first beats of a bar and 4 and 6 are not. Beat 1 comes before bar 1,
    // where beat - 5 is -4 and the remainder is still 0, so the accent is checked on both sides of
    // bar 1.
    for (std::int64_t beat : {1, 4, 5, 6, 9}) {
        const auto start = static_cast<std::size_t>(std::lround((0.25 + 0.5 * beat) * 44100));
        int crossings = 0;
        // A tone crosses zero twice in each period, so crossings give its pitch. Over these 30 ms
        // 1600 Hz makes about 96 and 1000 Hz about 60; one crossing more or less shifts the result
        // by some 17 Hz, which the tolerance of 60 allows for.
        for (std::size_t i = start + 1; i < start + 1323; ++i)
            crossings += (samples[i - 1] < 0) != (samples[i] < 0);
        const double hz = crossings / 2.0 / (1322.0 / 44100);
        EXPECT_NEAR(hz, (beat - 5) % 4 == 0 ? 1600 : 1000, 60) << beat;
    }

    QTest::mouseClick(s.buttons()->clickButton(), Qt::LeftButton);
    pump();
    EXPECT_FALSE(player().isPlaying());
    EXPECT_EQ(s.buttons()->clickButton()->text(), "Listen with Click");
}

// After listening with the click and stopping it, each later way of playing the take plays
// the take alone: the take's row, the media keys once the sheet is done, and "Play from
// Bar 1" in the same sheet.
TEST_F(BeatsSheetByMouse, AfterListeningWithTheClickTheTakePlaysAlone) {
    store(beatMap(everyBeat(0.25, 0.5, 24), 5));
    // The first two cases press Done before playing, the last must not, since its button is in the
    // sheet itself.
    const struct {
        const char* play;
        bool done;
        std::function<void(BeatsSheet&)> press;
    } cases[] = {
        {"the take's row", true,
         [this](BeatsSheet&) { takes().playTake(stored(), song(), false); }},
        {"the media keys", true, [this](BeatsSheet&) { player().togglePlayPause(); }},
        {"Play from Bar 1", false,
         [](BeatsSheet& s) { QTest::mouseClick(s.buttons()->playButton(), Qt::LeftButton); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.play);
        BeatsSheet& s = open();
        pump();
        QTest::mouseClick(s.buttons()->clickButton(), Qt::LeftButton);
        pump();
        ASSERT_TRUE(player().isPlaying());
        // Proves that the click really was loaded beside the take; without this, the single track
        // at the end would say little.
        ASSERT_EQ(player().engine().trackCount(), 2u) << "the take and the click";
        QTest::mouseClick(s.buttons()->clickButton(), Qt::LeftButton);
        pump();
        ASSERT_FALSE(player().isPlaying());
        // The fixture owns the sheet, so Done only closes it and the reference s stays valid for
        // the press that follows.
        if (c.done) QTest::mouseClick(s.doneButton(), Qt::LeftButton);
        pump();

        c.press(s);
        pump();
        EXPECT_TRUE(player().isPlaying());
        EXPECT_EQ(takes().nowPlayingItem(), take.id);
        EXPECT_FALSE(player().mixer().overlay());
        EXPECT_EQ(player().engine().trackCount(), 1u) << "no click under it";
        // Playback is stopped and the sheet dropped, so that the next case starts with a fresh
        // sheet and no playing take.
        takes().pausePlayback();
        sheet.reset();
        pump();
    }
}

// Done ends the click listened to here: a click playing stops, and one still being
// rendered as the sheet closes never starts.
TEST_F(BeatsSheetByMouse, DoneEndsTheClickListenedTo) {
    store(beatMap(everyBeat(0.25, 0.5, 24), 5));
    for (const bool playing : {true, false}) {
        SCOPED_TRACE(playing ? "playing" : "still being rendered");
        BeatsSheet& s = open();
        pump();
        QTest::mouseClick(s.buttons()->clickButton(), Qt::LeftButton);
        // Without the pump the click has been asked for but is not yet playing when Done is
        // pressed. The pump after Done then gives a late render the chance to start, which it must
        // not take.
        if (playing) {
            pump();
            ASSERT_TRUE(player().isPlaying());
            ASSERT_TRUE(player().mixer().overlay());
        }
        QTest::mouseClick(s.doneButton(), Qt::LeftButton);
        pump();
        EXPECT_FALSE(s.isVisible());
        EXPECT_FALSE(player().isPlaying());
        EXPECT_FALSE(player().mixer().overlay());
        sheet.reset();
        pump();
    }
}

// "Play from Bar 1" plays the take from bar 1 with a playhead drawn at most 30 times a
// second while it plays, and nothing once it stopped.
TEST_F(BeatsSheetByMouse, PlayingFromBarOneMovesThePlayhead) {
    store(beatMap(everyBeat(0.25, 0.5, 24), 5));
    BeatsSheet& s = open();
    pump();
    QTest::mouseClick(s.buttons()->playButton(), Qt::LeftButton);
    pump();
    ASSERT_EQ(takes().nowPlayingItem(), take.id);
    EXPECT_EQ(s.buttons()->playButton()->text(), "Stop");
    const auto at = player().details().currentTime(take.id);
    ASSERT_TRUE(at);
    EXPECT_GE(at->value(), 2.75 - 0.05);
    // The test's own clock drives the playhead timer, so a second passes without waiting and the
    // number of frames has a fixed upper limit.
    clock->advance(std::chrono::seconds(1));
    pump();
    EXPECT_GE(s.playheadFrames(), 1);
    EXPECT_LE(s.playheadFrames(), 30);
    EXPECT_TRUE(s.playhead()->isVisible());
    EXPECT_GE(s.playhead()->x(), static_cast<int>(s.perSecond() * 2.7));
    // A click on the strip plays from the second under it.
    const QPoint point(static_cast<int>(s.perSecond() * 8), 70);
    QTest::mouseClick(s.canvas(), Qt::LeftButton, {}, point);
    pump();
    ASSERT_TRUE(player().details().currentTime(take.id));
    EXPECT_GE(player().details().currentTime(take.id)->value(), 7.95);
    EXPECT_LT(player().details().currentTime(take.id)->value(), 10);
    QTest::mouseClick(s.buttons()->playButton(), Qt::LeftButton);
    pump();
    EXPECT_EQ(s.buttons()->playButton()->text(), "Play from Bar 1");
    // The counter is never expected to go back to 0, so the test compares it before and after
    // another second on the clock.
    const auto frames = s.playheadFrames();
    clock->advance(std::chrono::seconds(1));
    pump();
    EXPECT_EQ(s.playheadFrames(), frames);
    EXPECT_FALSE(s.playhead()->isVisible());
}

// A stem shows the take it was split from, whose bar 1 its buttons move.
TEST_F(BeatsSheetByMouse, AStemShowsItsSourceTake) {
    // The stem needs a file of its own in the takes folder; a copy will do, as its sound plays no
    // part here.
    fs::copy_file(LibraryLayout::takesFolder(songFolder) / "take.wav",
                  LibraryLayout::takesFolder(songFolder) / "drums.wav");
    Take stem(UUID::random(), "drums.wav", "Take 1 – Drums", Date());
    stem.stemOf = take.id;
    stem.stemPart = StemPart::drums;
    Library library = *models().model.library();
    library.updateMeta<SongMeta>(songFolder, [&](SongMeta& meta) { meta.takes.push_back(stem); });
    // The song's file was changed behind the application's back, so the models see the stem only
    // after this load.
    loadLibraryNow(models().model);
    // The map is stored on the source take and not on the stem. The sheet opened for the stem must
    // use it, which is why no search is expected below.
    store(beatMap(everyBeat(0.25, 0.5, 24), 0));
    sheet = std::make_unique<BeatsSheet>(app->delegate().environment(), stem, song());
    sheet->resize(900, 520);
    sheet->show();
    pump();
    EXPECT_EQ(sheet->shownTake().id, take.id);
    EXPECT_FALSE(sheet->partsNote()->isVisible());
    QTest::mouseClick(sheet->buttons()->laterButton(), Qt::LeftButton);
    pump();
    EXPECT_EQ(stored().beats->barOne, 1);
    EXPECT_EQ(searchCount(), 0);

    // A part made from the stem moves with bar 1, and the sheet says so.
    testsupport::writeFile(LibraryLayout::partsFolder(songFolder) / "bass.mid", "MThd");
    InstrumentPart part(UUID::random(), "Bass", "bass.mid");
    // The part names the stem as its source, not the take shown, so this also checks that the note
    // counts parts made from the take's stems.
    part.setMadeFrom(PartSource{stem.id, "bass", 1});
    library.updateMeta<SongMeta>(songFolder, [&](SongMeta& meta) { meta.parts = {part}; });
    loadLibraryNow(models().model);
    pump();
    EXPECT_TRUE(sheet->partsNote()->isVisible());
    EXPECT_EQ(sheet->partsNote()->text(), "Parts made from this take move with bar 1.");
}

TEST_F(BeatsSheetByMouse, AFollowedTakeShowsItsLanesUnderTheStripAcrossTheTakesLength) {
    store(beatMap(everyBeat(0.25, 0.5, 24), 0));
    models().takes.updateTake(take.id, songID, [](Take& t) {
        // The two chords meet at 6 s and cover the take's 12 s, so each has half the width of the
        // lane.
        t.chordTimeline = {ChordSpan{Seconds(0), Seconds(6), "C", std::nullopt, false},
                           ChordSpan{Seconds(6), Seconds(12), "G", std::nullopt, false}};
    });
    pump();
    open();
    pump();
    // isVisibleTo() asks whether the slot would show with the sheet, so the answer does not hang
    // on the sheet's own state. The chords are stored already; only the song's follow setting is
    // missing.
    EXPECT_FALSE(sheet->followLanesSlot()->isVisibleTo(sheet.get())) << "following is off";

    Library library = *models().model.library();
    library.updateMeta<SongMeta>(songFolder, [](SongMeta& meta) { meta.follow = true; });
    loadLibraryNow(models().model);
    pump();
    QWidget* slot = sheet->followLanesSlot();
    auto* lanes = slot->findChild<FollowLanes*>();
    ASSERT_TRUE(lanes);
    EXPECT_TRUE(slot->isVisibleTo(sheet.get()));
    EXPECT_EQ(slot->y(), BeatsSheet::stripHeight + FollowLanes::spacing);
    EXPECT_EQ(slot->width(), sheet->canvas()->width()) << "as wide as the strip's content";
    EXPECT_NEAR(lanes->duration().value(), 12, 0.01);
    // One lane is 18 high; the next test relies on the same height for each of two lanes.
    EXPECT_EQ(lanes->lanesArea()->height(), 18);

    // A click at three quarters of the take selects G and plays from its start.
    QTest::mouseClick(lanes->lanesArea(), Qt::LeftButton, {},
                      QPoint(lanes->lanesArea()->width() * 3 / 4, 9));
    ASSERT_TRUE(lanes->selected());
    EXPECT_EQ(lanes->selected()->chord, "G");
    ASSERT_TRUE(player().queue());
    EXPECT_EQ(player().queue()->current()->takeID, take.id);
}

// With both lanes, a selected chord's edit bar still opens whole under them.
TEST_F(BeatsSheetByMouse, BothLanesLeaveRoomForTheChordEditBar) {
    testsupport::writeFile(songFolder / LibraryLayout::lyricsFileName, "First line\n");
    store(beatMap(everyBeat(0.25, 0.5, 24), 0));
    models().takes.updateTake(take.id, songID, [](Take& t) {
        t.chordTimeline = {ChordSpan{Seconds(0), Seconds(6), "C", std::nullopt, false},
                           ChordSpan{Seconds(6), Seconds(12), "G", std::nullopt, false}};
        t.lyricTimeline = {testsupport::line("First line", 1, 5)};
    });
    Library library = *models().model.library();
    library.updateMeta<SongMeta>(songFolder, [](SongMeta& meta) { meta.follow = true; });
    loadLibraryNow(models().model);
    pump();
    open();
    pump();
    QWidget* slot = sheet->followLanesSlot();
    auto* lanes = slot->findChild<FollowLanes*>();
    ASSERT_TRUE(lanes);
    ASSERT_EQ(lanes->lanesArea()->height(), 36) << "a chords lane and a lyrics lane";
    // The chords lane is the upper of the two, so a height of 9 still hits a chord and opens its
    // edit bar.
    QTest::mouseClick(lanes->lanesArea(), Qt::LeftButton, {},
                      QPoint(lanes->lanesArea()->width() * 3 / 4, 9));
    pump();
    ASSERT_TRUE(lanes->editBar()->isVisibleTo(sheet.get()));
    // Neither the lanes nor the bar is squeezed to make room.
    EXPECT_EQ(lanes->lanesArea()->height(), 36);
    EXPECT_GE(lanes->editBar()->height(), lanes->editBar()->sizeHint().height());
    // QRect's bottom() is the last row inside the rectangle, one less than top plus height, so 1
    // is added to get the height the bar needs.
    EXPECT_GE(slot->height(), lanes->editBar()->geometry().bottom() + 1);
    testsupport::savePicture(sheet.get(), "lanes-with-the-edit-bar.png");
    // The click on the chord also started the take, so it is paused before the lanes change.
    app->delegate().nowPlaying().pause();

    // Lyric lines alone have their lane too.
    models().takes.updateTake(take.id, songID, [](Take& t) { t.chordTimeline.reset(); });
    pump();
    // Looked up afresh, so the test does not depend on the sheet keeping the same lanes widget
    // when the take's timelines change.
    lanes = slot->findChild<FollowLanes*>();
    ASSERT_TRUE(lanes);
    EXPECT_EQ(lanes->drawn().lanes(),
              std::vector<FollowLanesLayout::Lane>{FollowLanesLayout::Lane::lyrics});
    EXPECT_TRUE(slot->isVisibleTo(sheet.get()));
    EXPECT_EQ(lanes->lanesArea()->height(), 18);
    EXPECT_GE(slot->height(), lanes->lanesArea()->height());
}

}  // namespace
}  // namespace cadrillo
