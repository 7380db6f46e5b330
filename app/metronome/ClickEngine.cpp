#include "app/metronome/ClickEngine.h"

#include "app/audio/EngineThreads.h"
#include "app/audio/OutputFollow.h"

namespace cadrillo {

ClickEngine::ClickEngine(const UserDefaults& defaults)
    : ClickEngine(&defaults, AudioEngine::defaultSampleRate) {}

std::unique_ptr<ClickEngine> ClickEngine::offline(double sampleRate) {
    return std::unique_ptr<ClickEngine>(new ClickEngine(nullptr, sampleRate));
}

ClickEngine::ClickEngine(const UserDefaults* defaults, double sampleRate)
    : signal_(std::make_shared<BeatSignal>()),
      engine_(std::make_shared<AudioEngine>(sampleRate)),
      renderer_(std::make_unique<ClickRenderer>(signal_, engine_->sampleRate())),
      partPlayback_(std::make_unique<PartPlayback>()) {
    if (!defaults) engine_->enableOfflineRendering();
    // The render function holds the renderer and the parts' scheduler, never the click
    // engine. Samplers are connected after this node, so what the parts send them for a
    // cycle is heard in that cycle.
    ClickRenderer* renderer = renderer_.get();
    PartPlayback* parts = partPlayback_.get();
    source_ = std::make_shared<AudioSourceNode>(
        [renderer, parts](const RenderCycle& cycle, std::span<float* const> buffers) {
            renderer->render(cycle.frames, buffers, cycle.hostTime);
            parts->render(cycle.frames, *renderer);
        });
    engine_->connect(source_);
    // From the device watch's and the opening thread, which may call while this goes: the
    // calls come to the main thread only while the context (gone with this) lives. A stream
    // whose device went may stall, so a change stops the engine before the restart, as a
    // device change stops any engine. A failure of a start that a pause or another start
    // has overtaken meanwhile is no one's to hear.
    EngineThreads::answerOwner(
        *engine_, &context_,
        [this] {
            engine_->pause();
            restartAfterConfigurationChange();
        },
        [this](std::uint64_t start, const std::string& reason) {
            if (!engine_->isRunning() || engine_->currentStart() != start) return;
            engine_->pause();
            if (onStartFailure) onStartFailure(QString::fromStdString(reason));
        });
    if (defaults) OutputFollow::follow(engine_, *defaults, &context_);
}

ClickEngine::~ClickEngine() {
    // What the engine's threads still do finishes there: the window never waits for it.
    engine_->pause();
}

void ClickEngine::startEngine() {
    engine_->startInBackground();
}

void ClickEngine::restartAfterConfigurationChange() {
    if (!(isRunning || isPlayingTakes) || engine_->isRunning()) return;
    engine_->startInBackground();
}

}  // namespace cadrillo
