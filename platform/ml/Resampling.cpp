#include "platform/ml/Resampling.h"

extern "C" {
#include <libavutil/channel_layout.h>
#include <libavutil/opt.h>
#include <libswresample/swresample.h>
}

#include <cmath>
#include <cstdint>
#include <memory>
#include <stdexcept>

namespace cadrillo::Resampling {

std::vector<std::vector<float>> convert(const std::vector<std::vector<float>>& in, double from,
                                        double to, int channels) {
    if (in.empty() || channels < 1 || !(from > 0) || !(to > 0))
        throw std::invalid_argument("nothing to resample");
    const auto inChannels = static_cast<int>(in.size());
    const std::size_t frames = in[0].size();
    if (from == to && inChannels == channels) return in;

    AVChannelLayout inLayout, outLayout;
    av_channel_layout_default(&inLayout, inChannels);
    av_channel_layout_default(&outLayout, channels);
    SwrContext* context = nullptr;
    const int made = swr_alloc_set_opts2(
        &context, &outLayout, AV_SAMPLE_FMT_FLTP, static_cast<int>(std::lround(to)), &inLayout,
        AV_SAMPLE_FMT_FLTP, static_cast<int>(std::lround(from)), 0, nullptr);
    av_channel_layout_uninit(&inLayout);
    av_channel_layout_uninit(&outLayout);
    const std::unique_ptr<SwrContext*, void (*)(SwrContext**)> freeing(&context, swr_free);
    if (made < 0 || !context) throw std::runtime_error("the resampler could not be made");
    // The soxr engine at its very-high precision, else the default engine's longest filter.
    if (av_opt_set(context, "resampler", "soxr", 0) < 0 ||
        av_opt_set_int(context, "precision", 33, 0) < 0) {
        av_opt_set(context, "resampler", "swr", 0);
        av_opt_set_int(context, "filter_size", 128, 0);
        av_opt_set_int(context, "phase_shift", 20, 0);
    }
    if (swr_init(context) < 0) throw std::runtime_error("the resampler could not start");

    const auto capacity =
        static_cast<std::size_t>(std::floor(static_cast<double>(frames) * to / from)) + 8192;
    std::vector<std::vector<float>> out(static_cast<std::size_t>(channels),
                                        std::vector<float>(capacity));
    std::vector<const std::uint8_t*> sources;
    for (const auto& c : in)
        sources.push_back(reinterpret_cast<const std::uint8_t*>(c.data()));
    std::size_t filled = 0;
    for (int pass = 0; pass < 2 && filled < capacity; ++pass) {
        std::vector<std::uint8_t*> dests;
        for (auto& c : out)
            dests.push_back(reinterpret_cast<std::uint8_t*>(c.data() + filled));
        const int n = swr_convert(context, dests.data(), static_cast<int>(capacity - filled),
                                  pass == 0 ? sources.data() : nullptr,
                                  pass == 0 ? static_cast<int>(frames) : 0);
        if (n < 0) throw std::runtime_error("the resampler failed");
        filled += static_cast<std::size_t>(n);
    }
    for (auto& c : out)
        c.resize(filled);
    return out;
}

}  // namespace cadrillo::Resampling
