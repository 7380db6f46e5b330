#pragma once

// A 32-bit float WAV file of planar channels, written byte by byte so tests can store any
// sample value (beyond ±1, exact cancellations, zero frames).

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "core/testing/TempDir.h"

namespace cadrillo::testsupport {

inline void writeFloatWAV(const std::filesystem::path& file,
                          const std::vector<std::vector<float>>& channels, std::uint32_t rate) {
    const auto count = static_cast<std::uint32_t>(channels.size());
    const auto frames = static_cast<std::uint32_t>(channels.empty() ? 0 : channels[0].size());
    std::string bytes;
    auto put = [&](const void* data, std::size_t n) {
        bytes.append(static_cast<const char*>(data), n);
    };
    auto u32 = [&](std::uint32_t v) { put(&v, 4); };
    auto u16 = [&](std::uint16_t v) { put(&v, 2); };
    const std::uint32_t dataBytes = frames * count * 4;
    put("RIFF", 4);
    u32(36 + dataBytes);
    put("WAVEfmt ", 8);
    u32(16);
    u16(3);  // IEEE float
    u16(static_cast<std::uint16_t>(count));
    u32(rate);
    u32(rate * count * 4);
    u16(static_cast<std::uint16_t>(count * 4));
    u16(32);
    put("data", 4);
    u32(dataBytes);
    for (std::uint32_t f = 0; f < frames; ++f)
        for (const auto& channel : channels)
            put(&channel[f], 4);
    writeFile(file, bytes);
}

}  // namespace cadrillo::testsupport
