#pragma once

// Small questions asked of files all over the library store, and the plain read used
// where a file is read without coordination.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "core/library/FileStamp.h"
#include "core/model/Date.h"

namespace cadrillo {

// FileStamp::of: none when the item is missing or its size or date cannot be read.
std::optional<FileStamp> fileSizeAndDate(const std::filesystem::path& file);

// False when the item is something else, missing or unreadable. Symbolic links are
// not followed.
bool isDirectory(const std::filesystem::path& item);
bool isRegularFile(const std::filesystem::path& item);
// The extension of the item's name without its dot, as the file system sees it: empty
// for a name without one, and a dot that begins the name starts none.
std::string fileExtension(const std::filesystem::path& item);

// Something exists there, a broken link included; a cloud placeholder does not count.
bool itemExists(const std::filesystem::path& item);

// The names in the folder, hidden ones left out, in the file system's order; empty when
// the folder cannot be listed.
std::vector<std::string> visibleNames(const std::filesystem::path& folder);
// The same of the folder at the relative path beneath an opened folder.
std::vector<std::string> visibleNamesIn(int folder, const std::string& path);

// A time as whole milliseconds since 1970, halves rounded away from zero.
std::int64_t millisecondsSince1970(Date date);

// Everything left to read from an open file, but never more than `limit` bytes. Throws
// std::filesystem::filesystem_error naming `file`.
std::string readAll(int fd, const std::filesystem::path& file, std::uint64_t limit = UINT64_MAX);

// Opens the file for reading only when it is a regular file: the open itself never
// waits (a pipe without a writer would keep it waiting for good), and a pipe, socket,
// device or folder fails with ENOTSUP (EISDIR for a folder). Returns the descriptor,
// or -1 with errno set.
int openRegularFile(const std::filesystem::path& file);

// At most `count` bytes from the start of a regular file, read directly; fewer when the
// file is shorter, none when it cannot be read.
std::string readStart(const std::filesystem::path& file, std::size_t count);

// The whole file, read directly, with no lock and no deadline. Only a regular file is
// read. Throws std::filesystem::filesystem_error.
std::string readFileDirectly(const std::filesystem::path& file);

}  // namespace cadrillo
