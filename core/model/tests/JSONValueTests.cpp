/*
 * Covers the JSON value type, its parser with limits on depth and number of values, the partial
 * reader that builds just the named members, and the encoder for library files. Parsing failures
 * are expected as DecodingError, and a refused number on writing as std::invalid_argument. Written
 * text is mostly checked by parsing it back and comparing values. The last test instead builds the
 * same value in nlohmann's library and compares the texts.
 */
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>
#include <random>
#include <sstream>
#include <stdexcept>
#include <unordered_set>

#include "core/model/JSONFields.h"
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
    // One entry is left just if 1 and 1.0 agree in hash as well as in equality, even inside an
    // object.
    std::unordered_set<JSONValue> set{JSONValue::parse("{\"x\":1}"),
                                      JSONValue::parse("{\"x\":1.0}")};
    EXPECT_EQ(set.size(), 1u);
}

TEST(JSONValue, MalformedTextFailsCleanly) {
    // Besides broken syntax, the list has a string that is not valid UTF-8 and 1e999, a
    // well-formed number too large for a double.
    for (const char* text : {"", "{", "[1,]", "{\"a\" 1}", "tru", "\"\xff\"", "1e999", "{\"a\":}"})
        EXPECT_THROW(JSONValue::parse(text), DecodingError) << text;
}

TEST(JSONValue, DeepNestingIsRefusedNotACrash) {
    // A reader that recursed without a limit would use up the stack on 100000 open brackets. The
    // limit must still leave room for the 200 levels below.
    std::string deep(100000, '[');
    EXPECT_THROW(JSONValue::parse(deep + std::string(100000, ']')), DecodingError);
    std::string ok(200, '[');
    EXPECT_NO_THROW(JSONValue::parse(ok + std::string(200, ']')));
}

TEST(JSONValue, TextsOfMoreValuesThanAllowedAreRefused) {
    // Containers count: the array and its three numbers are four values.
    EXPECT_EQ(JSONValue::parse("[1,2,3]", 4), JSONValue::parse("[1,2,3]"));
    EXPECT_THROW(JSONValue::parse("[1,2,3]", 3), DecodingError);
    // Two objects and an array make three values; keys are not counted.
    EXPECT_THROW(JSONValue::parse(R"({"a":{"b":[]}})", 2), DecodingError);
    EXPECT_THROW(LibraryJSONDecoder(2).decode("[null,null]"), DecodingError);
    EXPECT_NO_THROW(LibraryJSONDecoder(3).decode("[null,null]"));
    // A repeated key keeps its last value, as it always has.
    EXPECT_EQ(JSONValue::parse(R"({"a":1,"a":[2]})"), JSONValue::parse(R"({"a":[2]})"));
}

