/*
 * Cuts audio into overlapping model windows, joins the windows' outputs into one frame sequence,
 * and converts between its frames and seconds. Windows start 36,164 samples apart, and stitch
 * drops 15 frames at each side of an output, so every window adds 142 frames. The outputs must
 * therefore come in the order of their windows.
 */
#include "core/analysis/NoteFinderWindows.h"

#include <algorithm>
#include <cmath>

namespace cadrillo::NoteFinderWindows {

std::vector<std::vector<float>> windows(std::span<const float> samples) {
    const auto padded = leadingSamples + static_cast<std::int64_t>(samples.size());
    std::vector<std::vector<float>> out;
    // Empty audio still gives one window: the 3,840 leading zeros alone make padded greater than
    // the first start.
    for (std::int64_t start = 0; start < padded; start += hopSamples) {
        std::vector<float> window(static_cast<std::size_t>(windowSamples), 0.0f);
        // Window position p holds padded sample start + p, which is audio sample
        // start + p - leadingSamples.
        const auto first = std::max<std::int64_t>(start, leadingSamples);
        const auto last = std::min(start + windowSamples, padded);
        float loudest = 0;
        for (auto i = first; i < last; ++i) {
            const float sample = samples[static_cast<std::size_t>(i - leadingSamples)];
            window[static_cast<std::size_t>(i - start)] = sample;
            loudest = std::max(loudest, std::abs(sample));
        }
        // The loudest sample decides for the whole window, so faint samples beside a loud one keep
        // their values.
        if (!(loudest >= silenceFloor)) std::fill(window.begin(), window.end(), 0.0f);
        out.push_back(std::move(window));
    }
    return out;
}

std::vector<float> stitch(std::span<const std::vector<float>> outputs, std::int64_t width,
                          std::int64_t sampleCount) {
    std::vector<float> joined;
    const auto w = static_cast<std::size_t>(width);
    joined.reserve(outputs.size() * static_cast<std::size_t>(keptFrames) * w);
    for (const auto& output : outputs) {
        const auto begin = output.begin() + static_cast<std::ptrdiff_t>(trimmedFrames * width);
        const auto end =
            output.begin() + static_cast<std::ptrdiff_t>((trimmedFrames + keptFrames) * width);
        joined.insert(joined.end(), begin, end);
    }
    // The last window runs on past the audio, so its surplus frames go: one second gives 142
    // joined frames, of which 86 stay.
    const auto frames =
        std::min(static_cast<std::int64_t>(joined.size()) / width, frameCount(sampleCount));
    joined.resize(static_cast<std::size_t>(std::max<std::int64_t>(frames, 0)) * w);
    return joined;
}

std::int64_t frameCount(std::int64_t samples) {
    return samples * 86 / 22050;
}

// Times still rise where the correction sets in: frame 171 lies at 1.98531 s and frame 172 at
// 1.98659 s. The search in frame() needs this order.
Seconds time(std::int64_t frame) {
    return Seconds(static_cast<double>(frame) * static_cast<double>(samplesPerFrame) / sampleRate -
                   static_cast<double>(frame / framesPerWindow) * blockCorrection);
}

std::int64_t frame(Seconds t) {
    // The estimate may overshoot by the accumulated correction, so search below a bound
    // known to lie after t.
    const double estimate = std::trunc(t.value() * sampleRate / samplesPerFrame);
    if (!(std::fabs(estimate) < 1e18)) return 0;  // not a number, or beyond any frame
    std::int64_t c = static_cast<std::int64_t>(estimate) + 2;
    std::int64_t hi = c;
    if (time(c) <= t) {
        // Doubling needs a positive start. For t = 10 s the estimate is 861 and c is 863, which
        // already lies before t, so hi becomes 1726 and the search ends at 865.
        c = std::max<std::int64_t>(c, 1);
        while (time(2 * c) <= t)
            c *= 2;
        hi = 2 * c;
    }
    if (hi < 2) return 0;
    std::int64_t lo = 0;
    // Throughout, time(lo) is not after t, unless lo is still 0, and time(hi) is after t.
    while (hi - lo > 1) {
        const auto mid = lo + (hi - lo) / 2;
        if (time(mid) <= t)
            lo = mid;
        else
            hi = mid;
    }
    return lo;
}

}  // namespace cadrillo::NoteFinderWindows
