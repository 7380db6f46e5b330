#pragma once

// Folders and files of this user's alone, for work kept outside the library: a render
// before it is filed, the copy of a file being imported, pictures handed to the desktop.
// A folder is made by mkdir at 0700 and used only when it is a real folder (not a link),
// this user's own, that no one else may open, reached from the root one folder at a time
// from its parent's descriptor through folders that no other user may change (or whose
// entries only their owners may move, as the system's temporary folder); a link on the
// way is taken only when this user or the system made it. One that isn't is refused as
// it is, never repaired, since whoever made it, or can change the way to it, may reach
// what is in it. Files in it are made new at 0600 and never through a link.

#include <sys/types.h>

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "core/library/FileDescriptor.h"
#include "core/model/UserError.h"

namespace cadrillo::PrivateFolder {

// A folder that is not this user's alone; what() names it and says why.
class Refused : public UserError {
  public:
    Refused(const std::filesystem::path& folder, const std::string& why);
    const std::string& why() const { return why_; }

  private:
    std::string why_;
};

// Why the folder can't hold private files, in words that follow its name ("belongs to
// another user"); none when it can.
std::optional<std::string> problem(const std::filesystem::path& folder);

// Makes the folder at 0700 where it is missing (its parents as usual) and checks it;
// throws Refused when it isn't private.
void ensure(const std::filesystem::path& folder);
// As ensure, giving the folder opened (O_PATH), for work beneath it by descriptor.
FileDescriptor ensureOpen(const std::filesystem::path& folder);

// Makes the folder by mkdir at 0700, its parents as usual: never one that was there, as
// anything of its name fails. Its parent may be shared with others (the system's
// temporary folder) when the name is one they can't foresee. Throws the file system's
// error.
void makeNew(const std::filesystem::path& folder);
// A new folder in `parent` named `prefix` and a fresh UUID, made as `makeNew` makes it.
std::filesystem::path makeFresh(const std::filesystem::path& parent, std::string_view prefix);

// Makes the file new and empty (O_EXCL, O_NOFOLLOW), for a writer that opens it by name
// and keeps its mode. Throws the file system's error; a name already taken, even by a
// link, fails.
void createFile(const std::filesystem::path& file, mode_t mode = 0600);

// Replaces the file whole at 0600: a new temporary beside it is written and renamed over
// it. Throws the file system's error, leaving the old file as it was.
void writeFile(std::string_view bytes, const std::filesystem::path& file);

// Gives a file that left a private folder for the library the mode the user's new files
// get (0666 less the process's umask), so it is like the files beside it there. Called
// where it is filed: while it lies in the private folder it stays the user's alone.
void giveUsualMode(const std::filesystem::path& file);
// As giveUsualMode, for a take already filed: a file system that keeps no modes leaves it
// as it is, and the filing stands.
void giveUsualModeWhereFiled(const std::filesystem::path& folder, const std::string& name);

}  // namespace cadrillo::PrivateFolder
