/*
 * Builds PCM WAV data in memory and works out frame counts from file sizes. The encoder writes the
 * header first and appends the samples to the same buffer; both go through the small put helpers,
 * which fix the byte order.
 */
#include "core/analysis/WAVFile.h"

#include <algorithm>
#include <cmath>

namespace cadrillo::WAVFile {

namespace {

// Lowest byte first, whatever the machine's own order: 44100 (0xAC44) in 4 bytes becomes 44 AC 00
// 00.
void put(std::vector<std::uint8_t>& out, std::uint64_t value, int bytes) {
    for (int i = 0; i < bytes; ++i)
        out.push_back(static_cast<std::uint8_t>((value >> (8 * i)) & 0xFF));
}

// The array of five takes a four-letter chunk name with its terminating null, which is left out of
// the file.
void put(std::vector<std::uint8_t>& out, const char (&text)[5]) {
    out.insert(out.end(), text, text + 4);
}

}  // namespace

std::vector<std::uint8_t> header(std::int64_t frames, std::int64_t channels,
                                 std::int64_t sampleRate, std::int64_t bitsPerSample) {
    const auto blockAlign = channels * bitsPerSample / 8;
    const auto dataSize = static_cast<std::uint32_t>(frames * blockAlign);
    std::vector<std::uint8_t> out;
    out.reserve(headerSize);
    put(out, "RIFF");
    // The RIFF size leaves out its own 8 bytes of name and size, so 44 - 8 = 36 header bytes are
    // added to the data.
    put(out, static_cast<std::uint32_t>(dataSize + 36u), 4);
    put(out, "WAVE");
    put(out, "fmt ");
    put(out, 16, 4);
    // Format 1 is integer PCM.
    put(out, 1, 2);
    put(out, static_cast<std::uint64_t>(channels), 2);
    put(out, static_cast<std::uint64_t>(sampleRate), 4);
    put(out, static_cast<std::uint64_t>(sampleRate * blockAlign), 4);
    put(out, static_cast<std::uint64_t>(blockAlign), 2);
    put(out, static_cast<std::uint64_t>(bitsPerSample), 2);
    put(out, "data");
    put(out, dataSize, 4);
    return out;
}

std::vector<std::uint8_t> encode(std::span<const float> samples, std::int64_t channels,
                                 std::int64_t sampleRate, std::int64_t bitsPerSample) {
    // Counts below 2 become mono, which also keeps the division below from dividing by zero.
    const auto c = channels < 2 ? 1 : channels;
    const auto frames = static_cast<std::int64_t>(samples.size()) / c;
    auto out = header(frames, c, sampleRate, bitsPerSample);
    const double scale = bitsPerSample == 24 ? 8388607.0 : 32767.0;
    const int bytes = static_cast<int>(std::max<std::int64_t>(bitsPerSample / 8, 0));
    out.reserve(out.size() + samples.size() * static_cast<std::size_t>(bytes));
    for (const float x : samples) {
        // A NaN would pass through the clamp, and converting it to an integer is undefined.
        const double clamped = std::isnan(x) ? 0.0 : std::clamp(static_cast<double>(x), -1.0, 1.0);
        const auto v = static_cast<std::int32_t>(std::round(clamped * scale));
        // Two's complement of 32 bits; wider samples continue with sign bytes.
        const auto bits = static_cast<std::uint64_t>(static_cast<std::int64_t>(v));
        // At most 8 bytes come from the value, since shifting 64 bits by 64 or more is undefined.
        put(out, bits, std::min(bytes, 8));
        for (int i = 8; i < bytes; ++i)
            out.push_back(v < 0 ? 0xFF : 0x00);
    }
    return out;
}

std::int64_t frameCount(std::int64_t fileSize, std::int64_t channels, std::int64_t bitsPerSample) {
    const auto bitsPerFrame = bitsPerSample * (channels < 2 ? 1 : channels);
    // A frame of less than a byte would make the divisor below zero.
    if (bitsPerFrame < 8) return 0;
    // A stereo 16-bit file of 1000 bytes holds 956 / 4 = 239 frames.
    return std::max<std::int64_t>(fileSize - headerSize, 0) / (bitsPerFrame / 8);
}

}  // namespace cadrillo::WAVFile