// Only the top-level members named are built; the others are still read through, so what
// the whole text would be refused for is refused here too.
TEST(JSONFields, KeepsTheNamedMembersAndRefusesWhatParseRefuses) {
    // Names match at the top level alone: in the first row the id and parts inside takes and x do
    // not come through.
    constexpr std::string_view wanted[] = {"id", "parts"};
    const std::pair<const char*, const char*> kept[] = {
        {R"({"id":1,"takes":[{"id":2,"parts":[3]}],"parts":[4],"x":{"id":{"parts":5}}})",
         R"({"id":1,"parts":[4]})"},
        {R"({"takes":[[[]]],"title":"t"})", "{}"},
        {R"({"parts":{"id":[1,{"x":2}]}})", R"({"parts":{"id":[1,{"x":2}]}})"},
        // What is no object stays whole.
        {R"([{"title":1},2])", R"([{"title":1},2])"},
        {"7", "7"},
    };
    // SIZE_MAX leaves the number of values practically unlimited, so these rows test the selection
    // alone.
    for (const auto& [text, expected] : kept)
        EXPECT_EQ(parseJSONFields(text, SIZE_MAX, wanted), JSONValue::parse(expected)) << text;

    for (const char* text : {R"({"id":1,"takes":[{"a":}]})", R"({"takes":[1,]})",
                             R"({"title":"\xff"})", R"({"takes":{"a" 1}})", "{"})
        EXPECT_THROW(parseJSONFields(text, SIZE_MAX, wanted), DecodingError) << text;
    // Skipped members count and nest as any other.
    EXPECT_THROW(parseJSONFields(R"({"takes":[1,2,3]})", 4, wanted), DecodingError);
    // The object, the array and its three numbers are five values, although the result is an empty
    // object. Skipping a member saves building it, not its share of the limit.
    EXPECT_NO_THROW(parseJSONFields(R"({"takes":[1,2,3]})", 5, wanted));
    // The 600 arrays sit in a member that is not wanted, so the depth limit must hold while
    // skipping too.
    const std::string deep = R"({"takes":)" + std::string(600, '[') + std::string(600, ']') + "}";
    EXPECT_THROW(parseJSONFields(deep, SIZE_MAX, wanted), DecodingError);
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
    // The search relies on the pretty style's space after the colon. The comma after -3 below is
    // there because zeta sorts after neg.
    EXPECT_NE(out.find(": 7"), std::string::npos) << out;
    EXPECT_EQ(out.find("7.0"), std::string::npos) << out;
    EXPECT_NE(out.find(": -3,"), std::string::npos) << out;
    EXPECT_NE(out.find("2.5"), std::string::npos);
    // Positions in the text stand for the key order: members were added with zeta first, yet must
    // come out alphabetically.
    EXPECT_LT(out.find("alpha"), out.find("big"));
    EXPECT_LT(out.find("mid"), out.find("neg"));
    EXPECT_LT(out.find("neg"), out.find("zeta"));
    EXPECT_NE(out.find('\n'), std::string::npos) << "pretty-printed";
    EXPECT_EQ(JSONValue::parse(out), JSONValue(o));
}

TEST(LibraryJSONEncoder, CompactStyleEscapesEverySlash) {
    JSONValue v(JSONObject{{"a/b", JSONValue(JSONObject{{"c", JSONValue("x//y")}})},
                           {"n", JSONValue(3.0)}});
    // Slashes are escaped in keys as well as in texts, and 3.0 still appears as 3. Parsing undoes
    // the escapes, so the value is unchanged.
    const std::string out = LibraryJSONEncoder({.pretty = false, .escapeSlashes = true}).encode(v);
    EXPECT_EQ(out, R"({"a\/b":{"c":"x\/\/y"},"n":3})");
    EXPECT_EQ(JSONValue::parse(out), v);
}

TEST(LibraryJSONEncoder, WritesWithoutSpaceNumbersThatReadBackExactlyAndRefusesNonFinite) {
    // The literal has more digits than a double holds. What counts is that the written text parses
    // to the very same double, so printing too few digits would fail.
    const double modified = 1718000000.123456789;
    JSONValue v(JSONObject{
        {"modified", JSONValue(modified)},
        {"peaks", JSONValue(JSONArray{JSONValue(0.1f), JSONValue(1), JSONValue(1e-300)})}});
    std::string out = LibraryJSONEncoder({.pretty = false, .refuseNonFinite = true}).encode(v);
    EXPECT_EQ(out.find_first_of(" \n"), std::string::npos) << out;
    EXPECT_EQ(*JSONValue::parse(out).find("modified")->asNumber(), modified);
    EXPECT_EQ(JSONValue::parse(out), v);
    // JSON has no form for NaN or infinity. With this option the encoder throws wherever they
    // occur, in an array or as a member.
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
    // The accents and curly quotes must appear as UTF-8 bytes, not as escapes.
    EXPECT_NE(out.find("Café “Lied”"), std::string::npos) << out;
    EXPECT_EQ(makeLibraryJSONDecoder().decode(out), v);
}

