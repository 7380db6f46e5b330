/*
 * Checks the JSON forms of ChordSpan and LyricLineTiming: what is filled in when absent, what is
 * left out on writing and what is refused. Broken rules between well-typed values give a fixed
 * message, while for missing or mistyped fields just the exception type is pinned. The last test
 * puts both records into hash sets to show that changed fields make a new entry.
 */
#include <gtest/gtest.h>

#include <unordered_set>

#include "core/model/ChordSpan.h"
#include "core/model/LyricLineTiming.h"
#include "core/model/RecordCoding.h"

using namespace cadrillo;

namespace {

JSONValue json(std::string_view text) {
    return JSONValue::parse(text);
}

// Gives the message of the DecodingError, or an empty string if the read succeeds, so a wrongly
// accepted input shows up as a mismatch. Any other exception passes through and fails the test.
std::string failure(auto read) {
    try {
        read();
    } catch (const DecodingError& e) {
        return e.what();
    }
    return "";
}

}  // namespace

TEST(ChordSpan, ReadsAndRejects) {
    // A null shape and a mistyped fixed are read as absent and false, and neither is written back.
    auto span =
        ChordSpan::fromJSON(json(R"({"start":0,"end":1,"chord":"Am","shape":null,"fixed":"x"})"));
    EXPECT_EQ(span, (ChordSpan{Seconds(0), Seconds(1), "Am", std::nullopt, false}));
    EXPECT_EQ(span.toJSON(), json(R"({"start":0,"end":1,"chord":"Am"})"));
    auto fixed = ChordSpan::fromJSON(
        json(R"({"start":1,"end":2,"chord":"G","shape":"x32010","fixed":true})"));
    EXPECT_EQ(fixed.toJSON(),
              json(R"({"start":1,"end":2,"chord":"G","shape":"x32010","fixed":true})"));

    // Here the kinds are right but a rule is broken: a span must have some length, a chord name,
    // and no negative time.
    const char* invariantBroken[] = {
        R"({"start":0,"end":0,"chord":"C"})", R"({"start":0,"end":1,"chord":""})",
        R"({"start":-1,"end":1,"chord":"C"})", R"({"start":1,"end":-1,"chord":"C"})"};
    for (const char* bad : invariantBroken)
        EXPECT_EQ(failure([&] { ChordSpan::fromJSON(json(bad)); }), "not a chord span") << bad;
    for (const char* bad : {R"({"end":1,"chord":"C"})", R"({"start":"0","end":1,"chord":"C"})",
                            R"({"start":0,"end":1,"chord":5})", "[]"})
        EXPECT_THROW(ChordSpan::fromJSON(json(bad)), DecodingError) << bad;
}

// Without a heard list each word gets false, three for "a b c". Unlike a chord span, a line may
// start and end at the same moment.
TEST(LyricLineTiming, ReadsAndRejects) {
    auto line =
        LyricLineTiming::fromJSON(json(R"({"line":"a b c","start":1,"end":1,"words":[1,1,1]})"));
    EXPECT_EQ(line.heard, (std::vector<bool>{false, false, false}));
    EXPECT_EQ(
        line.toJSON(),
        json(R"({"line":"a b c","start":1,"end":1,"words":[1,1,1],"heard":[false,false,false]})"));
    auto fixed = LyricLineTiming::fromJSON(
        json(R"({"line":"la","start":0,"end":2,"words":[0],"heard":[true],"fixed":true})"));
    EXPECT_TRUE(fixed.fixed);
    EXPECT_EQ(*fixed.toJSON().find("fixed"), JSONValue(true));
    // A heard entry of the wrong kind does not reject the line; the number 1 ends up as false.
    EXPECT_EQ(LyricLineTiming::fromJSON(
                  json(R"({"line":"la","start":0,"end":2,"words":[0],"heard":[1]})"))
                  .heard,
              std::vector<bool>{false});

    // The line "a b c" needs three times and, if heard is given, three flags. Blank lines are
    // refused too, with no-break and ideographic spaces counting as blank.
    const char* invariantBroken[] = {
        R"({"line":"a b c","start":0,"end":1,"words":[0,0.2,0.4],"heard":[true,false]})",
        R"({"line":"a","start":0,"end":1,"words":[]})",
        R"({"line":"  \t ","start":0,"end":1,"words":[0]})",
        "{\"line\":\"\u00a0\u3000\",\"start\":0,\"end\":1,\"words\":[0]}",
        R"({"line":"a","start":-1,"end":1,"words":[0]})",
        R"({"line":"a","start":1,"end":-1,"words":[0]})",
    };
    for (const char* bad : invariantBroken)
        EXPECT_EQ(failure([&] { LyricLineTiming::fromJSON(json(bad)); }), "not a lyric timing")
            << bad;
    for (const char* bad :
         {R"({"start":0,"end":1,"words":[0]})", R"({"line":"a","start":0,"end":1})",
          R"({"line":"a","start":0,"end":1,"words":[0,"1"]})"})
        EXPECT_THROW(LyricLineTiming::fromJSON(json(bad)), DecodingError) << bad;
}

TEST(FollowTimeline, RecordsHashOverEveryField) {
    const ChordSpan span{Seconds(0), Seconds(1), "Am", "x02210", true};
    std::unordered_set<ChordSpan> spans{span, span};
    EXPECT_EQ(spans.size(), 1u);
    // The second span leaves fixed at its default, false; the others change the shape or the end.
    // An insert succeeds just when the value equals nothing already in the set.
    for (auto changed : {ChordSpan{Seconds(0), Seconds(1), "Am", std::nullopt, true},
                         ChordSpan{Seconds(0), Seconds(1), "Am", "x02210"},
                         ChordSpan{Seconds(0), Seconds(2), "Am", "x02210", true}})
        EXPECT_TRUE(spans.insert(changed).second);
    const LyricLineTiming line{"la la",       Seconds(0), Seconds(1), {Seconds(0), Seconds(0.5)},
                               {true, false}, false};
    std::unordered_set<LyricLineTiming> lines{line, line};
    EXPECT_EQ(lines.size(), 1u);
    auto heard = line;
    heard.heard[1] = true;
    EXPECT_TRUE(lines.insert(heard).second);
}
