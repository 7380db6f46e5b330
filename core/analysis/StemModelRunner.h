#pragma once

// The interface to the stem-separation model, so core splits takes into stems without
// depending on how platform/ml runs it; tests give it scripted answers.

#include <cstdint>
#include <filesystem>
#include <span>
#include <vector>

#include "core/model/IncompleteInstallation.h"
#include "core/model/UserError.h"

namespace cadrillo {

// What the stem model answers for one segment, flattened: "spec_out" [6, 4, 2048, frames]
// (per source the planes left real, left imaginary, right real, right imaginary) and
// "wave_out" [6, 2, 343,980], the sources in StemPart's declaration order. The separator
// checks the sizes; a runner may answer with any.
struct StemModelOutput {
    std::vector<float> spectrogram;
    std::vector<float> wave;
};

// Runs the stem-separation model; platform/ml provides the one the application uses.
// One owner, one thread at a time.
class StemModelRunner {
  public:
    static constexpr std::int64_t sources = 6;
    static constexpr std::int64_t planes = 4;
    static constexpr std::int64_t bins = 2048;
    static constexpr std::int64_t frames = 336;
    static constexpr std::int64_t segment = 343980;

    virtual ~StemModelRunner() = default;
    // The outputs for one segment: "spec" [1, 4, 2048, 336] and "wave" [1, 2, 343,980],
    // both normalised to zero mean and unit deviation. Throws when the model cannot run.
    virtual StemModelOutput run(std::span<const float> spectrogram,
                                std::span<const float> wave) = 0;
    // The same answer into `answer`, whose lists a runner may reuse as they are: a
    // separator keeps one from segment to segment, so its room is not made anew each time.
    virtual void runInto(std::span<const float> spectrogram, std::span<const float> wave,
                         StemModelOutput& answer) {
        answer = run(spectrogram, wave);
    }
};

// The files the stem model needs are not where this copy of the application keeps them;
// the message says what is missing, and `file` where it was looked for.
class StemModelMissing : public UserError {
  public:
    explicit StemModelMissing(std::filesystem::path file)
        : UserError(incompleteInstallationMessage("part splitter is")), file_(std::move(file)) {}
    const std::filesystem::path& file() const { return file_; }

  private:
    std::filesystem::path file_;
};

}  // namespace cadrillo
