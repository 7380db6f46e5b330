#pragma once

// An optional "+" or "-", then decimal digits and nothing else, fitting 64 signed bits;
// none for any other text.

#include <cstdint>
#include <optional>
#include <string_view>

namespace cadrillo::text {

std::optional<std::int64_t> parseWholeNumber(std::string_view text);

}  // namespace cadrillo::text
