/*
 * Checks how text is cut into code points, by iterating a whole view and by reading at a single
 * offset. The iteration tests go through walk, which copies each piece into a Read and also
 * confirms that the pieces joined together give the input again. Ill-formed bytes are expected as
 * pieces with the value -1 that still carry their bytes.
 */
#include "core/text/CodePoints.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace cadrillo::text {
namespace {

// Owns a copy of the bytes, so expected values compare by content. Printing gives the byte count
// instead of the bytes, which may not be valid UTF-8.
struct Read {
    std::int32_t value;
    std::string bytes;
    friend bool operator==(const Read&, const Read&) = default;
    friend std::ostream& operator<<(std::ostream& out, const Read& r) {
        return out << r.value << " (" << r.bytes.size() << " bytes)";
    }
};

std::vector<Read> walk(std::string_view text) {
    std::vector<Read> out;
    std::string joined;
    for (const CodePoint c : CodePoints(text)) {
        out.push_back({c.value, std::string(c.bytes)});
        joined += c.bytes;
    }
    // Every byte is read exactly once, ill-formed ones too.
    EXPECT_EQ(joined, text);
    return out;
}

TEST(CodePoints, ReadsEachCharacterWithItsBytes) {
    EXPECT_TRUE(walk("").empty());
    EXPECT_EQ(walk("a\u00E9\u20AC\U0001F600"),
              (std::vector<Read>{
                  {'a', "a"}, {0xE9, "\u00E9"}, {0x20AC, "\u20AC"}, {0x1F600, "\U0001F600"}}));
}

TEST(CodePoints, ReadsIllFormedBytesAsInvalidPiecesWithoutLosingAny) {
    struct Case {
        const char* name;
        std::string text;
        std::vector<Read> read;
    };
    // 0xC0 begins no valid character, and 0xA0 cannot follow 0xED nor 0x90 follow 0xF4, so in
    // those cases each byte is a piece of its own. After 0xC3 the "(" is not swallowed: it is read
    // as a character.
    const Case cases[] = {
        {"lone continuation byte", "a\x80z", {{'a', "a"}, {-1, "\x80"}, {'z', "z"}}},
        {"lead byte cut short by ASCII", "\xC3(", {{-1, "\xC3"}, {'(', "("}}},
        // The longest start that could begin a character is one piece.
        {"truncated four-byte sequence at the end",
         "x\xF0\x9F\x98",
         {{'x', "x"}, {-1, "\xF0\x9F\x98"}}},
        {"overlong slash", "\xC0\xAF", {{-1, "\xC0"}, {-1, "\xAF"}}},
        {"surrogate", "\xED\xA0\x80", {{-1, "\xED"}, {-1, "\xA0"}, {-1, "\x80"}}},
        {"above U+10FFFF",
         "\xF4\x90\x80\x80",
         {{-1, "\xF4"}, {-1, "\x90"}, {-1, "\x80"}, {-1, "\x80"}}},
        {"invalid between valid",
         "\u00E9\xFF\u00E9",
         {{0xE9, "\u00E9"}, {-1, "\xFF"}, {0xE9, "\u00E9"}}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(walk(c.text), c.read) << c.name;
}

TEST(CodePoints, ReadsAtAnOffsetAndPastTheEnd) {
    const std::string_view text = "a\u00E9";
    EXPECT_EQ(codePointAt(text, 1).value, 0xE9);
    EXPECT_EQ(codePointAt(text, 1).bytes, "\u00E9");
    // Starting inside a character reads its continuation byte as ill-formed.
    EXPECT_FALSE(codePointAt(text, 2).isValid());
    EXPECT_EQ(codePointAt(text, 2).bytes.size(), 1u);
    // Offset 3 is the end of the text: the result is invalid like an ill-formed byte, but its
    // empty bytes tell the two apart.
    EXPECT_FALSE(codePointAt(text, 3).isValid());
    EXPECT_TRUE(codePointAt(text, 3).bytes.empty());
    // A character cut by the end of the view is not read from the bytes beyond it.
    const std::string whole = "\u20AC";
    EXPECT_EQ(codePointAt(std::string_view(whole).substr(0, 2), 0).value, -1);
    EXPECT_EQ(codePointAt(std::string_view(whole).substr(0, 2), 0).bytes.size(), 2u);
}

}  // namespace
}  // namespace cadrillo::text
