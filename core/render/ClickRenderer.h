#pragma once

// The click, synthesised buffer by buffer on the render thread, and the transport that
// parts play and record against. Control calls come from any one control thread;
// render() and the transport reads belong to the one render thread.

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <span>

#include "core/model/TimeUnits.h"
#include "core/render/BeatSignal.h"
#include "core/render/ClickPattern.h"
#include "core/render/ClickSounds.h"
#include "core/render/HostClock.h"
#include "core/render/MetronomeSettings.h"
#include "core/render/PendingSlot.h"

namespace cadrillo {

class ClickRenderer {
  public:
    ClickRenderer(std::shared_ptr<BeatSignal> signal, double sampleRate,
                  double hostTicksPerSecond = HostClock::ticksPerSecond);

    // ---- Control side ----

    // Clamps the settings and leaves them for the next buffer (a later call before it
    // replaces them). A new sound is synthesised here, not on the render thread.
    void setSettings(const MetronomeSettings& settings);
    // A negative quarter restarts at 0.
    void requestRestart(QuarterNotes quarter);
    void setPlaying(bool playing) { playing_.store(playing, std::memory_order_relaxed); }
    void setAudible(bool audible) { audible_.store(audible, std::memory_order_relaxed); }
    void setQuietAfterDownbeat(bool quiet) {
        quietAfterDownbeat_.store(quiet, std::memory_order_relaxed);
    }
    // Counts in `bars` after the first bar line at least `lead` ahead of the first playing
    // buffer; the signal's downbeat host time is 0 until that buffer computes it.
    void arm(std::int64_t bars, Seconds lead);
    void disarm();
    // Frees settings and sounds the render thread has handed back.
    void releaseHandedBack() { incoming_.releaseHandedBack(); }

    // ---- Transport, read on the render thread after render() ----

    bool playing() const { return playing_.load(std::memory_order_relaxed); }
    bool audible() const { return audible_.load(std::memory_order_relaxed); }
    double sampleRate() const { return sampleRate_; }
    QuarterNotes currentQuarter() const;
    double framesPerQuarter() const;
    std::int64_t framesPerTick() const { return framesPerTick_; }
    std::int64_t tickIndex() const { return tickIndex_; }
    std::int64_t frameInTick() const { return frameInTick_; }
    const ClickPattern& pattern() const { return pattern_; }
    float gain() const { return gain_; }
    const ClickSounds& sounds() const { return sounds_; }
    const BeatSignal& signal() const { return *signal_; }

    // ---- Render side ----

    // Writes the same mono click into every buffer that has memory; null buffers are
    // skipped. `hostTime` is the host time of the buffer's first frame.
    void render(SampleFrames frames, std::span<float* const> buffers, HostTime hostTime);

  private:
    // What crosses from setSettings to the render thread.
    struct Update {
        MetronomeSettings settings;
        bool hasSounds = false;
        ClickSounds sounds;
    };

    std::int64_t ticksPerBar() const {
        return pattern_.ticksPerBeat() * pattern_.settings.timeSignature.beats;
    }
    void apply(Update& update);
    void restart(double quarter);
    void startFrame(std::int64_t bars, HostTime hostTime);

    const double sampleRate_;
    const std::shared_ptr<BeatSignal> signal_;
    PendingSlot<Update> incoming_;
    std::atomic<bool> playing_{false};
    std::atomic<bool> audible_{true};
    std::atomic<bool> quietAfterDownbeat_{false};
    std::atomic<double> downbeatQuarter_;
    std::atomic<bool> restartRequested_{false};
    std::atomic<std::uint64_t> restartQuarterBits_{0};
    std::atomic<std::int64_t> armRequest_{-1};
    std::atomic<std::int64_t> armLeadFrames_{0};
    const double hostTicksPerSecond_;

    // The sound of the last settings handed over, kept by the control side.
    std::mutex controlMutex_;
    ClickSound sentSound_ = ClickSound::click;

    // Render thread only.
    ClickPattern pattern_;
    std::int64_t framesPerTick_ = 24000;
    std::int64_t tickIndex_ = 0;
    std::int64_t frameInTick_ = 0;
    // The current tick's sound by kind; it plays on in whatever sounds are active, so a
    // sound handed back mid-tick is never read again.
    ClickPattern::Kind currentKind_ = ClickPattern::Kind::silent;
    float gain_ = 0.8f;
    ClickSounds sounds_;
    // A new sound that arrived mid-tick, for the next tick; after the swap, the old sound.
    ClickSounds nextSounds_;
    bool soundsWaiting_ = false;
};

}  // namespace cadrillo
