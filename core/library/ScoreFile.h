#pragma once

// Where a part's score settings live: beside its MIDI file in the song's "parts"
// folder, named after it with the extension "score".

#include <filesystem>
#include <optional>
#include <string_view>

#include "core/model/InstrumentPart.h"
#include "core/model/LibraryLayout.h"

namespace cadrillo {

namespace ScoreFile {

inline constexpr std::string_view extension = LibraryLayout::scoreExtension;

// song folder / "parts" / the part's file without its extension + ".score"; none when
// the stored file name is no single plain name.
std::optional<std::filesystem::path> url(const InstrumentPart& part,
                                         const std::filesystem::path& songFolder);

}  // namespace ScoreFile

}  // namespace cadrillo
