#pragma once

// Text documents kept line by line: the lines between line feeds, whether the text
// ends with one, and the text written back from them.

#include <string>
#include <string_view>
#include <vector>

namespace cadrillo::TextLines {

// The pieces between line feeds, carriage returns left on them. A text that ends with
// a line feed, or is empty, gives an empty last piece.
std::vector<std::string_view> split(std::string_view text);

// The pieces between line breaks of any kind: LF, VT, FF, CR, U+0085, U+2028 and
// U+2029. A CR LF pair leaves an empty piece between its two characters.
std::vector<std::string_view> splitAtLineBreaks(std::string_view text);

// The text with every line break of the kinds above turned into one space, so that it
// fits on one line of a line-based file.
std::string lineBreaksAsSpaces(std::string_view text);

struct Lines {
    std::vector<std::string_view> lines;
    bool endsWithNewline = false;
};

// The lines of a text: its pieces without the empty one after a final line feed.
Lines read(std::string_view text);

// The lines joined by `lineBreak`, with one more after the last when `endsWithNewline`.
// No lines give an empty text.
std::string join(const std::vector<std::string>& lines, bool endsWithNewline,
                 std::string_view lineBreak = "\n");

}  // namespace cadrillo::TextLines
