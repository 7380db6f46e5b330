/*
 * Makes the PKCE verifier and challenge for a sign-in and reads the callback that ends it. The
 * challenge goes out in the sign-in address, while the verifier is held back until the code is
 * exchanged for tokens. CloudCallback::parse checks the address and the state first, and only then
 * looks for an error or a code.
 */
#include "core/cloud/CloudPKCE.h"

#include <curl/curl.h>
#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/sha.h>

#include <memory>

namespace cadrillo {

std::string CloudPKCE::base64URL(std::string_view bytes) {
    // Four characters for every three bytes begun, plus one for the NUL that EVP_EncodeBlock
    // writes. For 32 bytes that is 45; 44 are reported as written, and dropping one "=" leaves 43.
    std::string out(4 * ((bytes.size() + 2) / 3) + 1, '\0');
    const int written = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(out.data()),
                                        reinterpret_cast<const unsigned char*>(bytes.data()),
                                        static_cast<int>(bytes.size()));
    out.resize(static_cast<std::size_t>(written));
    while (!out.empty() && out.back() == '=')
        out.pop_back();
    // "+" and "/" have their own meaning in URLs, so the URL-safe alphabet replaces them.
    for (char& c : out) {
        if (c == '+') c = '-';
        if (c == '/') c = '_';
    }
    return out;
}

// The length is not checked here: 32 bytes give 43 characters, the least isValidVerifier accepts,
// and 96 give 128, the most.
std::string CloudPKCE::verifier(std::string_view bytes) {
    return base64URL(bytes);
}

std::string CloudPKCE::challenge(std::string_view verifier) {
    unsigned char digest[SHA256_DIGEST_LENGTH];
    // The hash covers the verifier's text, not the random bytes behind it, because the text is
    // what the service receives and hashes.
    SHA256(reinterpret_cast<const unsigned char*>(verifier.data()), verifier.size(), digest);
    return base64URL(std::string_view(reinterpret_cast<const char*>(digest), sizeof digest));
}

bool CloudPKCE::isValidVerifier(std::string_view text) {
    if (text.size() < 43 || text.size() > 128) return false;
    for (char c : text) {
        const bool ok = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') ||
                        (c >= '0' && c <= '9') || c == '-' || c == '.' || c == '_' || c == '~';
        if (!ok) return false;
    }
    return true;
}

namespace {

std::string unescaped(std::string_view text) {
    int length = 0;
    // The memory belongs to libcurl and must be released with curl_free. A "+" stays a plus, as
    // only percent escapes are decoded.
    std::unique_ptr<char, decltype(&curl_free)> out(
        curl_easy_unescape(nullptr, text.data(), static_cast<int>(text.size()), &length),
        &curl_free);
    if (!out) return std::string(text);
    // Uses the reported length, since a decoded %00 would otherwise cut the text short.
    return std::string(out.get(), static_cast<std::size_t>(length));
}

}  // namespace

std::optional<std::string> CloudCallback::queryValue(std::string_view query,
                                                     std::string_view name) {
    std::size_t start = 0;
    while (start <= query.size()) {
        // For the last item find gives npos, which becomes the query's size; start then moves past
        // it and the loop ends.
        const std::size_t end = std::min(query.find('&', start), query.size());
        const std::string_view item = query.substr(start, end - start);
        const std::size_t equals = item.find('=');
        // The name is decoded before comparing, and the first match decides: "code=a&code=b" gives
        // "a".
        if (unescaped(item.substr(0, equals)) == name) {
            if (equals == std::string_view::npos) return std::nullopt;
            return unescaped(item.substr(equals + 1));
        }
        start = end + 1;
    }
    return std::nullopt;
}

bool CloudCallback::constantTimeEqual(std::string_view a, std::string_view b) {
    // Only the contents are compared in constant time; a difference in length returns at once.
    if (a.size() != b.size()) return false;
    if (a.empty()) return true;
    return CRYPTO_memcmp(a.data(), b.data(), a.size()) == 0;
}

CloudCallback CloudCallback::parse(std::string_view url, std::string_view expectedState) {
    const CloudCallback rejected{Rejected{}};
    // Read strictly as scheme "://" host path "?" query ["#" fragment]; anything that
    // does not have exactly this shape is not a callback of ours.
    constexpr std::string_view prefix = "cadrillo://auth/callback?";
    if (url.substr(0, prefix.size()) != prefix) return rejected;
    std::string_view query = url.substr(prefix.size());
    query = query.substr(0, query.find('#'));

    const auto state = queryValue(query, "state");
    // Checked before anything else in the query, so a callback from another sign-in is rejected
    // and cannot report an error or deliver a code.
    if (!state || !constantTimeEqual(*state, expectedState)) return rejected;
    // An error wins over a code. With the expected state "s1", "state=s1&error=closed" gives
    // Failed with true, and another error text gives false.
    if (auto error = queryValue(query, "error")) return {Failed{*error == "closed"}};
    const auto code = queryValue(query, "code");
    if (!code || code->empty()) return {Failed{false}};
    return {Code{*code}};
}

}  // namespace cadrillo
