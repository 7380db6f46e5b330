/*
 * Turns the entries of one outside folder into packages and Inbox recordings of the library. For a
 * chosen item, importArchive has withImportFolder supply a folder, either the item itself or a
 * temporary one with its copy or unpacked zip, and runs importItems on it before the temporary one
 * is removed. importItems goes by each entry's name and extension, and checks a package for links
 * before copying it. Entries are handled one after another with no rollback.
 */
#include "core/library/LibraryImport.h"

#include <algorithm>
#include <optional>
#include <system_error>

#include "core/library/CoordinatedFile.h"
#include "core/library/FileFacts.h"
#include "core/library/Inbox.h"
#include "core/library/Library.h"
#include "core/library/PackageFolders.h"
#include "core/library/PackageKind.h"
#include "core/library/PrivateFolder.h"
#include "core/library/WorkFolder.h"
#include "core/model/CloudPlaceholder.h"
#include "core/model/FileNaming.h"
#include "core/model/LibraryLayout.h"
#include "core/model/TakeList.h"
#include "core/text/Unicode.h"

namespace cadrillo {

namespace fs = std::filesystem;

namespace {

std::string lowerExtension(const std::string& name) {
    return text::asciiLowercased(fileExtension(name));
}

// The names of the folder's entries, hidden ones left out, in code-point order of their
// NFC forms. Throws std::filesystem::filesystem_error when it cannot be listed.
std::vector<std::string> sortedNames(const fs::path& folder) {
    // Each name is paired with its NFC form, so an accented letter stored as one code point or as
    // two sorts the same; names with equal forms fall back to the order of their stored bytes.
    std::vector<std::pair<std::string, std::string>> names;
    for (const auto& entry : fs::directory_iterator(folder)) {
        std::string name = entry.path().filename().string();
        if (name.starts_with('.')) continue;
        names.emplace_back(text::nfc(name), std::move(name));
    }
    std::sort(names.begin(), names.end());
    std::vector<std::string> result;
    for (auto& [key, name] : names)
        result.push_back(std::move(name));
    return result;
}

// The item with its symbolic links resolved, when it lies directly in the folder (a
// link leading elsewhere does not) and is a directory.
std::optional<fs::path> plainFolderIn(const fs::path& item, const fs::path& folder) {
    std::error_code error;
    const fs::path resolved = fs::canonical(item, error);
    // Paths are compared as written, so folder must already be canonical, as importItems passes
    // it. A link to a sibling in the same folder passes and yields that sibling.
    if (error || resolved.parent_path() != folder) return std::nullopt;
    if (!fs::is_directory(fs::symlink_status(resolved, error))) return std::nullopt;
    return resolved;
}

}  // namespace

bool LibraryImport::holdsSymbolicLink(const fs::path& folder) {
    std::error_code error;
    fs::directory_iterator it(folder, error);
    if (error) return true;
    for (; it != fs::directory_iterator(); it.increment(error)) {
        if (error) return true;
        const fs::file_status status = fs::symlink_status(it->path(), error);
        if (error) continue;
        if (fs::is_symlink(status)) return true;
        if (fs::is_directory(status) && holdsSymbolicLink(it->path())) return true;
    }
    // A failed increment turns the iterator into the end iterator, so the loop stops with error
    // still set, and a folder listed only in part counts as holding a link.
    return bool(error);
}

void LibraryImport::importRecordings(const fs::path& inboxEntry, const fs::path& importedFolder,
                                     ImportResult& result) {
    const auto inbox = plainFolderIn(inboxEntry, importedFolder);
    std::vector<std::string> names;
    if (inbox) {
        try {
            names = sortedNames(*inbox);
        } catch (const std::exception&) {
            result.skipped.push_back("Inbox isn't a plain folder");
            return;
        }
    } else {
        result.skipped.push_back("Inbox isn't a plain folder");
        return;
    }
    for (const auto& name : names) {
        const fs::path entry = *inbox / name;
        std::error_code error;
        // The status is that of the entry itself, not of a link's target, so a link to a recording
        // fails the regular-file test and is reported as a link.
        const fs::file_status status = fs::symlink_status(entry, error);
        const std::string extension = lowerExtension(name);
        const bool isAudio = std::find(audioFileExtensions.begin(), audioFileExtensions.end(),
                                       extension) != audioFileExtensions.end();
        if (!error && fs::is_regular_file(status) && isAudio) {
            try {
                Inbox(library_).copyToInbox(entry, fs::path(name).stem().string());
                result.inboxed.push_back(name);
            } catch (const std::exception&) {
                result.skipped.push_back("Inbox/" + name + " couldn't be copied");
            }
        } else if (!error && fs::is_symlink(status)) {
            result.skipped.push_back("Inbox/" + name + " is a link");
        } else {
            result.skipped.push_back("Inbox/" + name + " isn't a recording");
        }
    }
}

LibraryImport::ImportResult LibraryImport::importItems(const fs::path& folder) {
    const fs::path imported = fs::canonical(folder);
    const std::vector<std::string> names = sortedNames(imported);

    ImportResult result;
    std::optional<fs::path> receivingProject;
    // Finds or makes the project for loose albums and songs on first use and remembers it, so an
    // import of projects alone creates none, and the loose packages of one import share it.
    const auto receiver = [&]() -> const fs::path& {
        if (!receivingProject) {
            const fs::path existing =
                library_.root() / (std::string(LibraryLayout::importedProjectTitle) + "." +
                                   std::string(ProjectMeta::folderExtension));
            // A record that is only a cloud placeholder counts too, so a project not yet
            // downloaded here is reused instead of being created a second time.
            receivingProject = fileOrPlaceholderExists(existing / ProjectMeta::fileName)
                                   ? existing
                                   : PackageFolders(library_).createProject(
                                         std::string(LibraryLayout::importedProjectTitle));
        }
        return *receivingProject;
    };

    for (const auto& name : names) {
        // These are passed over without a line in skipped.
        if (name.starts_with('.') || name == PackageArchive::macOSMetadataFolderName ||
            name == LibraryLayout::commentsFolderName)
            continue;
        if (name == LibraryLayout::inboxFolderName) {
            importRecordings(imported / name, imported, result);
            continue;
        }
        const std::string extension = lowerExtension(name);
        const auto kind = packageKind(extension);
        if (!kind) {
            result.skipped.push_back(name == LibraryLayout::recentlyDeletedFolderName
                                         ? "Recently Deleted (deleted items aren't imported)"
                                         : name + " isn't a project, album, song or recording");
            continue;
        }
        const auto package = plainFolderIn(imported / name, imported);
        if (!package) continue;
        if (holdsSymbolicLink(*package)) {
            result.skipped.push_back(name + " contains a link to a file outside it");
            continue;
        }

        // receiver() is reached only after the checks above, so a refused entry never causes the
        // receiving project to be made.
        const fs::path destination = *kind == PackageKind::project ? library_.root() : receiver();
        // The base name is normalized to NFC and joined with the lowercased extension, so a
        // package whose extension came in capitals is stored with a lowercase one.
        const std::string base = text::nfc(fs::path(name).stem().string());
        const fs::path target = FileNaming::uniqueFileURL(destination, base, extension);
        CoordinatedFile::copy(*package, target);

        if (*kind == PackageKind::album) {
            // The album's id is read from the copy and appended to the receiving project's order.
            // An album whose record is damaged or unreadable stays imported and is just left out
            // of that order.
            std::optional<LoadedMeta<AlbumMeta>> album;
            try {
                album = library_.readAlbumMeta(target);
            } catch (const std::exception&) {
            }
            if (album && !album->isDamaged)
                library_.updateMeta<ProjectMeta>(receiver(), [&](ProjectMeta& project) {
                    project.albumOrder.push_back(album->meta.id);
                });
        }
        result.created.push_back(target);
    }
    return result;
}

void LibraryImport::withImportFolder(const fs::path& item, const fs::path& workFolder,
                                     const std::function<void(const fs::path&)>& body,
                                     const PackageArchive::Limits& limits) {
    PrivateFolder::ensure(workFolder);
    const fs::path temporary =
        PrivateFolder::makeFresh(workFolder, WorkFolder::packageImportPrefix);
    // Set up before anything is copied or unpacked, so a failure halfway is cleaned up too.
    // Removal errors are ignored because throwing from this destructor would end the program.
    struct RemoveTemporary {
        const fs::path& folder;
        ~RemoveTemporary() {
            std::error_code ignored;
            fs::remove_all(folder, ignored);
        }
    } removeTemporary{temporary};

    // A trailing slash leaves an empty file name: for /in/Riff/ the parent path is /in/Riff, which
    // gives the name Riff.
    fs::path named = item.lexically_normal();
    if (!named.has_filename()) named = named.parent_path();
    const std::string name = named.filename().string();

    if (isDirectory(item)) {
        if (!packageKindOfFolder(named)) {
            // The folder is handed over in place, without a copy, so body must not change it.
            body(item);
            return;
        }
        // The copy goes one level down under its own name, because importItems looks at the
        // entries of the folder it is given, not at the folder itself.
        CoordinatedFile::copy(item, temporary / name);
    } else if (PackageArchive::isZip(item)) {
        PackageArchive::unzip(item, temporary, limits);
    } else {
        throw PackageArchive::ArchiveError(
            "\u201C" + name + "\u201D isn't a Cadrillo project, album, song or backup.");
    }
    body(temporary);
}

LibraryImport::ImportResult LibraryImport::importArchive(const fs::path& item,
                                                         const fs::path& workFolder,
                                                         const PackageArchive::Limits& limits) {
    ImportResult result;
    withImportFolder(
        item, workFolder, [&](const fs::path& folder) { result = importItems(folder); }, limits);
    return result;
}

}  // namespace cadrillo
