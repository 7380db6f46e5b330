/*
 * Wraps one inotify descriptor: add and addOpen register folders under the number inotify gives
 * them, and read hands out the queued events under that number. The descriptor is non-blocking, so
 * read drains the queue and returns instead of waiting. Without a descriptor, adding reports
 * ranOut and read gives false, which sends the caller back to looking for itself.
 */
#include "core/library/FolderWatch.h"

#include <sys/inotify.h>
#include <unistd.h>

#include <cerrno>
#include <string>

namespace cadrillo {

// IN_ONLYDIR is a flag, not an event: it makes adding a watch fail for anything but a folder.
const std::uint32_t FolderWatch::changeEvents = IN_CREATE | IN_DELETE | IN_MODIFY | IN_ATTRIB |
                                                IN_MOVED_FROM | IN_MOVED_TO | IN_CLOSE_WRITE |
                                                IN_DELETE_SELF | IN_MOVE_SELF | IN_ONLYDIR;

FolderWatch::FolderWatch() : fd_(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC)) {}

FolderWatch::~FolderWatch() = default;

// Reads errno, so it must follow the inotify call with nothing in between that could change it.
FolderWatch::Added FolderWatch::added(int id) const {
    if (id >= 0) return {Outcome::watched, id};
    if (errno == ENOSPC || errno == ENOMEM) return {Outcome::ranOut, -1};
    // Gone, or closed to us.
    return {Outcome::gone, -1};
}

FolderWatch::Added FolderWatch::add(const std::filesystem::path& folder) {
    if (!fd_) return {Outcome::ranOut, -1};
    return added(::inotify_add_watch(fd_.get(), folder.c_str(), changeEvents | IN_DONT_FOLLOW));
}

FolderWatch::Added FolderWatch::addOpen(int folderFd) {
    if (!fd_) return {Outcome::ranOut, -1};
    // The descriptor's entry in /proc names the very folder that was opened.
    const std::string link = "/proc/self/fd/" + std::to_string(folderFd);
    // IN_DONT_FOLLOW is left out here: the /proc entry is itself a link and must be followed.
    const int id = ::inotify_add_watch(fd_.get(), link.c_str(), changeEvents);
    if (id < 0 && errno == ENOENT) {
        // No /proc: nothing can be watched this way.
        errno = ENOSPC;
    }
    return added(id);
}

void FolderWatch::remove(int id) {
    if (fd_) ::inotify_rm_watch(fd_.get(), id);
}

bool FolderWatch::read(const std::function<void(const Event&)>& each) {
    if (!fd_) return false;
    alignas(inotify_event) char buffer[16 * 1024];
    for (;;) {
        const ssize_t got = ::read(fd_.get(), buffer, sizeof buffer);
        if (got < 0 && errno == EINTR) continue;
        // All read; anything else leaves the events unknown.
        if (got <= 0) return got == 0 || errno == EAGAIN;
        for (ssize_t at = 0; at < got;) {
            const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
            at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
            if (event->mask & IN_Q_OVERFLOW) return false;
            // The name points into the buffer and must be copied if it is to outlive the callback.
            each({event->wd, event->mask,
                  event->len ? std::string_view(event->name) : std::string_view()});
        }
    }
}

}  // namespace cadrillo
