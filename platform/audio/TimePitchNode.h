#pragma once

// Speed and key of what passes through: Rubber Band in real-time mode on the render
// thread, pulling its input as the stretcher asks for it. At rate 1 and 0 cents it is a
// plain copy. Rate and pitch cross from the control side by atomics and take effect at the
// start of a cycle; everything the stretcher needs is made before play, so changing them
// while playing allocates nothing.

#include <atomic>
#include <latch>
#include <memory>
#include <thread>
#include <vector>

#include "platform/audio/AudioEffectNode.h"

namespace RubberBand {
class RubberBandStretcher;
}

namespace cadrillo {

class TimePitchNode : public AudioEffectNode {
  public:
    static constexpr float minRate = 0.5f;
    static constexpr float maxRate = 1.5f;
    static constexpr float maxCents = 1200.0f;

    // Sized for cycles of at most `maxFrames`; also drives the stretcher once through the
    // extreme ratios (on a thread of its own), so it has grown all it will before the
    // render thread uses it.
    TimePitchNode(double sampleRate, std::size_t maxFrames);
    ~TimePitchNode() override;

    // ---- Control side ----
    // Clamped to minRate...maxRate.
    void setRate(float rate);
    float rate() const { return rate_.load(std::memory_order_relaxed); }
    // Clamped to -maxCents...maxCents.
    void setPitchCents(float cents);
    float pitchCents() const { return cents_.load(std::memory_order_relaxed); }
    bool isBypassed() const { return rate() == 1.0f && pitchCents() == 0.0f; }
    // Returns once the warm-up has ended. A stream is started after it rather than beside
    // it: the warm-up's work would compete with the stream's first cycles, and the render
    // thread never waits for it then.
    void waitUntilWarm() const { warm_.wait(); }
    // The stretcher starts afresh at the next cycle (its start pad fed, its start delay
    // dropped), so what follows a new scheduling is not smeared with what went before.
    void reset();

    // The host time, on the input's timeline, of the input heard at the end of the last
    // cycle; 0 when no cycle ran since the last reset. The input's timeline runs at the
    // rate: a player upstream starts at a host time on it.
    std::uint64_t playedHostTime() const { return played_.load(std::memory_order_relaxed); }
    // The host time, on the output's timeline, just past the last cycle; 0 when no cycle ran
    // since the last reset.
    std::uint64_t outputHostTime() const { return output_.load(std::memory_order_acquire); }

    // ---- Render side ----
    int process(const RenderCycle& cycle, std::span<float* const> buffers,
                AudioNode* input) override;

  protected:
    RenderCycle offlineInputCycle(const RenderCycle& cycle) const override;

  private:
    void warmUp();
    void restart(const RenderCycle& cycle, float rate, float cents);
    void pullInput(AudioNode* input, std::size_t frames);
    void publishPlayed(const RenderCycle& cycle, std::uint64_t host);

    const double sampleRate_;
    const std::size_t maxFrames_;
    std::unique_ptr<RubberBand::RubberBandStretcher> stretcher_;
    std::atomic<float> rate_{1.0f};
    std::atomic<float> cents_{0.0f};
    std::atomic<std::uint64_t> resets_{0};
    std::atomic<std::uint64_t> played_{0};
    std::atomic<std::uint64_t> output_{0};
    // Render thread only.
    std::uint64_t resetsSeen_ = 0;
    bool wasBypassed_ = true;
    float appliedRate_ = 1.0f;
    float appliedCents_ = 0.0f;
    std::int64_t toDrop_ = 0;
    double inputHost_ = 0;
    double playedHost_ = 0;
    std::vector<float> inLeft_, inRight_, outLeft_, outRight_;
    std::latch warm_{1};
    // Last, so it is joined before what it warms is destroyed.
    std::jthread warming_;
};

}  // namespace cadrillo
