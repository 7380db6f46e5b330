#pragma once

// Recordings as the recorder leaves them: a tone written through its sink (libsndfile, a
// 24-bit CAF whose header is rewritten after each buffer), and the same file as a power
// cut can leave it, its data chunk's size field behind the audio on the disk.

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <numeric>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/testing/TempDir.h"
#include "platform/audio/RecordingSink.h"

namespace cadrillo::testsupport {

// A 440 Hz tone at half scale, a little louder on each channel after the first; frame i of
// a longer recording is frame i of a shorter one.
inline float toneSample(std::size_t channel, std::int64_t frame, double sampleRate) {
    return static_cast<float>((0.5 + 0.1 * static_cast<double>(channel)) *
                              std::sin(2 * M_PI * 440 * static_cast<double>(frame) / sampleRate));
}

// Records `frames` frames of `sample(channel, frame)` into `file` in the recorder's buffers.
template <class Sample>
void recordSignal(const std::filesystem::path& file, std::int64_t frames, std::size_t channels,
                  double sampleRate, Sample sample) {
    std::vector<std::int64_t> map(channels);
    std::iota(map.begin(), map.end(), 0);
    RecordingSink::Options options;
    options.ringFrames = static_cast<std::size_t>(frames) + 1;
    auto sink = RecordingSink::create(
        file, sampleRate, map, [] { return HostTime(1); }, options);
    constexpr std::int64_t buffer = 4096;
    std::vector<std::vector<float>> samples(channels, std::vector<float>(buffer));
    std::vector<const float*> pointers;
    for (const auto& channel : samples)
        pointers.push_back(channel.data());
    for (std::int64_t at = 0; at < frames; at += buffer) {
        const std::int64_t count = std::min(buffer, frames - at);
        for (std::size_t c = 0; c < channels; ++c)
            for (std::int64_t i = 0; i < count; ++i)
                samples[c][static_cast<std::size_t>(i)] = sample(c, at + i);
        sink->write(pointers, SampleFrames(count), HostTime(0), sampleRate);
    }
    sink->close();
    if (sink->framesWritten() != frames) throw std::runtime_error("the tone wasn't recorded whole");
}

// Records `frames` frames of the tone into `file` in the recorder's buffers.
inline void recordTone(const std::filesystem::path& file, std::int64_t frames, std::size_t channels,
                       double sampleRate = 48000) {
    recordSignal(file, frames, channels, sampleRate, [sampleRate](std::size_t c, std::int64_t i) {
        return toneSample(c, i, sampleRate);
    });
}

// Where the data chunk's size field lies in a recording's bytes (the chunks before it, the
// description and the padding, never hold the word).
inline std::size_t dataSizeField(const std::string& caf) {
    const std::size_t data = caf.find("data", 8);
    if (data == std::string::npos) throw std::runtime_error("no data chunk");
    return data + 4;
}

// The recording's bytes with its data chunk's size field set to `size`, as a header the
// disk kept from an earlier write reads.
inline std::string withDataSize(std::string caf, std::int64_t size) {
    const std::size_t field = dataSizeField(caf);
    for (std::size_t i = 0; i < 8; ++i)
        caf[field + i] = static_cast<char>(static_cast<std::uint64_t>(size) >> (56 - 8 * i));
    return caf;
}

}  // namespace cadrillo::testsupport
