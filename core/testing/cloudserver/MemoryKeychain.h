/*
 * Keeps one optional byte string behind a mutex. The Keychain overrides look at `failing` under
 * the lock before they touch the item, so a failed write or remove leaves the stored bytes as they
 * were. item() and setItem() bypass the fault, letting a test inspect or seed the item while
 * `failing` is set.
 */
#pragma once

// A keychain item held in memory, which can be told to fail.

#include <mutex>
#include <optional>
#include <string>

#include "core/cloud/Keychain.h"

namespace cadrillo::testsupport {

class MemoryKeychain : public Keychain {
  public:
    std::optional<std::string> read() override {
        std::lock_guard lock(mutex_);
        // Counted ahead of the fault check, so a read that throws still counts.
        ++reads;
        if (failing) throw Failure(*failing);
        return item_;
    }
    void write(std::string_view bytes) override {
        std::lock_guard lock(mutex_);
        if (failing) throw Failure(*failing);
        item_ = std::string(bytes);
    }
    void remove() override {
        std::lock_guard lock(mutex_);
        if (failing) throw Failure(*failing);
        item_.reset();
    }

    std::optional<std::string> item() const {
        std::lock_guard lock(mutex_);
        return item_;
    }
    void setItem(std::optional<std::string> bytes) {
        std::lock_guard lock(mutex_);
        item_ = std::move(bytes);
    }

    std::optional<std::int32_t> failing;  // every operation throws with this status
    int reads = 0;

  private:
    mutable std::mutex mutex_;
    std::optional<std::string> item_;
};

}  // namespace cadrillo::testsupport
