#include "core/sync/SyncHash.h"

#include <openssl/sha.h>

namespace cadrillo {

std::string syncHash(std::string_view bytes) {
    unsigned char digest[SHA256_DIGEST_LENGTH];
    SHA256(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(), digest);
    static constexpr char digits[] = "0123456789abcdef";
    std::string text;
    text.reserve(2 * SHA256_DIGEST_LENGTH);
    for (const unsigned char byte : digest) {
        text += digits[byte >> 4];
        text += digits[byte & 0x0F];
    }
    return text;
}

const std::string& emptySyncHash() {
    static const std::string hash = syncHash({});
    return hash;
}

}  // namespace cadrillo
