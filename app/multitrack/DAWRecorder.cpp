#include "app/multitrack/DAWRecorder.h"

#include <algorithm>
#include <charconv>
#include <cmath>

#include "app/base/BackgroundTask.h"
#include "app/base/WhenFinished.h"
#include "app/multitrack/DAWClipOperations.h"
#include "app/multitrack/DAWFutures.h"
#include "core/library/LibraryLoad.h"
#include "core/library/SongTakes.h"
#include "core/model/UserDefaults.h"
#include "core/model/UserError.h"
#include "core/multitrack/DAWRecording.h"
#include "platform/audio/RecorderError.h"
#include "platform/audio/TakeRecorder.h"

namespace cadrillo {

namespace {

// A take filed into the song, and the song's folder it went into.
struct Filed {
    Take take;
    std::filesystem::path folder;
};

double storedNudge(const UserDefaults& defaults) {
    const auto text = defaults.data(DAWRecorder::latencyNudgeKey);
    if (!text) return 0;
    double value = 0;
    const auto [end, error] = std::from_chars(text->data(), text->data() + text->size(), value);
    return error == std::errc() && end == text->data() + text->size() && std::isfinite(value)
               ? value
               : 0;
}

bool diskFull(const std::exception_ptr& error) {
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& e) {
        return RecorderError::isDiskFull(e);
    } catch (...) {
        return false;
    }
}

// Files the recording into its song. Filing moves the file first and would make a song
// folder that has gone: the song is looked for first, by its id where the folder was renamed
// or moved while recording, so a recording for a song that is no longer there stays in the
// Recording folder for recovery.
Filed fileTake(const Take& take, const std::filesystem::path& file, Library library,
               const std::filesystem::path& song, const std::optional<UUID>& songID) {
    const auto compressed = TakeRecorder::compress(file);
    std::filesystem::path folder = song;
    if (songID) {
        const auto found = LibraryLoad(library).songFolder(*songID, song);
        if (!found) throw UserError(std::string(DAWRecorder::songGone));
        folder = *found;
    } else {
        (void)library.readSongMeta(song);
    }
    Filed filed{SongTakes(library).addTake(take, compressed, folder), folder};
    // Removed with the filing, so a recording whose area went meanwhile is not filed a
    // second time by the next recovery.
    std::error_code ignored;
    std::filesystem::remove(std::filesystem::path(compressed).replace_extension(".json"), ignored);
    return filed;
}

}  // namespace

DAWRecorder::DAWRecorder(DAWModel& model, std::filesystem::path folder, QObject* parent)
    : QObject(parent), model_(model), folder_(std::move(folder)) {
    model_.transport().finishRecording = [this] { stopRecording(); };
}

DAWRecorder::~DAWRecorder() {
    if (waitingForLoad_) model_.transport().callOffWait();
    model_.transport().finishRecording = nullptr;
    if (pollTimer_) pollTimer_->cancel();
    if (run_) run_->recorder->stop();
}

bool DAWRecorder::isArmed(const DAWLane& lane) const {
    return model_.transport().armed() == lane.id && lane.kind == DAWLaneKind::audio;
}

QFuture<std::optional<Take>> DAWRecorder::toggleRecording(std::int64_t countIn, bool click) {
    switch (model_.transport().recordPhase()) {
        case DAWRecordPhase::idle: {
            model_.transport().setRecordPhase(DAWRecordPhase::starting);
            auto promise = startedPromise<std::optional<Take>>();
            whenFinished(startRecording(countIn, click), this, [this, promise] {
                if (model_.transport().recordPhase() == DAWRecordPhase::starting)
                    model_.transport().setRecordPhase(DAWRecordPhase::idle);
                promise->addResult(std::nullopt);
                promise->finish();
            });
            return promise->future();
        }
        case DAWRecordPhase::starting:
            // A run waiting for the session's sounds is called off by a second press.
            if (waitingForLoad_) {
                model_.transport().callOffWait();
                return readyFuture(std::optional<Take>());
            }
            model_.setNotice(std::string(DAWRecording::busy));
            return readyFuture(std::optional<Take>());
        case DAWRecordPhase::countingIn:
        case DAWRecordPhase::recording:
            return stopRecording();
        default:
            model_.setNotice(std::string(DAWRecording::busy));
            return readyFuture(std::optional<Take>());
    }
}

