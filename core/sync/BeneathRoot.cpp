#include "core/sync/BeneathRoot.h"

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>
#include <utility>
#include <vector>

#include "core/text/Unicode.h"

namespace cadrillo::BeneathRoot {

namespace fs = std::filesystem;

namespace {

[[noreturn]] void fail(const char* what, const fs::path& path, int error) {
    throw fs::filesystem_error(what, path, std::error_code(error, std::system_category()));
}

class Descriptor {
  public:
    explicit Descriptor(int fd) : fd_(fd) {}
    Descriptor(Descriptor&& o) noexcept : fd_(std::exchange(o.fd_, -1)) {}
    Descriptor& operator=(Descriptor&& o) noexcept {
        if (this != &o) {
            if (fd_ >= 0) ::close(fd_);
            fd_ = std::exchange(o.fd_, -1);
        }
        return *this;
    }
    ~Descriptor() {
        if (fd_ >= 0) ::close(fd_);
    }
    int get() const { return fd_; }

  private:
    int fd_;
};

std::vector<std::string_view> split(std::string_view relative, const fs::path& root) {
    std::vector<std::string_view> parts;
    std::size_t start = 0;
    while (true) {
        const std::size_t slash = relative.find('/', start);
        const std::string_view part = relative.substr(
            start, slash == std::string_view::npos ? std::string_view::npos : slash - start);
        if (part.empty() || part == "." || part == ".." ||
            part.find('\0') != std::string_view::npos)
            fail("not a usable path below the library", root / std::string(relative), EINVAL);
        parts.push_back(part);
        if (slash == std::string_view::npos) return parts;
        start = slash + 1;
    }
}

// The name on disk of the one entry whose NFC form is the component's, or none.
std::optional<std::string> findEntry(int folder, std::string_view component,
                                     const fs::path& folderPath) {
    const std::string wanted = text::nfc(component);
    const int listing = ::openat(folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (listing < 0) fail("cannot list folder", folderPath, errno);
    DIR* dir = ::fdopendir(listing);
    if (!dir) {
        const int error = errno;
        ::close(listing);
        fail("cannot list folder", folderPath, error);
    }
    std::optional<std::string> found;
    bool twin = false;
    errno = 0;
    while (const dirent* entry = ::readdir(dir)) {
        const std::string_view name = entry->d_name;
        if (name == "." || name == "..") continue;
        if (name != component && text::nfc(name) != wanted) continue;
        if (found) twin = true;
        found = std::string(name);
    }
    const int error = errno;
    ::closedir(dir);
    if (error != 0) fail("cannot list folder", folderPath, error);
    if (twin)
        fail("two entries have this name in different Unicode forms",
             folderPath / std::string(component), EINVAL);
    return found;
}

}  // namespace

Place locate(const fs::path& root, std::string_view relative, bool createFolders) {
    const auto parts = split(relative, root);
    Descriptor folder(::open(root.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (folder.get() < 0) fail("cannot open the library folder", root, errno);

    Place place;
    place.folder = root;
    for (std::size_t k = 0; k + 1 < parts.size(); ++k) {
        auto name = findEntry(folder.get(), parts[k], place.folder);
        if (!name) {
            if (!createFolders) {
                place.folderMissing = true;
                place.name = text::nfc(parts.back());
                return place;
            }
            name = text::nfc(parts[k]);
            if (::mkdirat(folder.get(), name->c_str(), 0777) != 0 && errno != EEXIST)
                fail("cannot create folder", place.folder / *name, errno);
        }
        Descriptor inner(
            ::openat(folder.get(), name->c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
        if (inner.get() < 0) {
            int error = errno;
            struct stat st {};
            if (error == ENOTDIR &&
                ::fstatat(folder.get(), name->c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 &&
                S_ISLNK(st.st_mode))
                error = ELOOP;
            fail("cannot open folder", place.folder / *name, error);
        }
        place.folder /= *name;
        folder = std::move(inner);
    }

    if (auto name = findEntry(folder.get(), parts.back(), place.folder)) {
        place.name = std::move(*name);
        struct stat st {};
        if (::fstatat(folder.get(), place.name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0)
            place.status = st;
    } else {
        place.name = text::nfc(parts.back());
    }
    return place;
}

void requireFileOrNothing(const Place& place) {
    if (!place.exists() || place.isRegularFile()) return;
    if (S_ISLNK(place.status->st_mode)) fail("a symbolic link is in the way", place.path(), ELOOP);
    if (S_ISDIR(place.status->st_mode)) fail("a folder is in the way", place.path(), EISDIR);
    fail("not a regular file", place.path(), EINVAL);
}

}  // namespace cadrillo::BeneathRoot
