#include "core/library/WorkFolder.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstring>
#include <string>

#include "core/library/PrivateFolder.h"
#include "core/model/UUID.h"

namespace cadrillo::WorkFolder {

namespace fs = std::filesystem;

namespace {

// Folders Cadrillo makes hold a file or two; anything deeper than this is left.
constexpr int depthLimit = 8;
constexpr std::string_view temporarySuffix = ".tmp";
constexpr std::size_t pictureKeyLength = 40;

// The names of one folder's entries, read by descriptor.
std::vector<std::string> entriesOf(int folder) {
    std::vector<std::string> names;
    const int listed = ::openat(folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (listed < 0) return names;
    DIR* stream = ::fdopendir(listed);
    if (!stream) {
        ::close(listed);
        return names;
    }
    while (const dirent* entry = ::readdir(stream)) {
        const std::string name = entry->d_name;
        if (name != "." && name != "..") names.push_back(name);
    }
    ::closedir(stream);
    return names;
}

bool namedWithUUID(std::string_view name, std::string_view prefix, std::string_view suffix) {
    if (name.size() < prefix.size() + suffix.size() || !name.starts_with(prefix) ||
        !name.ends_with(suffix))
        return false;
    name.remove_prefix(prefix.size());
    name.remove_suffix(suffix.size());
    return UUID::parse(name).has_value();
}

bool freshFileName(std::string_view name) {
    struct Kind {
        std::string_view prefix, suffix;
    };
    for (const Kind kind :
         {Kind{bouncePrefix, ".m4a"}, Kind{artCropPrefix, ".png"}, Kind{artCropPrefix, ".jpg"},
          Kind{lyricsModelPrefix, lyricsModelSuffix}})
        if (namedWithUUID(name, kind.prefix, kind.suffix)) return true;
    return false;
}

bool freshFolderName(std::string_view name) {
    for (const std::string_view prefix :
         {midiImportPrefix, packageImportPrefix, lyricSheetPrefix, exportPrefix, stemSplitPrefix})
        if (namedWithUUID(name, prefix, "")) return true;
    return false;
}

// A picture of the player: the hex of its artwork's key and ".png", or the temporary a write
// of one left: "." + that name + "." + UUID + ".tmp".
bool pictureName(std::string_view name) {
    const auto isPicture = [](std::string_view picture) {
        return picture.size() == pictureKeyLength + 4 && picture.ends_with(".png") &&
               picture.substr(0, pictureKeyLength).find_first_not_of("0123456789abcdef") ==
                   std::string_view::npos;
    };
    if (isPicture(name)) return true;
    if (!name.starts_with(".") || !name.ends_with(temporarySuffix)) return false;
    name.remove_prefix(1);
    name.remove_suffix(temporarySuffix.size());
    const auto dot = name.rfind('.');
    return dot != std::string_view::npos && UUID::parse(name.substr(dot + 1)) &&
           isPicture(name.substr(0, dot));
}

// File systems stamp times with a coarser clock than the caller's: what was written just
// after the start may bear a time a little before it.
constexpr std::chrono::seconds stampSlack{2};

// Last written before the start.
bool before(const struct stat& facts, Date start) {
    const Date written(std::chrono::duration_cast<Date::duration>(
        std::chrono::seconds(facts.st_mtim.tv_sec) +
        std::chrono::nanoseconds(facts.st_mtim.tv_nsec)));
    return written < start - stampSlack;
}

std::optional<struct stat> factsOf(int folder, const std::string& name) {
    struct stat facts {};
    if (::fstatat(folder, name.c_str(), &facts, AT_SYMLINK_NOFOLLOW) != 0) return std::nullopt;
    return facts;
}

// Removes the folder with what it holds, never through a link (a link goes itself);
// whether it went.
bool removeTree(int parent, const std::string& name, int depth) {
    if (depth > depthLimit) return false;
    FileDescriptor folder(
        ::openat(parent, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (!folder) return false;
    for (const std::string& entry : entriesOf(folder.get())) {
        const auto facts = factsOf(folder.get(), entry);
        if (!facts) continue;
        if (S_ISDIR(facts->st_mode))
            removeTree(folder.get(), entry, depth + 1);
        else
            ::unlinkat(folder.get(), entry.c_str(), 0);
    }
    return ::unlinkat(parent, name.c_str(), AT_REMOVEDIR) == 0;
}

void sweepPictures(int work, const fs::path& folder, Date start, Swept& swept) {
    const std::string art(nowPlayingArt);
    const auto facts = factsOf(work, art);
    if (!facts || !S_ISDIR(facts->st_mode)) return;
    FileDescriptor pictures(
        ::openat(work, art.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (!pictures) return;
    for (const std::string& name : entriesOf(pictures.get())) {
        const auto picture = factsOf(pictures.get(), name);
        if (!picture || !S_ISREG(picture->st_mode) || !pictureName(name) ||
            !before(*picture, start))
            continue;
        if (::unlinkat(pictures.get(), name.c_str(), 0) == 0)
            swept.removed.push_back(folder / art / name);
    }
}

void sweep(int work, const fs::path& folder, Date start, Swept& swept) {
    for (const std::string& name : entriesOf(work)) {
        const auto facts = factsOf(work, name);
        if (!facts || !before(*facts, start)) continue;
        if (S_ISREG(facts->st_mode) && freshFileName(name)) {
            if (::unlinkat(work, name.c_str(), 0) == 0) swept.removed.push_back(folder / name);
        } else if (S_ISDIR(facts->st_mode) && freshFolderName(name)) {
            if (removeTree(work, name, 0)) swept.removed.push_back(folder / name);
        }
    }
    sweepPictures(work, folder, start, swept);
}

}  // namespace

Swept claimAndSweep(const fs::path& folder, Date start, std::shared_ptr<Presence>& presence) {
    Swept swept;
    FileDescriptor work;
    try {
        work = PrivateFolder::ensureOpen(folder);
    } catch (const std::exception&) {
        return swept;
    }
    const std::string markName(runningMark);
    FileDescriptor mark(
        ::openat(work.get(), markName.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600));
    if (!mark) return swept;
    // Alone when no other running Cadrillo holds the mark; the lock is then shared, as
    // theirs are, once the sweep is done.
    swept.alone = ::flock(mark.get(), LOCK_EX | LOCK_NB) == 0;
    if (swept.alone) sweep(work.get(), folder, start, swept);
    while (::flock(mark.get(), LOCK_SH) != 0 && errno == EINTR) {
    }
    presence = std::make_shared<Presence>(std::move(mark));
    return swept;
}

}  // namespace cadrillo::WorkFolder