void DAWRecorder::clearDownbeat() {
    model_.playback().state().setDownbeatHost(HostTime(0));
    model_.playback().state().setDownbeat(std::nullopt);
}

QFuture<void> DAWRecorder::startRecording(std::int64_t countIn, bool click) {
    auto promise = startedPromise<void>();
    const auto& session = model_.session();
    const auto lane = session ? std::find_if(session->lanes.begin(), session->lanes.end(),
                                             [&](const DAWLane& l) { return isArmed(l); })
                              : std::vector<DAWLane>::const_iterator();
    if (!session || lane == session->lanes.end()) {
        model_.setNotice(std::string(DAWRecording::needsArmedLane));
        promise->finish();
        return promise->future();
    }
    if (!TakeRecorder::requestMicrophoneAccess()) {
        model_.setNotice(
            "Cadrillo can't use the microphone. Allow it in your system's privacy settings "
            "for the microphone.");
        promise->finish();
        return promise->future();
    }
    runInBackground(
        model_.pool(), this, TaskPriority::utility,
        [library = model_.library(), song = model_.song()]() mutable {
            try {
                return SongTakes(library).nextTakeTitle(song);
            } catch (const std::exception&) {
                return std::string("Take 1");
            }
        },
        [this, promise, laneID = lane->id, countIn, click](Outcome<std::string> title) {
            const auto finish = [promise] { promise->finish(); };
            const auto& session = model_.session();
            const auto lane = session
                                  ? std::find_if(session->lanes.begin(), session->lanes.end(),
                                                 [&](const DAWLane& l) { return l.id == laneID; })
                                  : std::vector<DAWLane>::const_iterator();
            if (!session || lane == session->lanes.end()) {
                model_.setNotice(std::string(DAWRecording::needsArmedLane));
                return finish();
            }
            Take take = DAWRecording::take(title.value.value_or("Take 1"), *session);
            take.id = UUID::random();
            const RecordingNote note{model_.songID(), take};
            const bool wasPlaying = model_.transport().isPlaying();
            QuarterNotes start(0), playFrom(0);
            auto& state = model_.playback().state();
            if (wasPlaying) {
                start = DAWRecording::startWhilePlaying(session->bpm, session->timeSignature,
                                                        state.position());
            } else {
                const auto at = DAWRecording::start(countIn, session->timeSignature,
                                                    model_.transport().startAt());
                start = at.quarter;
                playFrom = at.playFrom;
            }
            auto recorder = std::make_shared<TakeRecorder>(folder_, model_.defaults());
            state.setClickOn(click);
            state.setDownbeatHost(HostTime(0));
            state.setDownbeat(start);
            const auto* words = &state;
            openRun(recorder,
                    recorder->opening(
                        take.id, note, [words] { return words->downbeatHost(); },
                        DAWRecording::inputChannels(*lane)),
                    Run{recorder, laneID, start, note, !wasPlaying}, playFrom, promise);
        });
    return promise->future();
}

