/*
 * Keeps byte strings by key in a map, with one mutex taken by reads, writes and removals alike.
 */
#pragma once

// User settings held in memory, for tests of code that reads and writes them.

#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "core/model/UserDefaults.h"

namespace cadrillo::testsupport {

class MemoryDefaults : public UserDefaults {
  public:
    // Returns a copy made under the lock; a key stored with empty bytes yields an empty string,
    // not nullopt.
    std::optional<std::string> data(std::string_view key) const override {
        std::lock_guard lock(mutex_);
        const auto found = values.find(std::string(key));
        if (found == values.end()) return std::nullopt;
        return found->second;
    }
    void setData(std::string_view key, std::string_view bytes) override {
        std::lock_guard lock(mutex_);
        values[std::string(key)] = std::string(bytes);
    }
    void remove(std::string_view key) override {
        std::lock_guard lock(mutex_);
        values.erase(std::string(key));
    }

    // Public and reached without the lock, so touch it directly only while no other thread uses
    // this object.
    std::map<std::string, std::string> values;

  private:
    mutable std::mutex mutex_;
};

}  // namespace cadrillo::testsupport
