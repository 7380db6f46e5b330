/*
 * Computes SHA-256 through OpenSSL and spells it as text. A hasher owns one digest context from
 * construction to destruction; pieces go in through add in order, and finish closes the digest, so
 * it is called once, after the last piece.
 */
#include "core/sync/SyncHash.h"

#include <openssl/evp.h>

#include <new>
#include <stdexcept>

namespace cadrillo {

SyncHasher::SyncHasher() : context_(EVP_MD_CTX_new()) {
    if (!context_) throw std::bad_alloc();
    if (EVP_DigestInit_ex(context_, EVP_sha256(), nullptr) != 1) {
        // A constructor that throws gets no destructor call, so the context is freed here.
        EVP_MD_CTX_free(context_);
        throw std::runtime_error("SHA-256 is not available");
    }
}

SyncHasher::~SyncHasher() {
    EVP_MD_CTX_free(context_);
}

void SyncHasher::add(std::string_view bytes) {
    EVP_DigestUpdate(context_, bytes.data(), bytes.size());
}

std::string SyncHasher::finish() {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    EVP_DigestFinal_ex(context_, digest, &length);
    static constexpr char digits[] = "0123456789abcdef";
    std::string text;
    text.reserve(2 * length);
    for (unsigned int k = 0; k < length; ++k) {
        // High four bits first: byte 0x3A becomes "3a".
        text += digits[digest[k] >> 4];
        text += digits[digest[k] & 0x0F];
    }
    return text;
}

std::string syncHash(std::string_view bytes) {
    SyncHasher hasher;
    hasher.add(bytes);
    return hasher.finish();
}

const std::string& emptySyncHash() {
    static const std::string hash = syncHash({});
    return hash;
}

}  // namespace cadrillo
