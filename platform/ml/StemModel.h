#pragma once

// The stem model the application runs: our masking separator over the note-transcription
// model kept under the resources folder. Throws StemModelMissing when the note model's
// files are not there, and the note model's own loading errors unchanged.

#include <filesystem>
#include <memory>

#include "core/analysis/StemModelRunner.h"

namespace cadrillo::StemModel {

std::unique_ptr<StemModelRunner> load(const std::filesystem::path& resources);

}  // namespace cadrillo::StemModel