void DAWRecorder::openRun(std::shared_ptr<TakeRecorder> recorder, TakeRecorder::Opening opening,
                          Run run, QuarterNotes playFrom, std::shared_ptr<QPromise<void>> done) {
    // The device and the disk answer on the pool, so a sound server that hangs never holds
    // the window; a recorder gone meanwhile lets the opened input go there too.
    QThreadPool& pool = model_.pool();
    runInBackground(
        pool, this, TaskPriority::userInitiated,
        [opening = std::move(opening)]() mutable { return TakeRecorder::open(std::move(opening)); },
        [this, recorder = std::move(recorder), run = std::move(run), playFrom, done,
         &pool](Outcome<TakeRecorder::Opened> outcome) mutable {
            const bool wasPlaying = !run.startedSound;
            const auto& session = model_.session();
            // Nothing is kept of a run whose lane went, or whose session closed, started or
            // stopped playing, while its input opened.
            const bool gone = run_ || !session || model_.transport().isPlaying() != wasPlaying ||
                              std::none_of(session->lanes.begin(), session->lanes.end(),
                                           [&](const DAWLane& l) { return l.id == run.lane; });
            if (gone) {
                if (outcome.value)
                    pool.start(
                        [opened = std::move(*outcome.value)] { TakeRecorder::discard(opened); });
                // Another run's start bar stays.
                if (!run_) clearDownbeat();
                return done->finish();
            }
            if (outcome.failed()) {
                clearDownbeat();
                model_.setNotice("Recording couldn't start: " + messageOf(outcome.error));
                return done->finish();
            }
            if (wasPlaying) {
                recorder->adopt(std::move(*outcome.value));
                return begin(std::move(run), done);
            }
            // The run begins with the sound, which waits while the session's sounds load
            // ("Loading…"); a press, a stop or the page left meanwhile calls it off.
            auto opened = std::make_shared<TakeRecorder::Opened>(std::move(*outcome.value));
            waitingForLoad_ = true;
            model_.transport().playWhenLoaded(
                playFrom, run.start,
                [this, opened, run = std::move(run), done, &pool](bool started) mutable {
                    waitingForLoad_ = false;
                    if (!started) {
                        pool.start([opened] { TakeRecorder::discard(*opened); });
                        clearDownbeat();
                        return done->finish();
                    }
                    run.recorder->adopt(std::move(*opened));
                    begin(std::move(run), done);
                });
        });
}

void DAWRecorder::begin(Run run, const std::shared_ptr<QPromise<void>>& done) {
    run_ = std::move(run);
    model_.transport().setRecordPhase(DAWRecordPhase::countingIn);
    poll();
    done->finish();
}

void DAWRecorder::poll() {
    const auto phase = model_.transport().recordPhase();
    if (!run_ || (phase != DAWRecordPhase::countingIn && phase != DAWRecordPhase::recording))
        return;
    // The run stops at the first write that failed; what was written before is filed.
    if (run_->recorder->failure() != RecordingSink::Failure::none) {
        stopRecording();
        return;
    }
    if (phase == DAWRecordPhase::countingIn && run_->recorder->readMeter().recorded.value() > 0)
        model_.transport().setRecordPhase(DAWRecordPhase::recording);
    pollTimer_ = model_.clock()->singleShot(pollInterval, this, [this] { poll(); });
}

void DAWRecorder::endRun() {
    if (model_.transport().recordPhase() != DAWRecordPhase::idle)
        model_.transport().setRecordPhase(DAWRecordPhase::idle);
    run_.reset();
}

