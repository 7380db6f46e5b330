#pragma once

// A General MIDI sampler in the graph. The render thread sends it timed messages (part
// playback, from the click's node, which renders before it in each cycle); the main thread
// sends messages "at once" through a lock-free queue of fixed room, and loads a sound by
// handing over a new sampler, which the render thread takes without waiting.

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>

#include "core/render/MIDISampler.h"
#include "core/render/PendingSlot.h"
#include "platform/audio/AudioNode.h"

namespace cadrillo {

class MIDISamplerNode : public AudioNode, public MIDISink {
  public:
    // Messages from the main thread waiting for the next cycle; more are dropped.
    static constexpr std::size_t immediateCapacity = 512;

    // Silent until a sound is loaded.
    MIDISamplerNode() = default;

    // ---- Main thread ----
    // Replaces the sound from the next cycle; what played is cut off.
    void load(std::shared_ptr<const SampleBank> bank, double sampleRate, double gainDecibels);
    // Acts at the first frame of the next cycle; false when the queue is full.
    bool sendNow(const std::uint8_t* bytes, std::size_t length);
    // Everything the sampler sounds or waits to sound, and the messages sent "at once"
    // so far, are dropped at the start of the next cycle, before anything sent for it.
    // For a stopped stream, whose samplers would otherwise take up at the next start
    // where they were cut off.
    void silence() {
        silenceFrom_.store(written_.load(std::memory_order_relaxed), std::memory_order_relaxed);
        silence_.store(true, std::memory_order_release);
    }
    // The output's linear gain and balance (-1 left to 1 right), from the next cycle.
    void setMix(float gain, float pan) {
        gain_.store(gain, std::memory_order_relaxed);
        pan_.store(pan, std::memory_order_relaxed);
    }
    // Frees a sampler the render thread has let go of.
    void releaseHandedBack() { incoming_.releaseHandedBack(); }

    // ---- Render thread ----
    void send(SampleFrames offset, const std::uint8_t* bytes, std::size_t length) override;
    void render(const RenderCycle& cycle, std::span<float* const> buffers) override;

  private:
    struct Immediate {
        std::array<std::uint8_t, 3> bytes{};
        std::uint8_t length = 0;
    };

    void adopt();

    PendingSlot<std::shared_ptr<MIDISampler>> incoming_;
    std::array<Immediate, immediateCapacity> immediate_{};
    std::atomic<std::size_t> written_{0};
    std::atomic<std::size_t> read_{0};
    std::atomic<bool> silence_{false};
    std::atomic<std::size_t> silenceFrom_{0};
    std::atomic<float> gain_{1};
    std::atomic<float> pan_{0};
    // Render thread only.
    std::shared_ptr<MIDISampler> sampler_;
};

}  // namespace cadrillo
