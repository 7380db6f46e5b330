#pragma once

// The last-edited dates of a song's corkboard cards, read straight from the file system.
// Nothing here fails: an error only means no date.

#include <filesystem>
#include <optional>
#include <string_view>

#include "core/model/CorkboardLayout.h"
#include "core/model/SongMeta.h"

namespace cadrillo::CorkboardFiles {

// For every shown section that has a date: the newest entry of "takes", "parts" or
// "tabs", or the modification date of the section's file.
LastEditedDates cardFileInfo(const std::filesystem::path& songFolder, const SongMeta& song);
std::optional<Date> lastEditedDate(const std::filesystem::path& songFolder, const SongMeta& song,
                                   std::string_view sectionID);
// The latest content modification date among the folder's direct entries, hidden ones
// included.
std::optional<Date> newestModificationDate(const std::filesystem::path& folder);

}  // namespace cadrillo::CorkboardFiles
