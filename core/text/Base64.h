#pragma once

// Standard base64, for bytes carried inside JSON text.

#include <optional>
#include <string>
#include <string_view>

namespace cadrillo::text {

// Standard base64 text (RFC 4648 alphabet, "=" padding) of the bytes.
std::string base64Encoded(std::string_view bytes);

// The bytes of standard base64 text (RFC 4648 alphabet, "=" padding optional); none for
// any other character or a length no encoder makes.
std::optional<std::string> base64Decoded(std::string_view text);

}  // namespace cadrillo::text
