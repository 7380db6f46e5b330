#pragma once

#include <string_view>

namespace cadrillo::text {

// Well-formed UTF-8: no overlong forms, no surrogates, nothing above U+10FFFF.
bool isValidUTF8(std::string_view bytes);

}  // namespace cadrillo::text
