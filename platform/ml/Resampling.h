#pragma once

// Sample-rate and channel conversion of whole signals with FFmpeg's resampler at its
// highest quality.

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

struct SwrContext;

namespace cadrillo::Resampling {

// The channels (all of one length, at least one) at `from` Hz converted to `to` Hz and to
// `channels` channels; more channels than that are mixed down with FFmpeg's matrix for
// the default layouts. The result holds what the resampler gives back for the whole
// input (about length x to / from frames). Throws std::runtime_error when FFmpeg refuses.
std::vector<std::vector<float>> convert(const std::vector<std::vector<float>>& in, double from,
                                        double to, int channels);

// One channel converted as `convert` does, fed block by block (a file as it is decoded)
// and written straight into the result, which has room for about `frames` input frames.
// Throws std::runtime_error when FFmpeg refuses.
class Stream {
  public:
    Stream(double from, double to, std::int64_t frames);
    ~Stream();
    Stream(const Stream&) = delete;
    Stream& operator=(const Stream&) = delete;

    void feed(std::span<const float> samples);
    // What the converter still holds, and the whole channel.
    std::vector<float> finish();

  private:
    void convert(const std::uint8_t** source, int count);

    SwrContext* context_ = nullptr;
    std::vector<float> out_;
    std::size_t filled_ = 0;
};

}  // namespace cadrillo::Resampling
