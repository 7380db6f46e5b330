#pragma once

// A take split into stem files: its audio read at 44.1 kHz in two channels, cut into the
// stem model's overlapping segments, each segment run through the model, the sources put
// back together per stem file and written as AAC.

#include <array>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <stop_token>
#include <string>
#include <utility>
#include <vector>

#include "core/analysis/AudioFileReader.h"
#include "core/analysis/StemModelRunner.h"
#include "core/analysis/StemShortTimeFourier.h"
#include "core/model/StemPart.h"
#include "core/model/UserError.h"
#include "platform/ml/NoteFinder.h"

namespace cadrillo::StemSeparator {

inline constexpr double sampleRate = 44100;
inline constexpr int bitRate = 256000;
inline constexpr float deviationGuard = 1e-5f;
// The share of the progress the segments take; the files take the rest.
inline constexpr double segmentsShare = 0.95;

// The take could not be opened, was empty, or could not be read or converted; the note
// finder's failure, as it reads takes the same way.
using Unreadable = NoteFinder::Unreadable;

// The model answered, but not in the expected form.
class BadOutput : public UserError {
  public:
    BadOutput() : UserError("The part splitter gave an unexpected answer.") {}
};

struct Stereo {
    std::vector<float> left;
    std::vector<float> right;
};

// The take at 44.1 kHz: left and right, a mono file in both, more channels mixed down to
// two. Throws Unreadable with the file's name on every failure.
Stereo readAudio(const std::filesystem::path& file, const AudioFileOpener& opener);

struct Statistics {
    float mean = 0;
    float deviation = 0;
};
// The mean, and the deviation with a divisor of count - 1 (at least 1).
Statistics meanAndDeviation(std::span<const float> values);

// One source's two channels of a segment, or none when the source is not wanted.
using SegmentResult = std::array<std::optional<Stereo>, StemModelRunner::sources>;
// Runs the model on one segment of each channel and turns the wanted sources back into
// samples. Throws BadOutput when the answer has the wrong size, and what the model throws.
SegmentResult runChunk(std::span<const float> left, std::span<const float> right,
                       StemModelRunner& model, const StemSpectrogram& spectrogram,
                       const std::array<bool, StemModelRunner::sources>& wanted);
// The same with the model's answer in `output`, reused from segment to segment; the wanted
// sources' planes are left scaled back to the take.
SegmentResult runChunk(std::span<const float> left, std::span<const float> right,
                       StemModelRunner& model, const StemSpectrogram& spectrogram,
                       const std::array<bool, StemModelRunner::sources>& wanted,
                       StemModelOutput& output);

// Writes the channels as 44.1 kHz stereo AAC at 256 kb/s. Throws BadOutput for channels
// of different lengths, and the writer's errors.
void writeStem(std::span<const float> left, std::span<const float> right,
               const std::filesystem::path& file);

// Makes the model; StemModel::load with the application's resources in the application.
using ModelLoader = std::function<std::unique_ptr<StemModelRunner>()>;

// The whole split: one file per group, "<stem>.m4a" in `folder` (made when missing), in the
// order of the groups. Each file is encoded as its samples become final, while later
// segments are still being separated. The stop token is looked at before every segment and
// before the files are finished (Cancelled); progress reports 0.95 x the segments done,
// then 1. A failure leaves none of the files, a folder it made removed and older files of
// the same names as they were; the take is only read.
std::vector<std::pair<StemPart, std::filesystem::path>> separate(
    const std::filesystem::path& file, const std::vector<StemGroup>& groups,
    const std::filesystem::path& folder, const std::function<void(double)>& progress,
    const ModelLoader& load, const AudioFileOpener& opener, std::stop_token stop = {});

}  // namespace cadrillo::StemSeparator
