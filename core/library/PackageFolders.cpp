// Renaming and moving package folders, and the stored orders of albums and songs.

#include <algorithm>
#include <system_error>

#include "core/library/CoordinatedFile.h"
#include "core/library/FileFacts.h"
#include "core/library/Library.h"
#include "core/library/LibraryPaths.h"
#include "core/library/LoadContext.h"
#include "core/library/OrderedNode.h"
#include "core/model/FileNaming.h"
#include "core/text/Unicode.h"

namespace cadrillo {

namespace fs = std::filesystem;

namespace {

// A song as the album shows it, for the stored order to place.
struct ShownSong {
    fs::path url;
    UUID songID;
    std::string songTitle;

    const UUID& id() const { return songID; }
    const std::string& title() const { return songTitle; }
};

}  // namespace

template <PackageMeta T>
fs::path Library::renamePackage(const fs::path& folder, const std::string& title) const {
    updateMeta<T>(folder, [&](T& meta) { meta.title = title; });
    const fs::path own(standardizedPathText(folder));
    const fs::path target = FileNaming::uniqueFileURL(
        own.parent_path(), FileNaming::safeName(title), T::folderExtension, own);
    return moveFolder(folder, target);
}

fs::path Library::moveFolder(const fs::path& from, const fs::path& to) const {
    const std::string source = standardizedPathText(from);
    const std::string destination = standardizedPathText(to);
    if (source == destination) return from;
    if (text::caseFolded(source) != text::caseFolded(destination)) {
        CoordinatedFile::move(from, to);
        return to;
    }
    // Only the letter case changes: a file system that ignores case would take the
    // destination for the source itself, so go through a name of its own.
    const fs::path temporary =
        fs::path(source).parent_path() / (".renaming-" + UUID::random().text());
    CoordinatedFile::move(from, temporary);
    try {
        CoordinatedFile::move(temporary, to);
    } catch (...) {
        try {
            CoordinatedFile::move(temporary, from);
        } catch (...) {
            // The first error is the one to report.
        }
        throw;
    }
    return to;
}

fs::path Library::moveSong(const fs::path& song, const fs::path& project,
                           const std::optional<fs::path>& album,
                           std::optional<std::int64_t> position) const {
    const UUID id = readSongMeta(song).meta.id;
    const fs::path destination = album ? *album : project;
    const fs::path oldParent = fs::path(standardizedPathText(song)).parent_path();

    fs::path result = song;
    if (oldParent.native() != standardizedPathText(destination)) {
        const std::string base = fs::path(standardizedPathText(song)).filename().stem().string();
        result = moveFolder(
            song, FileNaming::uniqueFileURL(destination, base, SongMeta::folderExtension));
        std::error_code ec;
        if (fs::exists(oldParent / std::string(AlbumMeta::fileName), ec)) {
            updateMeta<AlbumMeta>(oldParent,
                                  [&](AlbumMeta& meta) { std::erase(meta.trackOrder, id); });
        }
    }
    if (!album) return result;

    std::vector<UUID> order = albumTrackOrder(*album);
    std::erase(order, id);
    const auto count = static_cast<std::int64_t>(order.size());
    const std::int64_t index = position ? std::clamp<std::int64_t>(*position, 0, count) : count;
    order.insert(order.begin() + index, id);
    updateMeta<AlbumMeta>(*album, [&](AlbumMeta& meta) { meta.trackOrder = order; });
    return result;
}

std::vector<UUID> Library::albumTrackOrder(const fs::path& album) const {
    // The songs exactly as the load lists them, so a copied song has the id it is
    // shown with and the order agrees with the library's view.
    LoadContext context;
    std::vector<ShownSong> songs;
    for (auto& [url, loaded] : readPackages<SongMeta>(album, context))
        songs.push_back({std::move(url), loaded.meta.id, std::move(loaded.meta.title)});
    std::vector<UUID> ids;
    for (const ShownSong& song :
         OrderedNode::ordered(std::move(songs), readAlbumMeta(album).meta.trackOrder))
        ids.push_back(song.id());
    return ids;
}

void Library::setTrackOrder(const fs::path& album, const std::vector<UUID>& ids) const {
    updateMeta<AlbumMeta>(album, [&](AlbumMeta& meta) { meta.trackOrder = ids; });
}

void Library::setAlbumOrder(const fs::path& project, const std::vector<UUID>& ids) const {
    updateMeta<ProjectMeta>(project, [&](ProjectMeta& meta) { meta.albumOrder = ids; });
}

template fs::path Library::renamePackage<ProjectMeta>(const fs::path&, const std::string&) const;
template fs::path Library::renamePackage<AlbumMeta>(const fs::path&, const std::string&) const;
template fs::path Library::renamePackage<SongMeta>(const fs::path&, const std::string&) const;

}  // namespace cadrillo
