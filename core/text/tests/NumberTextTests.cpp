/*
 * Checks the decimal number reader and writer, then splitting and joining. Numbers are tested for
 * accepted notation, for values outside the range of a double and for a round trip through text;
 * the split tests show that empty pieces are dropped while joining keeps them.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "core/text/DecimalNumber.h"
#include "core/text/Split.h"

namespace cadrillo {
namespace {

TEST(DecimalNumber, ReadsDecimalNotationOnly) {
    struct Case {
        const char* text;
        std::optional<double> value;
    };
    // An empty {} means no value. One side of the point may lack digits but not both, an exponent
    // needs digits, and blanks or trailing characters refuse the whole text.
    const Case cases[] = {
        {"15.5", 15.5}, {"96", 96},   {"1e-05", 1e-05}, {"+2.5", 2.5}, {"-7", -7},
        {".5", 0.5},    {"2.", 2},    {"1E3", 1000},    {"", {}},      {"-", {}},
        {"1e", {}},     {"1e+", {}},  {" 5", {}},       {"5 ", {}},    {"inf", {}},
        {"nan", {}},    {"0x10", {}}, {"1.2.3", {}},    {"5%", {}},    {".", {}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(text::parseDecimalNumber(c.text), c.value) << c.text;
}

TEST(DecimalNumber, OutOfRangeGivesInfinityOrZero) {
    EXPECT_EQ(text::parseDecimalNumber("1e999"), std::numeric_limits<double>::infinity());
    EXPECT_EQ(text::parseDecimalNumber("-1e999"), -std::numeric_limits<double>::infinity());
    auto tiny = text::parseDecimalNumber("1e-999");
    // Stops here if there is no value, since the next line dereferences it.
    ASSERT_TRUE(tiny);
    EXPECT_EQ(*tiny, 0.0);
}

TEST(DecimalNumber, FormatsShortestWithoutExponent) {
    EXPECT_EQ(text::formatDecimalNumber(7), "7");
    EXPECT_EQ(text::formatDecimalNumber(15.5), "15.5");
    EXPECT_EQ(text::formatDecimalNumber(1e-05), "0.00001");
    EXPECT_EQ(text::formatDecimalNumber(100000), "100000");
    // The written digits must be enough to read back the very same double, so the comparison is
    // exact, without a tolerance.
    for (double x : {0.1, 1.0 / 3, 12345.678901234, 2.5e-7})
        EXPECT_EQ(text::parseDecimalNumber(text::formatDecimalNumber(x)), x);
}

TEST(Split, DropsEmptyPieces) {
    using V = std::vector<std::string_view>;
    EXPECT_EQ(text::splitDroppingEmpty("a,,b,", ','), (V{"a", "b"}));
    EXPECT_EQ(text::splitDroppingEmpty("", ','), V{});
    EXPECT_EQ(text::splitDroppingEmpty("  x  y ", ' '), (V{"x", "y"}));
}

TEST(Split, JoinsWithTheSeparatorBetween) {
    // The empty piece still gets its separators, so joining does not undo splitDroppingEmpty.
    EXPECT_EQ(text::joined({"a", "", "b"}, ", "), "a, , b");
    EXPECT_EQ(text::joined({"a"}, "-"), "a");
    EXPECT_EQ(text::joined({}, "-"), "");
}

}  // namespace
}  // namespace cadrillo
