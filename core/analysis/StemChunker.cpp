/*
 * Cuts a signal into overlapping fixed-size segments and blends the processed segments back by
 * weighted overlap-add. The constructor sums the weights that will fall on each sample. A caller
 * then takes chunk for each of starts, passes the matching output to add, and calls finish once at
 * the end. The channel list must begin as zeros, because add accumulates into it.
 */
#include "core/analysis/StemChunker.h"

#include <algorithm>
#include <stdexcept>

namespace cadrillo {

namespace {

constexpr std::int64_t half = StemChunker::size / 2;

}  // namespace

const std::vector<float>& StemChunker::weights() {
    static const std::vector<float> table = [] {
        std::vector<float> w(static_cast<std::size_t>(size));
        // The peak is two samples wide: j = 171989 and j = 171990 both give 1, and the two ends
        // give 1/171990.
        for (std::int64_t j = 0; j < size; ++j)
            w[static_cast<std::size_t>(j)] = static_cast<float>(
                static_cast<double>(j < half ? j + 1 : size - j) / static_cast<double>(half));
        return w;
    }();
    return table;
}

StemChunker::StemChunker(std::int64_t length)
    : length_(std::max<std::int64_t>(length, 0)), totals_(static_cast<std::size_t>(length_), 0.0f) {
    const auto& w = weights();
    // Must apply the same weights to the same samples as add, or finish would divide by the wrong
    // sums.
    for (auto s : starts()) {
        const auto m = realSamples(s);
        for (std::int64_t i = 0; i < m; ++i)
            totals_[static_cast<std::size_t>(s + i)] += w[static_cast<std::size_t>(i)];
    }
}

std::int64_t StemChunker::realSamples(std::int64_t start) const {
    return std::min(length_ - start, size);
}

std::vector<std::int64_t> StemChunker::starts() const {
    std::vector<std::int64_t> out;
    for (std::int64_t s = 0; s < length_; s += step)
        out.push_back(s);
    return out;
}

std::vector<float> StemChunker::chunk(std::span<const float> samples, std::int64_t start) const {
    if (static_cast<std::int64_t>(samples.size()) < length_ || start < 0 || start >= length_)
        throw std::invalid_argument("a stem segment outside its signal");
    // With length 300000 and start 257985, 42015 samples are real and padding is 301965, so first
    // = 107003. The segment gets 150982 earlier samples, the real ones, then 150983 zeros. At
    // start 0 of a short signal first is negative, and zeros lead instead.
    const auto padding = size - realSamples(start);
    const auto first = start - padding / 2;  // in signal coordinates
    std::vector<float> out(static_cast<std::size_t>(size), 0.0f);
    for (auto i = std::max<std::int64_t>(first, 0); i < std::min(length_, first + size); ++i)
        out[static_cast<std::size_t>(i - first)] = samples[static_cast<std::size_t>(i)];
    return out;
}

void StemChunker::add(std::span<const float> output, std::int64_t start,
                      std::span<float> channel) const {
    if (static_cast<std::int64_t>(output.size()) < size ||
        static_cast<std::int64_t>(channel.size()) < length_ || start < 0 || start >= length_)
        throw std::invalid_argument("a stem segment outside its signal");
    const auto m = realSamples(start);
    const auto offset = (size - m) / 2;  // the same centring as chunk
    const auto& w = weights();
    // The weight counts from the segment's start, not from its centred place in the output, which
    // matches the constructor's sums.
    for (std::int64_t i = 0; i < m; ++i)
        channel[static_cast<std::size_t>(start + i)] +=
            w[static_cast<std::size_t>(i)] * output[static_cast<std::size_t>(offset + i)];
}

void StemChunker::finish(std::span<float> channel) const {
    if (static_cast<std::int64_t>(channel.size()) < length_)
        throw std::invalid_argument("a stem output shorter than its signal");
    // No total is 0: step is less than size, so each sample lies in some segment, and the weights
    // are positive.
    for (std::int64_t i = 0; i < length_; ++i)
        channel[static_cast<std::size_t>(i)] /= totals_[static_cast<std::size_t>(i)];
}

}  // namespace cadrillo
