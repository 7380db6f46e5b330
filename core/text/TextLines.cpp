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

Lines read(std::string_view text) {
    Lines out{split(text), false};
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
