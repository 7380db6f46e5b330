#pragma once

// The material of a PKCE sign-in (S256): verifier, state and challenge, and the check
// of the callback URL the sign-in page ends with.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

namespace cadrillo {

namespace CloudPKCE {

// Random bytes behind a verifier and behind a state.
inline constexpr std::size_t byteCount = 32;

// Base64url without padding.
std::string base64URL(std::string_view bytes);
// From 32 bytes, 43 characters.
std::string verifier(std::string_view bytes);
// Base64url of the SHA-256 of the verifier's bytes.
std::string challenge(std::string_view verifier);
// 43 to 128 bytes, each A–Z, a–z, 0–9, "-", ".", "_" or "~".
bool isValidVerifier(std::string_view text);

}  // namespace CloudPKCE

// What a callback URL says about the sign-in that waits for it.
struct CloudCallback {
    struct Code {
        std::string code;
        friend bool operator==(const Code&, const Code&) = default;
    };
    struct Failed {
        bool closed = false;
        friend bool operator==(const Failed&, const Failed&) = default;
    };
    struct Rejected {
        friend bool operator==(const Rejected&, const Rejected&) = default;
    };

    std::variant<Code, Failed, Rejected> outcome;

    friend bool operator==(const CloudCallback&, const CloudCallback&) = default;

    // Only "cadrillo://auth/callback?…" carrying the expected state is taken; every
    // other URL is rejected, never thrown about.
    static CloudCallback parse(std::string_view url, std::string_view expectedState);

    // The first item of that name decides; an item without "=" counts as missing.
    static std::optional<std::string> queryValue(std::string_view query, std::string_view name);

    // Equal texts, compared without stopping at the first difference.
    static bool constantTimeEqual(std::string_view a, std::string_view b);
};

}  // namespace cadrillo
