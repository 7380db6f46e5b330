#include "core/library/PackageFolders.h"

#include <algorithm>
#include <system_error>

#include "core/library/CoordinatedFile.h"
#include "core/library/Defaults.h"
#include "core/library/FileFacts.h"
#include "core/library/ImageFile.h"
#include "core/library/Library.h"
#include "core/library/LibraryError.h"
#include "core/library/LibraryLoad.h"
#include "core/library/LibraryPaths.h"
#include "core/library/OrderedNode.h"
#include "core/model/ChecklistDocument.h"
#include "core/model/FileNaming.h"
#include "core/model/LibraryLayout.h"
#include "core/text/Unicode.h"

namespace cadrillo {

namespace fs = std::filesystem;

namespace {

// "art." + the image's extension in lower case, "art.jpg" without one.
std::string artFileName(const fs::path& image) {
    std::string extension = fileExtension(image);
    extension = extension.empty() ? std::string(LibraryLayout::defaultArtExtension)
                                  : text::lowercased(extension);
    return text::nfc(std::string(LibraryLayout::artBaseName) + "." + extension);
}

// Removes an art file named by a record, for good. The name comes from a record that
// may have been edited elsewhere, so only a plain name that is an ordinary file of the
// folder, other than the record itself and the art just written, is ever removed.
template <PackageMeta T>
void removeStoredArt(const fs::path& folder, const std::string& stored,
                     const std::optional<fs::path>& keep) {
    if (text::caseFolded(stored) == text::caseFolded(T::fileName)) return;
    const auto file = FileNaming::resolveStoredName(folder, stored);
    if (!file || !isRegularFile(*file)) return;
    std::error_code ec;
    if (keep && fs::equivalent(*file, *keep, ec)) return;
    try {
        CoordinatedFile::remove(*file);
    } catch (const std::exception&) {
        // A leftover image does no harm; the record no longer names it.
    }
}

// A song as the album shows it, for the stored order to place.
struct ShownSong {
    fs::path url;
    UUID songID;
    std::string songTitle;

