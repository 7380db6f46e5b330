#pragma once

// Reading encoded sample files as float channels, an interface so that core loads sampled
// instruments without depending on a decoder.

#include <filesystem>
#include <vector>

namespace cadrillo {

// An encoded audio file read whole: its rate and its channels as 32-bit floats.
struct SampleFileContents {
    double rate = 0;
    std::vector<std::vector<float>> channels;  // at least one, all of one length

    std::size_t frames() const { return channels.empty() ? 0 : channels.front().size(); }
};

// Reads the encoded sample files of sampled instruments; the platform implements it.
class SampleFileReader {
  public:
    virtual ~SampleFileReader() = default;
    // Throws when the file cannot be read as audio.
    virtual SampleFileContents read(const std::filesystem::path& file) const = 0;
};

}  // namespace cadrillo
