#pragma once

// What the lyric sheet export asks of the renderer that draws its PDF. The application
// gives the Qt renderer of the export area; tests may give their own.

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/base/ArtImage.h"
#include "core/theory/LyricSheetSong.h"
#include "core/theory/RGBColor.h"

namespace cadrillo {

class LyricSheetRendering {
  public:
    // One song of a sheet.
    struct Entry {
        LyricSheetSong song;
        std::shared_ptr<const ArtImage> art;  // the header's picture, none without one
        RGBColor accent;
    };

    virtual ~LyricSheetRendering() = default;

    // The art file prepared for a sheet's header; none without a file or for one that
    // can't be read.
    virtual std::shared_ptr<const ArtImage> artImage(
        const std::optional<std::filesystem::path>& file) const = 0;

    // The PDF document of the entries, one song after the other; empty when no document
    // could be made. Reads and writes no files, so it may run on any thread.
    virtual std::string render(const std::vector<Entry>& entries) const = 0;
};

}  // namespace cadrillo
