/*
 * Reduces audio to the lowest and highest sample per drawn column, all channels taken together.
 * The constructor summarises each block of frames once; a request then splits its range into equal
 * columns and reads narrow ones from the samples, wide ones from the summaries with samples at the
 * edges. The frame count is that of the shortest channel, so that one index is valid in every
 * channel.
 */
#include "core/analysis/WaveColumns.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace cadrillo {

WaveColumns::WaveColumns(std::vector<std::vector<float>> channels)
    : channels_(std::move(channels)) {
    if (!channels_.empty()) {
        std::size_t shortest = channels_[0].size();
        for (const auto& c : channels_)
            shortest = std::min(shortest, c.size());
        frames_ = static_cast<std::int64_t>(shortest);
    }
    if (frames_ == 0) return;
    // Rounds up so that a partial last block is summarised too: 600 frames give 3 blocks, the last
    // of 88 frames.
    auto blocks = static_cast<std::size_t>((frames_ + blockFrames - 1) / blockFrames);
    blockLow_.assign(blocks, std::numeric_limits<float>::infinity());
    blockHigh_.assign(blocks, -std::numeric_limits<float>::infinity());
    for (const auto& channel : channels_) {
        for (std::int64_t i = 0; i < frames_; ++i) {
            auto j = static_cast<std::size_t>(i / blockFrames);
            float x = channel[static_cast<std::size_t>(i)];
            blockLow_[j] = std::min(blockLow_[j], x);
            blockHigh_[j] = std::max(blockHigh_[j], x);
        }
    }
}

// Widens the low and high passed in, so several calls can build up one column; an empty range
// leaves them as they are.
void WaveColumns::scan(std::int64_t from, std::int64_t to, float& low, float& high) const {
    for (const auto& channel : channels_) {
        for (std::int64_t i = from; i < to; ++i) {
            float x = channel[static_cast<std::size_t>(i)];
            low = std::min(low, x);
            high = std::max(high, x);
        }
    }
}

namespace {

// Frame positions of a column, kept within what an integer holds.
std::int64_t frameAt(double position) {
    constexpr double limit = 9.0e18;
    double f = std::floor(position);
    // Written as a negation so that NaN is caught here as well; converting it or an out-of-range
    // value to an integer is undefined.
    if (!(f > -limit)) return static_cast<std::int64_t>(-limit);
    if (f > limit) return static_cast<std::int64_t>(limit);
    return static_cast<std::int64_t>(f);
}

}  // namespace

WaveColumns::Columns WaveColumns::columns(std::int64_t count, double start, double end) const {
    Columns out;
    if (count < 1) return out;
    out.lows.assign(static_cast<std::size_t>(count), 0.0f);
    out.highs.assign(static_cast<std::size_t>(count), 0.0f);
    const double span = (end - start) / static_cast<double>(count);
    for (std::int64_t i = 0; i < count; ++i) {
        std::int64_t a = frameAt(start + span * static_cast<double>(i));
        // The same formula gives the next column's start, so neighbouring columns meet without a
        // gap.
        std::int64_t b = frameAt(start + span * static_cast<double>(i + 1));
        a = std::max<std::int64_t>(a, 0);
        // When zoomed in beyond one column a frame, each column still shows a frame: at a span of
        // 0.25 from 0, the first four all show frame 0.
        b = std::max(b, a + 1);
        b = std::min(b, frames_);
        // Columns beyond the audio keep the zeros assigned above.
        if (a >= b) continue;
        float low = std::numeric_limits<float>::infinity();
        float high = -std::numeric_limits<float>::infinity();
        if (span >= 1024) {
            // From 100 to 1300, blocks 1 to 4 are whole (256 to 1279), leaving frames 100 to 255
            // and 1280 to 1299 to be scanned.
            std::int64_t firstWhole = (a + blockFrames - 1) / blockFrames;
            std::int64_t endWhole = b / blockFrames;
            // The limits here and in the second scan matter when the audio's end cuts a column
            // short inside one block: both then cover the same frames, which does not alter the
            // extremes.
            scan(a, std::min(b, firstWhole * blockFrames), low, high);
            for (std::int64_t j = firstWhole; j < endWhole; ++j) {
                low = std::min(low, blockLow_[static_cast<std::size_t>(j)]);
                high = std::max(high, blockHigh_[static_cast<std::size_t>(j)]);
            }
            scan(std::max(a, endWhole * blockFrames), b, low, high);
        } else {
            scan(a, b, low, high);
        }
        out.lows[static_cast<std::size_t>(i)] = low;
        out.highs[static_cast<std::size_t>(i)] = high;
    }
    return out;
}

}  // namespace cadrillo
