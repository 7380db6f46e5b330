#pragma once

// Brings packages from outside into the library: the entries directly inside one folder
// (an unpacked zip, a temporary folder holding a dropped package, or an unpacked backup
// of a whole library). Projects go into the library root; albums and songs that come
// without their project go into the project "Imported"; recordings of an "Inbox" entry
// go into the library's Inbox. Nothing in the source folder is changed, and a package
// holding a symbolic link anywhere inside is never brought in.

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "core/library/PackageArchive.h"

namespace cadrillo {

class Library;

class LibraryImport {
  public:
    explicit LibraryImport(Library& library) : library_(library) {}
    explicit LibraryImport(Library&&) = delete;

    // What one import did.
    struct ImportResult {
        // The package folders made in the library, in the order they were made.
        std::vector<std::filesystem::path> created;
        // One short sentence per item not imported, naming it.
        std::vector<std::string> skipped;
        // The file names, as in the source folder, of the recordings copied into the Inbox.
        std::vector<std::string> inboxed;

        friend bool operator==(const ImportResult&, const ImportResult&) = default;
    };

    // Imports the folder's entries. Throws when the folder cannot be listed, and when
    // making the "Imported" project, copying a package, or reading or writing the
    // receiving project's record fails; packages copied before the failure stay.
    ImportResult importItems(const std::filesystem::path& folder);

    // Copies the recordings of the "Inbox" entry of the imported folder into the
    // library's Inbox under free names made from their titles, adding to the result's
    // skipped and inboxed lists. Never throws.
    void importRecordings(const std::filesystem::path& inboxEntry,
                          const std::filesystem::path& importedFolder, ImportResult& result);

    // Imports a dropped or downloaded item (a package folder, a backup folder or a zip of
    // either) through the folder withImportFolder gives.
    ImportResult importArchive(const std::filesystem::path& item,
                               const std::filesystem::path& workFolder,
                               const PackageArchive::Limits& limits = {});

    // Brings a chosen item into a form importItems reads and hands that folder to `body`:
    // a package folder (a package extension in any case) is copied into a new temporary
    // folder "cadrillo-import-" + UUID, made 0700 in `workFolder` (the user's own, made
    // private where missing), and that folder is given; any other folder is
    // given itself; a zip is unpacked into the temporary folder. Anything else throws
    // PackageArchive::ArchiveError "“name” isn't a Cadrillo project, album, song or
    // backup." The temporary folder is removed afterwards, whatever happened; failures
    // reach the caller unchanged. Nothing is ever written outside the temporary folder
    // before `body` runs.
    static void withImportFolder(const std::filesystem::path& item,
                                 const std::filesystem::path& workFolder,
                                 const std::function<void(const std::filesystem::path&)>& body,
                                 const PackageArchive::Limits& limits = {});

    // Whether the folder holds a symbolic link anywhere inside it, wherever it points; a
    // folder that cannot be listed counts as holding one.
    static bool holdsSymbolicLink(const std::filesystem::path& folder);

  private:
    Library& library_;
};

}  // namespace cadrillo
