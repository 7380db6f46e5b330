#pragma once

// Makes a file or folder unreadable even for root: a fanotify listener refuses every open of it
// (by this process or any other) while the object lives, and counts the refusals. Needs
// the right to watch file systems; active() is false where the system does not grant it.

#include <fcntl.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/fanotify.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <thread>

namespace cadrillo::testsupport {

class OpenRefusal {
  public:
    explicit OpenRefusal(const std::filesystem::path& file) {
        listener_ = ::fanotify_init(FAN_CLASS_CONTENT | FAN_CLOEXEC, O_RDONLY);
        if (listener_ < 0) return;
        if (::fanotify_mark(listener_, FAN_MARK_ADD, FAN_OPEN_PERM | FAN_ONDIR, AT_FDCWD,
                            file.c_str()) != 0) {
            ::close(listener_);
            listener_ = -1;
            return;
        }
        stop_ = ::eventfd(0, EFD_CLOEXEC);
        thread_ = std::thread([this] { answer(); });
    }
    ~OpenRefusal() {
        if (listener_ < 0) return;
        const std::uint64_t one = 1;
        [[maybe_unused]] const auto written = ::write(stop_, &one, sizeof one);
        thread_.join();
        ::close(stop_);
        ::close(listener_);
    }
    OpenRefusal(const OpenRefusal&) = delete;
    OpenRefusal& operator=(const OpenRefusal&) = delete;

    bool active() const { return listener_ >= 0; }
    int refused() const { return refused_.load(); }

  private:
    void answer() {
        alignas(fanotify_event_metadata) char buffer[4096];
        for (;;) {
            pollfd fds[2] = {{listener_, POLLIN, 0}, {stop_, POLLIN, 0}};
            if (::poll(fds, 2, -1) < 0) continue;
            if (fds[1].revents & POLLIN) return;
            const ssize_t n = ::read(listener_, buffer, sizeof buffer);
            if (n <= 0) continue;
            auto* event = reinterpret_cast<fanotify_event_metadata*>(buffer);
            for (ssize_t left = n; FAN_EVENT_OK(event, left); event = FAN_EVENT_NEXT(event, left)) {
                if (event->fd < 0) continue;
                // Counted before the answer, so the refused opener already sees the count.
                ++refused_;
                const fanotify_response response{event->fd, FAN_DENY};
                [[maybe_unused]] const auto sent = ::write(listener_, &response, sizeof response);
                ::close(event->fd);
            }
        }
    }

    int listener_ = -1;
    int stop_ = -1;
    std::thread thread_;
    std::atomic<int> refused_{0};
};

}  // namespace cadrillo::testsupport
