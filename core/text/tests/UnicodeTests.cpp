#include "core/text/Unicode.h"

#include <gtest/gtest.h>

namespace cadrillo {
namespace {

TEST(CaseFolded, IgnoresCaseAndNormalisation) {
    EXPECT_EQ(text::caseFolded("TAKE.WAV"), text::caseFolded("take.wav"));
    EXPECT_EQ(text::caseFolded("Stra\u00DFe"), text::caseFolded("STRASSE"));
    EXPECT_EQ(text::caseFolded("CAFE\u0301"), text::caseFolded("caf\u00E9"));
    EXPECT_NE(text::caseFolded("take"), text::caseFolded("take "));
}

}  // namespace
}  // namespace cadrillo
