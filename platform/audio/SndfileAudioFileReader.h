#pragma once

// WAV, AIFF, CAF (16, 24 and 32-bit integer and float) and MP3 files through libsndfile.

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "core/analysis/AudioFileReader.h"

struct sf_private_tag;

namespace cadrillo {

class SndfileAudioFileReader : public AudioFileReader {
  public:
    // Takes ownership of the open descriptor (closed here, also when opening fails). Throws
    // AudioFileError with libsndfile's text when the file is not audio that libsndfile reads.
    SndfileAudioFileReader(int descriptor, const std::filesystem::path& file);
    ~SndfileAudioFileReader() override;

    double sampleRate() const override { return sampleRate_; }
    std::size_t channelCount() const override { return channels_; }
    SampleFrames length() const override { return length_; }
    SampleFrames position() const override { return position_; }
    void seek(SampleFrames frame) override;
    std::size_t read(AudioBlock& block) override;

  private:
    std::string name_;
    int descriptor_;
    sf_private_tag* file_ = nullptr;
    double sampleRate_ = 0;
    std::size_t channels_ = 0;
    SampleFrames length_{0};
    SampleFrames position_{0};
    std::vector<float> interleaved_;
};

}  // namespace cadrillo
