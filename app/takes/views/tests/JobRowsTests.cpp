// The Takes card's job rows while the application's own jobs really run: a stem split held
// inside its model's segments, and note finding held in its beat search and in its
// transcription. Each row shows on its song's card only, and its Stop ends its job.

#include <gtest/gtest.h>

#include <QLabel>
#include <QProgressBar>
#include <QPushButton>

#include <condition_variable>
#include <latch>
#include <mutex>
#include <stop_token>

#include "app/analysis/StemSplitModel.h"
#include "app/parts/PartNoteJobs.h"
#include "app/parts/PartsModel.h"
#include "app/testing/LoadLibraryNow.h"
#include "app/testing/TakesCardFixture.h"
#include "core/model/UserError.h"
#include "platform/ml/tests/KnownStemModel.h"

namespace cadrillo {
namespace {

using testsupport::TakesCardTest;

// Adds a second song, in a project of its own, so that a second card can show that a job's row
// stays off other songs. Jobs are held at known points by latches or a stop token, which makes
// each state of a row last until it has been checked.
class JobRows : public TakesCardTest {
  protected:
    void SetUp() override {
        TakesCardTest::SetUp();
        PackageFolders folders(*library);
        otherFolder = folders.createSong("Other", folders.createProject("Duo"), std::nullopt);
        // The folder was made on disk, so the library is loaded again before openBoth looks the
        // song up by its ID in the model's snapshot.
        loadLibraryNow(models().model);
        pump();
        otherID = library->readMeta<SongMeta>(otherFolder).meta.id;
    }
    void TearDown() override {
        // The second card uses the application's environment, so it goes before the base fixture
        // is torn down.
        other.reset();
        TakesCardTest::TearDown();
    }

    // "Take 3": quiet tone lasting so long.
    Take takeThree(double seconds) {
        // 8000 samples a second: 6 seconds make 48000 samples.
        std::vector<float> tone(static_cast<std::size_t>(8000 * seconds));
        for (std::size_t i = 0; i < tone.size(); ++i)
            tone[i] = static_cast<float>(0.2 * std::sin(static_cast<double>(i) * 0.3));
        // The file is written before the song's metadata names it, so the take never points at a
        // missing file.
        testsupport::writeFloatWAV(LibraryLayout::takesFolder(songFolder) / "three.wav", {tone},
                                   8000);
        Take take(UUID::random(), "three.wav", "Take 3", Date(std::chrono::seconds(3000)));
        changeSong([&](SongMeta& meta) { meta.takes.push_back(take); });
        return take;
    }
    // Both cards: this song's and another song's.
    void openBoth() {
        open();
        other = std::make_unique<TakesSection>(app->delegate().environment(),
                                               *models().model.snapshot().song(otherID), nullptr);
        other->show();
        pump();
    }
    // Found by object name, as the row may hold other labels.
    static QString text(const QWidget* row) { return row->findChild<QLabel*>("jobText")->text(); }
    static QProgressBar* progress(const QWidget* row) { return row->findChild<QProgressBar*>(); }
    static QPushButton* stop(const QWidget* row) { return row->findChild<QPushButton*>(); }
    // Events only: a held job keeps the pool busy, so waiting for the pool would not end.
    static bool waitFor(const std::function<bool()>& done) { return QTest::qWaitFor(done, 60000); }

