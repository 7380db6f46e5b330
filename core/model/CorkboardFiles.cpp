/*
 * Finds when each section of a song was last edited by asking the file system. cardFileInfo walks
 * the section order and asks lastEditedDate for each id, which looks either into a built-in
 * section's folder or at a single file. Errors turn into an empty optional on the way, and
 * cardFileInfo then leaves that id out.
 */
#include "core/model/CorkboardFiles.h"

#include <chrono>

#include "core/model/BuiltInSection.h"
#include "core/model/FileNaming.h"

namespace cadrillo::CorkboardFiles {

namespace {

std::optional<Date> modificationDate(const std::filesystem::path& path) {
    std::error_code ec;
    auto time = std::filesystem::last_write_time(path, ec);
    if (ec) return std::nullopt;
    return std::chrono::time_point_cast<Date::duration>(std::chrono::file_clock::to_sys(time));
}

}  // namespace

std::optional<Date> newestModificationDate(const std::filesystem::path& folder) {
    std::error_code ec;
    std::filesystem::directory_iterator it(folder, ec);
    if (ec) return std::nullopt;
    std::optional<Date> newest;
    for (; it != std::filesystem::directory_iterator(); it.increment(ec)) {
        // A listing that fails midway still yields the newest date found so far.
        if (ec) break;
        if (auto d = modificationDate(it->path()); d && (!newest || *d > *newest)) newest = d;
    }
    return newest;
}

std::optional<Date> lastEditedDate(const std::filesystem::path& songFolder, const SongMeta& song,
                                   std::string_view id) {
    // A section without a folder of its own, built-in or not, falls through to the file lookup
    // below.
    if (const auto section = builtInSection(id))
        if (const auto folder = builtInFolderName(*section))
            return newestModificationDate(songFolder / std::string(*folder));
    auto file = song.sectionFileName(id);
    if (!file) return std::nullopt;
    // A custom section's file name comes from the record: join only a plain name.
    auto path = FileNaming::resolveStoredName(songFolder, *file);
    if (!path) return std::nullopt;
    // When the file is there as a placeholder alone, the path resolves but has no date to read, so
    // the result is none.
    return modificationDate(*path);
}

LastEditedDates cardFileInfo(const std::filesystem::path& songFolder, const SongMeta& song) {
    LastEditedDates out;
    for (const auto& id : song.sectionOrder)
        if (auto d = lastEditedDate(songFolder, song, id)) out.emplace(id, *d);
    return out;
}

}  // namespace cadrillo::CorkboardFiles
