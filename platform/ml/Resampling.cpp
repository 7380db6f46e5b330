/*
 * Converts planar float audio between sample rates and channel counts with libswresample, either
 * whole buffers at once or one channel block by block. Both ways size their output up front from
 * the expected length and end with a call without input, which drains the samples the filter still
 * holds back. A stream is fed in playing order and finished once, as finishing gives its buffer
 * away.
 */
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
#include <utility>

namespace cadrillo::Resampling {

namespace {

// A converter at the highest quality: the soxr engine at its very-high precision, else the
// default engine's longest filter. Planar floats in and out.
SwrContext* made(double from, double to, int inChannels, int outChannels) {
    AVChannelLayout inLayout, outLayout;
    av_channel_layout_default(&inLayout, inChannels);
    av_channel_layout_default(&outLayout, outChannels);
    SwrContext* context = nullptr;
    const int status = swr_alloc_set_opts2(
        &context, &outLayout, AV_SAMPLE_FMT_FLTP, static_cast<int>(std::lround(to)), &inLayout,
        AV_SAMPLE_FMT_FLTP, static_cast<int>(std::lround(from)), 0, nullptr);
    // The context keeps its own copies of the layouts, so these can be released whether or not the
    // allocation succeeded.
    av_channel_layout_uninit(&inLayout);
    av_channel_layout_uninit(&outLayout);
    if (status < 0 || !context) {
        swr_free(&context);
        throw std::runtime_error("the resampler could not be made");
    }
    // The options have to be in place before swr_init, which builds the filter from them.
    if (av_opt_set(context, "resampler", "soxr", 0) < 0 ||
        av_opt_set_int(context, "precision", 33, 0) < 0) {
        av_opt_set(context, "resampler", "swr", 0);
        av_opt_set_int(context, "filter_size", 128, 0);
        av_opt_set_int(context, "phase_shift", 20, 0);
    }
    if (swr_init(context) < 0) {
        swr_free(&context);
        throw std::runtime_error("the resampler could not start");
    }
    return context;
}

}  // namespace

std::vector<std::vector<float>> convert(const std::vector<std::vector<float>>& in, double from,
                                        double to, int channels) {
    if (in.empty() || channels < 1 || !(from > 0) || !(to > 0))
        throw std::invalid_argument("nothing to resample");
    const auto inChannels = static_cast<int>(in.size());
    // The first channel's length stands for all of them, so the others must be at least as long.
    const std::size_t frames = in[0].size();
    if (from == to && inChannels == channels) return in;

    SwrContext* context = made(from, to, inChannels, channels);
    // Holds the address of the local pointer because swr_free takes a pointer to it; the context
    // is freed on a throw as well as on return.
    const std::unique_ptr<SwrContext*, void (*)(SwrContext**)> freeing(&context, swr_free);

    // One second at 44,100 Hz taken to 22,050 Hz gives 22,050 + 8,192 = 30,242 samples of room;
    // the surplus is trimmed at the end.
    const auto capacity =
        static_cast<std::size_t>(std::floor(static_cast<double>(frames) * to / from)) + 8192;
    std::vector<std::vector<float>> out(static_cast<std::size_t>(channels),
                                        std::vector<float>(capacity));
    std::vector<const std::uint8_t*> sources;
    for (const auto& c : in)
        sources.push_back(reinterpret_cast<const std::uint8_t*>(c.data()));
    std::size_t filled = 0;
    // The first pass hands over all the input, the second drains the tail and writes after what is
    // already filled.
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

// The frame count fixes the buffer's size for the stream's whole life, so it must cover everything
// that will be fed.
Stream::Stream(double from, double to, std::int64_t frames)
    : context_(made(from, to, 1, 1)),
      out_(static_cast<std::size_t>(std::floor(static_cast<double>(frames) * to / from)) + 8192) {}

Stream::~Stream() {
    swr_free(&context_);
}

void Stream::feed(std::span<const float> samples) {
    const auto* source = reinterpret_cast<const std::uint8_t*>(samples.data());
    convert(&source, static_cast<int>(samples.size()));
}

std::vector<float> Stream::finish() {
    convert(nullptr, 0);
    out_.resize(filled_);
    return std::move(out_);
}

void Stream::convert(const std::uint8_t** source, int count) {
    // The buffer does not grow: once it is full, further input is ignored without an error, as
    // when a file decodes to far more frames than it declared.
    if (filled_ >= out_.size()) return;
    auto* dest = reinterpret_cast<std::uint8_t*>(out_.data() + filled_);
    const int n =
        swr_convert(context_, &dest, static_cast<int>(out_.size() - filled_), source, count);
    if (n < 0) throw std::runtime_error("the resampler failed");
    filled_ += static_cast<std::size_t>(n);
}

}  // namespace cadrillo::Resampling