    std::filesystem::path otherFolder;
    UUID otherID;
    std::unique_ptr<TakesSection> other;
};

TEST_F(JobRows, ASplitShowsItsShareOnItsSongsCardOnlyAndStopEndsIt) {
    const Take take = takeThree(6);  // two segments of the stem model
    testsupport::KnownStemModel known;
    // The first latch holds the job before any segment is done, the second after one of the two.
    // Each stands still until it is counted down.
    std::latch first(1);
    std::latch second(1);
    std::atomic<bool> inSecond = false;
    known.onRun = [&](int run) {
        if (run == 1) first.wait();
        if (run == 2) {
            // Set on the job's thread before it blocks, so seeing it true means the first segment
            // is finished. It is atomic because the main thread reads it.
            inSecond = true;
            second.wait();
        }
    };
    StemSplitModel& stems = app->delegate().stems();
    // Put in place before start, so that the job runs the known model.
    stems.loadModel = [&] { return known.runner(); };
    openBoth();
    stems.start(take, song(), {StemPart::drums, StemPart::bass, StemPart::other});
    ASSERT_TRUE(waitFor([&] { return card->splitRow() != nullptr; }));
    EXPECT_EQ(text(card->splitRow()), QString::fromUtf8("Splitting “Take 3” into parts… 0%"));
    EXPECT_EQ(progress(card->splitRow())->value(), 0);
    EXPECT_EQ(progress(card->splitRow())->maximumWidth(), TakesSection::progressWidth);
    EXPECT_EQ(other->splitRow(), nullptr);

    // Half of the segments: 0.95 of the way times a half.
    first.count_down();
    ASSERT_TRUE(waitFor(
        [&] { return inSecond && card->splitRow() && progress(card->splitRow())->value() > 0; }));
    // 0.95 × 0.5 = 0.475: the text drops the half percent and reads 47%, while the bar counts in
    // thousandths and holds 475.
    EXPECT_EQ(text(card->splitRow()), QString::fromUtf8("Splitting “Take 3” into parts… 47%"));
    EXPECT_EQ(progress(card->splitRow())->value(), 475);
    EXPECT_EQ(other->splitRow(), nullptr);

    QTest::mouseClick(stop(card->splitRow()), Qt::LeftButton);
    ASSERT_TRUE(stems.task());
    // Stop only asks. The job is still blocked in its second run and cannot have seen the request
    // yet, which is why the row must still be there below.
    EXPECT_TRUE(stems.task()->stop_requested());
    // The row stays until the model ends the job.
    EXPECT_NE(card->splitRow(), nullptr);
    // Lets the held run return, so the job can notice the stop and end.
    second.count_down();
    ASSERT_TRUE(waitFor([&] { return !stems.job() && !card->splitRow(); }));
    // The one take is "Take 3" itself.
    EXPECT_EQ(song().takes().size(), 1u) << "a stopped split makes no takes";
}

// A transcription that reports half its work and then waits for its stop.
struct HeldTranscription {
    std::mutex mutex;
    // The _any kind is needed because it can wait on a stop token.
    std::condition_variable_any stopped;
    std::atomic<bool> running = false;

    PartNoteJobs::Transcribe transcribe() {
        // The function keeps a pointer to this object, which must therefore outlive the job.
        return [this](const std::filesystem::path&, NoteSource, std::stop_token stop,
                      const std::function<void(double)>& progress) -> std::vector<FoundNote> {
            progress(0.5);
            // Set after the progress call, so whoever sees it true knows that half has been
            // reported.
            running = true;
            std::unique_lock lock(mutex);
            // The condition is never true, so only a stop request ends the wait, and the call then
            // leaves by throwing Cancelled.
            stopped.wait(lock, stop, [] { return false; });
            throw Cancelled();
        };
    }
};

TEST_F(JobRows, NoteFindingIsIndeterminateWhileTheBeatIsFoundThenShowsItsShare) {
    const Take take = takeThree(1);
    std::latch beatFound(1);
    std::atomic<bool> searching = false;
    takes().beats().searchBeats = [&](const TakesBeats::BeatSearch&) {
        searching = true;
        beatFound.wait();
        // Finds no beat; the job is expected to go on to the notes all the same.
        return std::optional<BeatMap>();
    };
    HeldTranscription held;
    PartNoteJobs& notes = app->delegate().parts().noteJobs();
    notes.transcribe = held.transcribe();
    openBoth();
    notes.findNotes(take, NoteSource::whole(), song(), std::nullopt);
    ASSERT_TRUE(waitFor([&] { return searching && card->noteRow() != nullptr; }));
    EXPECT_EQ(text(card->noteRow()), QString::fromUtf8("Finding the beat in “Take 3”…"));
    // QProgressBar shows a busy bar when its minimum and maximum are both 0.
    EXPECT_EQ(progress(card->noteRow())->maximum(), 0) << "an indeterminate bar";
    EXPECT_EQ(other->noteRow(), nullptr);

    beatFound.count_down();
    ASSERT_TRUE(waitFor(
        [&] { return held.running && card->noteRow() && progress(card->noteRow())->value() > 0; }));
    EXPECT_EQ(notes.noteJob()->progress, 0.5);
    EXPECT_EQ(text(card->noteRow()), QString::fromUtf8("Finding notes in “Take 3”…"));
    // Looked up afresh, as the row may have been rebuilt since the beat search.
    QProgressBar* bar = progress(card->noteRow());
    // Compared with the bar's own maximum, so the check holds for whatever range the row uses.
    EXPECT_EQ(bar->value() * 2, bar->maximum()) << "half full";
    EXPECT_EQ(other->noteRow(), nullptr);

    QTest::mouseClick(stop(card->noteRow()), Qt::LeftButton);
    // Nothing has to be released here, unlike in the split: the stop request itself wakes the held
    // transcription.
    ASSERT_TRUE(waitFor([&] { return !notes.hasNoteJob() && !card->noteRow(); }));
    EXPECT_TRUE(song().meta.parts.empty()) << "a stopped job makes no part";
    // A job stopped by the user must not be reported as an error, although it ended with an
    // exception.
    EXPECT_FALSE(app->delegate().parts().errorMessage());
}

}  // namespace
}  // namespace cadrillo
