/*
 * Checks how the device name is chosen, using in-memory defaults: the generated id is made once
 * and reused, and a stored name counts only if something is left of it after trimming.
 */
#include <gtest/gtest.h>

#include <regex>

#include "core/testing/MemoryDefaults.h"
#include "platform/device/DeviceName.h"

using namespace cadrillo;
using testsupport::MemoryDefaults;

TEST(DeviceName, TheDefaultMakesFourHexDigitsOnceAndKeepsThem) {
    MemoryDefaults defaults;
    const std::string first = defaultDeviceName(defaults);
    const auto shortID = defaults.data(DeviceName::shortIDKey);
    ASSERT_TRUE(shortID);
    EXPECT_TRUE(std::regex_match(*shortID, std::regex("[0-9a-f]{4}"))) << *shortID;
    EXPECT_EQ(first, "Computer " + *shortID);
    // A second call, and the lookup with no user name stored, must both reuse the saved id.
    EXPECT_EQ(defaultDeviceName(defaults), first);
    EXPECT_EQ(currentDeviceName(defaults), first);

    // An empty id is replaced by a new one.
    defaults.setData(DeviceName::shortIDKey, "");
    const std::string again = defaultDeviceName(defaults);
    EXPECT_TRUE(
        std::regex_match(*defaults.data(DeviceName::shortIDKey), std::regex("[0-9a-f]{4}")));
    EXPECT_EQ(again, "Computer " + *defaults.data(DeviceName::shortIDKey));
}

TEST(DeviceName, TheUsersNameLosesSpacesAndTabsAtItsEndsButKeepsLineBreaks) {
    MemoryDefaults defaults;
    // A fixed id makes the fallback name predictable.
    defaults.setData(DeviceName::shortIDKey, "0a9f");
    struct Case {
        const char* stored;
        const char* name;
    } cases[] = {
        {"Studio", "Studio"},         {"  Studio Laptop \t", "Studio Laptop"},
        {"   ", "Computer 0a9f"},     {"", "Computer 0a9f"},
        {"\u2003Tour\u00a0", "Tour"}, {"Stage\nLeft", "Stage\nLeft"},
        {" Stage \n", "Stage \n"},
    };
    // The em space and no-break space around "Tour" are trimmed too. In " Stage \n" the line break
    // is the end of the text, so the space before it stays.
    for (const Case& c : cases) {
        defaults.setData(DeviceName::nameKey, c.stored);
        EXPECT_EQ(currentDeviceName(defaults), c.name) << c.stored;
    }
    // A missing key must act like the blank names above.
    defaults.remove(DeviceName::nameKey);
    EXPECT_EQ(currentDeviceName(defaults), "Computer 0a9f");
}