    const UUID& id() const { return songID; }
    const std::string& title() const { return songTitle; }
};

}  // namespace

void PackageFolders::createStandardFolders() {
    const fs::path& root = library_.root();
    fs::create_directories(root);
    fs::create_directories(LibraryLayout::inboxFolder(root));
    fs::create_directories(LibraryLayout::recentlyDeletedFolder(root));
}

template <PackageMeta T>
fs::path PackageFolders::createPackage(const T& meta, const fs::path& parent) {
    const fs::path folder =
        FileNaming::uniqueFileURL(parent, FileNaming::safeName(meta.title), T::folderExtension);
    // Made by someone else since the name was chosen: never take over their folder.
    if (!fs::create_directory(folder))
        throw fs::filesystem_error("cannot create the package folder", folder,
                                   std::make_error_code(std::errc::file_exists));
    library_.writeMeta(meta, folder);
    return folder;
}

fs::path PackageFolders::createProject(const std::string& title) {
    const fs::path folder = createPackage(ProjectMeta(UUID::random(), title), library_.root());
    library_.writeText(Defaults::songChecklist(), LibraryLayout::songChecklistTemplateFileName,
                       folder);
    return folder;
}

fs::path PackageFolders::createAlbum(const std::string& title, const fs::path& project) {
    const AlbumMeta meta(UUID::random(), title);
    const fs::path folder = createPackage(meta, project);
    library_.writeText(Defaults::albumChecklist(), LibraryLayout::checklistFileName, folder);
    library_.updateMeta<ProjectMeta>(project,
                                     [&](ProjectMeta& p) { p.albumOrder.push_back(meta.id); });
    return folder;
}

fs::path PackageFolders::createSong(const std::string& title, const fs::path& project,
                                    const std::optional<fs::path>& album) {
    const SongMeta meta(UUID::random(), title);
    const fs::path folder = createPackage(meta, album ? *album : project);

    std::string starting = Defaults::songChecklist();
    try {
        if (auto text = library_.readText(LibraryLayout::songChecklistTemplateFileName, project))
            starting = *text;
    } catch (const std::exception&) {
        // An unreadable template gives the default checklist.
    }
    auto checklist = ChecklistDocument::parse(starting);
    checklist.uncheckAll();

    library_.writeText("", LibraryLayout::lyricsFileName, folder);
    library_.writeText(checklist.text(), LibraryLayout::checklistFileName, folder);
    if (album)
        library_.updateMeta<AlbumMeta>(*album,
                                       [&](AlbumMeta& a) { a.trackOrder.push_back(meta.id); });
    return folder;
}

template <PackageMeta T>
void PackageFolders::setArt(const fs::path& image, const fs::path& folder) {
    if (!isImageFile(image)) throw LibraryError::notAnImage(image.filename().string());
    const std::string name = artFileName(image);
    // An extension no file name can hold.
    if (!FileNaming::isPlainComponent(name))
        throw LibraryError::notAnImage(image.filename().string());
    const std::string bytes = library_.readData(image);
    // Read first so that a record that cannot be read stops the change before any write.
    library_.readMeta<T>(folder);
    const fs::path art = folder / name;
    library_.writeData(bytes, art);
    std::optional<std::string> previous;
    library_.updateMeta<T>(folder, [&](T& meta) {
        previous = meta.artFile;
        meta.artFile = name;
    });
    if (previous && *previous != name) removeStoredArt<T>(folder, *previous, art);
}

template <PackageMeta T>
void PackageFolders::removeArt(const fs::path& folder) {
    if (!library_.readMeta<T>(folder).meta.artFile) return;
    std::optional<std::string> previous;
    library_.updateMeta<T>(folder, [&](T& meta) {
        previous = meta.artFile;
        meta.artFile.reset();
    });
    if (previous) removeStoredArt<T>(folder, *previous, std::nullopt);
}

template <PackageMeta T>
fs::path PackageFolders::renamePackage(const fs::path& folder, const std::string& title) {
    library_.updateMeta<T>(folder, [&](T& meta) { meta.title = title; });
    const fs::path own(standardizedPathText(folder));
    const fs::path target = FileNaming::uniqueFileURL(
        own.parent_path(), FileNaming::safeName(title), T::folderExtension, own);
    return moveFolder(folder, target);
}

fs::path PackageFolders::moveFolder(const fs::path& from, const fs::path& to) {
    const std::string source = standardizedPathText(from);
    const std::string destination = standardizedPathText(to);
    if (source == destination) return from;
    if (text::caseFolded(source) != text::caseFolded(destination)) {
        CoordinatedFile::move(from, to);
        return to;
    }
    // Only the letter case changes: a file system that ignores case would take the
    // destination for the source itself, so go through a name of its own.
    const fs::path temporary = fs::path(source).parent_path() /
                               (std::string(LibraryLayout::renamingPrefix) + UUID::random().text());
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

fs::path PackageFolders::moveSong(const fs::path& song, const fs::path& project,
                                  const std::optional<fs::path>& album,
                                  std::optional<std::int64_t> position) {
    const UUID id = library_.readSongMeta(song).meta.id;
    const fs::path destination = album ? *album : project;
    const fs::path oldParent = fs::path(standardizedPathText(song)).parent_path();

    fs::path result = song;
    if (oldParent.native() != standardizedPathText(destination)) {
        const std::string base = fs::path(standardizedPathText(song)).filename().stem().string();
        result = moveFolder(
            song, FileNaming::uniqueFileURL(destination, base, SongMeta::folderExtension));
        std::error_code ec;
        if (fs::exists(oldParent / std::string(AlbumMeta::fileName), ec)) {
            library_.updateMeta<AlbumMeta>(
                oldParent, [&](AlbumMeta& meta) { std::erase(meta.trackOrder, id); });
        }
    }
    if (!album) return result;

    std::vector<UUID> order = albumTrackOrder(*album);
    std::erase(order, id);
    const auto count = static_cast<std::int64_t>(order.size());
    const std::int64_t index = position ? std::clamp<std::int64_t>(*position, 0, count) : count;
    order.insert(order.begin() + index, id);
    library_.updateMeta<AlbumMeta>(*album, [&](AlbumMeta& meta) { meta.trackOrder = order; });
    return result;
}

std::vector<UUID> PackageFolders::albumTrackOrder(const fs::path& album) const {
    // The songs exactly as the load lists them, so a copied song has the id it is
    // shown with and the order agrees with the library's view.
    std::vector<ShownSong> songs;
    for (auto& [url, loaded] : LibraryLoad(library_).readPackages<SongMeta>(album))
        songs.push_back({std::move(url), loaded.meta.id, std::move(loaded.meta.title)});
    std::vector<UUID> ids;
    for (const ShownSong& song :
         OrderedNode::ordered(std::move(songs), library_.readAlbumMeta(album).meta.trackOrder))
        ids.push_back(song.id());
    return ids;
}

void PackageFolders::setTrackOrder(const fs::path& album, const std::vector<UUID>& ids) {
    library_.updateMeta<AlbumMeta>(album, [&](AlbumMeta& meta) { meta.trackOrder = ids; });
}

void PackageFolders::setAlbumOrder(const fs::path& project, const std::vector<UUID>& ids) {
    library_.updateMeta<ProjectMeta>(project, [&](ProjectMeta& meta) { meta.albumOrder = ids; });
}

#define CADRILLO_PACKAGE_OPERATIONS(T)                                             \
    template fs::path PackageFolders::createPackage<T>(const T&, const fs::path&); \
    template void PackageFolders::setArt<T>(const fs::path&, const fs::path&);     \
    template void PackageFolders::removeArt<T>(const fs::path&);                   \
    template fs::path PackageFolders::renamePackage<T>(const fs::path&, const std::string&);
CADRILLO_PACKAGE_OPERATIONS(ProjectMeta)
CADRILLO_PACKAGE_OPERATIONS(AlbumMeta)
CADRILLO_PACKAGE_OPERATIONS(SongMeta)
#undef CADRILLO_PACKAGE_OPERATIONS

}  // namespace cadrillo
