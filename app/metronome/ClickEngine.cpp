#include "app/metronome/ClickEngine.h"

#include <QMetaObject>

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
    // From the device watch's thread; the destructor stops the watch before the context
    // (and with it any call still queued) goes. A stream whose device went may stall, so a
    // change stops the engine before the restart, as a device change stops any engine.
    engine_->onConfigurationChange = [this] {
        QMetaObject::invokeMethod(
            &context_,
            [this] {
                engine_->pause();
                restartAfterConfigurationChange();
            },
            Qt::QueuedConnection);
    };
    // From the opening thread; a failure of a start that a pause or another start has
    // overtaken meanwhile is no one's to hear.
    engine_->onStartFailure = [this](std::uint64_t start, std::string reason) {
        QMetaObject::invokeMethod(
            &context_,
            [this, start, reason = QString::fromStdString(reason)] {
                if (!engine_->isRunning() || engine_->currentStart() != start) return;
                engine_->pause();
                if (onStartFailure) onStartFailure(reason);
            },
            Qt::QueuedConnection);
    };
    if (defaults) OutputFollow::follow(engine_, *defaults, &context_);
}

ClickEngine::~ClickEngine() {
    engine_->pause();
    // The device's watch and a failed start call into the context: done before it goes.
    engine_->waitForOpening();
}

void ClickEngine::startEngine() {
    engine_->startInBackground();
}

void ClickEngine::restartAfterConfigurationChange() {
    if (!(isRunning || isPlayingTakes) || engine_->isRunning()) return;
    engine_->startInBackground();
}

}  // namespace cadrillo
