/*
 * Finds the folder to offer for the library and remembers the one the user picked. The offer is
 * built from the environment, the user-dirs file and the home folder, each consulted only when the
 * one before gives no usable answer. The chosen folder is stored as a plain path and checked again
 * each time it is read back. Functions that take an Environment depend on that map, and the
 * overloads without one fill it from the running process.
 */
#include "platform/location/LibraryLocation.h"

#include <pwd.h>
#include <unistd.h>

#include <fstream>
#include <mutex>
#include <set>
#include <system_error>
#include <vector>

extern char** environ;

namespace cadrillo::LibraryLocation {

namespace fs = std::filesystem;

namespace {

std::optional<std::string> variable(const Environment& environment, std::string_view name) {
    const auto found = environment.find(name);
    if (found == environment.end()) return std::nullopt;
    return found->second;
}

// A value of "user-dirs.dirs": "$HOME/..." or an absolute path, in double quotes, with
// backslash escapes. None for anything else.
std::optional<fs::path> userDirValue(std::string_view raw, const fs::path& home) {
    // An unquoted value is refused, even though a shell would accept it.
    if (raw.empty() || raw.front() != '"') return std::nullopt;
    std::string value;
    bool closed = false;
    for (std::size_t i = 1; i < raw.size(); ++i) {
        const char c = raw[i];
        // The backslash is dropped and the next character kept as it is, so an escaped quote does
        // not end the value.
        if (c == '\\' && i + 1 < raw.size()) {
            value += raw[++i];
        } else if (c == '"') {
            closed = true;
            break;
        } else {
            value += c;
        }
    }
    // A line cut off before its closing quote gives no folder, not half a path.
    if (!closed) return std::nullopt;
    constexpr std::string_view homePrefix = "$HOME";
    if (value.starts_with(homePrefix)) {
        const std::string_view rest = std::string_view(value).substr(homePrefix.size());
        if (rest.empty()) return home;
        // "$HOMEWORK" begins with the prefix too, but leaves "WORK" without a slash and is
        // refused.
        if (rest.front() != '/') return std::nullopt;
        // The leading slash has to go, since joining an absolute path would replace home
        // altogether. With home "/home/me", "$HOME/Tunes" leaves "/Tunes" and becomes
        // "/home/me/Tunes".
        return (home / fs::path(rest).relative_path()).lexically_normal();
    }
    if (!value.empty() && value.front() == '/') return fs::path(value).lexically_normal();
    return std::nullopt;
}

// Gives none when the file cannot be opened or holds no usable entry. A later line with a
// malformed value does not undo an earlier good one.
std::optional<fs::path> musicFolderFromUserDirs(const fs::path& file, const fs::path& home) {
    std::ifstream in(file);
    if (!in) return std::nullopt;
    std::optional<fs::path> found;
    std::string line;
    constexpr std::string_view key = "XDG_MUSIC_DIR=";
    while (std::getline(in, line)) {
        std::string_view text = line;
        while (!text.empty() && (text.front() == ' ' || text.front() == '\t'))
            text.remove_prefix(1);
        // Comments and the entries for other folders are passed over here.
        if (!text.starts_with(key)) continue;
        // The file is read by a shell, so the last assignment holds.
        if (auto value = userDirValue(text.substr(key.size()), home)) found = std::move(value);
    }
    return found;
}

fs::path standardised(const fs::path& folder) {
    // Normalising is purely textual and keeps a trailing slash, which shows as an empty file name.
    // The root also has none, but it has no relative part either and so stays "/".
    fs::path path = fs::absolute(folder).lexically_normal();
    // "/a/b/" and "/a/b" are one folder.
    if (!path.has_filename() && path.has_relative_path()) path = path.parent_path();
    return path;
}

// Compares whole components, so "/a/bc" is not inside "/a/b" although the text begins alike. A
// folder counts as inside itself. Nothing is looked up on disk, so both paths should be normalised
// first.
bool isInside(const fs::path& path, const fs::path& folder) {
    auto p = path.begin();
    for (auto f = folder.begin(); f != folder.end(); ++f, ++p) {
        if (f->empty()) continue;
        if (p == path.end() || *p != *f) return false;
    }
    return true;
}

// A trash folder of the desktop: the home trash, or the ".Trash" / ".Trash-<uid>"
// folder at the top of another volume.
bool isInTrash(const fs::path& folder, const Environment& environment) {
    for (const auto& component : folder) {
        const std::string name = component.string();
        if (name == ".Trash" || name.starts_with(".Trash-")) return true;
    }
    const auto dataHome = variable(environment, "XDG_DATA_HOME");
    // An empty or relative value is ignored, as if the variable were unset. With home "/home/me"
    // the trash is then "/home/me/.local/share/Trash".
    const fs::path dataFolder = dataHome && !dataHome->empty() && dataHome->front() == '/'
                                    ? fs::path(*dataHome)
                                    : homeFolder(environment) / ".local" / "share";
    return isInside(folder, standardised(dataFolder / "Trash"));
}

}  // namespace

Environment processEnvironment() {
    Environment environment;
    for (char** entry = environ; entry && *entry; ++entry) {
        const std::string_view text = *entry;
        const auto equals = text.find('=');
        // An entry without an equals sign has no name to file it under. Only the first sign
        // splits, so a value may contain more of them.
        if (equals == std::string_view::npos) continue;
        environment.emplace(std::string(text.substr(0, equals)),
                            std::string(text.substr(equals + 1)));
    }
    return environment;
}

// The HOME variable wins over the account record, and the root folder is the last resort, so the
// result is never empty.
fs::path homeFolder(const Environment& environment) {
    if (auto home = variable(environment, "HOME"); home && !home->empty()) return *home;
    std::vector<char> buffer(16384);
    passwd entry{};
    passwd* result = nullptr;
    if (::getpwuid_r(::getuid(), &entry, buffer.data(), buffer.size(), &result) == 0 && result &&
        result->pw_dir)
        return result->pw_dir;
    return "/";
}

// A usable variable wins over the user-dirs file, and "Music" below home is the fallback. The
// folder need not exist.
fs::path musicFolder(const fs::path& home, const Environment& environment) {
    if (auto music = variable(environment, "XDG_MUSIC_DIR");
        music && !music->empty() && music->front() == '/')
        return fs::path(*music).lexically_normal();
    const auto configHome = variable(environment, "XDG_CONFIG_HOME");
    const fs::path configFolder = configHome && !configHome->empty() && configHome->front() == '/'
                                      ? fs::path(*configHome)
                                      : home / ".config";
    if (auto music = musicFolderFromUserDirs(configFolder / "user-dirs.dirs", home)) return *music;
    return home / "Music";
}

std::optional<fs::path> iCloudDriveFolder(const fs::path& home, const Environment& environment) {
    if (isSandboxed(environment)) return std::nullopt;
    // Offered even before the music folder exists: picking it makes both.
    return musicFolder(home, environment) / defaultFolderName;
}

std::optional<fs::path> iCloudDriveFolder() {
    const Environment environment = processEnvironment();
    return iCloudDriveFolder(homeFolder(environment), environment);
}

bool isSandboxed(const Environment& environment) {
    // Being set is enough; the value is not looked at, so an empty one counts too.
    return environment.contains(sandboxVariable);
}

bool isSandboxed() {
    return isSandboxed(processEnvironment());
}

void saveBookmark(const fs::path& folder, UserDefaults& defaults) {
    // Resolves symbolic links and makes the path absolute. It throws when the folder does not
    // exist, so nothing is stored in that case.
    const fs::path resolved = fs::canonical(folder);
    if (!fs::is_directory(resolved))
        throw fs::filesystem_error("cannot remember the library folder", folder,
                                   std::make_error_code(std::errc::not_a_directory));
    // Every start re-opens the remembered folder; the settings file, written through to the
    // disk, is left alone when it holds that folder already.
    if (defaults.data(bookmarkKey) == resolved.string()) return;
    defaults.setData(bookmarkKey, resolved.string());
}

// Tells only that something is stored. bookmarkedFolder() may still give none, for example when
// the folder has been deleted since.
bool hasBookmarkedFolder(const UserDefaults& defaults) {
    return defaults.data(bookmarkKey).has_value();
}

std::optional<fs::path> bookmarkedFolder(const UserDefaults& defaults,
                                         const Environment& environment) {
    const auto data = defaults.data(bookmarkKey);
    // The stored text may be damaged or edited. System calls would cut a path at a zero byte and
    // so open a different folder.
    if (!data || data->empty() || data->front() != '/' || data->find('\0') != std::string::npos)
        return std::nullopt;
    const fs::path folder = fs::path(*data).lexically_normal();
    std::error_code error;
    // With an error code a missing or unreadable folder gives none and does not throw. The stored
    // entry is left alone, so a folder on a volume that is not mounted can be found again later.
    if (!fs::is_directory(folder, error)) return std::nullopt;
    // A folder moved to the trash still exists, so the check above would accept it.
    if (isInTrash(folder, environment)) return std::nullopt;
    startAccessing(folder);
    return folder;
}

std::optional<fs::path> bookmarkedFolder(const UserDefaults& defaults) {
    return bookmarkedFolder(defaults, processEnvironment());
}

void forgetBookmark(UserDefaults& defaults) {
    defaults.remove(bookmarkKey);
}

// Returns true only on the first call for a folder in this process. Spellings such as "/a/b/" and
// "/a/b" are made one beforehand, and the lock lets several threads share the set.
bool startAccessing(const fs::path& folder) {
    static std::mutex mutex;
    static std::set<std::string> accessed;
    const std::string path = standardised(folder).string();
    std::lock_guard lock(mutex);
    return accessed.insert(path).second;
}

}  // namespace cadrillo::LibraryLocation
