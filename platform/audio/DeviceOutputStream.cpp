#include "platform/audio/DeviceOutputStream.h"

#include <RtAudio.h>

#include <algorithm>

#include "core/render/HostClock.h"
#include "platform/audio/AudioEngine.h"
#include "platform/audio/PulseAudio.h"
#include "platform/audio/SoundSystem.h"

namespace cadrillo {

DeviceOutputStream::DeviceOutputStream(AudioEngine& engine,
                                       const std::optional<std::string>& deviceUID)
    : engine_(engine), streamName_(SoundSystem::uniqueStreamName("output")) {
    const auto kind = SoundSystem::current();
    if (kind == SoundSystem::Kind::none)
        throw AudioEngine::StartFailure("No audio output device is available.");
    try {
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
                           static_cast<unsigned>(engine.sampleRate()), &frames,
                           &DeviceOutputStream::callback, this, &options);
        if (kind == SoundSystem::Kind::pulse && deviceUID)
            PulseAudio::moveStream(streamName_, PulseAudio::Direction::playback, *deviceUID);
        audio_->startStream();
    } catch (const RtAudioError& error) {
        audio_.reset();
        throw AudioEngine::StartFailure(error.getMessage());
    }
}

DeviceOutputStream::~DeviceOutputStream() {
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

Seconds DeviceOutputStream::latency() const {
    if (auto reported = PulseAudio::streamLatency(streamName_, PulseAudio::Direction::playback))
        return *reported;
    return Seconds(static_cast<double>(audio_->getStreamLatency()) / engine_.sampleRate());
}

int DeviceOutputStream::callback(void* output, void*, unsigned frames, double, unsigned,
                                 void* data) {
    auto* self = static_cast<DeviceOutputStream*>(data);
    if (self->rendered_ == 0) self->anchor_ = HostClock::now().value();
    const double rate = self->engine_.sampleRate();
    const HostTime hostTime(self->anchor_ +
                            static_cast<std::uint64_t>(static_cast<double>(self->rendered_) / rate *
                                                       hostTicksPerSecond));
    auto* out = static_cast<float*>(output);
    float* const buffers[2] = {out, out + frames};
    self->engine_.render(SampleFrames(frames), buffers, hostTime);
    self->rendered_ += frames;
    return 0;
}

}  // namespace cadrillo
