#pragma once

// Our audio graph: source, player, mixer and effect nodes summed by one main mixer and
// pulled, one cycle at a time, either by a device's output stream or by the caller in
// offline rendering. Both pull through the same render code.

#include <atomic>
#include <cstdint>
#include <functional>
#include <future>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "core/model/TimeUnits.h"
#include "core/model/UserError.h"
#include "platform/audio/AudioEffectNode.h"
#include "platform/audio/AudioMixerNode.h"
#include "platform/audio/AudioNode.h"
#include "platform/audio/ThreadReaper.h"

namespace cadrillo {

class AudioEngine {
  public:
    static constexpr std::size_t maxFramesPerCycle = 4096;
    static constexpr double defaultSampleRate = 48000;

    // The device could not be opened or started; the text says why.
    class StartFailure : public UserError {
      public:
        using UserError::UserError;
    };

    // What a device stream pulls: the graph's cycles, shared with the stream so that one
    // still closing once the engine is gone holds what it pulls.
    class Pull {
      public:
        Pull(double sampleRate, std::shared_ptr<AudioMixerNode> mixer)
            : sampleRate_(sampleRate), mixer_(std::move(mixer)) {}
        double sampleRate() const { return sampleRate_; }
        // The render thread's one cycle: frames at most maxFramesPerCycle.
        void render(SampleFrames frames, std::span<float* const> out, HostTime hostTime);
        // Written by the render thread, reset at each start.
        std::atomic<std::uint64_t> firstCycle{0};
        std::atomic<std::uint64_t> renderedUntil{0};

      private:
        const double sampleRate_;
        std::shared_ptr<AudioMixerNode> mixer_;
    };

    // Device mode; the graph runs at `sampleRate` (the device stream converts if needed).
    explicit AudioEngine(double sampleRate = defaultSampleRate);
    // Returns at once: a stream still opening or closing in the background, and whatever
    // the opening thread was given, finish there after the engine is gone, calling no
    // callback for a start of the engine's (one under way as it goes may still end).
    ~AudioEngine();
    AudioEngine(const AudioEngine&) = delete;
    AudioEngine& operator=(const AudioEngine&) = delete;

    double sampleRate() const { return sampleRate_; }
    AudioMixerNode& mainMixer() { return *mainMixer_; }

    // ---- The graph, control side ----
    // Connects a node as the last input of the mixer (the main mixer when none); the mixer
    // renders its inputs in connection order.
    void connect(std::shared_ptr<AudioNode> node, AudioMixerNode* mixer = nullptr);
    void connect(std::shared_ptr<AudioNode> node, AudioEffectNode& effect);
    // Takes the node out of whichever mixer holds it; it is freed on this side once the
    // render thread has let go of it.
    void disconnect(const AudioNode& node);
    // Frees what the render thread has let go of.
    void releaseHandedBack();

