#pragma once

// The bytes of a canonical PCM WAV file: a 44-byte header ("RIFF", a 16-byte "fmt "
// chunk, "data") followed by little-endian two's-complement samples, channels
// interleaved.

#include <cstdint>
#include <span>
#include <vector>

namespace cadrillo {

namespace WAVFile {

inline constexpr std::int64_t headerSize = 44;

std::vector<std::uint8_t> header(std::int64_t frames, std::int64_t channels,
                                 std::int64_t sampleRate, std::int64_t bitsPerSample);

// Interleaved samples clamped to -1...1 and scaled to 24 bits (8,388,607) or otherwise
// 16 bits (32,767), rounded half away from zero; a sample that is not a number is
// written as silence. Every sample is written; the header counts whole frames.
std::vector<std::uint8_t> encode(std::span<const float> samples, std::int64_t channels,
                                 std::int64_t sampleRate, std::int64_t bitsPerSample);

// Whole frames after a 44-byte header in a file of that size.
std::int64_t frameCount(std::int64_t fileSize, std::int64_t channels, std::int64_t bitsPerSample);

}  // namespace WAVFile

}  // namespace cadrillo
