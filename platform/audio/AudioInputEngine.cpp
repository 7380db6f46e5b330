#include "platform/audio/AudioInputEngine.h"

#include <RtAudio.h>

#include <algorithm>
#include <cmath>
#include <thread>
#include <utility>

#include "core/render/HostClock.h"
#include "platform/audio/AudioDevices.h"
#include "platform/audio/PulseAudio.h"
#include "platform/audio/SoundSystem.h"

namespace cadrillo {

namespace {

constexpr unsigned streamFrames = 256;

}  // namespace

AudioInputEngine::AudioInputEngine(double sampleRate) : sampleRate_(sampleRate) {}

AudioInputEngine::~AudioInputEngine() {
    stop();
}

void AudioInputEngine::select(const std::string& uid) {
    for (const auto& device : AudioInputDevice::all()) {
        if (device.uid != uid) continue;
        selected_ = uid;
        channels_ = static_cast<unsigned>(
            std::clamp<std::int64_t>(device.channelCount, 1, largestChannelCount));
        return;
    }
    throw StartFailure("The input “" + uid + "” isn’t there.");
}

void AudioInputEngine::installTap(std::size_t frames, Tap tap) {
    tapFrames_ = std::max<std::size_t>(1, frames);
    tap_ = std::move(tap);
}

void AudioInputEngine::start() {
    if (audio_) return;
    const auto kind = SoundSystem::current();
    if (kind == SoundSystem::Kind::none) throw StartFailure("No audio input device is available.");
    streamName_ = SoundSystem::uniqueStreamName("input");
    onPulse_ = kind == SoundSystem::Kind::pulse;
    pending_.assign(channels_, std::vector<float>(tapFrames_));
    pendingFrames_ = 0;
    captured_ = 0;
    stopping_ = false;
    unread_ = kind != SoundSystem::Kind::jack;
    try {
        auto devices = SoundSystem::lockDevices();
        audio_ = SoundSystem::open(kind);
        RtAudio::StreamParameters parameters;
        parameters.deviceId = audio_->getDefaultInputDevice();
        parameters.nChannels = channels_;
        if (kind != SoundSystem::Kind::pulse && selected_)
            for (const auto& device : SoundSystem::rtDevices(kind))
                if (device.name == *selected_ && device.inputChannels > 0)
                    parameters.deviceId = device.index;
        RtAudio::StreamOptions options;
        options.flags = RTAUDIO_NONINTERLEAVED;
        options.streamName = streamName_;
        unsigned frames = streamFrames;
        audio_->openStream(nullptr, &parameters, RTAUDIO_FLOAT32,
                           static_cast<unsigned>(sampleRate_), &frames, &AudioInputEngine::callback,
                           this, &options);
        devices.unlock();
        if (kind == SoundSystem::Kind::pulse && selected_)
            PulseAudio::moveStream(streamName_, PulseAudio::Direction::record, *selected_);
        audio_->startStream();
    } catch (const RtAudioError& error) {
        audio_.reset();
        throw StartFailure(error.getMessage());
    }
}

void AudioInputEngine::stopDelivering() {
    // Both sides store before they look at the other's flag (sequentially consistent), so
    // either the callback sees the stop or this sees the callback.
    stopping_.store(true);
    while (inCallback_.load() > 0)
        std::this_thread::yield();
}

void AudioInputEngine::stop() {
    if (!audio_) return;
    stopping_ = true;
    // RtAudio reads PulseAudio under the lock that stopping takes; a source that sends
    // nothing would hold it for ever.
    if (onPulse_) PulseAudio::endStream(streamName_, PulseAudio::Direction::record);
    try {
        if (audio_->isStreamRunning()) audio_->abortStream();
        if (audio_->isStreamOpen()) audio_->closeStream();
    } catch (const RtAudioError&) {
        // A stream whose device is gone has nothing left to close.
    }
    audio_.reset();
}

std::optional<std::string> AudioInputEngine::currentDevice() const {
    if (!audio_) return std::nullopt;
    return PulseAudio::streamDevice(streamName_, PulseAudio::Direction::record);
}

int AudioInputEngine::callback(void*, void* input, unsigned frames, double, unsigned, void* data) {
    auto* self = static_cast<AudioInputEngine*>(data);
    self->inCallback_.fetch_add(1);
    // RtAudio calls back before its first read, with a buffer of silence no device
    // captured; taking it would put a gap before the input's first frame.
    if (input && !self->stopping_.load() && !std::exchange(self->unread_, false))
        self->deliver(static_cast<const float*>(input), frames);
    self->inCallback_.fetch_sub(1);
    return 0;
}

namespace {

// How long the stamps follow the buffers' arrivals before they keep their start.
constexpr double settleSeconds = 1;

}  // namespace

void AudioInputEngine::deliver(const float* input, unsigned frames) {
    const std::uint64_t arrived = HostClock::now().value();
    // Where the stamps start if this buffer's last frame was captured as it arrived (a
    // monitor's frame: as it sounds).
    const auto startFor = [&] {
        const double before = static_cast<double>(captured_ + frames) / sampleRate_ - lead_;
        const auto start = static_cast<std::int64_t>(arrived) -
                           static_cast<std::int64_t>(std::llround(before * hostTicksPerSecond));
        return static_cast<std::uint64_t>(std::max<std::int64_t>(start, 1));
    };
    if (captured_ == 0) {
        // The arrival is read first: asking the server can itself take long on a busy
        // machine, and what comes in meanwhile waits where its answer doesn't count it.
        lead_ = onPulse_ ? PulseAudio::monitorLead(streamName_).value_or(Seconds(0)).value() : 0;
        anchor_ = startFor();
        settled_ = std::nullopt;
    } else if (static_cast<double>(captured_) < sampleRate_ * settleSeconds) {
        // The stamps follow the buffers after the first, which may bring what waited before
        // the stream ran: each arrives at least the stream's lag after its last frame was
        // captured, one that waited on a busy thread later still, so the least is the lag.
        // What the server still holds is no part of it: a buffer arrives once its last
        // frame is there.
        const std::uint64_t start = startFor();
        settled_ = settled_ ? std::min(*settled_, start) : start;
        anchor_ = *settled_;
    }
    for (unsigned done = 0; done < frames;) {
        const auto n = std::min<std::size_t>(frames - done, tapFrames_ - pendingFrames_);
        for (unsigned c = 0; c < channels_; ++c)
            std::copy_n(input + c * frames + done, n, pending_[c].data() + pendingFrames_);
        pendingFrames_ += n;
        done += static_cast<unsigned>(n);
        if (pendingFrames_ < tapFrames_) continue;
        const std::int64_t first = captured_ + done - static_cast<std::int64_t>(tapFrames_);
        const HostTime at(anchor_ + static_cast<std::uint64_t>(static_cast<double>(first) /
                                                               sampleRate_ * hostTicksPerSecond));
        const float* channels[2] = {pending_[0].data(), pending_[channels_ > 1 ? 1 : 0].data()};
        if (tap_)
            tap_(std::span<const float* const>(channels, channels_),
                 SampleFrames(static_cast<std::int64_t>(tapFrames_)), at, sampleRate_);
        pendingFrames_ = 0;
    }
    captured_ += frames;
}

}  // namespace cadrillo
