#include "platform/webauth/RuntimeFolder.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <vector>

namespace cadrillo {

namespace fs = std::filesystem;

namespace {

// The user's name, as Qt names its fallback; the number where the user has none.
std::string userName() {
    const uid_t user = ::geteuid();
    passwd entry{};
    passwd* found = nullptr;
    std::vector<char> buffer(16384);
    if (::getpwuid_r(user, &entry, buffer.data(), buffer.size(), &found) == 0 && found &&
        found->pw_name && found->pw_name[0] != '\0')
        return found->pw_name;
    return std::to_string(user);
}

bool absolute(const char* path) {
    return path && path[0] == '/';
}

RuntimeFolder::Found refused(const fs::path& folder, const std::string& why) {
    const std::string named = "The folder \u201C" + folder.string() + "\u201D " + why;
    const std::string remedy = " Set XDG_RUNTIME_DIR to a folder only you can open.";
    return {
        std::nullopt,
        named + ", so Cadrillo can't keep a second start from opening the same library." + remedy,
        named +
            ", so a second start of Cadrillo can't bring this window forward; it still "
            "opens no second window while the library's lock holds." +
            remedy};
}

// A runtime folder named by the session counts only while it is a folder of this user:
// a missing one, or another user's (what su without "-" leaves), is passed by as Qt
// passes it, and nothing is made in it.
bool isOwnFolder(const char* path) {
    struct stat facts {};
    return absolute(path) && ::stat(path, &facts) == 0 && S_ISDIR(facts.st_mode) &&
           facts.st_uid == ::geteuid();
}

}  // namespace

RuntimeFolder::Found RuntimeFolder::find() {
    if (const char* runtime = std::getenv("XDG_RUNTIME_DIR"); isOwnFolder(runtime))
        return {fs::path(runtime), {}, {}};
    const char* temporary = std::getenv("TMPDIR");
    return fallbackIn(absolute(temporary) ? fs::path(temporary) : fs::path("/tmp"));
}

RuntimeFolder::Found RuntimeFolder::fallbackIn(const fs::path& base) {
    const fs::path folder = base / ("runtime-" + userName());
    if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST)
        return refused(folder, "couldn't be made");
    struct stat facts {};
    if (::lstat(folder.c_str(), &facts) != 0 || !S_ISDIR(facts.st_mode))
        return refused(folder, "is not a folder");
    if (facts.st_uid != ::geteuid()) return refused(folder, "belongs to another user");
    if ((facts.st_mode & 077) != 0) return refused(folder, "can be opened by other users");
    return {folder, {}, {}};
}

}  // namespace cadrillo
