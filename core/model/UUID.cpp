/*
 * Reads, prints and creates 16-byte identifiers, either random or derived from a text. The derived
 * ones are recomputed wherever a record lacks an id, so a change to the hash or the masks in
 * stableUUID would change those ids.
 */
#include "core/model/UUID.h"

#include <stdexcept>

#include <openssl/rand.h>
#include <openssl/sha.h>

namespace cadrillo {

namespace {

int hexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

}  // namespace

std::optional<UUID> UUID::parse(std::string_view text) {
    if (text.size() != 36) return std::nullopt;
    UUID u;
    std::size_t byte = 0;
    for (std::size_t i = 0; i < 36;) {
        // These are the dash positions. The digit runs between them have even lengths, so a pair
        // never crosses a dash and text[i + 1] stays within the 36 characters.
        if (i == 8 || i == 13 || i == 18 || i == 23) {
            if (text[i] != '-') return std::nullopt;
            ++i;
            continue;
        }
        int hi = hexDigit(text[i]);
        int lo = hexDigit(text[i + 1]);
        if (hi < 0 || lo < 0) return std::nullopt;
        u.bytes[byte++] = static_cast<std::uint8_t>(hi * 16 + lo);
        i += 2;
    }
    return u;
}

UUID UUID::random() {
    UUID u;
    if (RAND_bytes(u.bytes.data(), static_cast<int>(u.bytes.size())) != 1)
        throw std::runtime_error("the system's random source failed");
    // Sets the version and variant bits and keeps the rest: 0xAB in byte 6 becomes 0x4B, and 0xFF
    // in byte 8 becomes 0xBF.
    u.bytes[6] = static_cast<std::uint8_t>((u.bytes[6] & 0x0F) | 0x40);
    u.bytes[8] = static_cast<std::uint8_t>((u.bytes[8] & 0x3F) | 0x80);
    return u;
}

std::string UUID::text() const {
    static constexpr char digits[] = "0123456789ABCDEF";
    std::string s;
    s.reserve(36);
    for (std::size_t i = 0; i < 16; ++i) {
        // Dashes before these bytes land at text positions 8, 13, 18 and 23, where parse expects
        // them.
        if (i == 4 || i == 6 || i == 8 || i == 10) s.push_back('-');
        s.push_back(digits[bytes[i] >> 4]);
        s.push_back(digits[bytes[i] & 0x0F]);
    }
    return s;
}

UUID stableUUID(std::string_view text) {
    unsigned char digest[SHA256_DIGEST_LENGTH];
    SHA256(reinterpret_cast<const unsigned char*>(text.data()), text.size(), digest);
    UUID u;
    for (std::size_t i = 0; i < 16; ++i)
        u.bytes[i] = digest[i];
    // Only the version differs from random(): 0xAB becomes 0x5B.
    u.bytes[6] = static_cast<std::uint8_t>((u.bytes[6] & 0x0F) | 0x50);
    u.bytes[8] = static_cast<std::uint8_t>((u.bytes[8] & 0x3F) | 0x80);
    return u;
}

}  // namespace cadrillo
