#include <gtest/gtest.h>

#include "core/text/Base64.h"

using cadrillo::text::base64Decoded;

TEST(Base64, DecodesPaddedAndUnpaddedText) {
    struct Case {
        const char* text;
        std::string bytes;
    };
    for (const auto& c :
         {Case{"", ""}, Case{"TkhXQw==", "NHWC"}, Case{"TkhXQw", "NHWC"}, Case{"VkFMSUQ=", "VALID"},
          Case{"U0FNRQ==", "SAME"}, Case{"UkVGTEVDVA==", "REFLECT"},
          Case{"/+8A", std::string("\xff\xef\x00", 3)}})
        EXPECT_EQ(base64Decoded(c.text), c.bytes) << c.text;
}

TEST(Base64, RefusesOtherCharactersAndImpossibleLengths) {
    for (const char* text : {"TkhX Qw==", "TkhXQw=", "T", "TkhXQ", "Tk-_", "TR==", "===="})
        EXPECT_EQ(base64Decoded(text), std::nullopt) << text;
}
