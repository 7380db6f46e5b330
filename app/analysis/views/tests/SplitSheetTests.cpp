// The split sheet by mouse, over the application's own models and a real library, with a
// stem model of known output in place of ours.

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QStackedWidget>
#include <QTest>

#include <atomic>
#include <latch>

#include "app/analysis/StemSplitModel.h"
#include "app/analysis/views/SplitSheet.h"
#include "app/entry/AppDelegate.h"
#include "app/entry/CadrillworkApp.h"
#include "app/shell/MainWindow.h"
#include "app/takes/TakesModel.h"
#include "app/testing/LibraryWindowAppFixture.h"
#include "app/testing/LoadLibraryNow.h"
#include "app/testing/Pictures.h"
#include "core/library/PackageFolders.h"
#include "core/model/LibraryLayout.h"
#include "core/testing/PrivatePulseAudio.h"
#include "platform/audio/tests/WavWriting.h"
#include "platform/ml/tests/KnownStemModel.h"

namespace cadrillo {
namespace {

namespace fs = std::filesystem;

// Mono samples of a 220 Hz sine at 44100 samples a second, peaking at 0.3. The length is cut down
// to whole samples, so tone(2) gives 88200 of them.
std::vector<float> tone(double seconds) {
    std::vector<float> out(static_cast<std::size_t>(seconds * 44100));
    for (std::size_t i = 0; i < out.size(); ++i)
        out[i] =
            static_cast<float>(0.3 * std::sin(2 * M_PI * 220 * static_cast<double>(i) / 44100));
    return out;
}

// A song with two takes, in the application as main() builds it.
class SplitSheetByMouse : public testsupport::LibraryWindowAppTest {
  protected:
    // The library is written to disk first, then the application is built and opens it. The stem
    // model and the beat search are swapped after opening but before a test can start a split, so
    // no split reaches the real ones.
    void SetUp() override {
        Library library = makeLibrary(dir / "Lib");
        PackageFolders folders(library);
        // With no folder given, the song lands directly in the project, which is why it is later
        // found under the project's unsorted songs.
        songFolder = folders.createSong("Song", folders.createProject("Band"), std::nullopt);
        fs::create_directories(LibraryLayout::takesFolder(songFolder));
        testsupport::writeFloatWAV(LibraryLayout::takesFolder(songFolder) / "one.wav", {tone(2)},
                                   44100);
        testsupport::writeFloatWAV(LibraryLayout::takesFolder(songFolder) / "two.wav", {tone(1)},
                                   44100);
        // The file names must match the WAVs written above. The random ids are kept in the fixture
        // because stems are recognised by the id of the take they came from.
        take = Take(UUID::random(), "one.wav", "Take 1", Date());
        other = Take(UUID::random(), "two.wav", "Take 2", Date());
        library.updateMeta<SongMeta>(songFolder, [&](SongMeta& meta) {
            meta.bpm = MeterBPM(120);
            meta.takes = {take, other};
        });
        app = std::make_unique<CadrillworkApp>(*defaults, services());
        await(models().opening.open(dir / "Lib", false));
        // Taking the front twice is enough because the library holds one project with one song.
        songID = models().model.snapshot().projects.front().unsorted.front().id();
        stems().loadModel = [this] { return known.runner(); };
        app->delegate().takes().beats().searchBeats = [](const TakesBeats::BeatSearch&) {
            return std::optional<BeatMap>();
        };
    }
    // The sheets go first, as they were built on the delegate's environment. The application is
    // then dropped by hand: left to the destructor, it would outlive the stem model, which is
    // declared after it and which its loader reaches through this fixture.
    void TearDown() override {
        sheets.clear();
        pump();
        app.reset();
    }

