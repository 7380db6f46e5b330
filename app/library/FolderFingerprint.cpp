/*
 * Boils a folder tree down to one number, either by walking it whole or by patching a sum kept
 * between calls. take() reads the waiting inotify events, relists the folders they name and swaps
 * each one's old share in the totals for the new one; the first call, or events that cannot be
 * relied on, start over with new watches. Both routes hash entries with listOne and close with
 * finished, which makes their values comparable. The private methods change shared state without
 * locking, so they rely on take() holding the mutex.
 */
#include "app/library/FolderFingerprint.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/inotify.h>
#include <sys/stat.h>

#include <algorithm>
#include <utility>

#include "core/library/Parallel.h"

namespace cadrillo {

namespace fs = std::filesystem;

namespace {

// FNV-1a in 64 bits. The running hash is passed in, so several fields can be chained: the path
// first, then size, seconds and nanoseconds.
std::uint64_t fnv1a(std::uint64_t hash, const void* data, std::size_t size) {
    const auto* bytes = static_cast<const unsigned char*>(data);
    for (std::size_t i = 0; i < size; ++i) {
        hash ^= bytes[i];
        hash *= 1099511628211ull;
    }
    return hash;
}

// Folds the number of entries in last, so equal sums from different numbers of entries are still
// told apart. An empty or missing root has sum 0 and count 0 and comes out as 0.
std::int64_t finished(std::uint64_t sum, std::uint64_t count) {
    return static_cast<std::int64_t>(fnv1a(sum, &count, sizeof count));
}

// Paths are relative to the root, which is itself "": joined("", "Songs") is "Songs" and
// joined("Songs", "Tide") is "Songs/Tide".
std::string joined(const std::string& relative, std::string_view name) {
    return relative.empty() ? std::string(name) : relative + "/" + std::string(name);
}

fs::path pathOf(const fs::path& root, const std::string& relative) {
    return relative.empty() ? root : root / relative;
}

// The sum wraps modulo 2^64 by design, so shares can be added and taken away in any order. The
// folders are paths relative to the root, ready to be listed next.
struct Listing {
    std::uint64_t sum = 0;
    std::uint64_t count = 0;
    std::vector<std::string> folders;
};

// The entries directly in one folder; a folder that cannot be opened lists nothing.
Listing listOne(const fs::path& root, const std::string& relative) {
    Listing listing;
    const fs::path folder = pathOf(root, relative);
    DIR* dir = ::opendir(folder.c_str());
    if (!dir) return listing;
    while (const dirent* entry = ::readdir(dir)) {
        const std::string_view name = entry->d_name;
        // Also skips "." and "..", without which a walk would never end.
        if (name.starts_with('.')) continue;
        struct stat facts {};
        // An entry deleted since readdir returned it is left out. Links are not followed: a link
        // counts by its path alone, and one that points back up the tree cannot cause a loop.
        if (::fstatat(::dirfd(dir), entry->d_name, &facts, AT_SYMLINK_NOFOLLOW) != 0) continue;
        const std::string path = joined(relative, name);
        std::uint64_t hash = fnv1a(14695981039346656037ull, path.data(), path.size());
        // A folder adds only its path. Its own modification time moves when a hidden entry is
        // created in it, and that must not alter the fingerprint.
        if (S_ISREG(facts.st_mode)) {
            const std::int64_t size = facts.st_size;
            const std::int64_t seconds = facts.st_mtim.tv_sec;
            const std::int64_t nanoseconds = facts.st_mtim.tv_nsec;
            hash = fnv1a(hash, &size, sizeof size);
            hash = fnv1a(hash, &seconds, sizeof seconds);
            hash = fnv1a(hash, &nanoseconds, sizeof nanoseconds);
        } else if (S_ISDIR(facts.st_mode)) {
            listing.folders.push_back(path);
        }
        listing.sum += hash;
        ++listing.count;
    }
    ::closedir(dir);
    return listing;
}

}  // namespace

FolderFingerprint::FolderFingerprint(fs::path root, std::size_t watchLimit)
    : root_(std::move(root)), watchLimit_(watchLimit) {}

FolderFingerprint::~FolderFingerprint() {
    stopWatching();
}

namespace {

// The entries of the folder and of every folder below it, one folder after another.
Listing walkBelow(const fs::path& root, std::string relative) {
    Listing total;
    std::vector<std::string> pending{std::move(relative)};
    while (!pending.empty()) {
        // Moved out before the pop, which destroys the element.
        const std::string folder = std::move(pending.back());
        pending.pop_back();
        Listing listing = listOne(root, folder);
        total.sum += listing.sum;
        total.count += listing.count;
        for (std::string& below : listing.folders)
            pending.push_back(std::move(below));
    }
    return total;
}

}  // namespace

std::int64_t FolderFingerprint::walk(const fs::path& root) {
    // The folders of the root are walked side by side: a walk is mostly waiting on the
    // file system, and the shares add up in any order.
    const Listing top = listOne(root, "");
    // Sized up front so that each index writes only its own element and the parallel runs need no
    // lock.
    std::vector<Listing> below(top.folders.size());
    Parallel::forEachIndex(top.folders.size(),
                           [&](std::size_t i) { below[i] = walkBelow(root, top.folders[i]); });
    std::uint64_t sum = top.sum;
    std::uint64_t count = top.count;
    for (const Listing& listing : below) {
        sum += listing.sum;
        count += listing.count;
    }
    return finished(sum, count);
}

bool FolderFingerprint::watching() const {
    const std::lock_guard lock(mutex_);
    // True before the first take as well. Nothing sets ranOut_ back, so once this is false it
    // stays false.
    return !ranOut_;
}

std::size_t FolderFingerprint::foldersListed() const {
    const std::lock_guard lock(mutex_);
    // Folders visited by a full walk are not counted, so every take after the one that ran out
    // leaves 0 here.
    return listed_;
}

// Watch ids mean something only to the FolderWatch that gave them, so the maps and the dropped ids
// go with it. ranOut_ is kept, since it outlasts a restart.
void FolderFingerprint::stopWatching() {
    watch_.reset();
    shares_.clear();
    sum_ = 0;
    count_ = 0;
    watched_.clear();
    dropped_.clear();
    started_ = false;
}

void FolderFingerprint::start() {
    stopWatching();
    started_ = true;
    watch_ = std::make_unique<FolderWatch>();
    if (!watch_->usable()) {
        ranOut_ = true;
        return;
    }
    list("");
}

// Running out leaves the totals half updated; take() then discards them and walks instead.
void FolderFingerprint::list(const std::string& relative) {
    std::vector<std::string> pending{relative};
    while (!pending.empty() && !ranOut_) {
        const std::string folder = std::move(pending.back());
        pending.pop_back();
        // A new folder starts with an empty share and no watch, so its whole listing counts as the
        // difference below. Map nodes stay put, so the reference survives other insertions and
        // erasures.
        Share& share = shares_[folder];
        if (share.watch < 0) {
            // Watched before it is listed, so that nothing written after the listing
            // goes unseen.
            if (watched_.size() >= watchLimit_) {
                ranOut_ = true;
                return;
            }
            const FolderWatch::Added added = watch_->add(pathOf(root_, folder));
            if (added.outcome == FolderWatch::Outcome::ranOut) {
                ranOut_ = true;
                return;
            }
            if (added.outcome == FolderWatch::Outcome::gone) {
                // Gone, or closed to us: its parent's listing holds it as an entry, and
                // hears when it comes back or opens.
                forget(folder);
                continue;
            }
            share.watch = added.id;
            // inotify gives the same id for a folder that is already watched, so after a move this
            // entry replaces the old path with the new one.
            watched_[added.id] = folder;
        }
        Listing listing = listOne(root_, folder);
        ++listed_;
        // Unsigned wrap-around makes a shrinking share work: going from 100 to 70 adds 2^64 - 30,
        // which lowers sum_ by 30.
        sum_ += listing.sum - share.sum;
        count_ += listing.count - share.count;
        share.sum = listing.sum;
        share.count = listing.count;
        // Folders below that went away are forgotten; new ones are listed in turn.
        std::sort(listing.folders.begin(), listing.folders.end());
        const std::string prefix = folder.empty() ? std::string() : folder + "/";
        std::vector<std::string> gone;
        // Looks at direct children only. With the prefix "Songs/", "Songs/Tide" is compared with
        // the listing and "Songs/Tide/Takes" is passed over. For the root the prefix is empty, and
        // upper_bound steps past the root's own entry.
        for (auto it = shares_.upper_bound(prefix); it != shares_.end(); ++it) {
            const std::string& below = it->first;
            if (!below.starts_with(prefix)) break;
            if (below.find('/', prefix.size()) != std::string::npos) continue;
            if (!std::binary_search(listing.folders.begin(), listing.folders.end(), below))
                gone.push_back(below);
        }
        // Collected first and forgotten here, because forget erases from the map the loop above is
        // walking.
        for (const std::string& below : gone)
            forget(below);
        // A folder that already has a share is not listed again here; a change inside it is
        // reported by its own watch.
        for (std::string& below : listing.folders)
            if (!shares_.contains(below)) pending.push_back(std::move(below));
    }
}

void FolderFingerprint::forget(const std::string& relative) {
    const std::string prefix = relative.empty() ? std::string() : relative + "/";
    auto it = shares_.find(relative);
    while (it != shares_.end() && (it->first == relative || it->first.starts_with(prefix))) {
        const Share& share = it->second;
        sum_ -= share.sum;
        count_ -= share.count;
        // A folder moved within the library keeps its watch under its new name.
        if (share.watch >= 0) {
            const auto found = watched_.find(share.watch);
            // If the id already belongs to another path, the folder was listed under its new name
            // first, and the watch must stay.
            if (found != watched_.end() && found->second == it->first) {
                watched_.erase(found);
                // Only noted, not removed yet: after renaming "A" to "B", the listing of "B" may
                // take the same id up again before take() ends.
                dropped_.push_back(share.watch);
            }
        }
        it = shares_.erase(it);
    }
}

bool FolderFingerprint::readEvents(std::vector<std::string>& changed) {
    bool rootWent = false;
    const bool read = watch_->read([&](const FolderWatch::Event& event) {
        const auto found = watched_.find(event.id);
        // Events still queued for a watch that was given up have no folder any more.
        if (found == watched_.end()) return;
        if (found->second.empty() && (event.mask & (IN_DELETE_SELF | IN_MOVE_SELF))) {
            rootWent = true;
            return;
        }
        if (event.mask & IN_IGNORED) {
            // The folder went; its parent hears of it and forgets it.
            if (const auto share = shares_.find(found->second); share != shares_.end())
                share->second.watch = -1;
            watched_.erase(found);
            return;
        }
        changed.push_back(found->second);
    });
    return read && !rootWent;
}

std::int64_t FolderFingerprint::take() {
    const std::lock_guard lock(mutex_);
    listed_ = 0;
    if (ranOut_) return walk(root_);
    std::vector<std::string> changed;
    if (!started_ || !readEvents(changed)) {
        start();
    } else {
        // Several events often name one folder, which needs only one listing. Sorting also puts
        // "Songs" ahead of "Songs/Tide", so a parent is listed before its children.
        std::sort(changed.begin(), changed.end());
        changed.erase(std::unique(changed.begin(), changed.end()), changed.end());
        // A folder may have been forgotten with its parent by the time its turn comes.
        for (const std::string& folder : changed)
            if (shares_.contains(folder)) list(folder);
    }
    for (const int watch : std::exchange(dropped_, {}))
        if (!watched_.contains(watch)) watch_->remove(watch);
    if (ranOut_) {
        stopWatching();
        return walk(root_);
    }
    // A root that is missing cannot be watched: the next call looks for it again.
    if (!shares_.contains("")) started_ = false;
    return finished(sum_, count_);
}

}  // namespace cadrillo
