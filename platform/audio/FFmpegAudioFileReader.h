#pragma once

// M4A and AAC files through FFmpeg, decoded to float planar at the file's own rate.
// Only the MP4 family and raw AAC demuxers and the file protocol are allowed, so a file
// can never make FFmpeg open another source.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "core/analysis/AudioFileReader.h"

namespace cadrillo {

class FFmpegAudioFileReader : public AudioFileReader {
  public:
    // Throws AudioFileError with FFmpeg's text when the file is not audio it reads.
    explicit FFmpegAudioFileReader(const std::filesystem::path& file);
    ~FFmpegAudioFileReader() override;

    // Whether the file is AAC in an MP4 container, as the recorder's own takes are (the MP4
    // family also carries MP3 and AMR, and raw AAC has no container).
    bool holdsAACInMP4() const;

    double sampleRate() const override;
    std::size_t channelCount() const override;
    SampleFrames length() const override { return length_; }
    SampleFrames position() const override { return position_; }
    void seek(SampleFrames frame) override;
    std::size_t read(AudioBlock& block) override;

  private:
    struct Decoder;

    // Decodes until at least one frame is pending or the stream ends; false at its end.
    bool decodeMore();
    // Frames decoded and not yet handed out (decoding more when there are none), up to
    // the length; 0 at the end.
    std::size_t available();
    void discard(std::int64_t frames);

    std::filesystem::path path_;
    std::string name_;
    std::unique_ptr<Decoder> decoder_;
    SampleFrames length_{0};
    SampleFrames position_{0};
    // Decoded frames not yet handed out, per channel, from pendingStart_ on.
    std::vector<std::vector<float>> pending_;
    std::size_t pendingStart_ = 0;
    bool ended_ = false;
    std::vector<std::uint8_t*> channelPointers_;
};

}  // namespace cadrillo
