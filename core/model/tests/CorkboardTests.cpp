/*
 * Checks a single card's frame and the stored board that holds the frames by card id. Frames are
 * forced into fixed limits when sanitized or read, and dragging respects the smallest size and the
 * top and left edges. Reading a board is lenient: a bad part is dropped and unknown keys are kept,
 * so what is written reads back equal.
 */
#include <gtest/gtest.h>

#include <limits>

#include "core/model/Corkboard.h"
#include "core/model/RecordCoding.h"

using namespace cadrillo;

namespace {
constexpr double inf = std::numeric_limits<double>::infinity();
}

TEST(CardFrame, Sanitizes) {
    struct Case {
        CardFrame in, out;
    };
    // Positions lie within 0 to 20000, widths within 240 to 20000 and heights within 120 to 20000.
    // Values that are not finite take the lower limit, so an infinite height becomes 120, not
    // 20000.
    const Case cases[] = {
        {{-5, 30000, 100, inf}, {0, 20000, 240, 120}},
        {{10, 10, 240, 120}, {10, 10, 240, 120}},
        {{std::nan(""), -inf, 30000, 20001}, {0, 0, 20000, 20000}},
        {{20000, 0, 300, 500}, {20000, 0, 300, 500}},  // only fields are limited, not the sum
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.in.sanitized(), c.out);
}

TEST(CardFrame, Drags) {
    const CardFrame card{100, 50, 400, 300};
    struct Case {
        CardHandle handle;
        double dx, dy;
        CardFrame out;
    };
    // The edge opposite the handle stays put. The right edge is at 100 + 400 = 500: dragging the
    // left edge by -150 stops at 0 with a width of 500, and by 300 stops at 500 - 240 = 260. A
    // side handle ignores the other axis, and a move stops at the edges without changing the size.
    const Case cases[] = {
        {CardHandle::leading, -150, 0, {0, 50, 500, 300}},
        {CardHandle::leading, 300, 40, {260, 50, 240, 300}},
        {CardHandle::bottomLeading, -50, 20, {50, 50, 450, 320}},
        {CardHandle::bottomTrailing, -500, -500, {100, 50, 240, 120}},
        {CardHandle::trailing, 100, 100, {100, 50, 500, 300}},
        {CardHandle::move, -200, -200, {0, 0, 400, 300}},
        {CardHandle::move, 10, 20, {110, 70, 400, 300}},
        {CardHandle::bottom, 80, 10, {100, 50, 400, 310}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(card.dragged(c.handle, c.dx, c.dy), c.out) << enumName(c.handle);
}

TEST(CardFrame, IntersectsOnlyWithPositiveArea) {
    CardFrame a{0, 0, 300, 200};
    // The second card starts at 300, just where the first ends. Cards that touch must not count as
    // overlapping, while one unit of overlap each way does.
    EXPECT_FALSE(a.intersects({300, 0, 300, 200}));    // side by side
    EXPECT_FALSE(a.intersects({0, 200, 300, 200}));    // one below the other
    EXPECT_FALSE(a.intersects({300, 200, 300, 200}));  // corners touch
    EXPECT_TRUE(a.intersects({299, 199, 300, 200}));
    EXPECT_TRUE(a.intersects({50, 50, 240, 120}));
}

TEST(CardFrame, ReadsAllFourNumbersSanitized) {
    EXPECT_EQ(
        CardFrame::fromJSON(JSONValue::parse(R"({"x":1,"y":2,"width":100,"height":500,"z":1})")),
        (CardFrame{1, 2, 240, 500}));
    // Unlike an odd size, which is corrected, a missing, null or textual number refuses the whole
    // frame. readJSON turns that failure into an empty result.
    for (const char* json :
         {R"({"x":1,"y":2,"width":300})", R"({"x":1,"y":2,"width":300,"height":null})",
          R"({"x":"1","y":2,"width":300,"height":200})", "[1,2,300,200]"})
        EXPECT_EQ(readJSON<CardFrame>(JSONValue::parse(json)), std::nullopt) << json;
}

TEST(Corkboard, ReadsLenientlyAndKeepsOtherKeys) {
    struct Case {
        const char* json;
        bool on;
        std::vector<std::string> cardIDs;
        std::vector<std::string> unknownKeys;
    };
    // A wrong type for on reads as false, and cards that are not an object read as none; neither
    // is kept among the unknown keys. The notes card has no height and is dropped alone, leaving
    // its neighbours. Expected ids are in sorted order.
    const Case cases[] = {
        {R"({"on":true,"cards":{"lyrics":{"x":0,"y":0,"width":300,"height":200}}})",
         true,
         {"lyrics"},
         {}},
        {R"({"on":"yes","zoom":2})", false, {}, {"zoom"}},
        {R"({"on":true,"cards":[1,2],"grid":{"a":[1]}})", true, {}, {"grid"}},
        {R"({"cards":{"lyrics":{"x":0,"y":0,"width":300,"height":200},"notes":{"x":0,"y":0,"width":300},
            "custom-1":{"x":5,"y":5,"width":300,"height":200}}})",
         false,
         {"custom-1", "lyrics"},
         {}},
        {R"({})", false, {}, {}},
    };
    for (const auto& c : cases) {
        auto board = Corkboard::fromJSON(JSONValue::parse(c.json));
        EXPECT_EQ(board.on, c.on) << c.json;
        std::vector<std::string> ids, keys;
        for (const auto& [id, frame] : board.cards)
            ids.push_back(id);
        for (const auto& [k, v] : board.unknownFields)
            keys.push_back(k);
        EXPECT_EQ(ids, c.cardIDs) << c.json;
        EXPECT_EQ(keys, c.unknownKeys) << c.json;
        // Writing and reading again must change nothing, even after bad parts were dropped.
        EXPECT_EQ(Corkboard::fromJSON(board.toJSON()), board) << c.json;
    }
    // The leniency ends at the outermost value: without an object there is no board to read.
    EXPECT_THROW(Corkboard::fromJSON(JSONValue::parse("[]")), DecodingError);
}

TEST(Corkboard, WritesOnAndCardsAlways) {
    Corkboard board;
    board.unknownFields.emplace("on", JSONValue(true));  // the own field wins
    board.unknownFields.emplace("zoom", JSONValue(2));
    // A new board is off and empty, and both keys are written all the same.
    EXPECT_EQ(board.toJSON(), JSONValue::parse(R"({"on":false,"cards":{},"zoom":2})"));
}
