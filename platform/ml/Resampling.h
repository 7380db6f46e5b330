#pragma once

// Sample-rate and channel conversion of whole signals with FFmpeg's resampler at its
// highest quality.

#include <vector>

namespace cadrillo::Resampling {

// The channels (all of one length, at least one) at `from` Hz converted to `to` Hz and to
// `channels` channels; more channels than that are mixed down with FFmpeg's matrix for
// the default layouts. The result holds what the resampler gives back for the whole
// input (about length x to / from frames). Throws std::runtime_error when FFmpeg refuses.
std::vector<std::vector<float>> convert(const std::vector<std::vector<float>>& in, double from,
                                        double to, int channels);

}  // namespace cadrillo::Resampling
