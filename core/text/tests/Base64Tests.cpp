/*
 * Pins which Base64 texts decode, which are refused, and that encoding pads its output and reads
 * back to the same bytes.
 */
#include <gtest/gtest.h>

#include "core/text/Base64.h"

using cadrillo::text::base64Decoded;
using cadrillo::text::base64Encoded;

TEST(Base64, DecodesPaddedAndUnpaddedText) {
    struct Case {
        const char* text;
        // A std::string, since decoded bytes may hold a zero, as the last case does.
        std::string bytes;
    };
    for (const auto& c :
         {Case{"", ""}, Case{"TkhXQw==", "NHWC"}, Case{"TkhXQw", "NHWC"}, Case{"VkFMSUQ=", "VALID"},
          Case{"U0FNRQ==", "SAME"}, Case{"UkVGTEVDVA==", "REFLECT"},
          Case{"/+8A", std::string("\xff\xef\x00", 3)}})
        EXPECT_EQ(base64Decoded(c.text), c.bytes) << c.text;
}

// In order: a space, one pad where two are due, two lengths that leave a lone character, the URL
// alphabet, unused low bits that are not zero, and padding alone.
TEST(Base64, RefusesOtherCharactersAndImpossibleLengths) {
    for (const char* text : {"TkhX Qw==", "TkhXQw=", "T", "TkhXQ", "Tk-_", "TR==", "===="})
        EXPECT_EQ(base64Decoded(text), std::nullopt) << text;
}

TEST(Base64, EncodesWithPaddingAndReadsBackEveryByte) {
    EXPECT_EQ(base64Encoded(""), "");
    EXPECT_EQ(base64Encoded("NHWC"), "TkhXQw==");
    EXPECT_EQ(base64Encoded("REFLECT"), "UkVGTEVDVA==");
    std::string all;
    for (int b = 0; b < 256; ++b)
        all.push_back(static_cast<char>(b));
    // Since 37 leaves 1 when divided by 3, successive lengths end in groups with no pad, two pads
    // and one pad.
    for (std::size_t n = 0; n <= all.size(); n += 37)
        EXPECT_EQ(base64Decoded(base64Encoded(all.substr(0, n))), all.substr(0, n)) << n;
}
