#pragma once

// The first channel of an audio file at 50 columns a second, each the largest absolute
// sample under it. None when the file cannot be opened; a read that fails part-way leaves
// the later columns at 0. Reads the whole file: run it off the main thread.

#include <filesystem>
#include <optional>

#include "core/analysis/Waveform.h"

namespace cadrillo {

std::optional<Waveform> detailedWaveform(const std::filesystem::path& file);

}  // namespace cadrillo
