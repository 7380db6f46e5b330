/*
 * Pins down which byte sequences count as line breaks, both for splitting and for replacement by
 * spaces.
 */
#include "core/text/TextLines.h"

#include <gtest/gtest.h>

namespace cadrillo {
namespace {

TEST(TextLines, SplitAtEveryKindOfLineBreak) {
    // CR and LF each break on their own, hence the empty piece after "a". The literal is cut up
    // because a hex escape would swallow a following d or e.
    EXPECT_EQ(TextLines::splitAtLineBreaks("a\r\nb\rc\x0B"
                                           "d\x0C"
                                           "e\u0085f\u2028g\u2029h"),
              (std::vector<std::string_view>{"a", "", "b", "c", "d", "e", "f", "g", "h"}));
    EXPECT_EQ(TextLines::splitAtLineBreaks(""), (std::vector<std::string_view>{""}));
    EXPECT_EQ(TextLines::splitAtLineBreaks("x\n"), (std::vector<std::string_view>{"x", ""}));
    // Other bytes of the same lead, and broken UTF-8, are no line breaks.
    EXPECT_EQ(TextLines::splitAtLineBreaks("\u2027\u00A0\xE2\x80"),
              (std::vector<std::string_view>{"\u2027\u00A0\xE2\x80"}));
}

TEST(TextLines, LineBreaksAsSpaces) {
    // One space per break, not per byte: CR LF gives two, the three-byte U+2028 one.
    EXPECT_EQ(TextLines::lineBreaksAsSpaces("a\r\nb\u2028c\u0085"), "a  b c ");
    EXPECT_EQ(TextLines::lineBreaksAsSpaces("plain \u00E9"), "plain \u00E9");
}

}  // namespace
}  // namespace cadrillo
