#pragma once

// Where an account's library lives: <application data>/Cadrillo/Accounts/<id>/Library.

#include <filesystem>
#include <optional>
#include <string_view>

namespace cadrillo {

namespace CloudLocations {

// None when the id may not name a folder.
std::optional<std::filesystem::path> accountLibrary(const std::filesystem::path& applicationData,
                                                    std::string_view accountID);
// 1 to 128 bytes, each 0–9, A–Z, a–z, "_" or "-".
bool isValidAccountID(std::string_view id);
// The folder, with its links resolved, ends in Cadrillo/Accounts/<valid id>/Library.
bool isAccountLibrary(const std::filesystem::path& folder);

}  // namespace CloudLocations

namespace CloudLocation {
// The folder "Cloud/Projects" inside the given one.
std::filesystem::path projectsFolder(const std::filesystem::path& folder);
}  // namespace CloudLocation

}  // namespace cadrillo
