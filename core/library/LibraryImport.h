#pragma once

// Brings packages from outside into the library: the entries directly inside one folder
// (an unpacked zip, a temporary folder holding a dropped package, or an unpacked backup
// of a whole library). Projects go into the library root; albums and songs that come
// without their project go into the project "Imported"; recordings of an "Inbox" entry
// go into the library's Inbox. Nothing in the source folder is changed, and a package
// holding a symbolic link anywhere inside is never brought in.

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "core/library/Library.h"

namespace cadrillo::LibraryImport {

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

// The title of the project that receives loose albums and songs, and its folder name.
inline constexpr std::string_view importedProjectTitle = "Imported";
inline constexpr std::string_view importedProjectFolder = "Imported.cwpr";

// Imports the folder's entries. Throws when the folder cannot be listed, and when
// making the "Imported" project, copying a package, or reading or writing the
// receiving project's record fails; packages copied before the failure stay.
ImportResult importItems(const Library& library, const std::filesystem::path& folder);

// Copies the recordings of the "Inbox" entry of the imported folder into the library's
// Inbox under free names made from their titles, adding to the result's skipped and
// inboxed lists. Never throws.
void importRecordings(const Library& library, const std::filesystem::path& inboxEntry,
                      const std::filesystem::path& importedFolder, ImportResult& result);

// Whether the folder holds a symbolic link anywhere inside it, wherever it points; a
// folder that cannot be listed counts as holding one.
bool holdsSymbolicLink(const std::filesystem::path& folder);

}  // namespace cadrillo::LibraryImport
