#pragma once

// The click voice of a multitrack session: ticks planned in one render cycle sound in the
// next as short sine tones, the accented ones higher. Render thread only; its lists have
// fixed room, so nothing is allocated.

#include <array>
#include <cstddef>
#include <cstdint>

#include "core/model/TimeUnits.h"

namespace cadrillo {

class DAWClick {
  public:
    static constexpr std::size_t room = 64;
    static constexpr double accentHz = 1600;
    static constexpr double beatHz = 1100;

    struct Tick {
        std::int64_t frame = 0;
        bool accent = false;
        friend bool operator==(const Tick&, const Tick&) = default;
    };

    explicit DAWClick(double rate);

    // A tick for the next cycle; false (and dropped) once the room is full.
    bool plan(Tick tick);
    // The planned ticks become the ones to sound; planning starts empty.
    void nextCycle();
    // Nothing planned or sounding, and a tone in progress stops at once.
    void reset();
    // Adds the ticks' tones into both buffers.
    void render(float* left, float* right, SampleFrames frames);

    std::size_t plannedCount() const { return plannedCount_; }
    const Tick& planned(std::size_t i) const { return planned_[i]; }
    std::size_t soundingCount() const { return soundingCount_; }
    const Tick& sounding(std::size_t i) const { return sounding_[i]; }
    std::int64_t length() const { return length_; }
    std::int64_t left() const { return left_; }

  private:
    double rate_;
    std::array<Tick, room> planned_{};
    std::size_t plannedCount_ = 0;
    std::array<Tick, room> sounding_{};
    std::size_t soundingCount_ = 0;
    std::size_t started_ = 0;  // sounding ticks already begun
    std::int64_t left_ = 0;
    double phase_ = 0;
    double step_ = 0;
    std::int64_t length_;
};

}  // namespace cadrillo
