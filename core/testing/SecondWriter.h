#pragma once

// Another writer of a package record that strikes between someone else's read of the
// record and their write: armed on the record's file, it wakes on the next read of it
// and then changes the record on a thread of its own, as a second device or a second
// window would. It takes the record's lock like every writer, so whoever holds the lock
// from read to write makes it wait; whoever does not loses its change or this one.

#include <poll.h>
#include <sys/eventfd.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <functional>
#include <stdexcept>
#include <string>
#include <thread>
#include <utility>

#include "core/library/Library.h"

namespace cadrillo::testsupport {

template <class Meta>
class SecondWriter {
  public:
    SecondWriter(Library library, std::filesystem::path folder, std::function<void(Meta&)> change)
        : library_(std::move(library)), folder_(std::move(folder)), change_(std::move(change)) {
        notify_ = ::inotify_init1(IN_CLOEXEC);
        cancel_ = ::eventfd(0, EFD_CLOEXEC);
        if (notify_ < 0 || cancel_ < 0) throw std::runtime_error("no inotify");
        const std::string file = (folder_ / std::string(Meta::fileName)).string();
        if (::inotify_add_watch(notify_, file.c_str(), IN_ACCESS) < 0)
            throw std::runtime_error("cannot watch " + file);
        thread_ = std::thread([this] { run(); });
    }
    ~SecondWriter() {
        finish();
        ::close(notify_);
        ::close(cancel_);
    }
    SecondWriter(const SecondWriter&) = delete;
    SecondWriter& operator=(const SecondWriter&) = delete;

    // Waits for the second writer; whether it saw a read and wrote its change.
    bool finish() {
        if (thread_.joinable()) {
            const std::uint64_t one = 1;
            if (::write(cancel_, &one, sizeof one) < 0) {
            }
            thread_.join();
        }
        return wrote_;
    }

  private:
    void run() {
        pollfd fds[2] = {{notify_, POLLIN, 0}, {cancel_, POLLIN, 0}};
        if (::poll(fds, 2, -1) <= 0 || !(fds[0].revents & POLLIN)) return;
        try {
            library_.updateMeta<Meta>(folder_, change_);
            wrote_ = true;
        } catch (const std::exception&) {
        }
    }

    Library library_;
    std::filesystem::path folder_;
    std::function<void(Meta&)> change_;
    int notify_ = -1;
    int cancel_ = -1;
    std::atomic<bool> wrote_ = false;
    std::thread thread_;
};

}  // namespace cadrillo::testsupport