    // ---- Running ----
    // Offline rendering: no device; the caller pulls cycles with renderOffline. Only
    // while stopped.
    void enableOfflineRendering();
    bool isOffline() const { return offline_; }
    // The output device by its uid; none for the system's default. Takes effect at the
    // next start; a running stream is moved there on the opening thread where the system
    // can move it.
    void setOutputDevice(std::optional<std::string> uid);
    const std::optional<std::string>& outputDevice() const { return outputDevice_; }
    // The uid of the device the running stream plays on, when it can be told. Asks the
    // sound system on the caller's thread.
    std::optional<std::string> currentOutputDevice() const;
    // Whether the running stream's device watch has taken its first look at the devices: it
    // is made just after the stream starts, and a device that comes or goes before that is
    // part of what it first sees.
    bool watchesDevices() const;
    // Opens and starts the output stream (offline: only marks the engine running). Throws
    // StartFailure. Does nothing while running.
    void start();
    // Runs from now on, as start does, but the output stream is opened (and later closed)
    // on a thread of the engine's own, so the caller never waits for the sound system: the
    // first cycle is rendered once the stream is open. A stream that cannot be opened is
    // said through onStartFailure; the engine counts as running until paused.
    void startInBackground();
    // Starts a paused engine again as it last started: in the background when it did (its
    // failure told through onStartFailure), otherwise as start does, throwing StartFailure.
    // For an owner that pauses an engine only to move it, whoever started it.
    void startAgain();
    // Stops the stream at once, dropping what is queued; the graph keeps its state and no
    // cycle is rendered once it returns.
    void pause();
    bool isRunning() const { return running_; }
    // Waits until what the opening thread was given has been done: a stream opened or
    // closed there, and its failure told.
    void waitForOpening();
    // Runs `question` on the opening thread, in turn with the streams' opening and closing
    // there, so the caller never waits for the sound system. It is told whether a stream
    // ran at the call and, if one did, the device it plays on as currentOutputDevice has
    // it. The output it answers, if any, is where the streams opened after it open until
    // the next setOutputDevice, so a start made meanwhile plays there from its first
    // buffer. It runs even once the engine is gone, and holds what it touches. Not offline.
    using Question = std::function<std::optional<std::string>(
        bool streaming, std::optional<std::string> playingOn)>;
    void askInBackground(Question question);
    // Numbers the starts; onStartFailure names the start that failed.
    std::uint64_t currentStart() const;
    // Called on the engine's opening thread when a start in the background failed, with the
    // start's number and the reason. Set before the engine starts: each start takes it. It
    // may be called while its owner goes, so it holds what it touches.
    std::function<void(std::uint64_t start, std::string reason)> onStartFailure;
    // How long after its host time a rendered frame is heard, as the running stream last
    // told it (the sound system is never asked on the caller's thread): none while the
    // stream of this start has yet to tell it, which it does a moment after it begins to
    // play, and none while stopped; 0 offline once started.
    std::optional<Seconds> outputLatency() const;
    // The delay as the stream of the current start (or of the last one, while stopped)
    // first tells it: once it has played a moment, or at the latest as it closes. None for
    // a start whose stream never played (it failed, or was paused before it opened).
    // Ready at once offline, with 0.
    std::shared_future<std::optional<Seconds>> outputLatencyOnceKnown() const;
    // The delay as the running stream tells it now, asked on the opening thread, so the
    // caller never waits for the sound system: the stream that runs at the call answers
    // before it closes, however soon the engine is paused, and a stream still opening
    // answers with what it first tells. Ready at once with 0 offline or while stopped;
    // always answered, with 0 when the sound system refuses the question.
    std::shared_future<Seconds> askOutputLatency();
    // The earliest host time from which a node handed over at `now` is rendered whole:
    // `now` offline, where the caller's clock is the render clock; on a device no earlier
    // than the end of the last cycle rendered, as the stream renders ahead of the clock by
    // what the sound server holds.
    HostTime earliestStart(HostTime now) const;
    // The host time of the first cycle rendered since the last start; 0 before it.
    HostTime firstCycleHostTime() const {
        return HostTime(pull_->firstCycle.load(std::memory_order_acquire));
    }

    // Offline: renders one cycle of `frames` frames (any length; longer ones go in pieces
    // of at most maxFramesPerCycle) whose first frame lies at `hostTime`, into two buffers.
    void renderOffline(SampleFrames frames, HostTime hostTime, std::span<float* const> out);

    // The render thread's one cycle, for the output stream: frames at most
    // maxFramesPerCycle.
    void render(SampleFrames frames, std::span<float* const> out, HostTime hostTime);

    // Called on a watcher thread when the device configuration changes while the engine
    // runs (a device came or went). Set before the engine starts: each start takes it. It
    // may be called while its owner goes, so it holds what it touches.
    std::function<void()> onConfigurationChange;

  private:
    struct StartDelay;
    struct Shared;

    // Keeps mixers and effects so a node can later be found in them.
    void remember(const std::shared_ptr<AudioNode>& node);
    // Gives the opening thread a job: it runs each in turn, so a stream closes before the
    // next opens. A job runs on even once the engine is gone, touching only the shared part.
    void post(std::function<void()> job);

    const double sampleRate_;
    std::shared_ptr<AudioMixerNode> mainMixer_;
    std::shared_ptr<Pull> pull_;
    // Every mixer and effect node connected, so a node can be found and taken out.
    std::vector<std::shared_ptr<AudioMixerNode>> mixers_;
    std::vector<std::shared_ptr<AudioEffectNode>> effects_;
    bool offline_ = false;
    bool running_ = false;
    std::optional<std::string> outputDevice_;
    // Streams opened in the background also close there.
    bool background_ = false;
    // What the streams, the watch and the opening thread touch, shared with them, so that a
    // thread still waiting for the sound system once the engine is gone touches nothing
    // freed.
    std::shared_ptr<Shared> shared_;
    // Handed to the reaper, never joined, as the engine goes.
    ReapedThread opener_;
};

}  // namespace cadrillo
