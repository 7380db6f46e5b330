#include "app/player/MusicEngine.h"

#include "platform/audio/AudioEngine.h"
#include "platform/audio/AudioPlayerNode.h"
#include "platform/audio/TimePitchNode.h"

namespace cadrillo {

class MusicEngine::Relay {};

MusicEngine::MusicEngine(const UserDefaults& defaults, QObject* parent)
    : MusicEngine(std::make_shared<AudioEngine>(), &defaults, {}, parent) {}

MusicEngine::MusicEngine(std::shared_ptr<AudioEngine> engine, const UserDefaults*,
                         std::function<HostTime()> now, QObject* parent)
    : QObject(parent), engine_(std::move(engine)), now_(std::move(now)) {
    submix_ = std::make_shared<AudioMixerNode>(AudioEngine::maxFramesPerCycle);
    timePitch_ =
        std::make_shared<TimePitchNode>(engine_->sampleRate(), AudioEngine::maxFramesPerCycle);
}

std::unique_ptr<MusicEngine> MusicEngine::offline(std::function<HostTime()> now,
                                                  double sampleRate) {
    auto engine = std::make_shared<AudioEngine>(sampleRate);
    engine->enableOfflineRendering();
    return std::unique_ptr<MusicEngine>(
        new MusicEngine(std::move(engine), nullptr, std::move(now), nullptr));
}

MusicEngine::~MusicEngine() = default;

AudioMixerNode& MusicEngine::mainMixer() {
    return engine_->mainMixer();
}

void MusicEngine::load(const std::vector<TakeMix::Source>&) {}
void MusicEngine::play(Seconds) {}
void MusicEngine::pause() {}
void MusicEngine::stop() {}
void MusicEngine::seek(Seconds) {}
Seconds MusicEngine::currentTime() const {
    return pausedTime_.value_or(startTime_);
}
void MusicEngine::setSemitones(int) {}
void MusicEngine::segmentFinished(std::uint64_t) {}
void MusicEngine::handleConfigurationChange() {}
void MusicEngine::schedule(Seconds) {}
void MusicEngine::stopPlayers() {}

}  // namespace cadrillo
