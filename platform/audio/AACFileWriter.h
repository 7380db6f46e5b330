#pragma once

// Small AAC copies of audio files, in an M4A (MPEG-4) container, with FFmpeg's own AAC
// encoder. A source above 48 kHz is resampled to 48 kHz and one with more than two
// channels mixed down to stereo, so a copy is always AAC that any player reads.

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <utility>

#include "core/analysis/AudioFileReader.h"

namespace cadrillo::AACFileWriter {

inline constexpr double largestSampleRate = 48000;
inline constexpr std::size_t largestChannelCount = 2;

// The rate a source of that rate is written at.
int outputSampleRate(double sourceRate);

// Encodes what the reader holds from its position to its end, reading through a buffer
// of `bufferFrames` frames. Throws AudioFileError when the file can't be written or the
// source can't be read; a partly written destination is left for the caller to remove.
void write(AudioFileReader& source, const std::filesystem::path& destination, int bitRate,
           std::size_t bufferFrames = 32768);

// The names built into an exported M4A.
struct Tags {
    std::string title;
    std::string artist;
    std::string albumArtist;
    std::string album;
    // Number and count, each 0 to 255; written as the track number atom even for 0.
    std::optional<std::pair<int, int>> track;
    struct Cover {
        std::string jpeg;
        int width = 0;
        int height = 0;
    };
    std::optional<Cover> cover;  // the attached picture
};

// The same with the tags.
void write(AudioFileReader& source, const std::filesystem::path& destination, int bitRate,
           const Tags& tags, std::size_t bufferFrames = 32768);

}  // namespace cadrillo::AACFileWriter