    LibraryModels& models() { return app->delegate().models(); }
    StemSplitModel& stems() { return app->delegate().stems(); }
    // Looks the song up in a fresh snapshot on each call, so a test sees takes added since the
    // last one. The id must be in the library, as the result is dereferenced unchecked.
    SongNode song() { return *models().model.snapshot().song(songID); }
    std::vector<Take> stemsOf(const Take& source) {
        std::vector<Take> out;
        for (const auto& t : song().takes())
            if (t.stemOf == source.id) out.push_back(t);
        return out;
    }
    // Shows a sheet for the take and handles pending events so that visibility and layout can be
    // checked. Sheets are held by pointer, so a returned reference stays valid when a test opens
    // more of them.
    SplitSheet& open(const Take& which) {
        sheets.push_back(
            std::make_unique<SplitSheet>(app->delegate().environment(), which, song()));
        sheets.back()->show();
        QApplication::processEvents();
        return *sheets.back();
    }
    // Runs the event loop until there is no split job, and returns false if one is still there
    // after two minutes.
    bool waitUntilIdle() {
        return QTest::qWaitFor([this] { return !stems().job(); }, 120000);
    }

    // Gives the first take a file of that length.
    void lengthenTake(double seconds) {
        // Overwrites the audio only; the take's entry in the song stays as it was. Call it before
        // the split starts.
        testsupport::writeFloatWAV(LibraryLayout::takesFolder(songFolder) / "one.wav",
                                   {tone(seconds)}, 44100);
    }

    // Declared before the application so that it is destroyed after it.
    testsupport::PrivatePulseAudio server;
    std::unique_ptr<CadrillworkApp> app;
    testsupport::KnownStemModel known;
    fs::path songFolder;
    UUID songID;
    Take take, other;
    std::vector<std::unique_ptr<SplitSheet>> sheets;
};

TEST_F(SplitSheetByMouse, TheTogglesChooseTheStemsAndTheirNotesFollow) {
    SplitSheet& s = open(take);
    EXPECT_EQ(s.width(), SplitSheet::sheetWidth);
    EXPECT_EQ(s.titleLabel()->text(), QString::fromUtf8("Split “Take 1” into Parts"));
    EXPECT_EQ(s.body()->currentIndex(), 0);
    for (StemPart part : stemPartDisplayOrder) {
        // Only these three parts start ticked and can be changed; the others must be both unticked
        // and disabled.
        const bool ours =
            part == StemPart::drums || part == StemPart::bass || part == StemPart::other;
        EXPECT_EQ(s.toggle(part)->isChecked(), ours) << enumName(part);
        EXPECT_EQ(s.toggle(part)->isEnabled(), ours) << enumName(part);
    }
    EXPECT_EQ(s.toggle(StemPart::vocals)->text(), "Vocals");
    EXPECT_TRUE(s.notSeparatedNote()->isVisible());
    EXPECT_TRUE(s.notSeparatedNote()->text().contains("stay in Other"));
    EXPECT_EQ(s.untickedNote()->text(),
              "Parts you leave unticked go into Other, so nothing goes missing.");
    EXPECT_FALSE(s.replacesNote()->isVisible());
    EXPECT_TRUE(s.splitButton()->isEnabled());
    testsupport::savePicture(&s, "split-choosing.png");

    const auto click = [&](StemPart part) {
        QCheckBox* box = s.toggle(part);
        // Aims near the left edge, where the tick box is drawn. A checkbox ignores clicks beyond
        // its box and label, so the middle of a wide one could miss.
        QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(8, box->height() / 2));
    };
    // Other goes first, while drums and bass are still ticked: with no Other to take them in,
    // unticked parts are now left out, and the note has to say so.
    click(StemPart::other);
    EXPECT_EQ(s.untickedNote()->text(), "Parts you leave unticked are left out.");
    click(StemPart::drums);
    EXPECT_TRUE(s.splitButton()->isEnabled());
    click(StemPart::bass);
    EXPECT_TRUE(s.ticked().empty());
    EXPECT_FALSE(s.splitButton()->isEnabled());
    // A click on the disabled button must not start a job.
    QTest::mouseClick(s.splitButton(), Qt::LeftButton);
    EXPECT_FALSE(stems().job());

