#pragma once

// Cuts one channel of a signal into the stem model's overlapping segments of 343,980
// samples (7.8 s at 44.1 kHz) every 257,985 samples, and puts the model's per-segment
// results back together with triangular weights normalised by their sum.

#include <cstdint>
#include <span>
#include <vector>

namespace cadrillo {

class StemChunker {
  public:
    static constexpr std::int64_t size = 343980;
    static constexpr std::int64_t step = 257985;

    // The triangular weight of each position of a segment, rising from 1/171990 to 1 and
    // back; never 0. Made once, on first use.
    static const std::vector<float>& weights();

    explicit StemChunker(std::int64_t length);

    std::int64_t length() const { return length_; }
    // The sum of the segment weights that fall on each sample.
    const std::vector<float>& totals() const { return totals_; }

    // 0, step, 2 x step, … below the length.
    std::vector<std::int64_t> starts() const;
    // The segment at a start: exactly `size` samples; a short last segment lies in the
    // middle, after the signal before it and followed by zeros. Throws
    // std::invalid_argument for fewer samples than the length or a start outside it.
    std::vector<float> chunk(std::span<const float> samples, std::int64_t start) const;
    // Adds one segment's model output, weighted, into the channel's output list.
    void add(std::span<const float> output, std::int64_t start, std::span<float> channel) const;
    // Divides the channel's output by the totals.
    void finish(std::span<float> channel) const;

  private:
    std::int64_t realSamples(std::int64_t start) const;

    std::int64_t length_;
    std::vector<float> totals_;
};

}  // namespace cadrillo
