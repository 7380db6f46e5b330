#pragma once

// The text without the code points at either end for which `trimmed` holds. Bytes
// that are not UTF-8 stop the trimming.

#include <cstdint>
#include <string_view>

namespace cadrillo::text {

std::string_view trimCodePoints(std::string_view text, bool (*trimmed)(std::int32_t codePoint));

}  // namespace cadrillo::text