QFuture<std::optional<Take>> DAWRecorder::stopRecording() {
    const auto phase = model_.transport().recordPhase();
    if (!run_ || (phase != DAWRecordPhase::countingIn && phase != DAWRecordPhase::recording))
        return readyFuture(std::optional<Take>());
    model_.transport().setRecordPhase(DAWRecordPhase::saving);
    if (pollTimer_) pollTimer_->cancel();
    // The delay of the sound's start, which it tells once it has played a moment: waited
    // for on the pool should it be untold yet.
    const std::shared_future<std::optional<Seconds>> outputLatency =
        model_.playback().engine().outputLatencyOnceKnown();
    if (run_->startedSound) model_.transport().stop();
    auto& state = model_.playback().state();
    clearDownbeat();
    state.setClickOn(false);
    // The input ends at once; its stream closes, and the file catches up with what it gave,
    // on the pool, so neither the sound server nor the disk holds the window.
    TakeRecorder::Halted halted = run_->recorder->halt();
    std::optional<std::string> told;
    if (const auto failure = run_->recorder->failure(); failure != RecordingSink::Failure::none) {
        told = TakeRecorder::failureMessage(failure, run_->recorder->stoppedLength());
        model_.setNotice(*told);
    }
    Take take = run_->note.take;
    const double nudge = storedNudge(model_.defaults()) / 1000;
    take.createdAt = std::chrono::system_clock::now();
    auto promise = startedPromise<std::optional<Take>>();
    const std::function<void(std::optional<Take>)> finish = [promise](std::optional<Take> filed) {
        promise->addResult(std::move(filed));
        promise->finish();
    };
    struct Stopped {
        TakeRecorder::Closed closed;
        std::optional<Filed> filed;
        std::exception_ptr filingError;
    };
    runInBackground(
        model_.pool(), this, TaskPriority::userInitiated,
        [halted = std::move(halted), take, library = model_.library(), song = model_.song(),
         songID = model_.songID(), outputLatency, nudge]() mutable {
            Stopped stopped{halted.close(), std::nullopt, nullptr};
            if (!stopped.closed.file) return stopped;
            // The input's frames are stamped when they were captured: only the output's
            // delay lies between the session's host times and what was played on them. A
            // sound that never played holds nothing back.
            const double latency = nudge + outputLatency.get().value_or(Seconds(0)).value();
            take.latencyOffset = Seconds(std::clamp(latency, 0.0, 2.0));
            try {
                stopped.filed = fileTake(take, *stopped.closed.file, library, song, songID);
            } catch (...) {
                stopped.filingError = std::current_exception();
            }
            return stopped;
        },
        [this, finish, told](Outcome<Stopped> outcome) {
            Stopped stopped = outcome.value.value_or(Stopped{});
            if (outcome.failed()) stopped.filingError = outcome.error;
            const TakeRecorder::Closed& closed = stopped.closed;
            run_->recorder->noteClosed(closed);
            // A write that failed while the file caught up kept less than was said at the
            // stop; a file that doesn't open kept nothing.
            if (closed.failure != RecordingSink::Failure::none) {
                const std::string message = TakeRecorder::failureMessage(
                    closed.failure, closed.file ? closed.length : Seconds(0));
                if (message != told) model_.setNotice(message);
            }
            if (stopped.filingError) {
                model_.setNotice(diskFull(stopped.filingError)
                                     ? std::string(DAWRecorder::diskFullWhenFiling)
                                     : "The recording couldn't be saved yet: " +
                                           messageOf(stopped.filingError));
                endRun();
                return finish(std::nullopt);
            }
            if (!stopped.filed) {
                endRun();
                return finish(std::nullopt);
            }
            placeTake(stopped.filed->take, stopped.filed->folder, closed.length, finish);
        });
    return promise->future();
}

void DAWRecorder::placeTake(const Take& filed, const std::filesystem::path& folder,
                            Seconds recorded,
                            const std::function<void(std::optional<Take>)>& finish) {
    // The session open here lies in the folder that has gone.
    if (folder != model_.song()) {
        model_.setNotice(std::string(DAWRecording::clipNotPlaced));
        endRun();
        return finish(filed);
    }
    auto ops = std::make_shared<DAWClipOperations>(model_);
    whenFinished(ops->refreshSongTakes(), this, [this, ops, finish, filed, recorded] {
        const auto& session = model_.session();
        const bool laneThere =
            session && std::any_of(session->lanes.begin(), session->lanes.end(),
                                   [&](const DAWLane& l) { return l.id == run_->lane; });
        if (!laneThere) {
            model_.setNotice(std::string(DAWRecording::laneGone));
            endRun();
            return finish(filed);
        }
        DAWEdit edit = DAWRecording::clipEdit(filed, run_->lane, *session, recorded, run_->start);
        const UUID clipID = std::get<DAWEdit::AddClip>(edit.operation).clip.id;
        whenFinished(model_.editQueue().enqueue(
                         [this, edit] { return model_.editQueue().apply({edit}, "Record"); }),
                     this, [this, finish, filed, clipID] {
                         const auto& session = model_.session();
                         const bool placed =
                             session &&
                             std::any_of(session->clips.begin(), session->clips.end(),
                                         [&](const DAWClip& c) { return c.id == clipID; });
                         if (!placed) model_.setNotice(std::string(DAWRecording::clipNotPlaced));
                         endRun();
                         finish(filed);
                     });
    });
}

}  // namespace cadrillo
