#pragma once

// Sync paths: a file's path below the account library's root, "/" between
// components, compared and used as keys in NFC. These decide which paths sync may
// touch at all, which it leaves alone, and how each file is handled (its kind).

#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "core/model/LibraryLayout.h"

namespace cadrillo::SyncPath {

// Folder extensions of projects, albums and songs.
inline constexpr std::array<std::string_view, 3> packageExtensions =
    LibraryLayout::packageExtensions;
inline constexpr std::array<std::string_view, 6> artExtensions{"jpg",  "jpeg", "png",
                                                               "heic", "gif",  "webp"};

// The folder of the sync notes at the library's root.
inline constexpr std::string_view notesFolderName = ".sync";

// The kinds a file can be; no other kind exists.
inline constexpr std::string_view metaKind = "meta";
inline constexpr std::string_view textKind = "text";
inline constexpr std::string_view audioKind = "audio";
inline constexpr std::string_view artKind = "art";
inline constexpr std::string_view otherKind = "other";

// May be used to read, write, move or delete a file: not empty, relative, no
// backslash or NUL, no empty, "." or ".." component, and not inside ".sync" (in any
// letter case, as other file systems of the library see it).
bool isSafe(std::string_view path);

// Left alone by sync: the notes folder, the library's lock file, Finder and cloud-drive
// litter, and the temporary files of atomic writes.
bool isIgnored(std::string_view path);

// "." + base name + "." + UUID + ".tmp": the temporary file of an atomic write.
bool isTemporary(std::string_view name);

// "meta", "text", "audio", "art" or "other".
std::string_view kind(std::string_view path);

// The path in Unicode normalisation form C.
std::string nfc(std::string_view path);
// Whether it is in that form already.
bool isNFC(std::string_view path);

// The text after the name's last ".", lower-cased; empty when there is none or the
// only "." begins the name.
std::string extension(std::string_view name);

// The last component of the path (the whole path without a "/").
std::string_view lastComponent(std::string_view path);

// The pieces between "/", empty ones dropped.
std::vector<std::string_view> components(std::string_view path);

// The path lies inside the folder: it begins with the folder followed by "/".
bool isInside(std::string_view path, std::string_view folder);

}  // namespace cadrillo::SyncPath
