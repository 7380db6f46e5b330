#pragma once

// A sampled General MIDI instrument played from timed MIDI messages, at a gain in
// decibels. Note on and off, sustain (CC 64), volume (7), pan (10), expression (11),
// reset all controllers (121), all notes off (123) and pitch bend (two semitones either
// way) act, on every channel; other messages are accepted and ignored. send() and
// render() belong to the one render thread; nothing allocates once it is made.

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "core/render/MIDISink.h"
#include "core/render/SoundSampler.h"

namespace cadrillo {

class MIDISampler : public MIDISink {
  public:
    // Messages waiting at once; more are dropped.
    static constexpr std::size_t eventCapacity = 2048;

    MIDISampler(std::shared_ptr<const SampleBank> bank, double outputRate, double gainDecibels);

    void send(SampleFrames offset, const std::uint8_t* bytes, std::size_t length) override;
    // Forgets the waiting messages, the voices, the held keys, the pedal, expression and
    // bend at once, as a sampler just made.
    void silence();
    // Adds the next `frames` into both buffers, acting on each message at its frame.
    void render(float* left, float* right, SampleFrames frames);

    double gainDecibels() const { return gainDecibels_; }
    const SoundSampler& voices() const { return sampler_; }
    std::size_t waiting() const { return count_; }

  private:
    struct Message {
        std::int64_t frame = 0;  // sampler frame
        std::array<std::uint8_t, 3> bytes{};
        std::uint8_t length = 0;
    };
    static constexpr std::int64_t chunkFrames = 512;

    void act(const Message& message);
    void noteOff(std::uint8_t key);
    void releasePedal();
    void resetControllers();
    void renderChunk(float* left, float* right, std::int64_t frames);

    SoundSampler sampler_;
    double gainDecibels_;
    double gain_;
    // Pending messages by frame, then in the order they came, in a ring.
    std::array<Message, eventCapacity> messages_{};
    std::size_t first_ = 0;
    std::size_t count_ = 0;
    std::vector<float> scratchLeft_, scratchRight_;
    std::uint8_t volume_ = 100;
    std::uint8_t expression_ = 127;
    std::uint8_t pan_ = 64;
    bool sustain_ = false;
    std::array<bool, 128> held_{};
};

}  // namespace cadrillo
