/*
 * Checks case folding, upper-casing, splitting at white space and the letter test, mostly on text
 * where plain ASCII handling would give another result.
 */
#include "core/text/Unicode.h"

#include <gtest/gtest.h>

namespace cadrillo {
namespace {

TEST(CaseFolded, IgnoresCaseAndNormalisation) {
    EXPECT_EQ(text::caseFolded("TAKE.WAV"), text::caseFolded("take.wav"));
    EXPECT_EQ(text::caseFolded("Stra\u00DFe"), text::caseFolded("STRASSE"));
    // An E with a combining acute and the precomposed letter must fold to the same key.
    EXPECT_EQ(text::caseFolded("CAFE\u0301"), text::caseFolded("caf\u00E9"));
    EXPECT_NE(text::caseFolded("take"), text::caseFolded("take "));
}

}  // namespace
}  // namespace cadrillo

namespace cadrillo {
namespace {

TEST(Uppercased, FullUnicodeAndASCIIForBrokenBytes) {
    EXPECT_EQ(text::uppercased("stra\u00DFe \u00E9t\u00E9"), "STRASSE \u00C9T\u00C9");
    // Beside an invalid byte the ASCII letters are still raised, and the byte itself passes
    // through.
    EXPECT_EQ(text::uppercased("ab\xFF"), "AB\xFF");
}

TEST(WhitespaceSeparated, PiecesBetweenWhiteSpace) {
    // Runs of separators give no empty pieces, and the invalid byte counts as ordinary text.
    const auto pieces = text::whitespaceSeparated("\ta b\u00A0\u00A0c\u2029d \xFF ");
    EXPECT_EQ(pieces, (std::vector<std::string_view>{"a", "b", "c", "d", "\xFF"}));
    EXPECT_TRUE(text::whitespaceSeparated(" \n ").empty());
}

}  // namespace
}  // namespace cadrillo

namespace cadrillo {
namespace {

TEST(IsLetter, AlphabeticFirstCodePoint) {
    for (const char* letter : {"a", "X", "\u00E9", "e\u0301", "\u4E2D", "\u212A"})
        EXPECT_TRUE(text::isLetter(letter)) << letter;
    // U+0661 is a digit outside ASCII, so being non-ASCII is not enough to be a letter.
    for (const char* other : {"", "-", "1", " ", "*", "|", "\xFF", "\u0661"})
        EXPECT_FALSE(text::isLetter(other)) << other;
}

}  // namespace
}  // namespace cadrillo
