#pragma once

// The content hash that sync compares files by. Hashes are matched against those the
// server and the stored sync notes hold, so the form (SHA-256 in lower-case hexadecimal)
// must not change.

#include <string>
#include <string_view>

struct evp_md_ctx_st;

namespace cadrillo {

// The content hash of sync: SHA-256 of the bytes as 64 lower-case hexadecimal digits.
std::string syncHash(std::string_view bytes);

// The hash of no bytes, made once.
const std::string& emptySyncHash();

// The same hash over bytes given piece by piece.
class SyncHasher {
  public:
    SyncHasher();
    ~SyncHasher();
    SyncHasher(const SyncHasher&) = delete;
    SyncHasher& operator=(const SyncHasher&) = delete;

    void add(std::string_view bytes);
    std::string finish();

  private:
    ::evp_md_ctx_st* context_;
};

}  // namespace cadrillo
