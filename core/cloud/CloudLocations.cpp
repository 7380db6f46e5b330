/*
 * Builds the path of an account's library and recognises such a path again; both directions use
 * the same id check, so the folder names here must change together.
 */
#include "core/cloud/CloudLocations.h"

#include <system_error>
#include <vector>

namespace fs = std::filesystem;

namespace cadrillo {

std::optional<fs::path> CloudLocations::accountLibrary(const fs::path& applicationData,
                                                       std::string_view accountID) {
    // The id becomes a folder name, so it is checked before joining: "a/b" or ".." would lead to
    // another folder.
    if (!isValidAccountID(accountID)) return std::nullopt;
    return applicationData / "Cadrillo" / "Accounts" / std::string(accountID) / "Library";
}

bool CloudLocations::isValidAccountID(std::string_view id) {
    if (id.empty() || id.size() > 128) return false;
    for (char c : id) {
        const bool ok = (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') ||
                        (c >= 'a' && c <= 'z') || c == '_' || c == '-';
        if (!ok) return false;
    }
    return true;
}

bool CloudLocations::isAccountLibrary(const fs::path& folder) {
    std::error_code error;
    // weakly_canonical accepts a path whose last parts do not exist yet, so a library can be
    // recognised before it is created.
    fs::path resolved = fs::weakly_canonical(fs::absolute(folder, error), error);
    if (error) return false;
    std::vector<std::string> components;
    for (const auto& component : resolved)
        if (!component.empty()) components.push_back(component.string());
    // A trailing "/" leaves an empty last component; it names the same folder.
    if (components.size() <= 3) return false;
    // Counts from the end, 0 being the last component. The size check above guarantees the four
    // components read below.
    const auto last = [&](std::size_t fromEnd) -> const std::string& {
        return components[components.size() - 1 - fromEnd];
    };
    return last(0) == "Library" && isValidAccountID(last(1)) && last(2) == "Accounts" &&
           last(3) == "Cadrillo";
}

fs::path CloudLocation::projectsFolder(const fs::path& folder) {
    return folder / "Cloud" / "Projects";
}

}  // namespace cadrillo
