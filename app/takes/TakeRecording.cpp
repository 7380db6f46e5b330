#include <QMetaObject>
#include <QPointer>
#include <QTimeZone>

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cmath>
#include <future>
#include <utility>

#include "app/base/BackgroundTask.h"
#include "app/base/WhenFinished.h"
#include "app/library/AppModel.h"
#include "app/metronome/ClickEngine.h"
#include "app/metronome/MetronomeModel.h"
#include "app/takes/TakeRecording.h"
#include "app/takes/TakesModel.h"
#include "core/library/InboxItem.h"
#include "core/library/OfflinePlayback.h"
#include "core/library/SongNode.h"
#include "core/library/SongTakes.h"
#include "core/model/UserDefaults.h"
#include "core/render/HostClock.h"
#include "core/render/RecordingClickPlan.h"

namespace cadrillo {

namespace {

namespace fs = std::filesystem;

QString text(std::string_view view) {
    return QString::fromUtf8(view.data(), static_cast<qsizetype>(view.size()));
}

// The user's nudge in milliseconds; anything that is not a finite number counts as 0.
double storedNudge(const UserDefaults& defaults) {
    const auto stored = defaults.data(TakeRecording::latencyNudgeKey);
    if (!stored) return 0;
    double value = 0;
    const auto [end, error] =
        std::from_chars(stored->data(), stored->data() + stored->size(), value);
    if (error != std::errc() || end != stored->data() + stored->size() || !std::isfinite(value))
        return 0;
    return value;
}

QFuture<void> finished(const std::shared_ptr<QPromise<void>>& promise) {
    promise->finish();
    return promise->future();
}

}  // namespace

void TakesModel::toggleRecording(std::optional<UUID> songID, const std::vector<UUID>& layers) {
    switch (phase_) {
        case Phase::countingIn:
        case Phase::recording:
            QMetaObject::invokeMethod(
                this, [this] { recording_->stopRecording(); }, Qt::QueuedConnection);
            return;
        case Phase::saving:
            return;
        case Phase::idle:
            break;
    }
    // A take that waits for its click part's sounds (the button says Loading…) is called
    // off by the press again.
    if (recording_->startingTakeSongID()) return recording_->callOffStartingTake();
    if (!songID) {
        setErrorMessage(text(noSongMessage));
        return;
    }
    QMetaObject::invokeMethod(
        this, [this, song = *songID, layers] { recording_->startRecording(song, layers); },
        Qt::QueuedConnection);
}

TakeRecording::TakeRecording(TakesModel& takes) : takes_(takes) {
    // The click's device would not open: a take counting in on it never reaches its downbeat.
    connect(&takes_.metronome(), &MetronomeModel::startFailed, this, [this](const QString& reason) {
        if (!pending_ || takes_.phase() != TakesModel::Phase::countingIn) return;
        stopRecording();
        tell(std::string(TakesModel::startFailurePrefix) + reason.toStdString());
    });
}

TakeRecording::~TakeRecording() = default;

void TakeRecording::toggleIdeaRecording() {
    if (takes_.phase() != TakesModel::Phase::idle) {
        if (recordingIdea_)
            QMetaObject::invokeMethod(
                this, [this] { stopRecording(); }, Qt::QueuedConnection);
        return;
    }
    if (startingIdea_) return;
    startingIdea_ = true;
    QMetaObject::invokeMethod(
        this,
        [this] { whenFinished(startIdeaRecording(), this, [this] { startingIdea_ = false; }); },
        Qt::QueuedConnection);
}

void TakeRecording::startWhenAllowed(std::function<void()> start,
                                     std::shared_ptr<QPromise<void>> done) {
    // The answer comes in a task of its own, as a permission prompt's would.
    QMetaObject::invokeMethod(
        this,
        [this, start = std::move(start), done, allowed = requestMicrophoneAccess()] {
            if (!allowed)
                takes_.setErrorMessage(text(micRefusedMessage));
            else
                start();
            done->finish();
        },
        Qt::QueuedConnection);
}

QFuture<void> TakeRecording::startRecording(const UUID& songID, const std::vector<UUID>& layers) {
    auto done = startedPromise<void>();
    const auto startable = [this, songID] {
        return takes_.phase() == TakesModel::Phase::idle && !startingTakeSongID_ && !titlingTake_ &&
               takes_.model().library() && takes_.model().snapshot().song(songID);
    };
    if (!startable()) return finished(done);
    startWhenAllowed(
        [this, startable, songID, layers] {
            // Another start may have begun while the answer was awaited.
            if (startable()) beginTake(songID, layers);
        },
        done);
    return done->future();
}

QFuture<void> TakeRecording::startIdeaRecording() {
    auto done = startedPromise<void>();
    const auto startable = [this] {
        return takes_.phase() == TakesModel::Phase::idle && !titlingTake_ &&
               takes_.model().library();
    };
    if (!startable()) return finished(done);
    startWhenAllowed(
        [this, startable] {
            if (startable()) beginIdea();
        },
        done);
    return done->future();
}

namespace {

// The song's click part, when the take clicks.
std::optional<InstrumentPart> clickPartOf(const SongNode& song, bool usesClick) {
    if (!usesClick) return std::nullopt;
    const auto marked = song.meta.clickPart();
    if (!marked) return std::nullopt;
    for (const InstrumentPart& part : song.parts())
        if (part.id == marked->id) return part;
    return std::nullopt;
}

}  // namespace

void TakeRecording::setStartingTake(std::optional<UUID> songID) {
    if (songID == startingTakeSongID_) return;
    startingTakeSongID_ = songID;
    emit startingTakeChanged();
}

void TakeRecording::callOffStartingTake(std::optional<UUID> songID) {
    if (!startingTakeSongID_ || (songID && songID != startingTakeSongID_)) return;
    // The answer of the sounds that come in later is for a take no longer waited for.
    ++startingTakes_;
    setStartingTake(std::nullopt);
}

void TakeRecording::beginTake(const UUID& songID, const std::vector<UUID>& layerIDs) {
    const std::shared_ptr<const SongNode> held = takes_.model().heldSong(songID);
    if (!held) return;
    const MetronomeSettings& settings = takes_.metronome().settings();
    const RecordingClickPlan plan = RecordingClickPlan::make(
        takes_.metronome().isPlaying(), settings.countInBars, settings.clickWhileRecording);
    const auto clickPart = clickPartOf(*held, plan.usesClick);
    if (!clickPart || !clickPartReady) return startTake(songID, layerIDs, clickPart.has_value());
    // Nothing counts in before the beat's sounds are in: the count-in would run on through
    // the load, and the beat would miss its downbeat.
    const std::uint64_t take = ++startingTakes_;
    // The parts model calls back; this recording may be gone by then.
    const bool ready = clickPartReady(*clickPart, [this, alive = QPointer<TakeRecording>(this),
                                                   take, songID, layerIDs](bool loaded) {
        if (!alive || take != startingTakes_ || !startingTakeSongID_) return;
        setStartingTake(std::nullopt);
        if (takes_.phase() == TakesModel::Phase::idle && takes_.model().library())
            startTake(songID, layerIDs, loaded);
    });
    if (ready)
        startTake(songID, layerIDs, true);
    else
        setStartingTake(songID);
}

void TakeRecording::startTake(const UUID& songID, const std::vector<UUID>& layerIDs,
                              bool withClickPart) {
    // Held, not copied: the click part and the layers play the song the take began in,
    // whatever the library reads meanwhile.
    std::shared_ptr<const SongNode> held = takes_.model().heldSong(songID);
    if (!held || !takes_.model().library()) return;
    takes_.pausePlayback();
    // The title comes from the song's files, read on the pool: a library that is slow or
    // locked by another writer never holds the window.
    titlingTake_ = true;
    runInBackground(
        takes_.model().pool(), this, TaskPriority::userInitiated,
        [library = *takes_.model().library(), folder = held->url]() mutable {
            try {
                return SongTakes(library).nextTakeTitle(folder);
            } catch (const std::exception&) {
                // The first title it is.
                return std::string("Take 1");
            }
        },
        [this, songID, layerIDs, withClickPart, held](Outcome<std::string> title) mutable {
            titlingTake_ = false;
            if (takes_.phase() != TakesModel::Phase::idle || !takes_.model().library()) return;
            startTitledTake(songID, std::move(held), layerIDs, withClickPart,
                            title.value.value_or("Take 1"));
        });
}

void TakeRecording::startTitledTake(const UUID& songID, std::shared_ptr<const SongNode> held,
                                    const std::vector<UUID>& layerIDs, bool withClickPart,
                                    const std::string& title) {
    const SongNode& song = *held;
    const MetronomeSettings settings = takes_.metronome().settings();
    const bool clicking = takes_.metronome().isPlaying();
    const RecordingClickPlan plan =
        RecordingClickPlan::make(clicking, settings.countInBars, settings.clickWhileRecording);

    Take take(UUID::random(), "", title, std::chrono::system_clock::now());
    if (plan.usesClick) {
        take.bpm = settings.bpm;
        take.timeSignature = settings.timeSignature;
        take.downbeatOffset = Seconds(0);
    }
    std::vector<Take> layers;
    const std::vector<Take> songTakes = song.takes();
    for (const UUID& id : layerIDs) {
        const auto found = std::find_if(songTakes.begin(), songTakes.end(),
                                        [&](const Take& t) { return t.id == id; });
        if (found == songTakes.end()) continue;
        layers.push_back(*found);
        take.layers.push_back(TakeLayer{id, 1});
    }

    clickStartedByRecording_ = false;
    clickSilentDuringTake_ = !plan.clickDuringTake;
    const std::optional<InstrumentPart> clickPart =
        withClickPart ? clickPartOf(song, plan.usesClick) : std::nullopt;
    // A click part whose sound didn't come leaves the take the plain click, not silence.
    if (!withClickPart && clickPartOf(song, plan.usesClick)) clickSilentDuringTake_ = false;
    ClickEngine& engine = takes_.metronome().engine();
    ClickRenderer& renderer = engine.renderer();
    if (clickPart || clickSilentDuringTake_) renderer.setQuietAfterDownbeat(true);

    StartSource source;
    const RecordingNote note{songID, take};
    if (plan.usesClick) {
        const std::shared_ptr<BeatSignal> signal = engine.signal();
        signal->downbeatHostTime.store(0);
        if (clicking) {
            renderer.arm(0, Seconds(MetronomeModel::runningArmLead));
        } else {
            takes_.metronome().startClick(plan.countInBars);
            clickStartedByRecording_ = true;
        }
        source = [signal] { return signal->downbeat(); };
    } else {
        HostTime at = HostClock::now();
        if (!layers.empty()) at = HostTime(at.value() + toHostTime(layersLead).value());
        source = [at] { return at; };
    }
    pending_ = note;
    setRecordingSongID(songID);
    setRecordingTitle(title);
    takes_.setPhase(plan.usesClick ? TakesModel::Phase::countingIn : TakesModel::Phase::recording);
    const UUID id = take.id;
    openRecorder(id, takes_.recorder().opening(id, note, source));

    const bool usesClick = plan.usesClick;
    auto downbeat = [this, id, usesClick] {
        if (usesClick) waitForDownbeat(id);
    };
    auto afterClickPart = [this, id, layers = std::move(layers), held, usesClick, source,
                           downbeat = std::move(downbeat)]() mutable {
        if (layers.empty()) {
            downbeat();
            return;
        }
        playLayers(id, std::move(layers), *held, usesClick, source, std::move(downbeat));
    };
    // A click started here from still puts its downbeat `countInBars` bars in; the beat is
    // handed over for it at once, before the first cycle can pass it.
    std::optional<QuarterNotes> knownDownbeat;
    if (clickStartedByRecording_) {
        const TimeSignature& meter = settings.timeSignature;
        const double bar = meter.isValid() ? static_cast<double>(meter.beats) * 4.0 /
                                                 static_cast<double>(meter.unit)
                                           : 4.0;
        knownDownbeat = QuarterNotes(bar * static_cast<double>(plan.countInBars));
    }
    if (clickPart)
        playClickPart(id, *clickPart, held, source, knownDownbeat, std::move(afterClickPart));
    else
        afterClickPart();
}

void TakeRecording::openRecorder(const UUID& take, TakeRecorder::Opening opening) {
    // The device and the disk answer on the pool: the count-in runs meanwhile, and the
    // recording keeps only what comes from the take's start on.
    runInBackground(
        takes_.model().pool(), this, TaskPriority::userInitiated,
        [opening = std::move(opening)]() mutable { return TakeRecorder::open(std::move(opening)); },
        [this, take](Outcome<TakeRecorder::Opened> outcome) {
            if (!isRecordingTake(take)) {
                // Stopped before the input was open: nothing of it is kept. Its stream and
                // file close on the pool, as that waits for the sound server and the disk.
                if (outcome.value)
                    takes_.model().pool().start(
                        [opened = std::move(*outcome.value)] { TakeRecorder::discard(opened); });
                return;
            }
            if (outcome.value) {
                takes_.recorder().adopt(std::move(*outcome.value));
                watchCapture(take);
                return;
            }
            QString reason;
            try {
                std::rethrow_exception(outcome.error);
            } catch (const std::exception& error) {
                reason = QString::fromStdString(error.what());
            }
            pending_.reset();
            stopClick();
            clearRecordingState();
            takes_.setErrorMessage(text(TakesModel::startFailurePrefix) + reason);
        });
}

void TakeRecording::beginIdea() {
    takes_.pausePlayback();
    const Date now = std::chrono::system_clock::now();
    Take take(UUID::random(), "", newIdeaTitle(now, QTimeZone::systemTimeZoneId().toStdString()),
              now);
    const RecordingNote note{std::nullopt, take};
    clickStartedByRecording_ = false;
    pending_ = note;
    setRecordingSongID(std::nullopt);
    setRecordingIdea(true);
    setRecordingTitle(take.title);
    takes_.setPhase(TakesModel::Phase::recording);
    // As a take's: the idea keeps what comes from the press on, once its input is open.
    openRecorder(take.id,
                 takes_.recorder().opening(take.id, note, [at = HostClock::now()] { return at; }));
}

bool TakeRecording::isRecordingTake(const UUID& take) const {
    return (takes_.phase() == TakesModel::Phase::countingIn ||
            takes_.phase() == TakesModel::Phase::recording) &&
           pending_ && pending_->take.id == take;
}

void TakeRecording::pollSource(const UUID& take, StartSource source, int pollsLeft,
                               std::function<void(HostTime)> then) {
    const HostTime at = source();
    // A take stopped meanwhile (or followed by another) polls no further.
    if (at.value() != 0 || pollsLeft <= 0 || !isRecordingTake(take)) {
        then(at);
        return;
    }
    takes_.model().clock()->singleShot(
        sourcePollInterval, this,
        [this, take, source = std::move(source), pollsLeft, then = std::move(then)]() mutable {
            pollSource(take, std::move(source), pollsLeft - 1, std::move(then));
        });
}

void TakeRecording::playClickPart(const UUID& take, const InstrumentPart& part,
                                  std::shared_ptr<const SongNode> song, StartSource source,
                                  std::optional<QuarterNotes> downbeat,
                                  std::function<void()> then) {
    const auto play = [this, take, part, song](bool known, QuarterNotes at) {
        const bool recording = known && isRecordingTake(take);
        if (recording && playBeatAsClick && playBeatAsClick(part, *song, at)) {
            clickPartID_ = part.id;
            return;
        }
        // The beat can't sound: the take has the plain click in its place.
        if (recording) clickSilentDuringTake_ = false;
        takes_.metronome().engine().renderer().setQuietAfterDownbeat(clickSilentDuringTake_);
    };
    if (downbeat) {
        play(true, *downbeat);
        then();
        return;
    }
    pollSource(take, std::move(source), sourcePolls,
               [this, play, then = std::move(then)](HostTime at) {
                   play(at.value() != 0, takes_.metronome().engine().signal()->downbeatQuarter());
                   then();
               });
}

void TakeRecording::playLayers(const UUID& take, std::vector<Take> layers, const SongNode& song,
                               bool usesClick, StartSource source, std::function<void()> then) {
    pollSource(
        take, source, sourcePolls,
        [this, take, layers = std::move(layers), folder = song.takesFolder(), usesClick, source,
         then = std::move(then)](HostTime) {
            const HostTime at = source();
            // Layers that started after the stop would play on with nothing recorded.
            if (at.value() == 0 || !isRecordingTake(take)) return then();
            std::vector<TakePlayer::Track> tracks;
            for (const Take& layer : layers) {
                Seconds startAt = layer.latencyOffset;
                if (usesClick) startAt = startAt + layer.downbeatOffset.value_or(Seconds(0));
                tracks.push_back(TakePlayer::Track{
                    OfflinePlayback::playableURL(folder / layer.file, takes_.model().library()),
                    startAt, 1});
            }
            try {
                player().play(tracks, at);
            } catch (const std::exception& error) {
                takes_.setErrorMessage(text(layersFailurePrefix) +
                                       QString::fromStdString(error.what()));
            }
            then();
        });
}

void TakeRecording::waitForDownbeat(const UUID& take) {
    if (takes_.phase() != TakesModel::Phase::countingIn || !isRecordingTake(take)) return;
    const auto& sink = takes_.recorder().sink();
    if (sink && sink->framesRecorded() > 0) {
        takes_.setPhase(TakesModel::Phase::recording);
        return;
    }
    takes_.model().clock()->singleShot(downbeatPollInterval, this,
                                       [this, take] { waitForDownbeat(take); });
}

void TakeRecording::watchCapture(const UUID& take) {
    if (!isRecordingTake(take)) return;
    // The take stops at the first write that failed; what was written before is filed.
    if (takes_.recorder().failure() != RecordingSink::Failure::none) {
        stopRecording();
        return;
    }
    takes_.model().clock()->singleShot(capturePollInterval, this,
                                       [this, take] { watchCapture(take); });
}

QFuture<void> TakeRecording::stopRecording() {
    auto done = startedPromise<void>();
    if ((takes_.phase() != TakesModel::Phase::countingIn &&
         takes_.phase() != TakesModel::Phase::recording) ||
        !pending_)
        return finished(done);
    // Asked while the click still runs, as a stopped engine reports no latency; the sound
    // system answers on the engine's own thread.
    const std::shared_future<Seconds> outputLatency =
        takes_.metronome().engine().engine().askOutputLatency();
    takes_.setPhase(TakesModel::Phase::saving);
    if (player_) player_->stop();
    TakeRecorder::Halted halted = takes_.recorder().halt();
    // Said as the take stops, while the disk may still be writing what came before.
    told_.reset();
    if (const auto failure = takes_.recorder().failure(); failure != RecordingSink::Failure::none)
        tell(TakeRecorder::failureMessage(failure, takes_.recorder().stoppedLength()));
    stopClick();
    RecordingNote note = std::move(*pending_);
    pending_.reset();
    const double nudge = storedNudge(takes_.model().defaults()) / 1000;
    note.take.createdAt = std::chrono::system_clock::now();
    struct Stopped {
        TakeRecorder::Closed closed;
        Seconds outputLatency{0};
    };
    // The input lets go of its device and the file is closed once the disk has caught up,
    // and converted, behind the stopped take.
    runInBackground(
        takes_.model().pool(), this, TaskPriority::userInitiated,
        [halted = std::move(halted), outputLatency] {
            Stopped stopped{halted.close()};
            if (stopped.closed.file)
                stopped.closed.file = TakeRecorder::compress(*stopped.closed.file);
            stopped.outputLatency = outputLatency.get();
            return stopped;
        },
        [this, note = std::move(note), nudge, done](Outcome<Stopped> outcome) mutable {
            const Stopped stopped = outcome.value.value_or(Stopped{});
            // The input's frames are stamped when they were captured, so only the output's
            // delay lies between the click's host times and what was played on it.
            const double offset = nudge + stopped.outputLatency.value();
            note.take.latencyOffset =
                Seconds(std::clamp(std::isfinite(offset) ? offset : 0.0, 0.0, 2.0));
            fileStopped(std::move(note), stopped.closed, done);
        });
    return done->future();
}

void TakeRecording::stopClick() {
    ClickRenderer& renderer = takes_.metronome().engine().renderer();
    renderer.disarm();
    renderer.setQuietAfterDownbeat(false);
    clickSilentDuringTake_ = false;
    if (std::exchange(clickStartedByRecording_, false)) takes_.metronome().stop();
    if (const auto clickPart = std::exchange(clickPartID_, std::nullopt);
        clickPart && stopClickPart)
        stopClickPart(*clickPart);
}

void TakeRecording::tell(const std::string& message) {
    told_ = QString::fromStdString(message);
    takes_.setErrorMessage(told_);
}

void TakeRecording::fileStopped(RecordingNote note, TakeRecorder::Closed closed,
                                std::shared_ptr<QPromise<void>> done) {
    takes_.recorder().noteClosed(closed);
    // A write that failed while the disk caught up kept less than was said at the stop; a
    // file that doesn't open kept nothing.
    if (closed.failure != RecordingSink::Failure::none) {
        const std::string message =
            TakeRecorder::failureMessage(closed.failure, closed.file ? closed.length : Seconds(0));
        if (QString::fromStdString(message) != told_) tell(message);
    }
    takes_.recorder().forgetFiles();
    // The take stays "saving" until it is filed, so no second take starts into its song
    // while the first is moved there and its record written.
    if (closed.file) {
        takes_.fileRecording(note, *closed.file, [this, done] {
            clearRecordingState();
            done->finish();
        });
        return;
    }
    clearRecordingState();
    done->finish();
}

void TakeRecording::clearRecordingState() {
    takes_.setPhase(TakesModel::Phase::idle);
    setRecordingSongID(std::nullopt);
    setRecordingIdea(false);
}

void TakeRecording::setRecordingSongID(std::optional<UUID> id) {
    if (id == recordingSongID_) return;
    recordingSongID_ = id;
    emit recordingSongIDChanged();
}

void TakeRecording::setRecordingTitle(std::string title) {
    if (title == recordingTitle_) return;
    recordingTitle_ = std::move(title);
    emit recordingTitleChanged();
}

void TakeRecording::setRecordingIdea(bool idea) {
    if (idea == recordingIdea_) return;
    recordingIdea_ = idea;
    emit recordingIdeaChanged();
}

TakePlayer& TakeRecording::player() {
    if (!player_) player_ = std::make_unique<TakePlayer>(takes_.metronome().engine());
    return *player_;
}

}  // namespace cadrillo
