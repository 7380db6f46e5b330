/*
 * Narrows a view from the front and then from the back, one decoded code point at a time, and
 * returns a part of the caller's bytes without copying.
 */
#include "core/text/TrimCodePoints.h"

#include <unicode/utf8.h>

namespace cadrillo::text {

std::string_view trimCodePoints(std::string_view text, bool (*trimmed)(std::int32_t codePoint)) {
    const auto* p = reinterpret_cast<const std::uint8_t*>(text.data());
    const auto length = static_cast<std::int32_t>(text.size());
    std::int32_t begin = 0;
    while (begin < length) {
        std::int32_t next = begin;
        UChar32 c;
        U8_NEXT(p, next, length, c);
        if (c < 0 || !trimmed(c)) break;
        begin = next;
    }
    std::int32_t end = length;
    while (end > begin) {
        std::int32_t prev = end;
        UChar32 c;
        // The backward read is bounded by `begin`, so it does not step into what the front loop
        // removed. A text trimmed whole leaves begin equal to end, hence an empty view.
        U8_PREV(p, begin, prev, c);
        if (c < 0 || !trimmed(c)) break;
        end = prev;
    }
    return text.substr(static_cast<std::size_t>(begin), static_cast<std::size_t>(end - begin));
}

}  // namespace cadrillo::text
