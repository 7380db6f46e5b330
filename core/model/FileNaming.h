#pragma once

// Names the library gives to files and folders, and the one check every stored
// file name passes before it is joined to a folder.

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace cadrillo::FileNaming {

// A safe name holds at most this many user-perceived characters (grapheme clusters)
// and at most this many bytes of UTF-8.
inline constexpr std::size_t maxCharacters = 100;
inline constexpr std::size_t maxBytes = 200;
// The name of anything whose title leaves nothing usable.
inline constexpr std::string_view untitled = "Untitled";

// A name made from a title that is safe as one file or folder name: separators,
// colons, line and paragraph separators and control or format characters become "-",
// white space and full stops are trimmed at both ends, and the result is cut to the
// limits above. Never empty. The result is in NFC, as every name the library makes.
std::string safeName(std::string_view title);

// The first free location in the folder for the base name: the base, then
// base + " 2", " 3", ..., each followed by "." + extension when one is given.
// A name is taken when any entry of the folder has it ignoring case, or when its
// cloud placeholder is there. An own location (compared standardised, ignoring case)
// counts as free, so an item may keep its name. Creates nothing.
std::filesystem::path uniqueFileURL(
    const std::filesystem::path& folder, std::string_view base,
    std::optional<std::string_view> extension = std::nullopt,
    const std::optional<std::filesystem::path>& ownLocation = std::nullopt);

// True only for a single plain path component: not empty, not "." or "..", and
// without "/", "\", NUL or control characters. Every file name read from a record
// passes this before it is joined to a folder.
bool isPlainComponent(std::string_view name);

// The folder joined with a stored name, or none when the name is no plain component.
std::optional<std::filesystem::path> joinStoredName(const std::filesystem::path& folder,
                                                    std::string_view name);

// resolveStoredName against the folder's entry names, listed once by a caller that
// resolves several names in one folder: the name of the file meant, or none.
std::optional<std::string> matchStoredName(std::string_view name,
                                           const std::vector<std::string>& entryNames);

// Where a stored name lies in the folder: the entry of exactly that name, else the one
// entry whose NFC form equals the name's NFC form (a name written on a system that
// decomposes). A cloud placeholder counts as its file; the path returned is then the
// file's own. None when the name is no plain component or nothing matches.
std::optional<std::filesystem::path> resolveStoredName(const std::filesystem::path& folder,
                                                       std::string_view name);

}  // namespace cadrillo::FileNaming
