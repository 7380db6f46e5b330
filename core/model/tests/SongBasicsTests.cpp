/*
 * Pins the small value types a song is built from: time signatures, statuses, subdivisions and
 * beat accents. Text and JSON go in through the parsers, and the tests compare the resulting
 * values, then write values out and compare the text or JSON. Reading and validity are kept apart
 * for time signatures, so a meter can read well and still be unusable.
 */
#include <gtest/gtest.h>

#include "core/model/BeatAccent.h"
#include "core/model/RecordCoding.h"
#include "core/model/SongStatus.h"
#include "core/model/Subdivision.h"
#include "core/model/TimeSignature.h"

using namespace cadrillo;

// Beats run from 1 to 32 and the unit is a power of two up to 32. The pairs sit on the edges:
// 32/32 passes, while 33/4, 4/64 and 4/3 fail.
TEST(TimeSignature, Validity) {
    const std::pair<TimeSignature, bool> cases[] = {
        {{1, 1}, true},  {{7, 8}, true},   {{32, 32}, true}, {{12, 16}, true},
        {{0, 4}, false}, {{33, 4}, false}, {{4, 3}, false},  {{4, 64}, false},
        {{4, 0}, false}, {{-4, 4}, false}, {{4, -4}, false},
    };
    for (const auto& [ts, valid] : cases)
        EXPECT_EQ(ts.isValid(), valid) << ts.description();
}

TEST(TimeSignature, DescriptionAndParse) {
    EXPECT_EQ((TimeSignature{12, 8}.description()), "12/8");
    EXPECT_EQ((TimeSignature{0, 4}.description()), "0/4");
    EXPECT_EQ((TimeSignature{-1, 4}.description()), "-1/4");
    EXPECT_EQ(TimeSignature::parse("6/8"), (TimeSignature{6, 8}));
    EXPECT_EQ(TimeSignature::parse("+6/8"), (TimeSignature{6, 8}));
    EXPECT_EQ(TimeSignature::parse("06/+8"), (TimeSignature{6, 8}));
    // Parsing takes the whole string or nothing: a leading or trailing space, a second slash, a
    // missing side or a number too large for the integer type gives no value.
    for (const char* bad : {"6/3", "4//4", "4/4/4", "4/", "/4", "", " 4/4", "4/4 ", "4.0/4",
                            "99999999999999999999/4", "-4/4", "4/ 4", "+/4", "four/4"})
        EXPECT_FALSE(TimeSignature::parse(bad)) << bad;
    for (int64_t b = 1; b <= 32; ++b)
        for (int64_t u : {1, 2, 4, 8, 16, 32}) {
            // All 192 meters with beats 1 to 32 and these six units survive being described and
            // parsed again.
            TimeSignature t{b, u};
            EXPECT_EQ(TimeSignature::parse(t.description()), t);
        }
}

TEST(TimeSignature, JSONFormNeedsBothWholeNumbers) {
    EXPECT_EQ(readJSON<TimeSignature>(JSONValue::parse(R"({"beats":3,"unit":4,"x":1})")),
              (TimeSignature{3, 4}));
    EXPECT_EQ(readJSON<TimeSignature>(JSONValue::parse(R"({"beats":0,"unit":4})")),
              (TimeSignature{0, 4}))
        << "validity is the holder's test";
    for (const char* bad : {R"({"beats":4.5,"unit":4})", R"({"beats":4})",
                            R"({"beats":"4","unit":4})", "[4,4]", R"({"beats":4,"unit":null})"})
        EXPECT_FALSE(readJSON<TimeSignature>(JSONValue::parse(bad))) << bad;
    EXPECT_EQ(writeJSON(TimeSignature{6, 8}), JSONValue::parse(R"({"beats":6,"unit":8})"));
    EXPECT_EQ(TimeSignature::fourFour, (TimeSignature{4, 4}));
    // An assertion rather than an expectation, because the next line indexes element 4.
    ASSERT_EQ(TimeSignature::common.size(), 7u);
    EXPECT_EQ(TimeSignature::common[4].description(), "6/8");
}

TEST(SongBasics, EnumerationsListInOrderAndReadExactNames) {
    std::vector<std::string> statuses, displays;
    for (auto s : allCases<SongStatus>()) {
        statuses.emplace_back(enumName(s));
        displays.push_back(displayName(s));
    }
    EXPECT_EQ(statuses,
              (std::vector<std::string>{"idea", "writing", "demo", "recording", "mixing", "done"}));
    EXPECT_EQ(displays,
              (std::vector<std::string>{"Idea", "Writing", "Demo", "Recording", "Mixing", "Done"}));
    EXPECT_EQ(readJSON<SongStatus>(JSONValue("writing")), SongStatus::writing);
    EXPECT_FALSE(readJSON<SongStatus>(JSONValue("Writing")));
    EXPECT_FALSE(readJSON<SongStatus>(JSONValue(1)));

    std::vector<int> clicks;
    for (auto s : allCases<Subdivision>())
        clicks.push_back(clicksPerBeat(s));
    EXPECT_EQ(clicks, (std::vector<int>{1, 2, 3, 4}));
    EXPECT_EQ(readJSON<Subdivision>(JSONValue("triplets")), Subdivision::triplets);

    EXPECT_EQ(writeJSON(std::vector<BeatAccent>{BeatAccent::accent, BeatAccent::normal,
                                                BeatAccent::mute}),
              JSONValue::parse(R"(["accent","normal","mute"])"));
    // One unknown name fails the whole vector here. The accents of a song are read more leniently
    // and drop just the bad entries.
    EXPECT_FALSE(readJSON<std::vector<BeatAccent>>(JSONValue::parse(R"(["accent","loud"])")));
}