    // Escape in the choosing view closes the sheet.
    QTest::keyClick(&s, Qt::Key_Escape);
    EXPECT_FALSE(s.isVisible());
}

// Over the window it opens from, the sheet dims it and has its outline, where no window
// manager frames it.
TEST_F(SplitSheetByMouse, TheSheetDimsTheWindowItOpensOver) {
    MainWindow& window = app->mainWindow();
    window.resize(1000, 700);
    window.show();
    pump();
    SplitSheet* sheet =
        SplitSheet::present(app->delegate().environment(), take, song(), window.centralWidget());
    pump();
    auto* shade = window.findChild<QWidget*>(QStringLiteral("sheetShade"));
    ASSERT_TRUE(shade);
    EXPECT_TRUE(shade->isVisible());
    // The sheet was given only the central widget, yet the shade has to cover the whole window.
    EXPECT_EQ(shade->geometry(), window.rect());
    auto* outline = sheet->findChild<QWidget*>(QStringLiteral("sheetOutline"));
    ASSERT_TRUE(outline);
    EXPECT_EQ(outline->geometry(), sheet->rect());
    testsupport::savePicture(&window, "split-over-window.png");
    testsupport::savePicture(sheet, "split-sheet-outlined.png");
    sheet->close();
    pump();
    // The shade must be gone and not just hidden, since findChild finds hidden widgets too.
    EXPECT_FALSE(window.findChild<QWidget*>(QStringLiteral("sheetShade")));
}

TEST_F(SplitSheetByMouse, ProgressReadsAsAWholePercentageCutDown) {
    for (const auto& [progress, text] :
         std::vector<std::pair<double, const char*>>{{0, "Splitting… 0%"},
                                                     {0.426, "Splitting… 42%"},
                                                     {0.999, "Splitting… 99%"},
                                                     {1.0, "Splitting… 100%"}})
        EXPECT_EQ(SplitSheet::progressText(progress), QString::fromUtf8(text));
}

TEST_F(SplitSheetByMouse, ASplitShowsItsProgressAndTheSheetClosesItselfWhenItEnds) {
    // Nine segments: after the fourth the split stands at 0.95 x 4 / 9, 42 %.
    lengthenTake(47);
    // Holds the model inside its fifth run so the progress stands still while the sheets are
    // checked. The flag is atomic because the run happens off the main thread, which must stay
    // free to release the latch.
    std::latch fifth(1);
    std::atomic<bool> inFifth = false;
    known.onRun = [&](int run) {
        if (run != 5) return;
        inFifth = true;
        fifth.wait();
    };
    SplitSheet& s = open(take);
    QTest::mouseClick(s.splitButton(), Qt::LeftButton);
    EXPECT_TRUE(s.startedHere());
    EXPECT_EQ(s.body()->currentIndex(), 1);
    ASSERT_TRUE(QTest::qWaitFor([&] { return inFifth.load(); }, 120000));
    // The label may change a little after the fifth run begins, so its text is waited for
    // separately.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return s.progressLabel()->text() == QString::fromUtf8("Splitting… 42%"); }, 10000));
    // The bar counts in thousandths: 0.95 x 4 / 9 is 0.4222, which gives 422.
    EXPECT_EQ(s.progressBar()->value(), 422);
    EXPECT_EQ(s.keepsGoingNote()->text(),
              "You can close this; it keeps going. The parts appear under the take when "
              "they're done.");
    testsupport::savePicture(&s, "split-running.png");

    // A sheet for another take waits with "Split" off; one for this take shows the running
    // split and stays when it ends.
    SplitSheet& second = open(other);
    EXPECT_EQ(second.body()->currentIndex(), 0);
    EXPECT_FALSE(second.splitButton()->isEnabled());
    SplitSheet& again = open(take);
    EXPECT_EQ(again.body()->currentIndex(), 1);
    EXPECT_FALSE(again.startedHere());

    fifth.count_down();
    ASSERT_TRUE(waitUntilIdle());
    pump();
    // Of the three sheets, only the one that started the split closes. The one for the other take
    // gets its button back, and the second one for this take returns to choosing and counts the
    // new parts.
    EXPECT_FALSE(s.isVisible());
    EXPECT_TRUE(second.isVisible());
    EXPECT_TRUE(second.splitButton()->isEnabled());
    EXPECT_TRUE(again.isVisible());
    EXPECT_EQ(again.body()->currentIndex(), 0);
    EXPECT_EQ(again.replacesNote()->text(),
              "This replaces the 3 parts already made from this take (they go to Recently "
              "Deleted).");

    std::set<std::string> titles;
    for (const auto& stem : stemsOf(take))
        titles.insert(stem.title);
    EXPECT_EQ(titles, (std::set<std::string>{"Take 1 – Drums", "Take 1 – Bass", "Take 1 – Other"}));
}

TEST_F(SplitSheetByMouse, StopSplittingAtHalfLeavesNothingAndClosesTheSheet) {
    lengthenTake(7);  // two segments
    // With the second of two runs held, progress is 0.95 x 1 / 2, or 0.475, which is cut down to
    // 47 %.
    std::latch second(1);
    std::atomic<bool> inSecond = false;
    known.onRun = [&](int run) {
        if (run != 2) return;
        inSecond = true;
        second.wait();
    };
    SplitSheet& s = open(take);
    QTest::keyClick(&s, Qt::Key_Return);  // Split is the default
    ASSERT_TRUE(stems().job());
    // Copied while the job is running, so the path can still be checked once the job is over.
    const auto folder = *stems().folder();
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            return inSecond && s.progressLabel()->text() == QString::fromUtf8("Splitting… 47%");
        },
        60000));
    // Stop is clicked before the run is released; the other way round, the split could finish
    // first.
    QTest::mouseClick(s.stopButton(), Qt::LeftButton);
    second.count_down();
    ASSERT_TRUE(waitUntilIdle());
    pump();
    EXPECT_FALSE(s.isVisible());
    EXPECT_TRUE(stemsOf(take).empty());
    EXPECT_FALSE(fs::exists(folder));
    // Stopping is not a failure, so no message is left behind.
    EXPECT_FALSE(stems().errorMessage());
}

