/*
 * Plays a take's source files in step. Each file has its own player node; the nodes feed a submix,
 * which goes through the time-pitch unit to the engine's output. load() builds the tracks, play()
 * schedules what remains of each from a position and gives them a common start, and seeking while
 * playing simply plays again. The position is worked out from host times, not counted. Each stop
 * raises a generation number, so answers from segments scheduled earlier are recognised and
 * dropped, and the end is announced only once the last frame has been heard.
 */
#include "app/player/MusicEngine.h"

#include <QTimer>

#include <algorithm>
#include <cmath>

#include "app/audio/EngineThreads.h"
#include "app/audio/OutputFollow.h"
#include "app/base/BackgroundTask.h"
#include "core/analysis/AudioFileOpening.h"
#include "core/render/HostClock.h"
#include "platform/audio/AudioEngine.h"
#include "platform/audio/AudioPlayerNode.h"
#include "platform/audio/SystemAudioFileOpener.h"
#include "platform/audio/TimePitchNode.h"

namespace cadrillo {

namespace {

std::unique_ptr<AudioFileReader> openFile(const std::filesystem::path& url) {
    SystemAudioFileOpener opener;
    return AudioFileOpening::open(url, opener);
}

}  // namespace

MusicEngine::MusicEngine(const UserDefaults& defaults, QObject* parent)
    : MusicEngine(std::make_shared<AudioEngine>(), &defaults, HostClock::now, parent) {}

MusicEngine::MusicEngine(std::shared_ptr<AudioEngine> engine, const UserDefaults* defaults,
                         std::function<HostTime()> now, QObject* parent)
    : QObject(parent),
      engine_(std::move(engine)),
      submix_(std::make_shared<AudioMixerNode>(AudioEngine::maxFramesPerCycle)),
      timePitch_(
          std::make_shared<TimePitchNode>(engine_->sampleRate(), AudioEngine::maxFramesPerCycle)),
      now_(std::move(now)) {
    engine_->connect(timePitch_);
    engine_->connect(submix_, *timePitch_);
    // Without defaults, as in offline(), the engine neither follows the output device nor reports
    // configuration changes and start failures here.
    if (defaults) {
        outputObserver_ = OutputFollow::follow(engine_, *defaults, this);
        EngineThreads::answerOwner(
            *engine_, this, [this] { handleConfigurationChange(); },
            [this](std::uint64_t start, const std::string& reason) {
                handleStartFailure(start, reason);
            });
    }
}

std::unique_ptr<MusicEngine> MusicEngine::offline(std::function<HostTime()> now,
                                                  double sampleRate) {
    auto engine = std::make_shared<AudioEngine>(sampleRate);
    engine->enableOfflineRendering();
    return std::unique_ptr<MusicEngine>(
        new MusicEngine(std::move(engine), nullptr, std::move(now), nullptr));
}

MusicEngine::~MusicEngine() {
    QObject::disconnect(outputObserver_);
    stop();
    // The engine is shared and may outlive this object, so its callback into it is cleared.
    engine_->onConfigurationChange = nullptr;
}

AudioMixerNode& MusicEngine::mainMixer() {
    return engine_->mainMixer();
}

void MusicEngine::stopPlayers() {
    // Raised before the nodes are stopped: a finished-segment answer already on its way carries
    // the old number and is ignored by segmentFinished().
    ++generation_;
    for (const auto& track : tracks_) {
        track.node->releaseHandedBack();
        track.node->stop();
    }
    unfinished_ = 0;
}

void MusicEngine::stop() {
    stopPlayers();
    isPlaying_ = false;
    engine_->pause();
}

void MusicEngine::load(const std::vector<TakeMix::Source>& sources) {
    // The old tracks are stopped and removed before any new file is opened, so a load that throws
    // leaves the engine empty, not on the previous take.
    stop();
    for (const auto& track : tracks_)
        engine_->disconnect(*track.node);
    tracks_.clear();
    engine_->releaseHandedBack();
    for (std::size_t i = 0; i < sources.size(); ++i) {
        const auto& source = sources[i];
        std::unique_ptr<AudioFileReader> file;
        try {
            file = openFile(source.url);
        } catch (...) {
            // The first source is required and its failure reaches the caller; any other that
            // can't be opened is left out, and the take plays without it.
            if (i == 0) throw;
            continue;
        }
        auto node = std::make_shared<AudioPlayerNode>(engine_->sampleRate());
        node->setVolume(static_cast<float>(source.gain));
        engine_->connect(node, submix_.get());
        // Braced initialisers are evaluated left to right, so the rate and length are read before
        // the reader is moved away.
        tracks_.push_back(Track{std::move(node), source.url, file->sampleRate(), file->length(),
                                source.fileStart, std::move(file), Seconds(0)});
    }
    // The take lasts as long as its longest track, counted from the take's start. A 10-second file
    // with a fileStart of 2 contributes 8 seconds; with a fileStart of -2 it contributes 12.
    double longest = 0;
    for (const auto& track : tracks_)
        longest = std::max(longest, static_cast<double>(track.length.value()) / track.sampleRate -
                                        track.fileStart.value());
    duration_ = Seconds(tracks_.empty() ? 0.0 : longest);
    startTime_ = Seconds(0);
    pausedTime_ = Seconds(0);
}

void MusicEngine::schedule(Seconds second) {
    stopPlayers();
    startTime_ = second;
    timePitch_->reset();
    // Read after stopPlayers() has raised the number, so the segments scheduled below belong to
    // this round.
    const std::uint64_t generation = generation_;
    const MainThreadAnswer answer(this);
    for (auto& track : tracks_) {
        track.delay = Seconds(0);
        // The position within the file. At second 3 with a fileStart of 1.5, a 44100 Hz file is
        // read from frame 198450. With a fileStart of -5 the result is -2: the file is read from
        // frame 0, and the track is delayed by 2 seconds.
        const double heard = second.value() + track.fileStart.value();
        const double fileSeconds = static_cast<double>(track.length.value()) / track.sampleRate;
        if (heard >= fileSeconds) continue;
        const auto start =
            static_cast<std::int64_t>(std::max(heard, 0.0) * track.sampleRate);  // truncated
        const std::int64_t count = track.length.value() - start;
        if (count <= 0) continue;
        // A reader is handed over to the node with its segment, so from the second scheduling on
        // the file has to be opened again.
        if (!track.reader) {
            try {
                track.reader = openFile(track.url);
            } catch (...) {
                continue;  // gone since the load: it stays silent
            }
        }
        if (heard < 0) track.delay = Seconds(-heard);
        ++unfinished_;
        track.node->scheduleSegment(
            std::move(track.reader), SampleFrames(start), SampleFrames(count),
            [this, answer, generation] {
                answer.post([this, generation] { segmentFinished(generation); });
            });
    }
}

void MusicEngine::play(Seconds second) {
    timePitch_->waitUntilWarm();
    schedule(second);
    // This branch leaves startHost_ empty, which tells currentTime() to count from the stream's
    // first cycle. The other has a known start at once, because the engine already runs or is
    // rendered offline.
    if (!engine_->isRunning() && !engine_->isOffline()) {
        // A starting stream fills the sound server at once, its host times running ahead
        // of the clock, so a start read from the clock would fall among frames already
        // rendered: the players count from the stream's first cycle instead.
        for (const auto& track : tracks_)
            track.node->playAfterFirstCycle(startDelay + track.delay);
        engine_->startInBackground();
        startHost_.reset();
    } else {
        if (!engine_->isRunning()) engine_->start();
        startHost_ =
            HostTime(engine_->earliestStart(now_()).value() + toHostTime(startDelay).value());
        // All tracks count from one shared host time, each adding only its own delay; that keeps
        // files with different starts aligned.
        for (const auto& track : tracks_)
            track.node->play(HostTime(startHost_->value() + toHostTime(track.delay).value()));
    }
    isPlaying_ = true;
    // Clearing the paused position makes currentTime() follow the clock again.
    pausedTime_.reset();
}

void MusicEngine::pause() {
    if (!isPlaying_) return;
    // Read before anything is stopped, while the position still follows the running playback.
    pausedTime_ = currentTime();
    stopPlayers();
    isPlaying_ = false;
    engine_->pause();
}

void MusicEngine::seek(Seconds second) {
    // The target stays endMargin short of the end and never goes below 0; a take shorter than the
    // margin can only be sought to 0.
    const double last = std::max(duration_.value() - endMargin.value(), 0.0);
    const Seconds target(std::min(last, std::max(second.value(), 0.0)));
    if (isPlaying_) {
        play(target);
        return;
    }
    stopPlayers();
    startTime_ = target;
    pausedTime_ = target;
}

Seconds MusicEngine::currentTime() const {
    if (pausedTime_) return *pausedTime_;
    if (tracks_.empty()) return startTime_;
    // Until the output has played something, or the stream's first cycle is known, the position
    // stays at the requested start.
    const std::uint64_t played = timePitch_->playedHostTime();
    const std::uint64_t first = engine_->firstCycleHostTime().value();
    if (played == 0 || (!startHost_ && first == 0)) return startTime_;
    const std::uint64_t start =
        startHost_ ? startHost_->value() : first + toHostTime(startDelay).value();
    // The difference is taken as signed: just after a start, the played time can lie before it,
    // and unsigned ticks would wrap to a huge value. Such a negative time counts as 0. Started at
    // second 30 with 2 seconds played, the position is 32, and it never passes the duration.
    const double since =
        static_cast<double>(static_cast<std::int64_t>(played - start)) / hostTicksPerSecond;
    return Seconds(std::min(startTime_.value() + std::max(0.0, since), duration_.value()));
}

void MusicEngine::setSemitones(int semitones) {
    const int clamped = std::clamp(semitones, -maxSemitones, maxSemitones);
    // A semitone is 100 cents, so 3 semitones up set 300.
    timePitch_->setPitchCents(static_cast<float>(clamped * 100));
}

void MusicEngine::segmentFinished(std::uint64_t generation) {
    if (generation != generation_ || unfinished_ == 0) return;
    // The tracks may end at different times; only the last one to finish starts the wait for the
    // end.
    if (--unfinished_ > 0) return;
    awaitHeard(generation);
}

void MusicEngine::awaitHeard(std::uint64_t generation) {
    // Checked again on every call, since a stop, seek or new load may have come while the timer
    // ran.
    if (generation != generation_) return;
    const Seconds left = untilHeard();
    if (left.value() <= 0) {
        end();
        return;
    }
    // Offline the caller's pulls, not the clock, bring the rest out.
    const auto wait =
        engine_->isOffline()
            ? offlineEndPoll
            : std::chrono::milliseconds(static_cast<std::int64_t>(std::ceil(left.value() * 1000)));
    QTimer::singleShot(wait, this, [this, generation] { awaitHeard(generation); });
}

Seconds MusicEngine::untilHeard() const {
    // The host time up to which the longest-playing track was played back. With no such time, or
    // nothing played by the time-pitch unit, 0 is returned and the end follows at once.
    std::uint64_t last = 0;
    for (const auto& track : tracks_)
        if (const auto until = track.node->playedBackUntil()) last = std::max(last, until->value());
    const std::uint64_t played = timePitch_->playedHostTime();
    if (last == 0 || played == 0) return Seconds(0);
    // How far the time-pitch unit's output has yet to go to the mix's last frame (below
    // zero once it went past), in the output's time.
    const double rate = timePitch_->isBypassed() ? 1.0 : timePitch_->rate();
    // The remaining mix passes faster at a higher rate: 3 seconds of it at rate 1.5 take 2 seconds
    // of output.
    const double ahead =
        static_cast<double>(static_cast<std::int64_t>(last - played)) / hostTicksPerSecond / rate;
    if (engine_->isOffline()) return Seconds(ahead);
    // Until the stream has told its delay, the end is looked for again in a moment.
    const auto latency = engine_->outputLatency();
    if (!latency) return untoldDelayPoll;
    // The moment the last frame is heard: the output's host time, plus the rest, plus the device's
    // delay. Subtracting the present leaves the wait, which is zero or less once it has been
    // heard.
    const double heard = static_cast<double>(timePitch_->outputHostTime()) / hostTicksPerSecond +
                         ahead + latency->value();
    return Seconds(heard - static_cast<double>(now_().value()) / hostTicksPerSecond);
}

void MusicEngine::end() {
    isPlaying_ = false;
    pausedTime_ = duration_;
    engine_->pause();
    // Called last, so a listener that starts the next take from here doesn't have its new state
    // overwritten.
    if (onEnd) onEnd();
}

void MusicEngine::handleStartFailure(std::uint64_t start, const std::string& reason) {
    // A failure reported for an earlier start must not stop the one running now.
    if (!engine_->isRunning() || engine_->currentStart() != start) return;
    // Nothing was heard: the position stays where play() started.
    stopPlayers();
    isPlaying_ = false;
    pausedTime_ = startTime_;
    engine_->pause();
    if (onStartFailure) onStartFailure(reason);
}

void MusicEngine::handleConfigurationChange() {
    if (!isPlaying_) return;
    // The position is read before the players stop and is kept as both start and paused position,
    // so a later resume can continue from it.
    const Seconds position = currentTime();
    stopPlayers();
    isPlaying_ = false;
    startTime_ = position;
    pausedTime_ = position;
    if (onStopped) onStopped();
}

}  // namespace cadrillo
