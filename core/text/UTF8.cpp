#include "core/text/UTF8.h"

#include <cstdint>

#include <unicode/utf8.h>

namespace cadrillo::text {

namespace {

// Calls `visit(begin, end, codePoint)` for each code point of the bytes, with a negative
// code point for each ill-formed sequence, until it returns false.
template <class Visit>
void forEachCodePoint(std::string_view bytes, Visit visit) {
    const auto* data = reinterpret_cast<const std::uint8_t*>(bytes.data());
    // U8_NEXT indexes with 32-bit offsets, so long texts are read in pieces that end on
    // a character boundary.
    std::size_t offset = 0;
    while (offset < bytes.size()) {
        std::size_t piece = bytes.size() - offset;
        if (piece > (1u << 30)) {
            piece = 1u << 30;
            while (piece > 0 && (data[offset + piece] & 0xC0) == 0x80)
                --piece;
        }
        const auto length = static_cast<std::int32_t>(piece);
        for (std::int32_t i = 0; i < length;) {
            const std::int32_t start = i;
            UChar32 c;
            U8_NEXT(data + offset, i, length, c);
            if (!visit(offset + static_cast<std::size_t>(start),
                       offset + static_cast<std::size_t>(i), c))
                return;
        }
        offset += piece;
    }
}

}  // namespace

bool isValidUTF8(std::string_view bytes) {
    bool valid = true;
    forEachCodePoint(bytes, [&](std::size_t, std::size_t, UChar32 c) {
        valid = c >= 0;
        return valid;
    });
    return valid;
}

std::string wellFormedUTF8(std::string_view bytes) {
    std::string out;
    out.reserve(bytes.size());
    forEachCodePoint(bytes, [&](std::size_t begin, std::size_t end, UChar32 c) {
        if (c < 0)
            out += "\xEF\xBF\xBD";
        else
            out.append(bytes.substr(begin, end - begin));
        return true;
    });
    return out;
}

}  // namespace cadrillo::text
