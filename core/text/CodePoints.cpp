#include "core/text/CodePoints.h"

#include <unicode/utf8.h>

#include <algorithm>

namespace cadrillo::text {

CodePoint codePointAt(std::string_view text, std::size_t offset) {
    if (offset >= text.size()) return {};
    // No sequence is longer than four bytes, so the 32-bit offsets of U8_NEXT see only
    // those: a text of any length reads the same.
    const std::string_view window =
        text.substr(offset, std::min<std::size_t>(4, text.size() - offset));
    std::int32_t length = 0;
    UChar32 c = 0;
    U8_NEXT(window.data(), length, static_cast<std::int32_t>(window.size()), c);
    return {c < 0 ? -1 : c, window.substr(0, static_cast<std::size_t>(length))};
}

}  // namespace cadrillo::text