// Files written before the writer printed by itself were nlohmann's dump of the same
// value; the text stays the same, byte for byte, so nothing stored changes on a rewrite.
TEST(LibraryJSONEncoder, WritesTheSameTextAsNlohmannsDump) {
    // The fixed seed gives the same numbers on every run, so a failure can be repeated.
    std::mt19937_64 random(7);
    JSONArray numbers;
    for (const double d : {0.0,
                           -0.0,
                           1.0,
                           -1.0,
                           0.5,
                           0.1,
                           1e-4,
                           1.25e-5,
                           1e-5,
                           123456.789,
                           1e14 + 0.5,
                           1e15,
                           1e16,
                           1.5e20,
                           9.3e18,
                           -9.3e18,
                           1e300,
                           5e-324,
                           2.2250738585072014e-308,
                           1.7976931348623157e308,
                           1718000000.123456789})
        numbers.push_back(JSONValue(d));
    // Random bits read as a double spread over the whole range of exponents, which a random
    // decimal would not. The second number adds everyday values from 0 to 99.999 with up to three
    // decimals.
    for (int i = 0; i < 5000; ++i) {
        const std::uint64_t bits = random();
        double d = 0;
        std::memcpy(&d, &bits, sizeof d);
        // Bit patterns that happen to be NaN or infinite are skipped; a single NaN is added on
        // purpose after the loop.
        if (std::isfinite(d)) numbers.push_back(JSONValue(d));
        numbers.push_back(JSONValue(static_cast<double>(random() % 100000) / 1000.0));
    }
    numbers.push_back(JSONValue(NAN));
    // The texts bring the short escapes, other control characters, a four-byte character and
    // ill-formed UTF-8. The one with a NUL needs its length of 7, or the string would end after
    // "nul".
    const JSONValue value(JSONObject{
        {"numbers", JSONValue(numbers)},
        {"texts", JSONValue(JSONArray{JSONValue("plain"), JSONValue("q\"b\\s/t\tn\nr\rf\fb\b"),
                                      JSONValue(std::string("nul\0\x01\x1f\x7f", 7)),
                                      JSONValue("Café “Lied” 🎸"), JSONValue("bad \xff\xc3 end"),
                                      JSONValue("")})},
        {"empty", JSONValue(JSONObject{{"array", JSONValue(JSONArray{})},
                                       {"object", JSONValue(JSONObject{})}})},
        {"a/b", JSONValue(JSONArray{JSONValue(true), JSONValue(false), JSONValue()})},
    });
    // Translates a value into nlohmann's own type. It is a std::function because the lambda has to
    // call itself for arrays and objects.
    std::function<nlohmann::json(const JSONValue&)> plain = [&](const JSONValue& v) {
        switch (v.kind()) {
            case JSONValue::Kind::null:
                return nlohmann::json(nullptr);
            case JSONValue::Kind::boolean:
                return nlohmann::json(*v.asBool());
            case JSONValue::Kind::number: {
                const double d = *v.asNumber();
                // Whole numbers become integers so that the dump prints 7 and not 7.0; minus zero
                // becomes plain 0 this way. The bound stays below 2^63, about 9.22e18, as
                // converting a larger double to int64 is undefined. The sample 9.3e18 therefore
                // stays a double.
                if (std::isfinite(d) && d == std::trunc(d) && std::fabs(d) < 9.2e18)
                    return nlohmann::json(static_cast<std::int64_t>(d));
                return nlohmann::json(d);
            }
            case JSONValue::Kind::string:
                return nlohmann::json(*v.asString());
            case JSONValue::Kind::array: {
                auto a = nlohmann::json::array();
                for (const auto& e : *v.asArray())
                    a.push_back(plain(e));
                return a;
            }
            case JSONValue::Kind::object: {
                // nlohmann's default object keeps its keys sorted, which matches the order the
                // encoder writes.
                auto o = nlohmann::json::object();
                for (const auto& [k, e] : *v.asObject())
                    o[k] = plain(e);
                return o;
            }
        }
        return nlohmann::json();
    };
    // An indent of -1 is nlohmann's way of asking for compact text on one line.
    for (const int indent : {2, -1}) {
        SCOPED_TRACE(indent);
        // The replace handler turns ill-formed bytes into U+FFFD; the default one would throw on
        // the bad text in the sample. NaN is dumped as null, and the encoder has to follow both.
        const std::string expected =
            plain(value).dump(indent, ' ', false, nlohmann::json::error_handler_t::replace);
        const std::string written = LibraryJSONEncoder({.pretty = indent > 0}).encode(value);
        // Compared line by line, so that a difference shows where it is.
        std::istringstream a(written), b(expected);
        // The loop ends with the shorter text, so missing or extra lines at the end are caught by
        // the full comparison after it.
        for (std::string x, y; std::getline(a, x) && std::getline(b, y);)
            ASSERT_EQ(x, y);
        EXPECT_EQ(written, expected);
    }
}
