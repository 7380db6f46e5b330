#pragma once

// How the analysers read audio files block by block without knowing the decoder: the
// interfaces here, the FFmpeg implementation in platform/audio.

#include <algorithm>
#include <cstddef>
#include <filesystem>
#include <memory>
#include <span>
#include <vector>

#include "core/model/TimeUnits.h"

namespace cadrillo {

// Decoded audio in 32-bit float, one list per channel, holding up to `capacity` frames.
// Made once per reading task and filled again for every block.
class AudioBlock {
  public:
    static constexpr std::size_t defaultCapacity = 65536;

    explicit AudioBlock(std::size_t channels, std::size_t capacity = defaultCapacity)
        : channels_(channels, std::vector<float>(capacity)), capacity_(capacity) {}

    std::size_t channelCount() const { return channels_.size(); }
    std::size_t capacity() const { return capacity_; }
    // Frames holding audio since the last read.
    std::size_t frameLength() const { return frameLength_; }
    void setFrameLength(std::size_t frames) { frameLength_ = std::min(frames, capacity_); }

    std::span<float> channel(std::size_t c) { return {channels_[c].data(), capacity_}; }
    std::span<const float> channel(std::size_t c) const {
        return {channels_[c].data(), frameLength_};
    }

  private:
    std::vector<std::vector<float>> channels_;
    std::size_t capacity_;
    std::size_t frameLength_ = 0;
};

// An audio file opened for reading: its rate, channels and length, and reads of float
// blocks from a frame position. One owner, one thread at a time.
class AudioFileReader {
  public:
    virtual ~AudioFileReader() = default;

    virtual double sampleRate() const = 0;
    virtual std::size_t channelCount() const = 0;
    // Frames in the file. A compressed file's length comes from its container; when
    // decoding ends early the length becomes the frames actually there.
    virtual SampleFrames length() const = 0;
    // The next frame a read returns.
    virtual SampleFrames position() const = 0;
    // Moves the read position, clamped to 0...length. Throws AudioFileError on failure.
    virtual void seek(SampleFrames frame) = 0;
    // Fills the block from the position with up to its capacity of frames (fewer at the
    // end of the file, 0 past it) and advances the position. The block must have the
    // file's channel count. Throws AudioFileError when the file cannot be decoded.
    virtual std::size_t read(AudioBlock& block) = 0;
};

// Opens audio files for reading; platform/audio provides the one the application uses.
class AudioFileOpener {
  public:
    virtual ~AudioFileOpener() = default;
    // Throws std::filesystem::filesystem_error for a file the system cannot open
    // (missing, no permission) and AudioFileError for one that is not audio it can read.
    virtual std::unique_ptr<AudioFileReader> openForReading(
        const std::filesystem::path& file) const = 0;
};

}  // namespace cadrillo
