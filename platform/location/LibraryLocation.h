#pragma once

// Where the folder library lives: the default folder offered at the first start, the
// folder the user chose (remembered across launches) and the bookkeeping of folders
// the process has started to access.
//
// On this system the default folder lies in the user's music folder (the XDG music
// directory), and a remembered folder is its absolute path stored under the same
// settings key; resolving it checks that the folder still exists.

#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "core/model/UserDefaults.h"

namespace cadrillo::LibraryLocation {

// A process environment: variable names and their values.
using Environment = std::map<std::string, std::string, std::less<>>;

// The settings key of the remembered folder.
inline constexpr std::string_view bookmarkKey = "libraryBookmark";
// Its presence in the environment, with any value, marks a sandboxed process.
inline constexpr std::string_view sandboxVariable = "APP_SANDBOX_CONTAINER_ID";
// The name of the default library folder inside the music folder.
inline constexpr std::string_view defaultFolderName = "Cadrillwork";

// This process's environment.
Environment processEnvironment();
// The home folder: HOME from the environment, else the account's home folder.
std::filesystem::path homeFolder(const Environment& environment);

// The user's music folder: XDG_MUSIC_DIR from the environment, else its line in
// "user-dirs.dirs" of the configuration folder (XDG_CONFIG_HOME, else ~/.config),
// else ~/Music.
std::filesystem::path musicFolder(const std::filesystem::path& home,
                                  const Environment& environment);

// The default library folder: "Cadrillwork" in the music folder, or none when the
// process is sandboxed. Neither folder is looked for nor created here: picking the
// default makes both.
std::optional<std::filesystem::path> iCloudDriveFolder(const std::filesystem::path& home,
                                                       const Environment& environment);
std::optional<std::filesystem::path> iCloudDriveFolder();

bool isSandboxed(const Environment& environment);
bool isSandboxed();

// Remembers the folder: its absolute path with symbolic links resolved. Throws
// std::filesystem::filesystem_error, changing nothing, when the folder does not exist
// or is no folder.
void saveBookmark(const std::filesystem::path& folder, UserDefaults& defaults);

// Whether a folder is remembered; the stored path is not checked.
bool hasBookmarkedFolder(const UserDefaults& defaults);

// The remembered folder, when it still exists as a folder and does not lie in a trash
// folder; access to it is started. None otherwise, and the stored path stays.
std::optional<std::filesystem::path> bookmarkedFolder(const UserDefaults& defaults,
                                                      const Environment& environment);
std::optional<std::filesystem::path> bookmarkedFolder(const UserDefaults& defaults);

void forgetBookmark(UserDefaults& defaults);

// Notes that the process accesses the folder (compared by its absolute path with "."
// and ".." removed); true when it was not noted before. Access is never stopped while
// the process runs. There is nothing else to start on this system.
bool startAccessing(const std::filesystem::path& folder);

}  // namespace cadrillo::LibraryLocation
