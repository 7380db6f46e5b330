#pragma once

// A file still in the cloud is stood for by a hidden placeholder beside it:
// "." + the file's name + ".icloud" (".song.json.icloud" for "song.json").

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace cadrillo {

// Where the placeholder of the item at this path would be.
std::filesystem::path placeholderPath(const std::filesystem::path& item);

// The name a placeholder stands for ("Idea.m4a" for ".Idea.m4a.icloud"), or none when
// the name is no placeholder: it must start with ".", end with ".icloud" and be at
// least 9 characters long.
std::optional<std::string> placeholderTarget(std::string_view name);

// True when a file or folder exists at the path or at its placeholder's path.
bool fileOrPlaceholderExists(const std::filesystem::path& item);

}  // namespace cadrillo
