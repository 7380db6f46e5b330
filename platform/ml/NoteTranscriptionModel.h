#pragma once

// The note-transcription model (basic-pitch's graph model, fetched into
// resources/models/basic-pitch by the bootstrap) run by our graph executor.

#include <filesystem>
#include <span>

#include "core/analysis/NoteModelRunner.h"
#include "platform/ml/GraphModel.h"

namespace cadrillo {

class NoteTranscriptionModel : public NoteModelRunner {
  public:
    // The folder under the application's resources that holds model.json.
    static constexpr const char* resourceFolder = "models/basic-pitch";

    // Loads model.json and its weights from the folder. Throws NoteModelMissing when the
    // files are not there, and GraphModelError when they do not describe the model: an
    // unknown operation, attribute or type, short weights, or inputs and outputs other
    // than "input_2" [1, 43844, 1] to "Identity" [1, 172, 264] and "Identity_1",
    // "Identity_2" [1, 172, 88].
    explicit NoteTranscriptionModel(const std::filesystem::path& folder);

    NoteModelOutput run(std::span<const float> window) override;

  private:
    GraphModel model_;
};

}  // namespace cadrillo
