/*
 * Keeps copies of library files together with a manifest of the size and date each copy was taken
 * at. Fresh bytes either go to store at once or wait in a queue that storeWaiting empties; both
 * write the file before its entry is recorded. Lookups test the entry under the mutex and the file
 * on disk after releasing it. Entries reach the disk only through saveManifest or
 * saveManifestIfDue, so a direct call to store has to be followed by one of them. plan turns the
 * difference between a scan and the entries into work for the caller.
 */
#include "core/library/OfflineCopies.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>
#include <system_error>
#include <utility>

#include "core/library/CoordinatedFile.h"
#include "core/library/FileFacts.h"
#include "core/library/Library.h"
#include "core/model/JSONValue.h"
#include "core/model/LibraryJSON.h"
#include "core/model/LibraryLayout.h"
#include "core/model/TakeList.h"

namespace cadrillo {

namespace fs = std::filesystem;

namespace {

// A manifest key names a file inside the copies' "files" folder only when it is a
// relative path of plain components; any other key counts as missing, so a hostile
// manifest cannot point a removal outside that folder.
bool isPlainLibraryPath(std::string_view path) {
    if (path.empty()) return false;
    std::size_t start = 0;
    for (;;) {
        // At the last component find gives npos, which min turns into path.size(). For "a/b" the
        // ends are 1 and 3, and 3 ends the loop with true; "/a" and "a/" fail on an empty
        // component.
        const std::size_t end = std::min(path.find('/', start), path.size());
        const std::string_view component = path.substr(start, end - start);
        if (component.empty() || component == "." || component == ".." ||
            component.find('\0') != std::string_view::npos)
            return false;
        if (end == path.size()) return true;
        start = end + 1;
    }
}

std::optional<std::int64_t> wholeNumber(const JSONValue* value) {
    if (!value) return std::nullopt;
    const double* number = value->asNumber();
    // NaN differs from its own trunc and infinity exceeds the bound, so both are refused. Below
    // 9.0e15 a double holds each whole number exactly, and the cast cannot overflow.
    if (!number || *number != std::trunc(*number) || std::fabs(*number) > 9.0e15)
        return std::nullopt;
    return static_cast<std::int64_t>(*number);
}

std::map<std::string, OfflineCopies::Entry> loadManifest(const fs::path& file) {
    std::map<std::string, OfflineCopies::Entry> entries;
    try {
        const JSONValue manifest = makeLibraryJSONDecoder().decode(readFileDirectly(file));
        const JSONObject* members = manifest.asObject();
        if (!members) return {};
        for (const auto& [path, value] : *members) {
            const auto size = wholeNumber(value.find("size"));
            const auto modified = wholeNumber(value.find("modified"));
            // One member without a valid size and date discards the whole manifest, while an
            // unacceptable key loses only its own entry.
            if (!size || !modified) return {};
            if (isPlainLibraryPath(path))
                entries.emplace(path, OfflineCopies::Entry{*size, *modified});
        }
    } catch (...) {
        return {};
    }
    return entries;
}

bool fileExists(const fs::path& file) {
    std::error_code ec;
    return fs::exists(file, ec);
}

Date systemNow() {
    return std::chrono::system_clock::now();
}

}  // namespace

// An empty clock is replaced by the system clock, so now() can call clock_ without testing it.
OfflineCopies::OfflineCopies(fs::path folder, std::chrono::nanoseconds readTimeout, Clock clock)
    : folder_(std::move(folder)),
      readTimeout_(readTimeout),
      clock_(clock ? std::move(clock) : Clock(systemNow)) {
    state_.entries = loadManifest(folder_ / LibraryLayout::offlineManifestFileName);
}

fs::path OfflineCopies::fileURL(std::string_view path) const {
    fs::path url = folder_ / LibraryLayout::offlineFilesFolderName / fs::path(std::string(path));
    // The suffix follows the full name, so two recordings that differ only in extension keep
    // separate copies.
    if (isAudio(path)) url.replace_filename(url.filename().string() + ".small.m4a");
    return url;
}

bool OfflineCopies::isAudio(std::string_view path) {
    return isAudioFileName(fs::path(std::string(path)).filename().string());
}

std::optional<fs::path> OfflineCopies::copyURL(const std::string& path) const {
    {
        std::lock_guard lock(mutex_);
        // A file on disk without an entry is not offered. The entry's size and date are not
        // compared here, so the copy may be older than the library file.
        if (!state_.entries.contains(path)) return std::nullopt;
    }
    fs::path url = fileURL(path);
    if (!fileExists(url)) return std::nullopt;
    return url;
}

std::optional<fs::path> OfflineCopies::currentCopyURL(const std::string& path, std::int64_t size,
                                                      Date modified) const {
    {
        std::lock_guard lock(mutex_);
        auto it = state_.entries.find(path);
        // Any difference counts, even a library file that has become older. Dates are compared in
        // whole milliseconds, as the manifest stores them.
        if (it == state_.entries.end() ||
            it->second != Entry{size, millisecondsSince1970(modified)})
            return std::nullopt;
    }
    fs::path url = fileURL(path);
    if (!fileExists(url)) return std::nullopt;
    return url;
}

void OfflineCopies::store(std::string_view data, const std::string& path, std::int64_t size,
                          Date modified) noexcept {
    try {
        {
            std::lock_guard lock(mutex_);
            auto it = state_.entries.find(path);
            // Only a strictly newer entry stops the write; an equal date writes the copy again.
            if (it != state_.entries.end() && it->second.modified > millisecondsSince1970(modified))
                return;
        }
        const fs::path url = fileURL(path);
        try {
            fs::create_directories(url.parent_path());
            CoordinatedFile::write(data, url);
        } catch (...) {
            // After a failed write the old entry may no longer describe what is on disk, so entry
            // and file are both dropped.
            removeCopyFile(path);
            return;
        }
        recordEntry(path, size, modified);
        // The copy has just been renewed, so the path no longer counts as served from an outdated
        // one.
        clearStale(path);
    } catch (...) {
        // Storing a copy never changes what the caller sees.
    }
}

void OfflineCopies::recordEntry(const std::string& path, std::int64_t size, Date modified) {
    std::lock_guard lock(mutex_);
    state_.entries[path] = Entry{size, millisecondsSince1970(modified)};
}

void OfflineCopies::storeLater(Waiting waiting) {
    std::lock_guard lock(mutex_);
    waiting_.push_back(std::move(waiting));
}

std::size_t OfflineCopies::waitingCount() const {
    std::lock_guard lock(mutex_);
    return waiting_.size();
}

void OfflineCopies::storeWaiting() noexcept {
    std::vector<Waiting> taken;
    {
        std::lock_guard lock(mutex_);
        // Swapping empties the queue in one step, so the file work runs unlocked and copies queued
        // meanwhile wait for the next call.
        taken.swap(waiting_);
    }
    if (taken.empty()) return;
    try {
        for (const Waiting& waiting : taken)
            if (fileSizeAndDate(waiting.file) == waiting.stamp)
                store(waiting.bytes, waiting.path, waiting.stamp.size, waiting.stamp.modified);
        saveManifest();
    } catch (...) {
        // A copy not stored now is stored by the path's next read or write.
    }
}

void OfflineCopies::removeCopy(const std::string& path) noexcept {
    // An empty path would resolve to the folder that holds all the copies, and remove_all would
    // delete every one.
    if (path.empty()) return;
    try {
        {
            std::lock_guard lock(mutex_);
            // The added slash keeps removal of "Set" from also taking "Set 2/a".
            const std::string prefix = path + "/";
            auto under = [&](const std::string& p) { return p == path || p.starts_with(prefix); };
            std::erase_if(state_.entries, [&](const auto& e) { return under(e.first); });
            std::erase_if(state_.stale, under);
        }
        std::error_code ec;
        fs::remove_all(folder_ / LibraryLayout::offlineFilesFolderName / fs::path(path), ec);
        // An audio copy has a suffixed name, so the removal above does not reach it.
        if (isAudio(path)) fs::remove_all(fileURL(path), ec);
        try {
            saveManifest();
        } catch (...) {
        }
    } catch (...) {
    }
}

void OfflineCopies::removeCopyFile(const std::string& path) noexcept {
    try {
        {
            std::lock_guard lock(mutex_);
            // With the entry gone first, a lookup that starts before the file is deleted already
            // finds nothing.
            state_.entries.erase(path);
            state_.stale.erase(path);
        }
        std::error_code ec;
        fs::remove(fileURL(path), ec);
    } catch (...) {
    }
}

std::set<std::string> OfflineCopies::stalePaths() const {
    std::lock_guard lock(mutex_);
    return state_.stale;
}

void OfflineCopies::markStale(const std::string& path) {
    std::lock_guard lock(mutex_);
    state_.stale.insert(path);
}

void OfflineCopies::clearStale(const std::string& path) {
    std::lock_guard lock(mutex_);
    state_.stale.erase(path);
}

bool OfflineCopies::isSlow(Date now) const {
    std::lock_guard lock(mutex_);
    return state_.slowUntil && now < *state_.slowUntil;
}

void OfflineCopies::markSlow(Date now) {
    std::lock_guard lock(mutex_);
    // Each call restarts the full window: marks at 0 s and 20 s keep reads slow until 50 s, and
    // isSlow is false at 50 s itself.
    state_.slowUntil = now + slowWindow;
}

void OfflineCopies::saveManifest() const {
    std::map<std::string, Entry> entries;
    {
        std::lock_guard lock(mutex_);
        // Encoding and writing work from this snapshot, so other threads are not held up by the
        // disk.
        entries = state_.entries;
    }
    fs::create_directories(folder_);
    // This computer has no per-folder backup exclusion to set here.
    JSONObject members;
    for (const auto& [path, entry] : entries)
        members.emplace(path,
                        JSONObject{{"modified", JSONValue(static_cast<long long>(entry.modified))},
                                   {"size", JSONValue(static_cast<long long>(entry.size))}});
    CoordinatedFile::write(makeLibraryJSONEncoder().encode(JSONValue(std::move(members))),
                           folder_ / LibraryLayout::offlineManifestFileName);
}

void OfflineCopies::saveManifestIfDue(Date now) noexcept {
    {
        std::lock_guard lock(mutex_);
        if (state_.lastSave && now - *state_.lastSave < manifestSaveInterval) return;
        // Set in the same lock as the test, so only one of two simultaneous callers saves. A
        // failed save uses up the interval too. After a save at 0 s, a call at 3 s is skipped and
        // one at 5 s saves.
        state_.lastSave = now;
    }
    try {
        saveManifest();
    } catch (...) {
    }
}

std::vector<OfflineSyncAction> OfflineCopies::plan(
    const std::vector<OfflineFileState>& files) const {
    std::map<std::string, Entry> entries;
    {
        std::lock_guard lock(mutex_);
        entries = state_.entries;
    }
    std::vector<OfflineSyncAction> actions;
    std::set<std::string_view> seen;
    for (const auto& file : files) {
        // The views point into files, which outlives this set.
        seen.insert(file.path);
        auto it = entries.find(file.path);
        if (it != entries.end() &&
            it->second == Entry{file.size, millisecondsSince1970(file.modified)})
            continue;
        using K = OfflineSyncAction::Kind;
        // Download is tested first because there are no bytes here yet to encode or copy. A
        // placeholder's size of -1 does not match an entry with a real size, so it is planned even
        // when a copy exists.
        const K kind = !file.isDownloaded ? K::download : isAudio(file.path) ? K::encode : K::copy;
        actions.push_back({kind, file.path});
    }
    // std::map keeps its keys in plain byte order, so these come out sorted.
    for (const auto& [path, entry] : entries)
        if (!seen.contains(path)) actions.push_back({OfflineSyncAction::Kind::remove, path});
    return actions;
}

std::string OfflineCopies::rootKey(const fs::path& folder) {
    std::error_code ec;
    // Links are not resolved: a folder reached through a link has a different key from the same
    // folder by its real path.
    fs::path absolute = fs::absolute(folder, ec);
    if (ec) absolute = folder;
    std::string text = absolute.lexically_normal().string();
    // lexically_normal keeps a final slash, so "/a/b/" and "/a/b" would otherwise get different
    // keys; "/" itself stays.
    while (text.size() > 1 && text.back() == '/')
        text.pop_back();
    std::uint64_t hash = 14695981039346656037ULL;
    // Bytes are taken unsigned, since a negative char would spread its sign over the upper bits
    // and change the key.
    for (unsigned char byte : text) {
        hash ^= byte;
        hash *= 1099511628211ULL;
    }
    static constexpr char digits[] = "0123456789ABCDEF";
    std::string hex;
    // Digits come lowest first and go in at the front, so 0x2F gives "F", then "2F". There is no
    // zero padding, and a hash of 0 still gives "0".
    do {
        hex.insert(hex.begin(), digits[hash & 0xF]);
        hash >>= 4;
    } while (hash != 0);
    return hex;
}

void OfflineCopies::refresh(const Library& library, const std::string& path) noexcept {
    try {
        const auto& offline = library.offline();
        if (!offline) return;
        const fs::path url = library.root() / fs::path(path);
        const auto before = fileSizeAndDate(url);
        std::string bytes;
        try {
            bytes = CoordinatedFile::read(url, offline->readTimeout());
        } catch (...) {
            return;
        }
        const auto after = fileSizeAndDate(url);
        // Equal stamps around the read, and a byte count that matches, show that the bytes belong
        // to this size and date. Otherwise the earlier copy and entry stay as they are.
        if (before && after && *before == *after &&
            static_cast<std::int64_t>(bytes.size()) == after->size)
            offline->store(bytes, path, after->size, after->modified);
    } catch (...) {
    }
}

OfflineCopies::State OfflineCopies::state() const {
    std::lock_guard lock(mutex_);
    return state_;
}

}  // namespace cadrillo
