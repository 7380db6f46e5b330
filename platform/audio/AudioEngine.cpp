#include "platform/audio/AudioEngine.h"

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <mutex>

#include "platform/audio/DeviceOutputStream.h"
#include "platform/audio/DeviceWatch.h"

namespace cadrillo {

// What the streams of one start tell of their delay, once.
struct AudioEngine::StartDelay {
    std::promise<std::optional<Seconds>> promise;
    std::shared_future<std::optional<Seconds>> told = promise.get_future().share();
    std::once_flag settled;
    void settle(std::optional<Seconds> latency) {
        std::call_once(settled, [&] { promise.set_value(latency); });
    }
};

struct AudioEngine::Shared {
    // The stream and its watch, put in place by the opening thread, the output wanted and
    // the number of the current start: under streamMutex, which is never held while the
    // sound system is asked or a callback runs.
    std::mutex streamMutex;
    std::shared_ptr<DeviceOutputStream> stream;
    std::unique_ptr<DeviceWatch> watch;
    std::optional<std::string> device;
    std::uint64_t start = 0;
    // The opening thread's jobs.
    std::mutex openerMutex;
    std::condition_variable openerWake;
    std::deque<std::function<void()>> jobs;
    bool busy = false;
    bool stopping = false;
    // The current start's delay and the latest one told: under latencyMutex, held only to
    // read or write them.
    std::mutex latencyMutex;
    std::shared_ptr<StartDelay> delay = std::make_shared<StartDelay>();
    bool delayCounts = false;
    std::optional<Seconds> latency;
    // The callbacks as the latest start took them.
    std::mutex callbackMutex;
    std::function<void(std::uint64_t, std::string)> onStartFailure;
    std::function<void()> onConfigurationChange;

    Shared() { delay->settle(std::nullopt); }

    std::uint64_t currentStart() {
        std::lock_guard lock(streamMutex);
        return start;
    }
    std::shared_ptr<DeviceOutputStream> currentStream() {
        std::lock_guard lock(streamMutex);
        return stream;
    }

    void runJobs() {
        std::unique_lock lock(openerMutex);
        while (true) {
            openerWake.wait(lock, [&] { return stopping || !jobs.empty(); });
            if (jobs.empty()) return;
            auto next = std::move(jobs.front());
            jobs.pop_front();
            busy = true;
            lock.unlock();
            next();
            next = nullptr;
            lock.lock();
            busy = false;
            openerWake.notify_all();
        }
    }

    // A new start's delay, untold (offline: 0).
    std::shared_ptr<StartDelay> beginDelay(bool offline) {
        auto made = std::make_shared<StartDelay>();
        // Offline, a rendered frame is the frame heard.
        if (offline) made->settle(Seconds(0));
        std::lock_guard lock(latencyMutex);
        delay = made;
        delayCounts = true;
        latency = offline ? std::optional(Seconds(0)) : std::nullopt;
        return made;
    }
    // The current start's delay counts no more; gives it, for settling.
    std::shared_ptr<StartDelay> endDelay() {
        std::lock_guard lock(latencyMutex);
        delayCounts = false;
        latency.reset();
        return delay;
    }
    // What a stream of the start is given to tell its delay with.
    static std::function<void(Seconds)> tellerFor(std::weak_ptr<Shared> shared,
                                                  std::shared_ptr<StartDelay> delay) {
        return [shared = std::move(shared), delay = std::move(delay)](Seconds told) {
            if (const auto live = shared.lock()) {
                std::lock_guard lock(live->latencyMutex);
                if (live->delay == delay && live->delayCounts) live->latency = told;
            }
            delay->settle(told);
        };
    }

    // Tells the failure of the start, unless a pause or another start overtook it.
    void failed(std::uint64_t of, const std::string& reason) {
        std::function<void(std::uint64_t, std::string)> tell;
        {
            std::lock_guard lock(callbackMutex);
            tell = onStartFailure;
        }
        if (tell && currentStart() == of) tell(of, reason);
    }
    // A watch of the start that is over (the engine paused or gone) tells no one.
    static std::unique_ptr<DeviceWatch> watchFor(std::weak_ptr<Shared> shared, std::uint64_t of) {
        return std::make_unique<DeviceWatch>([shared = std::move(shared), of] {
            const auto live = shared.lock();
            if (!live) return;
            std::function<void()> tell;
            {
                std::lock_guard lock(live->callbackMutex);
                tell = live->onConfigurationChange;
            }
            if (tell && live->currentStart() == of) tell();
        });
    }

