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
