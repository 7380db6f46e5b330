/*
 * Cuts text into lines as views, so the text must outlive them, and writes lines back as a new
 * string. What read returns is enough for join to restore the text when the line break is a line
 * feed.
 */
#include "core/text/TextLines.h"

namespace cadrillo::TextLines {

std::vector<std::string_view> split(std::string_view text) {
    std::vector<std::string_view> pieces;
    for (std::size_t start = 0;;) {
        const auto lf = text.find('\n', start);
        if (lf == std::string_view::npos) {
            pieces.push_back(text.substr(start));
            return pieces;
        }
        pieces.push_back(text.substr(start, lf - start));
        start = lf + 1;
    }
}

namespace {

// Length in bytes of the line break that starts at `i`, or 0.
std::size_t lineBreakAt(std::string_view text, std::size_t i) {
    // Unsigned, so that bytes from 0x80 up do not turn negative where char is signed.
    const auto c = static_cast<unsigned char>(text[i]);
    if (c >= 0x0A && c <= 0x0D) return 1;
    const std::string_view rest = text.substr(i);
    // These are the UTF-8 forms of U+0085, U+2028 and U+2029.
    if (rest.starts_with("\xC2\x85")) return 2;
    if (rest.starts_with("\xE2\x80\xA8") || rest.starts_with("\xE2\x80\xA9")) return 3;
    return 0;
}

}  // namespace

std::vector<std::string_view> splitAtLineBreaks(std::string_view text) {
    std::vector<std::string_view> pieces;
    std::size_t start = 0;
    for (std::size_t i = 0; i < text.size();) {
        const std::size_t length = lineBreakAt(text, i);
        if (length == 0) {
            // Stepping by single bytes cannot find a break inside a valid character, because 0xC2
            // and 0xE2 only ever start one.
            ++i;
            continue;
        }
        pieces.push_back(text.substr(start, i - start));
        i += length;
        start = i;
    }
    pieces.push_back(text.substr(start));
    return pieces;
}

std::string lineBreaksAsSpaces(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) {
        if (const std::size_t length = lineBreakAt(text, i)) {
            out += ' ';
            i += length;
        } else {
            out += text[i++];
        }
    }
    return out;
}

Lines read(std::string_view text) {
    Lines out{split(text), false};
    // split returns at least one piece, so back() is valid. "a\n" gives "a" and "", which becomes
    // one line and true.
    out.endsWithNewline = out.lines.back().empty();
    if (out.endsWithNewline) out.lines.pop_back();
    return out;
}

std::string join(const std::vector<std::string>& lines, bool endsWithNewline,
                 std::string_view lineBreak) {
    std::string out;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        out += lines[i];
        if (i + 1 < lines.size() || endsWithNewline) out += lineBreak;
    }
    return out;
}

}  // namespace cadrillo::TextLines
