#pragma once

// The user's settings that outlive the process, as the platform services see them: bytes
// under a key. The application backs it with its settings file; any implementation
// must be safe to call from several threads.

#include <optional>
#include <string>
#include <string_view>

namespace cadrillo {

class UserDefaults {
  public:
    virtual ~UserDefaults() = default;

    // The bytes stored under the key; none when nothing is.
    virtual std::optional<std::string> data(std::string_view key) const = 0;
    // Replaces whatever is stored under the key.
    virtual void setData(std::string_view key, std::string_view bytes) = 0;
    // Removes the key; nothing happens when it is not there.
    virtual void remove(std::string_view key) = 0;
};

}  // namespace cadrillo
