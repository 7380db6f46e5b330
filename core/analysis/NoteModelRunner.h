#pragma once

// The interface to the note-transcription model, so core turns audio into notes without
// depending on how platform/ml runs it; tests give it scripted answers.

#include <filesystem>
#include <span>
#include <string>
#include <vector>

#include "core/model/IncompleteInstallation.h"
#include "core/model/UserError.h"

namespace cadrillo {

// What the note-transcription model answers for one window of 43,844 samples: 172 frames
// of note activations ("Identity_1", 88 a frame), onset activations ("Identity_2", 88 a
// frame) and the pitch contour ("Identity", 264 a frame), frame after frame.
struct NoteModelOutput {
    std::vector<float> notes;
    std::vector<float> onsets;
    std::vector<float> contours;

    friend bool operator==(const NoteModelOutput&, const NoteModelOutput&) = default;
};

// Runs the note-transcription model; platform/ml provides the one the application uses.
// One owner, one thread at a time.
class NoteModelRunner {
  public:
    virtual ~NoteModelRunner() = default;
    // The model's outputs for one window. Throws when the model cannot run.
    virtual NoteModelOutput run(std::span<const float> window) = 0;
};

// The model's files are not where this copy of the application keeps them; the
// message says what is missing, and `file` where it was looked for.
class NoteModelMissing : public UserError {
  public:
    explicit NoteModelMissing(std::filesystem::path file)
        : UserError(incompleteInstallationMessage("note finder is")), file_(std::move(file)) {}
    // The file that was looked for.
    const std::filesystem::path& file() const { return file_; }

  private:
    std::filesystem::path file_;
};

// The model answered with outputs of the wrong number or size.
class NoteModelBadOutput : public UserError {
  public:
    NoteModelBadOutput() : UserError("The note finder gave an unexpected answer.") {}
};

}  // namespace cadrillo
