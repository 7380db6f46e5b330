#pragma once

// Writes a take mix into one file: an uncompressed WAV (48 kHz, stereo, 24-bit) or an
// M4A with the song's names and cover art built in.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "app/audio/TakeMix.h"
#include "platform/audio/AACFileWriter.h"

namespace cadrillo::AudioExporter {

enum class Format { m4a, wav };
std::string_view text(Format format);  // also the file's extension

struct Tags {
    std::string title;
    std::string artist;
    std::string album;
    std::optional<std::pair<int, int>> track;  // number and count
    std::optional<std::filesystem::path> artURL;
};

// A new folder "Export-" + a new UUID in `work` (the user's work folder, made and checked
// first), readable by its owner only.
std::filesystem::path temporaryFolder(const std::filesystem::path& work);
// Throws what building the mix or writing throws.
void export_(const TakeMix& mix, Format format, const Tags& tags,
             const std::filesystem::path& destination);
// The names to build in: number and count of the track clamped to 0...255; the cover only
// when the picture reads.
AACFileWriter::Tags metadataItems(const Tags& tags);
// The picture as JPEG (at most 1400 pixels a side, upright, quality 0.9), or none.
std::optional<AACFileWriter::Tags::Cover> jpegArt(const std::filesystem::path& image);
// Renders the mix into a WAV; a failed write leaves what it wrote.
void writeWAV(const std::vector<MixedAudioReader::Track>& composition,
              const std::filesystem::path& destination);

}  // namespace cadrillo::AudioExporter
