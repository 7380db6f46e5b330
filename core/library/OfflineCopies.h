#pragma once

// Private copies of a library's files, kept in a folder of their own so that a read can
// be served from a copy when the library file cannot be read in time. Audio files are
// kept as small M4A encodings (made by whoever carries out a plan); every other file
// byte for byte. One object belongs to one library and is shared by every copy of its
// Library value.
//
// The state sits behind one mutex that is held only to look at or change the state,
// never during file work. A fresh read may leave its copy waiting, to be stored later by
// whoever read it (so a read that many files wait for is not held up by writing copies).

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "core/library/FileStamp.h"
#include "core/library/OfflineFileState.h"
#include "core/library/OfflineSyncAction.h"
#include "core/model/Date.h"

namespace cadrillo {

class Library;

class OfflineCopies {
  public:
    // What a copy was taken from.
    struct Entry {
        std::int64_t size = 0;
        std::int64_t modified = 0;  // milliseconds since 1970

        friend bool operator==(const Entry&, const Entry&) = default;
    };

    struct State {
        std::map<std::string, Entry> entries;  // the only part that is saved
        std::set<std::string> stale;           // paths whose copy was served in place of the file
        std::optional<Date> slowUntil;         // reads prefer copies until then
        std::optional<Date> lastSave;          // of saveManifestIfDue
    };

    // A fresh read's bytes waiting to be stored as its path's copy, with the file read and
    // the stamp it was read with.
    struct Waiting {
        std::filesystem::path file;
        std::string path;
        std::string bytes;
        FileStamp stamp;
    };

    // The current time; injected so the slow window and the save interval can be
    // driven by a test.
    using Clock = std::function<Date()>;

    static constexpr std::chrono::seconds slowWindow{30};
    static constexpr std::chrono::seconds manifestSaveInterval{5};

    // Loads "manifest.json" from the folder; anything wrong with it leaves no entries.
    OfflineCopies(std::filesystem::path folder, std::chrono::nanoseconds readTimeout,
                  Clock clock = {});

    const std::filesystem::path& folder() const { return folder_; }
    std::chrono::nanoseconds readTimeout() const { return readTimeout_; }
    Date now() const { return clock_(); }

    // Where the copy of a library path lives: folder/"files"/path, with ".small.m4a"
    // added to the name of an audio file.
    std::filesystem::path fileURL(std::string_view path) const;
    // The extension, lower-cased, is one of the audio extensions.
    static bool isAudio(std::string_view path);

    // The copy, when the manifest has the path and its file exists.
    std::optional<std::filesystem::path> copyURL(const std::string& path) const;
    // The copy, when its entry has exactly this size and time and its file exists.
    std::optional<std::filesystem::path> currentCopyURL(const std::string& path, std::int64_t size,
                                                        Date modified) const;

    // Writes the copy and records it, unless a newer one is recorded. Never throws.
    void store(std::string_view data, const std::string& path, std::int64_t size,
               Date modified) noexcept;
    void recordEntry(const std::string& path, std::int64_t size, Date modified);
    // Keeps the copy to be stored by storeWaiting rather than now.
    void storeLater(Waiting waiting);
    std::size_t waitingCount() const;
    // Stores each copy waiting whose file still has the stamp it was read with (a file
    // changed since gets its copy from its next read or write), then saves the manifest.
    // Never throws.
    void storeWaiting() noexcept;
    // Forgets the path and everything under it, and saves the manifest. Never throws.
    void removeCopy(const std::string& path) noexcept;
    // Forgets the one path and deletes its copy; does not save. Never throws.
    void removeCopyFile(const std::string& path) noexcept;

    std::set<std::string> stalePaths() const;
    void markStale(const std::string& path);
    void clearStale(const std::string& path);

    bool isSlow(Date now) const;
    void markSlow(Date now);

    // Throws the file system's error.
    void saveManifest() const;
    // Saves at most once per manifestSaveInterval. Never throws.
    void saveManifestIfDue(Date now) noexcept;

    // What an offline pass should do, given a scan of the library.
    std::vector<OfflineSyncAction> plan(const std::vector<OfflineFileState>& files) const;

    // The files of a folder with their sizes, dates and download states; cloud
    // placeholders stand for their files. Never fails.
    static std::vector<OfflineFileState> fileStates(const std::filesystem::path& root);

    // A stable key of a folder: 64-bit FNV-1a of its standardized path, upper-case hex.
    static std::string rootKey(const std::filesystem::path& folder);

    // Reads the library file afresh and stores its copy when it did not change while
    // being read. Does nothing for a library without copies. Never throws.
    static void refresh(const Library& library, const std::string& path) noexcept;

    // A copy of the whole state, for inspection.
    State state() const;

  private:
    std::filesystem::path folder_;
    std::chrono::nanoseconds readTimeout_;
    Clock clock_;
    mutable std::mutex mutex_;
    State state_;
    std::vector<Waiting> waiting_;
};

}  // namespace cadrillo
