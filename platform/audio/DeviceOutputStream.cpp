#include "platform/audio/DeviceOutputStream.h"

#include <RtAudio.h>

#include <algorithm>
#include <chrono>

#include "core/render/HostClock.h"
#include "platform/audio/AudioEngine.h"
#include "platform/audio/PulseAudio.h"
#include "platform/audio/SoundSystem.h"

namespace cadrillo {

DeviceOutputStream::DeviceOutputStream(std::shared_ptr<AudioEngine::Pull> pull,
                                       const std::optional<std::string>& deviceUID, bool started,
                                       std::function<void(Seconds)> told)
    : pull_(std::move(pull)),
      sampleRate_(pull_->sampleRate()),
      streamName_(SoundSystem::uniqueStreamName("output")),
      told_(std::move(told)) {
    const auto kind = SoundSystem::current();
    if (kind == SoundSystem::Kind::none)
        throw AudioEngine::StartFailure("No audio output device is available.");
    try {
        auto devices = SoundSystem::lockDevices();
        audio_ = SoundSystem::open(kind);
        RtAudio::StreamParameters parameters;
        parameters.deviceId = audio_->getDefaultOutputDevice();
        parameters.nChannels = 2;
        if (kind != SoundSystem::Kind::pulse && deviceUID) {
            for (const auto& device : SoundSystem::rtDevices(kind))
                if (device.name == *deviceUID && device.outputChannels > 0)
                    parameters.deviceId = device.index;
        }
        RtAudio::StreamOptions options;
        options.flags = RTAUDIO_NONINTERLEAVED;
        options.streamName = streamName_;
        unsigned frames = bufferFrames;
        audio_->openStream(&parameters, nullptr, RTAUDIO_FLOAT32,
                           static_cast<unsigned>(sampleRate_), &frames,
                           &DeviceOutputStream::callback, this, &options);
        devices.unlock();
        if (kind == SoundSystem::Kind::pulse && deviceUID)
            PulseAudio::moveStream(streamName_, PulseAudio::Direction::playback, *deviceUID);
        if (started) audio_->startStream();
    } catch (const RtAudioError& error) {
        audio_.reset();
        throw AudioEngine::StartFailure(error.getMessage());
    }
    onPulse_ = kind == SoundSystem::Kind::pulse;
    if (onPulse_)
        sampler_ = std::thread([this] { sample(); });
    else if (started)
        tell(keptLatency(std::nullopt));
}

void DeviceOutputStream::start() {
    try {
        if (!audio_->isStreamRunning()) audio_->startStream();
    } catch (const RtAudioError& error) {
        throw AudioEngine::StartFailure(error.getMessage());
    }
    // Only a PulseAudio server is asked; elsewhere RtAudio's figure is all there is.
    if (!onPulse_) tell(keptLatency(std::nullopt));
}

void DeviceOutputStream::stopPulling() {
    // Both sides store before they look at the other's flag (sequentially consistent), so
    // either the buffer sees the stop or this sees the buffer.
    pulling_.store(false);
    while (inBuffer_.load() > 0)
        std::this_thread::yield();
}

DeviceOutputStream::~DeviceOutputStream() {
    stopPulling();
    {
        std::lock_guard lock(samplingMutex_);
        stopSampling_ = true;
    }
    samplingStop_.notify_all();
    if (sampler_.joinable()) sampler_.join();
    try {
        if (audio_->isStreamRunning()) audio_->abortStream();
        if (audio_->isStreamOpen()) audio_->closeStream();
    } catch (const RtAudioError&) {
        // Closing a stream whose device is gone has nothing left to do.
    }
}

std::optional<std::string> DeviceOutputStream::deviceUID() const {
    return PulseAudio::streamDevice(streamName_, PulseAudio::Direction::playback);
}

bool DeviceOutputStream::moveTo(const std::string& deviceUID) {
    return PulseAudio::moveStream(streamName_, PulseAudio::Direction::playback, deviceUID);
}

namespace {

// How many of the latest answers count.
constexpr std::size_t keptAnswers = 5;
constexpr auto samplingInterval = std::chrono::milliseconds(500);
// The server's answers read true only once it plays what the stream handed it, a moment
// after the first buffer; the first few come close together, so the delay is told soon.
constexpr auto firstBufferPoll = std::chrono::milliseconds(5);
constexpr auto settling = std::chrono::milliseconds(100);
constexpr auto quickInterval = std::chrono::milliseconds(30);
constexpr std::size_t quickAnswers = 3;

}  // namespace

void DeviceOutputStream::sample() {
    std::unique_lock lock(samplingMutex_);
    const auto stopping = [this] { return stopSampling_; };
    while (rendered_.load() == 0)
        if (samplingStop_.wait_for(lock, firstBufferPoll, stopping)) return;
    std::size_t asked = 0;
    auto wait = std::chrono::milliseconds(settling);
    while (!samplingStop_.wait_for(lock, wait, stopping)) {
        lock.unlock();
        if (const auto answer = measured()) {
            std::lock_guard kept(answersMutex_);
            answers_.push_back(answer->value());
            if (answers_.size() > keptAnswers) answers_.erase(answers_.begin());
        }
        // Told from the third question on, with RtAudio's figure should none be answered.
        if (++asked >= quickAnswers) tell(keptLatency(std::nullopt));
        lock.lock();
        wait = asked < quickAnswers ? quickInterval : samplingInterval;
    }
}

Seconds DeviceOutputStream::latency() const {
    return keptLatency(measured());
}

Seconds DeviceOutputStream::keptLatency(std::optional<Seconds> now) const {
    std::vector<double> answers;
    {
        std::lock_guard kept(answersMutex_);
        answers = answers_;
    }
    if (now) answers.push_back(now->value());
    if (answers.empty())
        return Seconds(static_cast<double>(audio_->getStreamLatency()) / sampleRate_);
    std::sort(answers.begin(), answers.end());
    const std::size_t middle = answers.size() / 2;
    return Seconds(answers.size() % 2 ? answers[middle]
                                      : (answers[middle - 1] + answers[middle]) / 2);
}

void DeviceOutputStream::tellUntold() {
    // A stream that never played has no delay to tell.
    if (!toldOnce_.load() && rendered_.load() > 0) tell(latency());
}

void DeviceOutputStream::tell(Seconds latency) {
    toldOnce_.store(true);
    if (told_) told_(latency);
}

std::optional<Seconds> DeviceOutputStream::measured() const {
    if (!onPulse_) return std::nullopt;
    const auto queued = PulseAudio::streamLatency(streamName_, PulseAudio::Direction::playback);
    if (!queued) return std::nullopt;
    const std::int64_t rendered = rendered_.load();
    if (rendered == 0) return queued->latency;
    // The last frame handed to the server is heard once what it held then has played; its
    // host time is where the clock has counted to. The buffer rendered last is being handed
    // over, as far as the server has room, while the server answers: half of it counts.
    const double handed = static_cast<double>(rendered) - lastFrames_.load() / 2.0;
    const double clock =
        static_cast<double>(anchor_.load()) / hostTicksPerSecond + handed / sampleRate_;
    const double answered = static_cast<double>(queued->at.value()) / hostTicksPerSecond;
    return Seconds(std::max(0.0, answered + queued->latency.value() - clock));
}

int DeviceOutputStream::callback(void* output, void*, unsigned frames, double, unsigned,
                                 void* data) {
    auto* self = static_cast<DeviceOutputStream*>(data);
    const std::int64_t rendered = self->rendered_.load(std::memory_order_relaxed);
    if (rendered == 0) self->anchor_ = HostClock::now().value();
    const double rate = self->sampleRate_;
    const HostTime hostTime(
        self->anchor_.load(std::memory_order_relaxed) +
        static_cast<std::uint64_t>(static_cast<double>(rendered) / rate * hostTicksPerSecond));
    auto* out = static_cast<float*>(output);
    float* const buffers[2] = {out, out + frames};
    self->inBuffer_.fetch_add(1);
    if (self->pulling_.load())
        self->pull_->render(SampleFrames(frames), buffers, hostTime);
    else
        std::fill_n(out, 2 * static_cast<std::size_t>(frames), 0.0f);
    self->inBuffer_.fetch_sub(1);
    self->lastFrames_.store(frames, std::memory_order_relaxed);
    self->rendered_ += frames;
    return 0;
}

}  // namespace cadrillo