TEST_F(SplitSheetByMouse, AnEmptyTakeEndsTheSplitWithTheReadingFailure) {
    // Empties the file but leaves it in place, so the split fails on reading it and not on finding
    // it.
    std::ofstream(LibraryLayout::takesFolder(songFolder) / "one.wav", std::ios::trunc).close();
    SplitSheet& s = open(take);
    QTest::mouseClick(s.splitButton(), Qt::LeftButton);
    ASSERT_TRUE(waitUntilIdle());
    pump();
    EXPECT_FALSE(s.isVisible());
    ASSERT_TRUE(stems().errorMessage());
    EXPECT_EQ(*stems().errorMessage(),
              QString::fromUtf8("“one.wav” couldn't be read. If it's still downloading, wait for "
                                "it and try again."));
}

TEST_F(SplitSheetByMouse, TheNoteCountsThePartsASplitReplaces) {
    struct Case {
        int stems;
        QString text;
    };
    // No parts hides the note, one takes the singular wording and four the plural with the number.
    for (const auto& c : std::vector<Case>{
             {0, {}},
             {1,
              "This replaces the part already made from this take (it goes to Recently "
              "Deleted)."},
             {4,
              "This replaces the 4 parts already made from this take (they go to Recently "
              "Deleted)."}}) {
        SCOPED_TRACE(c.stems);
        Library library = *models().model.library();
        library.updateMeta<SongMeta>(songFolder, [&](SongMeta& meta) {
            // Clears the previous case's stems; otherwise the last case would count five instead
            // of four.
            std::erase_if(meta.takes, [&](const Take& t) { return t.stemOf == take.id; });
            for (int i = 0; i < c.stems; ++i) {
                Take stem(UUID::random(), "stem" + std::to_string(i) + ".wav", "Stem", Date());
                testsupport::writeFloatWAV(LibraryLayout::takesFolder(songFolder) / stem.file,
                                           {tone(0.1)}, 44100);
                // This link is what makes the take count as a part; the title plays no role, as
                // all of them are called "Stem".
                stem.stemOf = take.id;
                meta.takes.push_back(stem);
            }
        });
        // The song was changed on disk, so the model has to load it again before open() takes the
        // song from its snapshot.
        loadLibraryNow(models().model);
        pump();
        SplitSheet& s = open(take);
        EXPECT_EQ(s.existingStemCount(), c.stems);
        EXPECT_EQ(s.replacesNote()->text(), c.text);
        EXPECT_EQ(s.replacesNote()->isVisible(), c.stems > 0);
        s.close();
    }
}

}  // namespace
}  // namespace cadrillo
