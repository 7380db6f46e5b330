#pragma once

// The audio a linear-PCM CAF really holds, measured from its chunks and its length rather
// than from its data chunk's size field alone. The recorder rewrites that field after each
// write, but a power cut can leave the audio's pages on the disk and not the header's (the
// field then still says 4, or a count from seconds before), or the header's and not the
// last audio. The data chunk is taken to run to the end of the file, or to the chunks that
// validly follow it, in whole frames.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "core/analysis/AudioFileReader.h"

namespace cadrillo {

class CAFDataChunk {
  public:
    // None when the file isn't a CAF of linear PCM whose description and data chunk can be
    // found (it is then judged as libsndfile reads it).
    static std::optional<CAFDataChunk> measure(const std::filesystem::path& caf);
    // As the other, with `header` standing for the file's first header.size() bytes: a
    // recording whose header a power cut took is measured with the header its recorder
    // writes (its audio lies where that header ends). None as the other.
    static std::optional<CAFDataChunk> measure(const std::filesystem::path& caf,
                                               std::string header);

    double sampleRate() const { return sampleRate_; }
    std::size_t channelCount() const { return channels_; }
    std::int64_t bytesPerFrame() const { return bytesPerFrame_; }
    // Where the data chunk's size field lies, and where its audio starts (after the field
    // and the chunk's edit count).
    std::int64_t sizeFieldOffset() const { return sizeField_; }
    std::int64_t audioOffset() const { return sizeField_ + 12; }
    // The whole frames the file holds.
    std::int64_t frames() const { return frames_; }
    // Whether the size field says what the file holds, so libsndfile reads it whole.
    bool statesWhatItHolds() const { return statesIt_; }
    // The size field's value that states what the file holds.
    std::int64_t heldSize() const { return 4 + frames_ * bytesPerFrame_; }

    // The audio the file holds, read as if its size field stated it (and its header were
    // the one that stands for it), without a write to the file. Throws AudioFileError when
    // it doesn't read.
    std::unique_ptr<AudioFileReader> open(const std::filesystem::path& caf) const;

    // Puts in the file's place a copy whose size field states what it holds (under the
    // header that stands for its own), every other byte the same. The copy is written and
    // synced beside the file before it replaces it, so the original bytes go only once the
    // mended ones are on the disk. False, with the file untouched and no copy left, when
    // that fails.
    bool mend(const std::filesystem::path& caf) const;
    // The copy a mend writes; one left by a mend cut short may be removed.
    static std::filesystem::path mendingCopy(const std::filesystem::path& caf);

  private:
    // The bytes from the file's start that stand for its own; empty: its own.
    std::string header_;
    double sampleRate_ = 0;
    std::size_t channels_ = 0;
    std::int64_t bytesPerFrame_ = 0;
    std::int64_t sizeField_ = 0;
    std::int64_t frames_ = 0;
    bool statesIt_ = false;
};

}  // namespace cadrillo
