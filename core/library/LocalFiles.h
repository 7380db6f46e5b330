#pragma once

// Whether a file lies on a file system of this computer whose files are always whole
// here (a disk or memory file system), so that opening and reading it never waits on a
// network, a file-system daemon or a download. Such a file may be read at once by the
// caller; any other is left to the reads that carry a deadline.

#include <sys/types.h>

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace cadrillo::LocalFiles {

// Opens a file for reading (without waiting in the open) when the path leads to it
// without leaving one local file system. Returns the descriptor; -1 with errno set when
// the open failed; -2 when the file is not known to be local (a relative path, a network
// or user-space file system, a path that crosses into another mount), and nothing was
// opened.
inline constexpr int notLocal = -2;
int openForReading(const std::filesystem::path& file);

// Opens a folder (as O_PATH) for the opens of its files that follow, under the same rule
// and with the same results as openForReading.
int openFolder(const std::filesystem::path& folder);

// Opens the named entry of a folder that openFolder opened, for reading as openForReading
// does, without leaving the folder's file system and without following a link in the
// name's place (ELOOP). -1 with errno set when the open failed.
int openInFolder(int folder, const char* name);

// The types of file system whose files are always whole on this computer.
bool isLocalType(std::string_view type);

// One line of /proc/self/mountinfo.
struct Mount {
    std::string point;  // unescaped
    std::string type;
    dev_t device = 0;

    friend bool operator==(const Mount&, const Mount&) = default;
};

// The mounts listed in a mountinfo text, in its order; lines that do not read are left out.
std::vector<Mount> parseMountInfo(std::string_view text);

}  // namespace cadrillo::LocalFiles
