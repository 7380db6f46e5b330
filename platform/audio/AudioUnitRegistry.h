#pragma once

// The effect units of this process, made by description like any other unit of the
// graph: a factory per component description (type, subtype, manufacturer as four-
// character codes, the first character in the highest byte), with its name and version.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>

#include "platform/audio/AudioNode.h"

namespace cadrillo {

struct ComponentDescription {
    std::uint32_t type = 0;
    std::uint32_t subtype = 0;
    std::uint32_t manufacturer = 0;
    std::uint32_t flags = 0;
    std::uint32_t flagsMask = 0;

    static constexpr std::uint32_t code(std::string_view four) {
        return (static_cast<std::uint32_t>(static_cast<unsigned char>(four[0])) << 24) |
               (static_cast<std::uint32_t>(static_cast<unsigned char>(four[1])) << 16) |
               (static_cast<std::uint32_t>(static_cast<unsigned char>(four[2])) << 8) |
               static_cast<std::uint32_t>(static_cast<unsigned char>(four[3]));
    }
    friend bool operator==(const ComponentDescription&, const ComponentDescription&) = default;
};

class AudioUnitRegistry {
  public:
    using Factory = std::function<std::shared_ptr<AudioNode>(const ComponentDescription&)>;

    struct Entry {
        std::string name;
        std::uint32_t version = 0;
        Factory make;
    };

    static AudioUnitRegistry& shared();

    // Replaces what was registered for the description.
    void add(const ComponentDescription& description, std::string name, std::uint32_t version,
             Factory make);
    std::optional<std::string> name(const ComponentDescription& description) const;
    // A new unit, or none when nothing is registered for the description.
    std::shared_ptr<AudioNode> make(const ComponentDescription& description) const;

  private:
    using Key = std::tuple<std::uint32_t, std::uint32_t, std::uint32_t>;
    static Key keyOf(const ComponentDescription& d) { return {d.type, d.subtype, d.manufacturer}; }

    mutable std::mutex mutex_;
    std::map<Key, Entry> entries_;
};

}  // namespace cadrillo
