#pragma once

// Finding a library-relative path below a root folder without ever following a
// symbolic link: each component is opened from the folder before it with O_NOFOLLOW,
// so a link inside the library that points elsewhere can never lead a read, write,
// move or removal out of it. A component matches the one entry of its folder whose
// NFC form equals its own (names written on systems that decompose are the same
// file); two such entries make the path unusable, so neither is touched. Folders
// created on the way get NFC names.

#include <sys/stat.h>

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace cadrillo::BeneathRoot {

struct Place {
    // The real folder holding the entry, every name as it is on disk.
    std::filesystem::path folder;
    // The entry's name on disk; the NFC name when nothing is there yet.
    std::string name;
    // The entry itself (links not followed); none when it does not exist.
    std::optional<struct stat> status;
    // A folder on the way does not exist (and was not to be created).
    bool folderMissing = false;

    std::filesystem::path path() const { return folder / name; }
    bool exists() const { return status.has_value(); }
    bool isRegularFile() const { return status && S_ISREG(status->st_mode); }
    bool isDirectory() const { return status && S_ISDIR(status->st_mode); }
};

// `relative` is components joined by "/". Throws std::filesystem::filesystem_error:
// invalid_argument for an empty, "." or ".." component, a NUL, or a component two
// entries match; too_many_symbolic_link_levels when a folder on the way is a link;
// not_a_directory when it is something else; the system's error when a folder cannot
// be opened, listed or created.
Place locate(const std::filesystem::path& root, std::string_view relative, bool createFolders);

// Makes the file, which is not there yet, with the bytes, making missing folders on the way;
// false when an entry of that very name (a link included) is there already: only its
// folders are matched in any Unicode form. Written in place, without waiting for the disk: for
// files whose readers check what they read. A failed write removes the file; throws as `locate`
// does, or the write's error.
bool createFile(const std::filesystem::path& root, std::string_view relative,
                std::string_view bytes);

// The entry as the caller may replace or read it: a regular file, or nothing yet.
// Anything else (a link, a folder) is refused with the matching error.
void requireFileOrNothing(const Place& place);

}  // namespace cadrillo::BeneathRoot
