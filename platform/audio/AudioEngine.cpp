#include "platform/audio/AudioEngine.h"

#include <algorithm>

#include "platform/audio/DeviceOutputStream.h"
#include "platform/audio/DeviceWatch.h"

namespace cadrillo {

AudioEngine::AudioEngine(double sampleRate)
    : sampleRate_(sampleRate > 0 ? sampleRate : defaultSampleRate),
      mainMixer_(std::make_shared<AudioMixerNode>(maxFramesPerCycle)) {
    mixers_.push_back(mainMixer_);
}

AudioEngine::~AudioEngine() {
    pause();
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
    return stream_ ? stream_->deviceUID() : std::nullopt;
}

void AudioEngine::setOutputDevice(std::optional<std::string> uid) {
    outputDevice_ = std::move(uid);
    if (stream_ && outputDevice_) stream_->moveTo(*outputDevice_);
}

void AudioEngine::start() {
    if (running_) return;
    firstCycle_.store(0, std::memory_order_release);
    renderedUntil_.store(0, std::memory_order_release);
    if (!offline_) {
        stream_ = std::make_unique<DeviceOutputStream>(*this, outputDevice_);
        watch_ = std::make_unique<DeviceWatch>([this] {
            if (onConfigurationChange) onConfigurationChange();
        });
    }
    running_ = true;
}

void AudioEngine::pause() {
    watch_.reset();
    stream_.reset();
    running_ = false;
}

Seconds AudioEngine::outputLatency() const {
    return stream_ ? stream_->latency() : Seconds(0);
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
