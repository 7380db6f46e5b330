#include <gtest/gtest.h>

#include <cmath>
#include <stdexcept>
#include <unordered_set>

#include "core/model/JSONValue.h"
#include "core/model/LibraryJSON.h"
#include "core/model/UserError.h"

using namespace cadrillo;

TEST(JSONValue, ReadsEachKindAsItself) {
    struct Case {
        const char* text;
        JSONValue::Kind kind;
    };
    const Case cases[] = {
        {"true", JSONValue::Kind::boolean},  {"1", JSONValue::Kind::number},
        {"\"1\"", JSONValue::Kind::string},  {"[]", JSONValue::Kind::array},
        {"{}", JSONValue::Kind::object},     {"null", JSONValue::Kind::null},
        {"-0.5e3", JSONValue::Kind::number},
    };
    for (const auto& c : cases)
        EXPECT_EQ(JSONValue::parse(c.text).kind(), c.kind) << c.text;
}

TEST(JSONValue, EqualityAndHashFollowValuesNotSpelling) {
    EXPECT_EQ(JSONValue::parse("1"), JSONValue::parse("1.0"));
    EXPECT_EQ(JSONValue::parse("0"), JSONValue::parse("-0"));
    EXPECT_EQ(JSONValue::parse("0").hash(), JSONValue::parse("-0").hash());
    EXPECT_EQ(JSONValue::parse(R"({"a":1,"b":[true,null]})"),
              JSONValue::parse(R"({"b":[true,null],"a":1})"));
    EXPECT_NE(JSONValue::parse("true"), JSONValue::parse("1"));
    EXPECT_NE(JSONValue::parse("[1,2]"), JSONValue::parse("[2,1]"));
    std::unordered_set<JSONValue> set{JSONValue::parse("{\"x\":1}"),
                                      JSONValue::parse("{\"x\":1.0}")};
    EXPECT_EQ(set.size(), 1u);
}

TEST(JSONValue, MalformedTextFailsCleanly) {
    for (const char* text : {"", "{", "[1,]", "{\"a\" 1}", "tru", "\"\xff\"", "1e999", "{\"a\":}"})
        EXPECT_THROW(JSONValue::parse(text), DecodingError) << text;
}

TEST(JSONValue, DeepNestingIsRefusedNotACrash) {
    std::string deep(100000, '[');
    EXPECT_THROW(JSONValue::parse(deep + std::string(100000, ']')), DecodingError);
    std::string ok(200, '[');
    EXPECT_NO_THROW(JSONValue::parse(ok + std::string(200, ']')));
}

TEST(JSONValue, TextsOfMoreValuesThanAllowedAreRefused) {
    // Containers count: the array and its three numbers are four values.
    EXPECT_EQ(JSONValue::parse("[1,2,3]", 4), JSONValue::parse("[1,2,3]"));
    EXPECT_THROW(JSONValue::parse("[1,2,3]", 3), DecodingError);
    EXPECT_THROW(JSONValue::parse(R"({"a":{"b":[]}})", 2), DecodingError);
    EXPECT_THROW(LibraryJSONDecoder(2).decode("[null,null]"), DecodingError);
    EXPECT_NO_THROW(LibraryJSONDecoder(3).decode("[null,null]"));
    // A repeated key keeps its last value, as it always has.
    EXPECT_EQ(JSONValue::parse(R"({"a":1,"a":[2]})"), JSONValue::parse(R"({"a":[2]})"));
}

TEST(LibraryJSONEncoder, WritesSortedKeysPlainSlashesAndWholeNumbers) {
    JSONObject o;
    o["zeta"] = JSONValue(7);
    o["alpha"] = JSONValue("a/b");
    o["mid"] = JSONValue(2.5);
    o["big"] = JSONValue(1e20);
    o["neg"] = JSONValue(-3.0);
    std::string out = makeLibraryJSONEncoder().encode(JSONValue(o));
    EXPECT_NE(out.find("\"a/b\""), std::string::npos) << out;
    EXPECT_EQ(out.find("\\/"), std::string::npos);
    EXPECT_NE(out.find(": 7"), std::string::npos) << out;
    EXPECT_EQ(out.find("7.0"), std::string::npos) << out;
    EXPECT_NE(out.find(": -3,"), std::string::npos) << out;
    EXPECT_NE(out.find("2.5"), std::string::npos);
    EXPECT_LT(out.find("alpha"), out.find("big"));
    EXPECT_LT(out.find("mid"), out.find("neg"));
    EXPECT_LT(out.find("neg"), out.find("zeta"));
    EXPECT_NE(out.find('\n'), std::string::npos) << "pretty-printed";
    EXPECT_EQ(JSONValue::parse(out), JSONValue(o));
}

TEST(LibraryJSONEncoder, CompactStyleEscapesEverySlash) {
    JSONValue v(JSONObject{{"a/b", JSONValue(JSONObject{{"c", JSONValue("x//y")}})},
                           {"n", JSONValue(3.0)}});
    const std::string out = LibraryJSONEncoder({.pretty = false, .escapeSlashes = true}).encode(v);
    EXPECT_EQ(out, R"({"a\/b":{"c":"x\/\/y"},"n":3})");
    EXPECT_EQ(JSONValue::parse(out), v);
}

TEST(LibraryJSONEncoder, WritesWithoutSpaceNumbersThatReadBackExactlyAndRefusesNonFinite) {
    const double modified = 1718000000.123456789;
    JSONValue v(JSONObject{
        {"modified", JSONValue(modified)},
        {"peaks", JSONValue(JSONArray{JSONValue(0.1f), JSONValue(1), JSONValue(1e-300)})}});
    std::string out = LibraryJSONEncoder({.pretty = false, .refuseNonFinite = true}).encode(v);
    EXPECT_EQ(out.find_first_of(" \n"), std::string::npos) << out;
    EXPECT_EQ(*JSONValue::parse(out).find("modified")->asNumber(), modified);
    EXPECT_EQ(JSONValue::parse(out), v);
    EXPECT_THROW(LibraryJSONEncoder({.pretty = false, .refuseNonFinite = true})
                     .encode(JSONValue(JSONArray{JSONValue(NAN)})),
                 std::invalid_argument);
    EXPECT_THROW(LibraryJSONEncoder({.pretty = false, .refuseNonFinite = true})
                     .encode(JSONValue(JSONObject{{"x", JSONValue(INFINITY)}})),
                 std::invalid_argument);
}

TEST(LibraryJSONEncoder, KeepsNonASCIITextAsIs) {
    JSONValue v(JSONObject{{"title", JSONValue("Café “Lied”")}});
    std::string out = makeLibraryJSONEncoder().encode(v);
    EXPECT_NE(out.find("Café “Lied”"), std::string::npos) << out;
    EXPECT_EQ(makeLibraryJSONDecoder().decode(out), v);
}
