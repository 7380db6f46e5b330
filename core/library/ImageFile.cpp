/*
 * Tells an image by comparing the first 32 bytes of the file with known signatures; the file's
 * name plays no part. An unreadable file gives an empty start, which matches none of them.
 */
#include "core/library/ImageFile.h"

#include <string>
#include <string_view>

#include "core/library/FileFacts.h"

namespace cadrillo {

namespace {

bool isHEIFBrand(std::string_view brand) {
    for (std::string_view known :
         {"heic", "heix", "hevc", "hevx", "heim", "heis", "mif1", "msf1", "avif", "avis"})
        if (brand == known) return true;
    return false;
}

}  // namespace

bool isImageFile(const std::filesystem::path& file) noexcept {
    try {
        const std::string start = readStart(file, 32);
        const std::string_view head(start);
        // The length check comes first, as substr throws when the offset lies past the end.
        auto at = [&](std::size_t offset, std::string_view bytes) {
            return head.size() >= offset + bytes.size() &&
                   head.substr(offset, bytes.size()) == bytes;
        };
        // Each header is asked for as far as an image of its kind must have one.
        if (at(0, "\x89PNG\r\n\x1A\n") && at(12, "IHDR")) return true;
        if (at(0, "\xFF\xD8\xFF") && head.size() >= 4) return true;
        if ((at(0, "GIF87a") || at(0, "GIF89a")) && head.size() >= 13) return true;
        if (at(0, "BM") && head.size() >= 26) return true;
        // The lengths are given because these signatures contain a zero byte, at which a plain
        // literal would be cut.
        if ((at(0, std::string_view("II*\0", 4)) || at(0, std::string_view("MM\0*", 4))) &&
            head.size() >= 8)
            return true;
        if (at(0, "RIFF") && at(8, "WEBP") && head.size() >= 16) return true;
        // The first four bytes are passed over; the brand follows "ftyp" at offset 8.
        if (at(4, "ftyp") && head.size() >= 12 && isHEIFBrand(head.substr(8, 4))) return true;
        return false;
    } catch (...) {
        return false;
    }
}

}  // namespace cadrillo
