#pragma once

// The one audio engine of the process on which everything that keeps time with the
// metronome sounds: its source node renders the click (and then schedules the parts);
// the take player's layers play on the same graph, so all share one clock.

#include <QObject>
#include <QString>

#include <functional>
#include <memory>

#include "core/render/BeatSignal.h"
#include "core/render/ClickRenderer.h"
#include "core/render/PartPlayback.h"
#include "platform/audio/AudioEngine.h"
#include "platform/audio/AudioSourceNode.h"

namespace cadrillo {

class UserDefaults;

class ClickEngine {
  public:
    // On the chosen output device, following the user's choice; not started.
    explicit ClickEngine(const UserDefaults& defaults);
    // In offline rendering, pulled by the caller through engine().renderOffline.
    static std::unique_ptr<ClickEngine> offline(double sampleRate = AudioEngine::defaultSampleRate);
    ~ClickEngine();
    ClickEngine(const ClickEngine&) = delete;
    ClickEngine& operator=(const ClickEngine&) = delete;

    const std::shared_ptr<BeatSignal>& signal() const { return signal_; }
    ClickRenderer& renderer() { return *renderer_; }
    PartPlayback& partPlayback() { return *partPlayback_; }
    AudioEngine& engine() { return *engine_; }
    const std::shared_ptr<AudioEngine>& sharedEngine() const { return engine_; }

    // Set only by the metronome (its transport wants the engine) and by the take player
    // (its layers play); main thread only. They decide pausing and restarting.
    bool isRunning = false;
    bool isPlayingTakes = false;

    // Starts the engine unless it runs. The device opens in the background, so the caller
    // never waits for the sound system; a device that cannot open is told to
    // onStartFailure on the main thread, the engine paused by then.
    void startEngine();
    std::function<void(const QString& reason)> onStartFailure;
    void pauseEngine() { engine_->pause(); }
    bool engineIsRunning() const { return engine_->isRunning(); }
    // Main thread, after the devices changed: starts a stopped engine again when either
    // flag wants it; a failure is dropped.
    void restartAfterConfigurationChange();

  private:
    ClickEngine(const UserDefaults* defaults, double sampleRate);

    std::shared_ptr<BeatSignal> signal_;
    std::shared_ptr<AudioEngine> engine_;
    std::unique_ptr<ClickRenderer> renderer_;
    std::unique_ptr<PartPlayback> partPlayback_;
    std::shared_ptr<AudioSourceNode> source_;
    // The engine's notices reach the main thread while it lives; gone with this.
    QObject context_;
};

}  // namespace cadrillo
