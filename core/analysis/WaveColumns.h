#pragma once

// Columns of minima and maxima over any range of a region's audio, for drawing it at
// any zoom. Keeps every channel's samples and a summary per block of 256 frames, from
// which wide columns are answered. Immutable once made.

#include <cstddef>
#include <cstdint>
#include <vector>

namespace cadrillo {

class WaveColumns {
  public:
    static constexpr std::int64_t blockFrames = 256;

    struct Columns {
        std::vector<float> lows;
        std::vector<float> highs;
    };

    explicit WaveColumns(std::vector<std::vector<float>> channels);

    // `count` columns over frames start...end (finite). A column past the last frame is
    // (0, 0).
    Columns columns(std::int64_t count, double start, double end) const;

    std::int64_t frames() const { return frames_; }
    const std::vector<float>& blockLow() const { return blockLow_; }
    const std::vector<float>& blockHigh() const { return blockHigh_; }

  private:
    void scan(std::int64_t from, std::int64_t to, float& low, float& high) const;

    std::vector<std::vector<float>> channels_;
    std::vector<float> blockLow_;
    std::vector<float> blockHigh_;
    std::int64_t frames_ = 0;
};

}  // namespace cadrillo
