#include "core/text/UTF8.h"

#include <cstdint>

#include <unicode/utf8.h>

namespace cadrillo::text {

bool isValidUTF8(std::string_view bytes) {
    const auto* data = reinterpret_cast<const std::uint8_t*>(bytes.data());
    // U8_NEXT indexes with 32-bit offsets, so long texts are checked in pieces that end
    // on a character boundary.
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
            UChar32 c;
            U8_NEXT(data + offset, i, length, c);
            if (c < 0) return false;
        }
        offset += piece;
    }
    return true;
}

}  // namespace cadrillo::text
