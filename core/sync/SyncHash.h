#pragma once

#include <string>
#include <string_view>

namespace cadrillo {

// The content hash of sync: SHA-256 of the bytes as 64 lower-case hexadecimal digits.
std::string syncHash(std::string_view bytes);

// The hash of no bytes, made once.
const std::string& emptySyncHash();

}  // namespace cadrillo
