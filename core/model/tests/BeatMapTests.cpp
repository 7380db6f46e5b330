#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "core/model/BeatMap.h"
#include "core/model/LibraryJSON.h"
#include "core/model/RecordCoding.h"

using namespace cadrillo;

namespace {

JSONValue json(std::string_view text) {
    return JSONValue::parse(text);
}

}  // namespace

TEST(BeatMap, MakeRefusesBrokenGridsAndClampsBarOne) {
    constexpr double nan = std::numeric_limits<double>::quiet_NaN();
    constexpr double inf = std::numeric_limits<double>::infinity();
    for (const auto& times : std::vector<std::vector<Seconds>>{
             {}, {1}, {1, 1}, {2, 1}, {1, nan}, {nan, 1}, {1, inf}, {-inf, 1}})
        EXPECT_FALSE(BeatMap::make(times, 0)) << times.size();
    EXPECT_EQ(BeatMap::make({1, 2}, 5)->barOne, 1);
    EXPECT_EQ(BeatMap::make({1, 2}, -3)->barOne, 0);
    EXPECT_EQ(BeatMap::make({-1, 2}, 0)->times.size(), 2u);
}

TEST(BeatMap, DecodingRequiresTimesAndBarOneAndFallsBackOnTheRest) {
    auto map = BeatMap::fromJSON(
        json(R"({"times":[0.5,1.0],"barOne":0,"from":"metronome","movedByHand":"yes"})"));
    EXPECT_EQ(map.origin, BeatMap::Origin::take);
    EXPECT_FALSE(map.movedByHand);
    EXPECT_EQ(BeatMap::fromJSON(json(R"({"times":[1,2],"barOne":0,"from":"click"})")).origin,
              BeatMap::Origin::click);
    EXPECT_EQ(BeatMap::fromJSON(json(R"({"times":[1,2],"barOne":0,"from":"Click"})")).origin,
              BeatMap::Origin::take);
    for (const char* bad :
         {R"({"times":[1,1],"barOne":0})", R"({"times":[1],"barOne":0})", R"({"times":[1,2]})",
          R"({"barOne":0})", R"({"times":[1,"2"],"barOne":0})", R"({"times":[1,2],"barOne":0.5})",
          R"({"times":"1,2","barOne":0})", "[]", "null"})
        EXPECT_THROW(BeatMap::fromJSON(json(bad)), DecodingError) << bad;
    try {
        BeatMap::fromJSON(json(R"({"times":[2,1],"barOne":0})"));
        FAIL();
    } catch (const DecodingError& e) {
        EXPECT_STREQ(e.what(), "Not a beat map");
    }
}

TEST(BeatMap, JSONForm) {
    auto map = *BeatMap::make({0.12345, 1.0005, 2}, 1);
    map.unknownFields["x"] = JSONValue(7);
    auto out = map.toJSON();
    EXPECT_EQ(*out.find("times"), json("[0.123, 1.001, 2]"));
    EXPECT_EQ(*out.find("barOne"), JSONValue(1));
    EXPECT_EQ(*out.find("from"), JSONValue("take"));
    EXPECT_EQ(out.find("movedByHand"), nullptr);
    EXPECT_EQ(*out.find("x"), JSONValue(7));
    map.movedByHand = true;
    EXPECT_EQ(*map.toJSON().find("movedByHand"), JSONValue(true));
}

TEST(BeatMap, BeatsThatRoundTogetherAreWrittenOnceAndBarOneStaysOnItsBeat) {
    struct Case {
        std::vector<Seconds> times;
        std::int64_t barOne;
        const char* times_written;
        std::int64_t barOneWritten;
    };
    const Case cases[] = {
        {{1.0, 1.0002, 2.0, 3.0}, 2, "[1, 2, 3]", 1}, {{1.0, 1.0002, 2.0, 3.0}, 1, "[1, 2, 3]", 0},
        {{1.0, 1.0002, 2.0, 3.0}, 0, "[1, 2, 3]", 0}, {{1.0, 2.0, 2.0004, 3.0}, 3, "[1, 2, 3]", 2},
        {{1.0, 2.0, 3.0}, 2, "[1, 2, 3]", 2},
    };
    for (const auto& c : cases) {
        auto out = BeatMap::make(c.times, c.barOne)->toJSON();
        EXPECT_EQ(*out.find("times"), json(c.times_written));
        EXPECT_EQ(*out.find("barOne"), JSONValue(c.barOneWritten));
        // What was written reads back as a map.
        EXPECT_NO_THROW(BeatMap::fromJSON(out));
    }
}

TEST(BeatMap, ReadsBackEqualAfterWriting) {
    auto map = *BeatMap::make({0.5, 1.25, 2.001}, 2, BeatMap::Origin::drums, true);
    map.unknownFields["extra"] = json(R"({"nested":[true,null]})");
    auto text = makeLibraryJSONEncoder().encode(map.toJSON());
    EXPECT_EQ(BeatMap::fromJSON(makeLibraryJSONDecoder().decode(text)), map);
}