    void openInBackground(const std::weak_ptr<Shared>& self, std::shared_ptr<Pull> pull,
                          std::uint64_t of, std::shared_ptr<StartDelay> startDelay);
};

AudioEngine::AudioEngine(double sampleRate)
    : sampleRate_(sampleRate > 0 ? sampleRate : defaultSampleRate),
      mainMixer_(std::make_shared<AudioMixerNode>(maxFramesPerCycle)),
      pull_(std::make_shared<Pull>(sampleRate_, mainMixer_)),
      shared_(std::make_shared<Shared>()) {
    mixers_.push_back(mainMixer_);
}

AudioEngine::~AudioEngine() {
    pause();
    {
        std::lock_guard lock(shared_->openerMutex);
        shared_->stopping = true;
    }
    shared_->openerWake.notify_all();
    // The opening thread goes on with what it was given, which holds the shared part, and
    // the reaper joins it once that is done: the caller never waits for the sound system.
}

void AudioEngine::post(std::function<void()> job) {
    std::lock_guard lock(shared_->openerMutex);
    shared_->jobs.push_back(std::move(job));
    if (!opener_.joinable()) opener_ = ReapedThread([shared = shared_] { shared->runJobs(); });
    shared_->openerWake.notify_all();
}

void AudioEngine::waitForOpening() {
    std::unique_lock lock(shared_->openerMutex);
    shared_->openerWake.wait(lock, [&] { return shared_->jobs.empty() && !shared_->busy; });
}

void AudioEngine::askInBackground(Question question) {
    if (offline_) return;
    post([shared = shared_.get(), stream = shared_->currentStream(),
          question = std::move(question)] {
        auto answer = question(stream != nullptr, stream ? stream->deviceUID() : std::nullopt);
        if (!answer) return;
        std::lock_guard lock(shared->streamMutex);
        shared->device = std::move(answer);
    });
}

std::uint64_t AudioEngine::currentStart() const {
    return shared_->currentStart();
}

void AudioEngine::remember(const std::shared_ptr<AudioNode>& node) {
    if (auto asMixer = std::dynamic_pointer_cast<AudioMixerNode>(node)) mixers_.push_back(asMixer);
    if (auto asEffect = std::dynamic_pointer_cast<AudioEffectNode>(node))
        effects_.push_back(asEffect);
}

void AudioEngine::connect(std::shared_ptr<AudioNode> node, AudioMixerNode* mixer) {
    remember(node);
    (mixer ? *mixer : *mainMixer_).addInput(std::move(node));
}

void AudioEngine::connect(std::shared_ptr<AudioNode> node, AudioEffectNode& effect) {
    remember(node);
    effect.setInput(std::move(node));
}

void AudioEngine::disconnect(const AudioNode& node) {
    for (const auto& mixer : mixers_)
        mixer->removeInput(node);
    for (const auto& effect : effects_)
        if (effect->input().get() == &node) effect->setInput(nullptr);
    const auto same = [&](const auto& held) { return held.get() == &node; };
    std::erase_if(mixers_, [&](const auto& m) { return m != mainMixer_ && same(m); });
    std::erase_if(effects_, same);
}

void AudioEngine::releaseHandedBack() {
    for (const auto& mixer : mixers_)
        mixer->releaseHandedBack();
    for (const auto& effect : effects_)
        effect->releaseHandedBack();
}

void AudioEngine::enableOfflineRendering() {
    if (!running_) offline_ = true;
}

std::optional<std::string> AudioEngine::currentOutputDevice() const {
    const auto stream = shared_->currentStream();
    return stream ? stream->deviceUID() : std::nullopt;
}

bool AudioEngine::watchesDevices() const {
    std::lock_guard lock(shared_->streamMutex);
    return shared_->watch != nullptr;
}

void AudioEngine::setOutputDevice(std::optional<std::string> uid) {
    outputDevice_ = uid;
    std::shared_ptr<DeviceOutputStream> stream;
    {
        std::lock_guard lock(shared_->streamMutex);
        // A stream opening now looks at it as it is put in place.
        shared_->device = std::move(uid);
        stream = shared_->stream;
    }
    if (stream && outputDevice_)
        post([stream = std::move(stream), device = *outputDevice_] { stream->moveTo(device); });
}

void AudioEngine::start() {
    if (running_) return;
    pull_->firstCycle.store(0, std::memory_order_release);
    pull_->renderedUntil.store(0, std::memory_order_release);
    const auto delay = shared_->beginDelay(offline_);
    if (!offline_) {
        {
            std::lock_guard lock(shared_->callbackMutex);
            shared_->onStartFailure = onStartFailure;
            shared_->onConfigurationChange = onConfigurationChange;
        }
        // A stream still closing in the background, or answering for its latency there,
        // lets go of the device first.
        waitForOpening();
        std::unique_ptr<DeviceOutputStream> stream;
        try {
            stream = std::make_unique<DeviceOutputStream>(pull_, outputDevice_, true,
                                                          Shared::tellerFor(shared_, delay));
        } catch (...) {
            shared_->endDelay()->settle(std::nullopt);
            throw;
        }
        const std::uint64_t start = shared_->currentStart() + 1;
        auto watch = Shared::watchFor(shared_, start);
        std::lock_guard lock(shared_->streamMutex);
        shared_->start = start;
        shared_->stream = std::move(stream);
        shared_->watch = std::move(watch);
    }
    running_ = true;
}

void AudioEngine::startInBackground() {
    if (running_) return;
    if (offline_) return start();
    pull_->firstCycle.store(0, std::memory_order_release);
    pull_->renderedUntil.store(0, std::memory_order_release);
    background_ = true;
    {
        std::lock_guard lock(shared_->callbackMutex);
        shared_->onStartFailure = onStartFailure;
        shared_->onConfigurationChange = onConfigurationChange;
    }
    auto delay = shared_->beginDelay(false);
    std::uint64_t start = 0;
    {
        std::lock_guard lock(shared_->streamMutex);
        start = ++shared_->start;
    }
    running_ = true;
    post([shared = shared_.get(), self = std::weak_ptr<Shared>(shared_), pull = pull_, start,
          delay = std::move(delay)]() mutable {
        shared->openInBackground(self, std::move(pull), start, std::move(delay));
    });
}

void AudioEngine::startAgain() {
    if (background_)
        startInBackground();
    else
        start();
}

void AudioEngine::Shared::openInBackground(const std::weak_ptr<Shared>& self,
                                           std::shared_ptr<Pull> pull, std::uint64_t of,
                                           std::shared_ptr<StartDelay> startDelay) {
    std::optional<std::string> wanted;
    {
        // Paused (or started again) before its turn came: nothing to open.
        std::lock_guard lock(streamMutex);
        if (of != start) return;
        wanted = device;
    }
    // Started only once it is known to be still wanted, so it pulls the engine from its
    // first buffer: a stream that played silence first would have filled the sound server
    // with it, and the first cycle would be heard only behind all of it.
    std::shared_ptr<DeviceOutputStream> opened;
    try {
        opened = std::make_shared<DeviceOutputStream>(std::move(pull), wanted, false,
                                                      tellerFor(self, startDelay));
    } catch (const std::exception& failure) {
        startDelay->settle(std::nullopt);
        failed(of, failure.what());
        return;
    }
    std::optional<std::string> movedMeanwhile;
    {
        std::lock_guard lock(streamMutex);
        // Paused meanwhile: the stream closes here as the job ends, never started.
        if (of != start) return;
        stream = opened;
        if (device != wanted) movedMeanwhile = device;
    }
    // Another output chosen while it opened; one chosen from now on moves the stream itself.
    if (movedMeanwhile) opened->moveTo(*movedMeanwhile);
    // Started outside the lock, as it waits for the sound system: a pause meanwhile takes
    // the stream and closes it in the next job, and a stream no longer pulling the engine
    // plays silence until then.
    try {
        opened->start();
    } catch (const std::exception& failure) {
        {
            std::lock_guard lock(streamMutex);
            if (stream == opened) stream.reset();
        }
        startDelay->settle(std::nullopt);
        failed(of, failure.what());
        return;
    }
    // Made once the stream plays, as its first look at the devices takes a while.
    auto made = watchFor(self, of);
    std::lock_guard lock(streamMutex);
    // Paused meanwhile: the watch goes as the job ends.
    if (of == start) watch = std::move(made);
}

void AudioEngine::pause() {
    std::shared_ptr<DeviceOutputStream> stream;
    std::shared_ptr<DeviceWatch> watch;
    {
        std::lock_guard lock(shared_->streamMutex);
        ++shared_->start;
        stream = std::move(shared_->stream);
        watch = std::move(shared_->watch);
    }
    std::shared_ptr<StartDelay> delay = shared_->endDelay();
    running_ = false;
    if (stream) stream->stopPulling();
    // Closing waits for the sound system: a stream opened in the background closes there,
    // telling its delay first if it has not yet; elsewhere an untold delay stays untold.
    if (background_ && (stream || watch)) {
        post([stream = std::move(stream), watch = std::move(watch),
              delay = std::move(delay)]() mutable {
            watch.reset();
            if (stream) stream->tellUntold();
            stream.reset();
            delay->settle(std::nullopt);
        });
        return;
    }
    watch.reset();
    stream.reset();
    delay->settle(std::nullopt);
}

std::optional<Seconds> AudioEngine::outputLatency() const {
    std::lock_guard lock(shared_->latencyMutex);
    return shared_->latency;
}

std::shared_future<std::optional<Seconds>> AudioEngine::outputLatencyOnceKnown() const {
    std::lock_guard lock(shared_->latencyMutex);
    return shared_->delay->told;
}

std::shared_future<Seconds> AudioEngine::askOutputLatency() {
    std::shared_ptr<DeviceOutputStream> stream = shared_->currentStream();
    if (!stream && running_ && !offline_) {
        // Still opening: the delay the stream tells once it plays, waited for by whoever
        // takes the answer.
        return std::async(
                   std::launch::deferred,
                   [known = outputLatencyOnceKnown()] { return known.get().value_or(Seconds(0)); })
            .share();
    }
    auto answer = std::make_shared<std::promise<Seconds>>();
    std::shared_future<Seconds> told = answer->get_future().share();
    if (!stream) {
        answer->set_value(Seconds(0));
        return told;
    }
    // Posted before any pause's close, so the stream still runs when it is asked. Always
    // answered, so a caller waiting on its pool never loses what it waits beside: a
    // question the sound system refuses tells no delay, as a stopped engine does.
    post([stream = std::move(stream), answer] {
        Seconds latency(0);
        try {
            latency = stream->latency();
        } catch (const std::exception&) {
        }
        answer->set_value(latency);
    });
    return told;
}

HostTime AudioEngine::earliestStart(HostTime now) const {
    if (offline_) return now;
    return HostTime(std::max(now.value(), pull_->renderedUntil.load(std::memory_order_acquire)));
}

void AudioEngine::renderOffline(SampleFrames frames, HostTime hostTime,
                                std::span<float* const> out) {
    std::int64_t done = 0;
    while (done < frames.value()) {
        const auto piece = std::min<std::int64_t>(frames.value() - done, maxFramesPerCycle);
        const HostTime at(hostTime.value() +
                          static_cast<std::uint64_t>(
                              toHostTime(toSeconds(SampleFrames(done), sampleRate_)).value()));
        float* pieceOut[AudioNode::channelCount] = {};
        for (std::size_t c = 0; c < std::min(out.size(), AudioNode::channelCount); ++c)
            pieceOut[c] = out[c] ? out[c] + done : nullptr;
        mainMixer_->prepareOffline(RenderCycle{SampleFrames(piece), at, sampleRate_});
        render(SampleFrames(piece), pieceOut, at);
        done += piece;
    }
}

void AudioEngine::render(SampleFrames frames, std::span<float* const> out, HostTime hostTime) {
    pull_->render(frames, out, hostTime);
}

void AudioEngine::Pull::render(SampleFrames frames, std::span<float* const> out,
                               HostTime hostTime) {
    if (firstCycle.load(std::memory_order_relaxed) == 0)
        firstCycle.store(hostTime.value(), std::memory_order_release);
    mixer_->render(RenderCycle{frames, hostTime, sampleRate_}, out);
    renderedUntil.store(hostTime.value() + static_cast<std::uint64_t>(
                                               toHostTime(toSeconds(frames, sampleRate_)).value()),
                        std::memory_order_release);
}

}  // namespace cadrillo
