#include "platform/audio/AudioEngine.h"

#include <algorithm>

#include "platform/audio/DeviceOutputStream.h"
#include "platform/audio/DeviceWatch.h"

namespace cadrillo {

AudioEngine::AudioEngine(double sampleRate)
    : sampleRate_(sampleRate > 0 ? sampleRate : defaultSampleRate),
      mainMixer_(std::make_shared<AudioMixerNode>(maxFramesPerCycle)),
      delay_(std::make_shared<StartDelay>()) {
    mixers_.push_back(mainMixer_);
    delay_->settle(std::nullopt);
}

AudioEngine::~AudioEngine() {
    pause();
    {
        std::lock_guard lock(openerMutex_);
        openerStopping_ = true;
    }
    openerWake_.notify_all();
    if (opener_.joinable()) opener_.join();
}

void AudioEngine::post(std::function<void()> job) {
    std::lock_guard lock(openerMutex_);
    openerJobs_.push_back(std::move(job));
    if (!opener_.joinable()) {
        opener_ = std::thread([this] {
            std::unique_lock lock(openerMutex_);
            while (true) {
                openerWake_.wait(lock, [&] { return openerStopping_ || !openerJobs_.empty(); });
                if (openerJobs_.empty()) return;
                auto next = std::move(openerJobs_.front());
                openerJobs_.pop_front();
                openerBusy_ = true;
                lock.unlock();
                next();
                next = nullptr;
                lock.lock();
                openerBusy_ = false;
                openerWake_.notify_all();
            }
        });
    }
    openerWake_.notify_all();
}

void AudioEngine::waitForOpening() {
    std::unique_lock lock(openerMutex_);
    openerWake_.wait(lock, [&] { return openerJobs_.empty() && !openerBusy_; });
}

std::uint64_t AudioEngine::currentStart() const {
    std::lock_guard lock(streamMutex_);
    return start_;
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
    std::shared_ptr<DeviceOutputStream> stream;
    {
        std::lock_guard lock(streamMutex_);
        stream = stream_;
    }
    return stream ? stream->deviceUID() : std::nullopt;
}

void AudioEngine::setOutputDevice(std::optional<std::string> uid) {
    outputDevice_ = std::move(uid);
    std::shared_ptr<DeviceOutputStream> stream;
    {
        std::lock_guard lock(streamMutex_);
        stream = stream_;
    }
    if (stream && outputDevice_)
        post([stream = std::move(stream), device = *outputDevice_] { stream->moveTo(device); });
}

std::shared_ptr<AudioEngine::StartDelay> AudioEngine::beginDelay() {
    auto delay = std::make_shared<StartDelay>();
    // Offline, a rendered frame is the frame heard.
    if (offline_) delay->settle(Seconds(0));
    std::lock_guard lock(latencyMutex_);
    delay_ = delay;
    delayCounts_ = true;
    latency_ = offline_ ? std::optional(Seconds(0)) : std::nullopt;
    return delay;
}

std::shared_ptr<AudioEngine::StartDelay> AudioEngine::endDelay() {
    std::lock_guard lock(latencyMutex_);
    delayCounts_ = false;
    latency_.reset();
    return delay_;
}

std::function<void(Seconds)> AudioEngine::tellerFor(std::shared_ptr<StartDelay> delay) {
    return [this, delay = std::move(delay)](Seconds latency) {
        {
            std::lock_guard lock(latencyMutex_);
            if (delay_ == delay && delayCounts_) latency_ = latency;
        }
        delay->settle(latency);
    };
}

void AudioEngine::start() {
    if (running_) return;
    firstCycle_.store(0, std::memory_order_release);
    renderedUntil_.store(0, std::memory_order_release);
    const auto delay = beginDelay();
    if (!offline_) {
        // A stream still closing in the background, or answering for its latency there,
        // lets go of the device first.
        waitForOpening();
        std::unique_ptr<DeviceOutputStream> stream;
        try {
            stream =
                std::make_unique<DeviceOutputStream>(*this, outputDevice_, true, tellerFor(delay));
        } catch (...) {
            endDelay()->settle(std::nullopt);
            throw;
        }
        auto watch = std::make_unique<DeviceWatch>([this] {
            if (onConfigurationChange) onConfigurationChange();
        });
        std::lock_guard lock(streamMutex_);
        ++start_;
        stream_ = std::move(stream);
        watch_ = std::move(watch);
    }
    running_ = true;
}

void AudioEngine::startInBackground() {
    if (running_) return;
    if (offline_) return start();
    firstCycle_.store(0, std::memory_order_release);
    renderedUntil_.store(0, std::memory_order_release);
    background_ = true;
    auto delay = beginDelay();
    std::uint64_t start = 0;
    {
        std::lock_guard lock(streamMutex_);
        start = ++start_;
    }
    running_ = true;
    post([this, start, device = outputDevice_, delay = std::move(delay)]() mutable {
        openInBackground(start, std::move(device), std::move(delay));
    });
}

void AudioEngine::startAgain() {
    if (background_)
        startInBackground();
    else
        start();
}

void AudioEngine::failed(std::uint64_t start, const std::string& reason) {
    if (onStartFailure && currentStart() == start) onStartFailure(start, reason);
}

void AudioEngine::openInBackground(std::uint64_t start, std::optional<std::string> device,
                                   std::shared_ptr<StartDelay> delay) {
    {
        // Paused (or started again) before its turn came: nothing to open.
        std::lock_guard lock(streamMutex_);
        if (start != start_) return;
    }
    // Started only once it is known to be still wanted, so it pulls the engine from its
    // first buffer: a stream that played silence first would have filled the sound server
    // with it, and the first cycle would be heard only behind all of it.
    std::shared_ptr<DeviceOutputStream> stream;
    try {
        stream = std::make_shared<DeviceOutputStream>(*this, device, false, tellerFor(delay));
    } catch (const std::exception& failure) {
        delay->settle(std::nullopt);
        failed(start, failure.what());
        return;
    }
    {
        std::lock_guard lock(streamMutex_);
        // Paused meanwhile: the stream closes here as the job ends, never started.
        if (start != start_) return;
        stream_ = stream;
    }
    // Started outside the lock, as it waits for the sound system: a pause meanwhile takes
    // the stream and closes it in the next job, and a stream no longer pulling the engine
    // plays silence until then.
    try {
        stream->start();
    } catch (const std::exception& failure) {
        {
            std::lock_guard lock(streamMutex_);
            if (stream_ == stream) stream_.reset();
        }
        delay->settle(std::nullopt);
        failed(start, failure.what());
        return;
    }
    // Made once the stream plays, as its first look at the devices takes a while.
    auto watch = std::make_unique<DeviceWatch>([this] {
        if (onConfigurationChange) onConfigurationChange();
    });
    std::lock_guard lock(streamMutex_);
    // Paused meanwhile: the watch goes as the job ends.
    if (start == start_) watch_ = std::move(watch);
}

void AudioEngine::pause() {
    std::shared_ptr<DeviceOutputStream> stream;
    std::shared_ptr<DeviceWatch> watch;
    {
        std::lock_guard lock(streamMutex_);
        ++start_;
        stream = std::move(stream_);
        watch = std::move(watch_);
    }
    std::shared_ptr<StartDelay> delay = endDelay();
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
    std::lock_guard lock(latencyMutex_);
    return latency_;
}

std::shared_future<std::optional<Seconds>> AudioEngine::outputLatencyOnceKnown() const {
    std::lock_guard lock(latencyMutex_);
    return delay_->told;
}

std::shared_future<Seconds> AudioEngine::askOutputLatency() {
    std::shared_ptr<DeviceOutputStream> stream;
    {
        std::lock_guard lock(streamMutex_);
        stream = stream_;
    }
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
    return HostTime(std::max(now.value(), renderedUntil_.load(std::memory_order_acquire)));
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
    if (firstCycle_.load(std::memory_order_relaxed) == 0)
        firstCycle_.store(hostTime.value(), std::memory_order_release);
    mainMixer_->render(RenderCycle{frames, hostTime, sampleRate_}, out);
    renderedUntil_.store(hostTime.value() + static_cast<std::uint64_t>(
                                                toHostTime(toSeconds(frames, sampleRate_)).value()),
                         std::memory_order_release);
}

}  // namespace cadrillo
