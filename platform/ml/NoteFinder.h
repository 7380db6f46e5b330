#pragma once

// Audio files turned into found notes by the note-transcription model: the audio read as
// one 22,050 Hz channel, the model run over its windows, the notes decoded for the source.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <span>
#include <stop_token>
#include <string>
#include <vector>

#include "core/analysis/AudioFileReader.h"
#include "core/analysis/FoundNote.h"
#include "core/model/NoteSource.h"
#include "core/model/UserError.h"

namespace cadrillo::NoteFinder {

inline constexpr double modelRate = 22050;

// The audio file could not be read; named by its last path component.
class Unreadable : public UserError {
  public:
    explicit Unreadable(const std::string& name)
        : UserError("“" + name +
                    "” couldn't be read. If it's still downloading, wait for it "
                    "and try again.") {}
};

enum class Channels {
    mix,    // the mean of all channels
    sides,  // (left - right) / 2 of a two-channel file
};

// One channel at 22,050 Hz. None for sides of a file that is not stereo, or whose side
// energy is at most 5 % of its mid energy. Throws Unreadable on every failure, and for a
// file of no frames or more than 4,294,967,295.
std::optional<std::vector<float>> readSamples(const std::filesystem::path& file, Channels channels,
                                              const AudioFileOpener& opener);

enum class ElementType { float32, float16 };

// A strided array flattened into row-major order: rows of the last dimension, which is
// contiguous; every offset is checked against the data, and rows that would read outside
// it stay zero. Float16 elements are widened.
std::vector<float> readFloats(std::span<const std::int64_t> shape,
                              std::span<const std::int64_t> strides, const void* data,
                              std::size_t elementCount, ElementType type);

// The whole transcription with the model in `modelFolder`: read, run (the stop token is
// checked before each window), decode, and for bass and guitar clean against the file
// read a second time. Throws NoteModelMissing, Unreadable, Cancelled and the model's errors.
std::vector<FoundNote> findNotes(const std::filesystem::path& file, NoteSource source,
                                 const std::filesystem::path& modelFolder,
                                 const AudioFileOpener& opener, std::stop_token stop = {},
                                 const std::function<void(double)>& progress = {});

}  // namespace cadrillo::NoteFinder
