/*
 * Drives a follow from start to end with scripted answers in place of the slow steps. Set-up hooks
 * the recorders to the following's signals, and a test then calls `useDoubles`, fills in the
 * answer fields, starts a follow and steps it with `runFollow`. The doubles log their arguments
 * under the mutex, and a recognition can be parked there with `hold` until `release` or a stop
 * request wakes it.
 */
#pragma once

// The takes model's following over a library with one song "Song", on fake time, with
// test doubles for the slow steps that record how they were called; the stages of the
// follow job and the notices are recorded as they change.

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <mutex>

#include "app/follow/TakeFollowing.h"
#include "app/testing/LoadLibraryNow.h"
#include "app/testing/SongTakesFixture.h"
#include "core/model/LibraryLayout.h"

namespace cadrillo::testsupport {

class FollowTest : public SongTakesTest {
  protected:
    void SetUp() override {
        SongTakesTest::SetUp();
        following = &TakeFollowing::of(*takes);
        // No beats are ever found unless a take has its own.
        takes->beats().searchBeats = [](const TakesBeats::BeatSearch&) -> std::optional<BeatMap> {
            return std::nullopt;
        };
        // A job that goes away is recorded as "-", so a finished or dropped follow leaves its mark
        // after the last stage.
        QObject::connect(following, &TakeFollowing::followJobChanged, [this] {
            const auto& job = following->followJob();
            stages.push_back(job ? job->stage : std::string("-"));
        });
        QObject::connect(following, &TakeFollowing::followMessageChanged, [this] {
            const auto& message = following->followMessage();
            messages.push_back(message ? message->text.toStdString() : std::string("-"));
        });
    }
    void TearDown() override {
        // Must come before `settle`, which waits for the pool without a limit: a recognition still
        // parked on a pool thread would never let it return.
        release();
        settle();
        takes.reset();
    }

    // Doubles that answer with the fields below.
    void useDoubles() {
        following->steps.recognise =
            [this](const fs::path& chords, const std::optional<fs::path>& bass,
                   const std::optional<fs::path>& slashBass,
                   const std::vector<ChordCandidate>& candidates,
                   const std::optional<BeatGrid>& hint, std::stop_token stop) {
                {
                    std::unique_lock lock(mutex);
                    // Logged before the wait, so a test can inspect the call while the step is
                    // still held.
                    recognised.push_back({chords, bass, slashBass, candidates.size(), hint});
                    // The wait gives up the mutex and also ends on a stop request, so a held step
                    // can be cancelled without `release`.
                    if (hold) released.wait(lock, stop, [this] { return !hold; });
                }
                // Checked before the error, so a stopped step throws `Cancelled` even when
                // `recogniseError` is set.
                if (stop.stop_requested()) throw Cancelled();
                if (recogniseError) std::rethrow_exception(recogniseError);
                return spans;
            };
        following->steps.listen = [this](const fs::path& words,
                                         const std::vector<std::string>& lines,
                                         const std::function<void()>&, std::stop_token) {
            std::lock_guard lock(mutex);
            listened.push_back({words, lines});
            if (listenError) std::rethrow_exception(listenError);
            return heard;
        };
        following->steps.measureOffset = [this](const fs::path&, const fs::path&) {
            return offset;
        };
    }
    void release() {
        {
            // Changing the flag under the mutex keeps a waiter from missing the wake-up between
            // its check of `hold` and its sleep.
            std::lock_guard lock(mutex);
            hold = false;
        }
        released.notify_all();
    }

    // Lets the follow run to its end, moving time to each wait it starts.
    void runFollow() {
        // Time moves only once background work has settled and the follow is still going, at most
        // 1000 times.
        for (int step = 0; step < 1000; ++step) {
            settle();
            if (!following->isFollowBusy() && !following->hasFollowTask()) return;
            clock->advanceToNext();
        }
        FAIL() << "the follow did not end";
    }

    void changeSong(const std::function<void(SongMeta&)>& change) {
        // The edit goes through a copy of the model's library handle, so a library must be open;
        // the reload then shows the model the change.
        Library library = *model->library();
        library.updateMeta<SongMeta>(songFolder, change);
        loadLibraryNow(*model);
    }
    void writeSongText(std::string_view name, const std::string& text) {
        writeFile(songFolder / name, text);
    }
    std::optional<std::string> songText(std::string_view name) const {
        // No value means no file, which tells it apart from an empty one.
        if (!fs::exists(songFolder / name)) return std::nullopt;
        return readFile(songFolder / name);
    }

    struct Recognition {
        fs::path chords;
        std::optional<fs::path> bass;
        std::optional<fs::path> slashBass;
        std::size_t candidates = 0;
        std::optional<BeatGrid> hint;
    };
    struct Listening {
        fs::path words;
        std::vector<std::string> lines;
    };

    TakeFollowing* following = nullptr;

    std::mutex mutex;
    // The `_any` variant is needed for a wait that takes a stop token.
    std::condition_variable_any released;
    bool hold = false;
    std::vector<ChordSpan> spans{{Seconds(0), Seconds(2), "C", {}, false},
                                 {Seconds(2), Seconds(4), "G", {}, false}};
    std::exception_ptr recogniseError;
    std::vector<HeardWord> heard{{"hello", Seconds(1.0), Seconds(1.4)},
                                 {"world", Seconds(1.5), Seconds(2.0)}};
    std::exception_ptr listenError;
    std::optional<TakeAlign::Alignment> offset;
    std::vector<Recognition> recognised;
    std::vector<Listening> listened;
    std::vector<std::string> stages;
    std::vector<std::string> messages;
};

}  // namespace cadrillo::testsupport
