#include "platform/audio/TimePitchNode.h"

#include <rubberband/RubberBandStretcher.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cmath>

namespace cadrillo {

namespace {

using RubberBand::RubberBandStretcher;

// The finer engine, as the faster one leaves a slowed sustained note several cents flat;
// with its short window it keeps the pitch and costs half as much.
constexpr RubberBandStretcher::Options stretcherOptions =
    RubberBandStretcher::OptionProcessRealTime | RubberBandStretcher::OptionThreadingNever |
    RubberBandStretcher::OptionPitchHighConsistency | RubberBandStretcher::OptionEngineFiner |
    RubberBandStretcher::OptionWindowShort;

double pitchScale(float cents) {
    return std::exp2(static_cast<double>(cents) / 1200.0);
}

}  // namespace

TimePitchNode::TimePitchNode(double sampleRate, std::size_t maxFrames)
    : sampleRate_(sampleRate),
      maxFrames_(maxFrames),
      stretcher_(std::make_unique<RubberBandStretcher>(static_cast<std::size_t>(sampleRate),
                                                       channelCount, stretcherOptions)),
      inLeft_(maxFrames),
      inRight_(maxFrames),
      outLeft_(maxFrames),
      outRight_(maxFrames) {
    stretcher_->setMaxProcessSize(maxFrames);
    // The warm-up takes tens of milliseconds: it runs beside whoever made the node (the
    // application's start); a stream's start waits for it (waitUntilWarm), and the render
    // thread only if it needs the stretcher sooner.
    warming_ = std::jthread([this] {
        // Behind the start's own work on a machine of few cores; the thread ends with it.
        ::setpriority(PRIO_PROCESS, static_cast<id_t>(::gettid()), 10);
        warmUp();
        warm_.count_down();
    });
}

void TimePitchNode::warmUp() {
    // Every ratio the controls reach, with pitch and speed at both ends, run through once
    // here so the stretcher has grown all its buffers before the render thread has it.
    std::fill(inLeft_.begin(), inLeft_.end(), 0.0f);
    std::fill(inRight_.begin(), inRight_.end(), 0.0f);
    const std::array<float*, 2> in{inLeft_.data(), inRight_.data()};
    const std::array<float*, 2> out{outLeft_.data(), outRight_.data()};
    for (const float rate : {minRate, maxRate, 1.0f})
        for (const float cents : {-maxCents, maxCents, 0.0f}) {
            stretcher_->reset();
            stretcher_->setTimeRatio(1.0 / rate);
            stretcher_->setPitchScale(pitchScale(cents));
            for (int block = 0; block < 8; ++block) {
                const std::size_t want =
                    std::clamp<std::size_t>(stretcher_->getSamplesRequired(), 1, maxFrames_);
                stretcher_->process(in.data(), want, false);
                while (stretcher_->available() > 0)
                    stretcher_->retrieve(
                        out.data(),
                        std::min<std::size_t>(static_cast<std::size_t>(stretcher_->available()),
                                              maxFrames_));
            }
        }
    stretcher_->reset();
}

TimePitchNode::~TimePitchNode() = default;

void TimePitchNode::setRate(float rate) {
    rate_.store(std::clamp(rate, minRate, maxRate), std::memory_order_relaxed);
}

void TimePitchNode::setPitchCents(float cents) {
    cents_.store(std::clamp(cents, -maxCents, maxCents), std::memory_order_relaxed);
}

void TimePitchNode::reset() {
    played_.store(0, std::memory_order_relaxed);
    output_.store(0, std::memory_order_relaxed);
    resets_.fetch_add(1, std::memory_order_release);
}

RenderCycle TimePitchNode::offlineInputCycle(const RenderCycle& cycle) const {
    // At the fastest rate the stretcher may ask for a whole block ahead of the cycle.
    RenderCycle wider = cycle;
    wider.frames = SampleFrames(static_cast<std::int64_t>(
        std::min(maxFrames_, static_cast<std::size_t>(cycle.frames.value()) * 2 + maxFrames_ / 2)));
    return wider;
}

void TimePitchNode::publishPlayed(const RenderCycle& cycle, std::uint64_t host) {
    played_.store(host, std::memory_order_relaxed);
    const double length = static_cast<double>(cycle.frames.value()) / sampleRate_;
    output_.store(cycle.hostTime.value() +
                      static_cast<std::uint64_t>(std::llround(length * hostTicksPerSecond)),
                  std::memory_order_release);
}

void TimePitchNode::pullInput(AudioNode* input, std::size_t frames) {
    const RenderCycle inCycle{SampleFrames(static_cast<std::int64_t>(frames)),
                              HostTime(static_cast<std::uint64_t>(std::llround(inputHost_))),
                              sampleRate_};
    const std::array<float* const, 2> in{inLeft_.data(), inRight_.data()};
    if (input)
        input->render(inCycle, in);
    else {
        std::fill_n(inLeft_.data(), frames, 0.0f);
        std::fill_n(inRight_.data(), frames, 0.0f);
    }
    inputHost_ += static_cast<double>(frames) / sampleRate_ * hostTicksPerSecond;
}

void TimePitchNode::restart(const RenderCycle& cycle, float rate, float cents) {
    stretcher_->reset();
    stretcher_->setTimeRatio(1.0 / rate);
    stretcher_->setPitchScale(pitchScale(cents));
    appliedRate_ = rate;
    appliedCents_ = cents;
    // The start pad primes the analysis with silence; its delay is dropped from the
    // output, so the first frame out is the first frame in.
    std::fill_n(inLeft_.data(), maxFrames_, 0.0f);
    std::fill_n(inRight_.data(), maxFrames_, 0.0f);
    const std::array<const float*, 2> pad{inLeft_.data(), inRight_.data()};
    std::size_t padLeft = stretcher_->getPreferredStartPad();
    while (padLeft > 0) {
        const std::size_t n = std::min(padLeft, maxFrames_);
        stretcher_->process(pad.data(), n, false);
        padLeft -= n;
    }
    toDrop_ = static_cast<std::int64_t>(stretcher_->getStartDelay());
    inputHost_ = static_cast<double>(cycle.hostTime.value());
    playedHost_ = inputHost_;
}

int TimePitchNode::process(const RenderCycle& cycle, std::span<float* const> buffers,
                           AudioNode* input) {
    const auto frames = static_cast<std::size_t>(cycle.frames.value());
    const float rate = rate_.load(std::memory_order_relaxed);
    const float cents = cents_.load(std::memory_order_relaxed);
    const std::uint64_t resets = resets_.load(std::memory_order_acquire);
    const bool wasReset = resets != resetsSeen_;
    resetsSeen_ = resets;
    if (rate == 1.0f && cents == 0.0f) {
        if (input) input->render(cycle, buffers);
        wasBypassed_ = true;
        inputHost_ = static_cast<double>(cycle.hostTime.value()) +
                     static_cast<double>(frames) / sampleRate_ * hostTicksPerSecond;
        publishPlayed(cycle, static_cast<std::uint64_t>(std::llround(inputHost_)));
        return 0;
    }
    warm_.wait();
    if (wasReset || wasBypassed_) restart(cycle, rate, cents);
    wasBypassed_ = false;
    if (rate != appliedRate_) {
        stretcher_->setTimeRatio(1.0 / rate);
        appliedRate_ = rate;
    }
    if (cents != appliedCents_) {
        stretcher_->setPitchScale(pitchScale(cents));
        appliedCents_ = cents;
    }
    if (buffers.size() < channelCount || !buffers[0] || !buffers[1]) return 0;

    const std::array<const float*, 2> in{inLeft_.data(), inRight_.data()};
    std::size_t produced = 0;
    // Each round either takes output or feeds input; a stretcher that does neither ends
    // the cycle in silence rather than spinning.
    for (int round = 0; produced < frames && round < 64; ++round) {
        const int available = stretcher_->available();
        if (available > 0) {
            auto take = static_cast<std::size_t>(available);
            if (toDrop_ > 0) {
                take = std::min({take, static_cast<std::size_t>(toDrop_), maxFrames_});
                const std::array<float*, 2> scratch{outLeft_.data(), outRight_.data()};
                stretcher_->retrieve(scratch.data(), take);
                toDrop_ -= static_cast<std::int64_t>(take);
                continue;
            }
            take = std::min(take, frames - produced);
            const std::array<float*, 2> out{buffers[0] + produced, buffers[1] + produced};
            produced += stretcher_->retrieve(out.data(), take);
            continue;
        }
        const std::size_t want =
            std::clamp<std::size_t>(stretcher_->getSamplesRequired(), 1, maxFrames_);
        pullInput(input, want);
        stretcher_->process(in.data(), want, false);
    }
    playedHost_ += static_cast<double>(produced) * rate / sampleRate_ * hostTicksPerSecond;
    publishPlayed(cycle, static_cast<std::uint64_t>(std::llround(playedHost_)));
    return 0;
}

}  // namespace cadrillo
