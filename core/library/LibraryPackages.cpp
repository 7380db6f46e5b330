// Making the library's folders: the standard folders, new projects, albums and songs,
// and the cover art of a package.

#include <system_error>

#include <unicode/locid.h>
#include <unicode/unistr.h>

#include "core/library/CoordinatedFile.h"
#include "core/library/Defaults.h"
#include "core/library/FileFacts.h"
#include "core/library/ImageFile.h"
#include "core/library/Library.h"
#include "core/library/LibraryError.h"
#include "core/model/ChecklistDocument.h"
#include "core/model/FileNaming.h"
#include "core/text/Unicode.h"

namespace cadrillo {

namespace fs = std::filesystem;

namespace {

std::string lowerCased(std::string_view text) {
    std::string out;
    icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), static_cast<int32_t>(text.size())))
        .toLower(icu::Locale::getRoot())
        .toUTF8String(out);
    return out;
}

// "art." + the image's extension in lower case, "art.jpg" without one.
std::string artFileName(const fs::path& image) {
    std::string extension = image.filename().extension().string();
    if (!extension.empty()) extension.erase(0, 1);
    extension = extension.empty() ? "jpg" : lowerCased(extension);
    return text::nfc("art." + extension);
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

}  // namespace

void Library::createStandardFolders() const {
    fs::create_directories(root_);
    fs::create_directories(root_ / std::string(inboxFolderName));
    fs::create_directories(root_ / RecentlyDeleted::folderName);
}

template <PackageMeta T>
fs::path Library::createPackage(const T& meta, const fs::path& parent) const {
    const fs::path folder =
        FileNaming::uniqueFileURL(parent, FileNaming::safeName(meta.title), T::folderExtension);
    // Made by someone else since the name was chosen: never take over their folder.
    if (!fs::create_directory(folder))
        throw fs::filesystem_error("cannot create the package folder", folder,
                                   std::make_error_code(std::errc::file_exists));
    writeMeta(meta, folder);
    return folder;
}

fs::path Library::createProject(const std::string& title) const {
    const fs::path folder = createPackage(ProjectMeta(UUID::random(), title), root_);
    writeText(Defaults::songChecklist(), songChecklistTemplateFileName, folder);
    return folder;
}

fs::path Library::createAlbum(const std::string& title, const fs::path& project) const {
    const AlbumMeta meta(UUID::random(), title);
    const fs::path folder = createPackage(meta, project);
    writeText(Defaults::albumChecklist(), checklistFileName, folder);
    updateMeta<ProjectMeta>(project, [&](ProjectMeta& p) { p.albumOrder.push_back(meta.id); });
    return folder;
}

fs::path Library::createSong(const std::string& title, const fs::path& project,
                             const std::optional<fs::path>& album) const {
    const SongMeta meta(UUID::random(), title);
    const fs::path folder = createPackage(meta, album ? *album : project);

    std::string starting = Defaults::songChecklist();
    try {
        if (auto text = readText(songChecklistTemplateFileName, project)) starting = *text;
    } catch (const std::exception&) {
        // An unreadable template gives the default checklist.
    }
    auto checklist = ChecklistDocument::parse(starting);
    checklist.uncheckAll();

    writeText("", lyricsFileName, folder);
    writeText(checklist.text(), checklistFileName, folder);
    if (album)
        updateMeta<AlbumMeta>(*album, [&](AlbumMeta& a) { a.trackOrder.push_back(meta.id); });
    return folder;
}

template <PackageMeta T>
void Library::setArt(const fs::path& image, const fs::path& folder) const {
    if (!isImageFile(image)) throw LibraryError::notAnImage(image.filename().string());
    const std::string name = artFileName(image);
    // An extension no file name can hold.
    if (!FileNaming::isPlainComponent(name))
        throw LibraryError::notAnImage(image.filename().string());
    const std::string bytes = readData(image);
    // Read first so that a record that cannot be read stops the change before any write.
    readMeta<T>(folder);
    const fs::path art = folder / name;
    writeData(bytes, art);
    std::optional<std::string> previous;
    updateMeta<T>(folder, [&](T& meta) {
        previous = meta.artFile;
        meta.artFile = name;
    });
    if (previous && *previous != name) removeStoredArt<T>(folder, *previous, art);
}

template <PackageMeta T>
void Library::removeArt(const fs::path& folder) const {
    if (!readMeta<T>(folder).meta.artFile) return;
    std::optional<std::string> previous;
    updateMeta<T>(folder, [&](T& meta) {
        previous = meta.artFile;
        meta.artFile.reset();
    });
    if (previous) removeStoredArt<T>(folder, *previous, std::nullopt);
}

#define CADRILLO_PACKAGE_OPERATIONS(T)                                            \
    template fs::path Library::createPackage<T>(const T&, const fs::path&) const; \
    template void Library::setArt<T>(const fs::path&, const fs::path&) const;     \
    template void Library::removeArt<T>(const fs::path&) const;
CADRILLO_PACKAGE_OPERATIONS(ProjectMeta)
CADRILLO_PACKAGE_OPERATIONS(AlbumMeta)
CADRILLO_PACKAGE_OPERATIONS(SongMeta)
#undef CADRILLO_PACKAGE_OPERATIONS

}  // namespace cadrillo
