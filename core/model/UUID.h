#pragma once

// A 16-byte identifier; its text is 8-4-4-4-12 upper-case hexadecimal digits.

#include <array>
#include <compare>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace cadrillo {

struct UUID {
    std::array<std::uint8_t, 16> bytes{};

    // Reads upper- or lower-case text in the 36-character form; none otherwise.
    static std::optional<UUID> parse(std::string_view text);
    // A random (version 4) UUID from the system's secure random source.
    static UUID random();

    std::string text() const;

    friend bool operator==(const UUID&, const UUID&) = default;
    friend auto operator<=>(const UUID&, const UUID&) = default;
};

// A name-based UUID: the first 16 bytes of the SHA-256 of the text's UTF-8 bytes,
// marked as version 5 with the RFC 4122 variant.
UUID stableUUID(std::string_view text);

}  // namespace cadrillo

template <>
struct std::hash<cadrillo::UUID> {
    std::size_t operator()(const cadrillo::UUID& u) const noexcept {
        std::size_t h = 0;
        for (auto b : u.bytes)
            h = h * 131 + b;
        return h;
    }
};
