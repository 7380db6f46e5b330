/*
 * Maps a file's path to the path of its cloud placeholder and back, and tests for either one on
 * disk.
 */
#include "core/model/CloudPlaceholder.h"

namespace cadrillo {

namespace fs = std::filesystem;

fs::path placeholderPath(const fs::path& item) {
    // Built by appending: GCC 12 at -O3 warns falsely (-Wrestrict) on the chained "+".
    std::string name = ".";
    name += item.filename().string();
    name += ".icloud";
    return item.parent_path() / name;
}

std::optional<std::string> placeholderTarget(std::string_view name) {
    constexpr std::string_view suffix = ".icloud";
    // Nine is the dot, a name of one character and the seven of ".icloud", so ".icloud" alone
    // stands for nothing.
    if (name.size() < 9 || name.front() != '.' || !name.ends_with(suffix)) return std::nullopt;
    return std::string(name.substr(1, name.size() - 1 - suffix.size()));
}

bool fileOrPlaceholderExists(const fs::path& item) {
    std::error_code ec;
    // The link itself is tested, so a dangling symbolic link counts as existing.
    if (fs::exists(fs::symlink_status(item, ec))) return true;
    return fs::exists(fs::symlink_status(placeholderPath(item), ec));
}

}  // namespace cadrillo
