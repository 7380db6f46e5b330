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
#include <vector>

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

// A run of looks below one root that keeps the folders of its last look open, so that the
// next path through the same folders opens none of them again (the files of one song, one
// after the other). A kept folder is used again only while its name in the folder before it
// still leads to that very folder, not a link, as a fresh look would find it; anything else
// is opened again. The root stays the folder opened at the first look. Not for use by two
// threads at once.
class Walk {
  public:
    explicit Walk(std::filesystem::path root);
    ~Walk();
    Walk(const Walk&) = delete;
    Walk& operator=(const Walk&) = delete;

    const std::filesystem::path& root() const { return root_; }
    // As the free functions below.
    Place locate(std::string_view relative, bool createFolders);
    bool createFile(std::string_view relative, std::string_view bytes);
    // The folder the last look ended in, open until the next look; -1 when it was missing.
    int folder() const { return lastFolder_; }
    // That folder lies on the root's file system, and that one is local (LocalFiles): its
    // files may be read at once from it.
    bool folderIsLocal() const { return lastFolderLocal_; }

  private:
    struct Kept {
        std::string asked;   // the component as a path gave it
        std::string wanted;  // its NFC form
        std::string name;    // the entry's name on disk
        int fd = -1;
        dev_t device = 0;
        ino_t inode = 0;
        std::filesystem::path path;
    };

    int openRoot();
    int folderOf(const std::vector<std::string_view>& parts, bool createFolders, bool& relisted,
                 Place& place, struct stat& status);
    Place locate(const std::vector<std::string_view>& parts, bool createFolders, bool relisted);
    void keepOnly(std::size_t count);

    std::filesystem::path root_;
    int rootFd_ = -1;
    dev_t rootDevice_ = 0;
    bool rootLocal_ = false;
    int lastFolder_ = -1;
    bool lastFolderLocal_ = false;
    std::vector<Kept> kept_;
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
