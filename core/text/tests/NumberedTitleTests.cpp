/*
 * Checks the number given to the next title with a base name, from the titles already there.
 */
#include <gtest/gtest.h>

#include "core/text/NumberedTitle.h"

namespace cadrillo {
namespace {

TEST(NumberedTitle, OneMoreThanTheLargest) {
    struct Case {
        std::vector<std::string_view> titles;
        const char* next;
    };
    // Letter case matters, and a tab or text after the number rules a title out. "+8" counts as 8,
    // giving 9. A number just past the signed 64-bit range still counts; one of twenty nines does
    // not.
    const Case cases[] = {
        {{}, "Guitar 1"},
        {{"Guitar 1"}, "Guitar 2"},
        {{"Guitar 1", "Guitar 5"}, "Guitar 6"},
        {{"guitar 9", "Guitar 9 riffs", "Guitar", "Bass 4"}, "Guitar 1"},
        {{"  Guitar   7 ", "Guitar +8", "Guitar -3"}, "Guitar 9"},
        {{"Guitar 1.5", "Guitar x", "Guitar\t4"}, "Guitar 1"},
        {{"Guitar 99999999999999999999"}, "Guitar 1"},
        {{"Guitar 9223372036854775807", "Guitar 9223372036854775808"},
         "Guitar 9223372036854775809"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(text::nextNumberedTitle(c.titles, "Guitar"), c.next);
}

}  // namespace
}  // namespace cadrillo
