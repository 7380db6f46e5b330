#pragma once

// WAV, AIFF, CAF (16, 24 and 32-bit integer and float) and MP3 files through libsndfile.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "core/analysis/AudioFileReader.h"

struct sf_private_tag;

namespace cadrillo {

class SndfileAudioFileReader : public AudioFileReader {
  public:
    // Bytes read as a file that lies nowhere as such: a file seen with some bytes changed.
    class Bytes {
      public:
        virtual ~Bytes() = default;
        virtual std::int64_t size() const = 0;
        // Up to `count` bytes from `offset` into `into`; how many, or -1 on failure.
        virtual std::int64_t read(std::int64_t offset, void* into, std::int64_t count) const = 0;
    };

    // Takes ownership of the open descriptor: closed once, here, also when opening fails,
    // whatever libsndfile does. Throws AudioFileError with libsndfile's text when the file
    // is not audio that libsndfile reads.
    SndfileAudioFileReader(int descriptor, const std::filesystem::path& file);
    // The same over bytes that stand for the file.
    SndfileAudioFileReader(std::unique_ptr<Bytes> bytes, const std::filesystem::path& file);
    ~SndfileAudioFileReader() override;

    double sampleRate() const override { return sampleRate_; }
    std::size_t channelCount() const override { return channels_; }
    SampleFrames length() const override { return length_; }
    SampleFrames position() const override { return position_; }
    void seek(SampleFrames frame) override;
    std::size_t read(AudioBlock& block) override;

  private:
    // Takes the opened file's shape; closes it and throws when it holds no audio.
    void takeShape(int channels, int sampleRate, std::int64_t frames);

    std::string name_;
    std::unique_ptr<Bytes> bytes_;
    std::int64_t bytesAt_ = 0;
    sf_private_tag* file_ = nullptr;
    double sampleRate_ = 0;
    std::size_t channels_ = 0;
    SampleFrames length_{0};
    SampleFrames position_{0};
    std::vector<float> interleaved_;
};

}  // namespace cadrillo
