#include <gtest/gtest.h>

#include "core/text/UTF8.h"

using namespace cadrillo;

TEST(UTF8, AcceptsOnlyWellFormedText) {
    const std::pair<std::string, bool> cases[] = {
        {"", true},
        {"plain", true},
        {"Café “Lied” 𝄞", true},
        {"\xC3", false},              // cut short
        {"\xC0\xAF", false},          // overlong "/"
        {"\xE0\x80\xAF", false},      // overlong, three bytes
        {"\xED\xA0\x80", false},      // a surrogate
        {"\xF4\x90\x80\x80", false},  // above U+10FFFF
        {"\x80", false},              // a lone continuation byte
        {"ok\xFFok", false},
    };
    for (const auto& [text, valid] : cases)
        EXPECT_EQ(text::isValidUTF8(text), valid) << text;
}

TEST(UTF8, IllFormedSequencesBecomeReplacementCharacters) {
    const std::pair<std::string, std::string> cases[] = {
        {"", ""},
        {"Café “Lied” 𝄞", "Café “Lied” 𝄞"},
        {"ok\xFFok", "ok\uFFFDok"},
        {"\xC3", "\uFFFD"},                      // cut short at the end
        {"\xE2\x80x", "\uFFFDx"},                // cut short before a letter: one replacement
        {"\xC0\xAF", "\uFFFD\uFFFD"},            // overlong: each byte on its own
        {"\xED\xA0\x80", "\uFFFD\uFFFD\uFFFD"},  // a surrogate
    };
    for (const auto& [bytes, expected] : cases)
        EXPECT_EQ(text::wellFormedUTF8(bytes), expected) << bytes;
}
