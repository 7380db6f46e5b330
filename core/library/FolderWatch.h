#pragma once

// Folders watched through inotify, each by itself (inotify sees only the entries directly
// in a folder): which of them saw a change since the last look. A watched folder that
// moves keeps its watch, under the same number, wherever it goes.
//
// Watches run out: the system's limit on them, the caller's own limit, or a burst of
// changes that overflows the queue of events. A caller then learns nothing more from
// the watch and must look at every folder itself.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string_view>

#include "core/library/FileDescriptor.h"

namespace cadrillo {

class FolderWatch {
  public:
    // The events that tell that a folder's entries, or the folder itself, changed.
    static const std::uint32_t changeEvents;

    FolderWatch();
    ~FolderWatch();
    FolderWatch(const FolderWatch&) = delete;
    FolderWatch& operator=(const FolderWatch&) = delete;

    // False when inotify could not be started.
    bool usable() const { return static_cast<bool>(fd_); }

    enum class Outcome { watched, gone, ranOut };
    struct Added {
        Outcome outcome = Outcome::gone;
        int id = -1;
    };
    // Watches the folder at the path, never through a symbolic link.
    Added add(const std::filesystem::path& folder);
    // Watches the folder open as the descriptor, whatever its path is now.
    Added addOpen(int folderFd);
    void remove(int id);

    struct Event {
        int id = -1;
        std::uint32_t mask = 0;
        std::string_view name;  // the entry, for events about an entry of the folder
    };
    // Every event since the last call, in order. False when the events cannot tell what
    // changed (the queue overflowed, or it could not be read); some may have been given.
    bool read(const std::function<void(const Event&)>& each);

  private:
    Added added(int id) const;

    FileDescriptor fd_;
};

}  // namespace cadrillo
