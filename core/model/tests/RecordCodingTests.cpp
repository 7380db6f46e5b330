/*
 * Checks how JSON records are read and written, using small records declared here. Reading goes
 * from a JSONValue through RecordReader into a struct, and writing goes through RecordWriter back
 * to a JSONValue, which the library encoder turns into text. The tests settle which bad fields
 * fall back to a default and which throw, what becomes of unknown keys, and how UUIDs, dates and
 * whole numbers are spelled. The last test holds printing a record directly to the same bytes as
 * building its value first and encoding that.
 */
#include <gtest/gtest.h>

#include <array>

#include "core/model/LibraryJSON.h"
#include "core/model/RecordCoding.h"
#include "core/model/SongStatus.h"
#include "core/text/Unicode.h"

using namespace cadrillo;
using namespace std::chrono;

namespace {

// A small record with every kind of field the conventions cover.
struct Entry {
    std::string file;
    int64_t count = 1;

    static Entry fromJSON(const JSONValue& v) {
        RecordReader r(v);
        // A missing file throws, which is what lets a list of entries skip the whole element. A
        // count that is absent or of the wrong type only falls back to 1.
        return Entry{r.require<std::string>("file"), r.get<int64_t>("count", 1)};
    }
    JSONValue toJSON() const {
        RecordWriter w;
        w.set("file", file);
        w.set("count", count);
        // finish is called on an rvalue, so the writer is used up here and nothing may be set on
        // it afterwards.
        return std::move(w).finish();
    }
};

struct Sample {
    UUID id;
    std::string title = "Untitled";
    SongStatus status = SongStatus::idea;
    double bpm = 120;
    std::optional<Date> createdAt;
    std::vector<Entry> entries;
    JSONObject unknownFields;

    // Has to name each key that toJSON sets. Reading uses it to decide what goes into
    // unknownFields, and writing uses it to hold back unknown entries that clash with a field. A
    // key left out here would be read into its field and also be collected as unknown.
    static constexpr std::array<std::string_view, 6> ownKeys{"id",  "title",     "status",
                                                             "bpm", "createdAt", "entries"};

    static Sample fromJSON(const JSONValue& v) {
        RecordReader r(v);
        Sample s;
        // The one strict field: an id that is absent, null, a number or malformed throws
        // DecodingError, so no Sample comes out of a reading without one.
        s.id = r.require<UUID>("id");
        s.title = r.get<std::string>("title", "Untitled");
        s.status = r.get("status", SongStatus::idea);
        // The predicate turns away a number that reads but lies outside 20 to 400, and the default
        // takes its place: 1000 gives 120, while 96.5 is kept.
        s.bpm = r.get<double>("bpm", 120, [](double b) { return b >= 20 && b <= 400; });
        s.createdAt = r.optional<Date>("createdAt");
        s.entries = r.list<Entry>("entries");
        // Filters by name and not by success, so a title of 5 is lost to the default and does not
        // turn up here either.
        s.unknownFields = r.unknownFields(ownKeys);
        return s;
    }
    JSONValue toJSON() const {
        RecordWriter w;
        w.set("id", id);
        w.set("title", title);
        w.set("status", status);
        w.set("bpm", bpm);
        // An empty optional writes no key at all, not a null.
        w.set("createdAt", createdAt);
        w.set("entries", entries);
        // The own keys are passed again because unknownFields is an open map: code can put a
        // "title" into it, and that entry must not replace the real title.
        w.setUnknown(unknownFields, ownKeys);
        return std::move(w).finish();
    }
};

// In upper case because tests compare it with what text() gives, and that is upper case whatever
// case was read.
const char* kID = "0B5D2C1E-5D8A-4F7C-9E2B-7A1C3D4E5F60";

// Goes through the encoded text as well as the struct, so a loss in either step shows up in the
// result.
JSONValue roundTrip(const JSONValue& v) {
    auto s = Sample::fromJSON(v);
    return makeLibraryJSONDecoder().decode(makeLibraryJSONEncoder().encode(s.toJSON()));
}

}  // namespace

TEST(StableUUID, MatchesKnownValueAndMarksVersionFive) {
    EXPECT_EQ(stableUUID("abc").text(), "BA7816BF-8F01-5FEA-8141-40DE5DAE2223");
    for (const char* t : {"", "abc", "take:Take 1.m4a", "Ünïcode ✓", "projects/Album.cwal"}) {
        auto text = stableUUID(t).text();
        EXPECT_EQ(text, stableUUID(t).text());
        // Index 14 is the first digit of the third group, the place where a UUID carries its
        // version.
        EXPECT_EQ(text[14], '5') << t;
        // Index 19 opens the fourth group. The two variant bits there are 10, which leaves only 8,
        // 9, A or B as the digit.
        EXPECT_NE(std::string("89AB").find(text[19]), std::string::npos) << t;
    }
}

TEST(UUIDText, ParsesEitherCaseAndWritesUpperCase) {
    auto u = UUID::parse("ba7816bf-8f01-5fea-8141-40de5dae2223");
    ASSERT_TRUE(u);
    EXPECT_EQ(u->text(), "BA7816BF-8F01-5FEA-8141-40DE5DAE2223");
    // Each text breaks a different rule: nothing at all, no hyphens, a digit that is not
    // hexadecimal, one digit too many, and braces around an otherwise good UUID.
    for (const char* bad :
         {"", "BA7816BF8F015FEA814140DE5DAE2223", "BA7816BF-8F01-5FEA-8141-40DE5DAE222G",
          "BA7816BF-8F01-5FEA-8141-40DE5DAE22230", "{BA7816BF-8F01-5FEA-8141-40DE5DAE2223}"})
        EXPECT_FALSE(UUID::parse(bad)) << bad;
    auto r = UUID::random();
    EXPECT_NE(r, UUID::random());
    EXPECT_EQ(r.text()[14], '4');
}

TEST(ISO8601Dates, WriteUTCWholeSecondsAndReadOffsets) {
    // The 999 milliseconds must be cut off, not rounded, as rounding would print 12:00:01.
    Date d = sys_days{year{2024} / 5 / 1} + hours{12} + milliseconds{999};
    EXPECT_EQ(ISO8601::format(d), "2024-05-01T12:00:00Z");
    EXPECT_EQ(ISO8601::parse("2024-05-01T12:00:00Z"),
              Date(sys_days{year{2024} / 5 / 1} + hours{12}));
    // The offset says how far local time is ahead of UTC, so it is subtracted: 14:30 less 2:30 is
    // 12:00.
    EXPECT_EQ(ISO8601::parse("2024-05-01T14:30:00+02:30"),
              Date(sys_days{year{2024} / 5 / 1} + hours{12}));
    // Refused are a date alone, a space in place of the T, a day February does not have, hour 24,
    // a missing zone and fractions of a second.
    for (const char* bad :
         {"2024-05-01", "2024-05-01 12:00:00Z", "2024-02-30T00:00:00Z", "2024-05-01T24:00:00Z",
          "2024-05-01T12:00:00", "2024-05-01T12:00:00.5Z", "garbage"})
        EXPECT_FALSE(ISO8601::parse(bad)) << bad;
}

TEST(RecordCoding, UnknownKeysSurviveWholeAndNumbersStayWhole) {
    auto in = JSONValue::parse(
        std::string(R"({"id":")") + kID +
        R"(","extra":{"z":[1,{"deep":"x/y"}],"a":null},"seven":7,"title":"Song"})");
    auto out = roundTrip(in);
    EXPECT_EQ(*out.find("extra"), *in.find("extra"));
    EXPECT_EQ(*out.find("seven"), JSONValue(7));
    auto text = makeLibraryJSONEncoder().encode(Sample::fromJSON(in).toJSON());
    // The comma belongs to the search: with it, a 7 that had turned into 7.0 would not match.
    EXPECT_NE(text.find("\"seven\": 7,"), std::string::npos) << text;
    // The input has z before a, so this holds only if nested keys are written in sorted order.
    EXPECT_LT(text.find("\"a\": null"), text.find("\"z\""));
}

TEST(RecordCoding, OwnFieldWinsOverUnknownEntryOfTheSameName) {
    Sample s;
    s.id = *UUID::parse(kID);
    s.title = "Mine";
    // Reading filters out own keys, so such a clash arises only when code fills the map itself.
    s.unknownFields["title"] = JSONValue("Theirs");
    s.unknownFields["other"] = JSONValue(true);
    auto v = s.toJSON();
    EXPECT_EQ(*v.find("title"), JSONValue("Mine"));
    EXPECT_EQ(*v.find("other"), JSONValue(true));
}

TEST(RecordCoding, LenientFieldsTakeTheirDefaults) {
    struct Case {
        const char* fields;
        std::string title;
        SongStatus status;
        double bpm;
    };
    // The rows cover null, wrong types, a status in the wrong case, a tempo out of range, good
    // values, and a title that is absent altogether. Each field falls back by itself: in the third
    // row the title and status survive the bad tempo.
    const Case cases[] = {
        {R"("title":null,"status":null,"bpm":null)", "Untitled", SongStatus::idea, 120},
        {R"("title":5,"status":"Writing","bpm":"fast")", "Untitled", SongStatus::idea, 120},
        {R"("title":"T","status":"writing","bpm":1000)", "T", SongStatus::writing, 120},
        {R"("title":"T","status":"done","bpm":96.5)", "T", SongStatus::done, 96.5},
        {R"("status":true,"bpm":[1])", "Untitled", SongStatus::idea, 120},
    };
    for (const auto& c : cases) {
        auto s = Sample::fromJSON(
            JSONValue::parse(std::string(R"({"id":")") + kID + "\"," + c.fields + "}"));
        EXPECT_EQ(s.title, c.title) << c.fields;
        EXPECT_EQ(s.status, c.status) << c.fields;
        EXPECT_EQ(s.bpm, c.bpm) << c.fields;
        EXPECT_TRUE(s.unknownFields.empty()) << "a known key whose value did not read is not kept";
    }
}

TEST(RecordCoding, RequiredIdAndObjectTopLevel) {
    for (const char* text : {R"([])", R"({"title":"x"})", R"({"id":null})",
                             R"({"id":"not-a-uuid"})", R"({"id":42})", R"("text")"})
        EXPECT_THROW(Sample::fromJSON(JSONValue::parse(text)), DecodingError) << text;
    const std::string lower = text::asciiLowercased(kID);
    EXPECT_EQ(Sample::fromJSON(JSONValue::parse("{\"id\":\"" + lower + "\"}")).id.text(), kID);
}

TEST(RecordCoding, LenientListSkipsElementsThatDoNotRead) {
    // "oops" is no object and {"count":2} has no file, so two of the four elements are dropped.
    // The last one stays, because only its optional count failed to read.
    auto s = Sample::fromJSON(JSONValue::parse(
        std::string(R"({"id":")") + kID +
        R"(","entries":[{"file":"a"},"oops",{"count":2},{"file":"c","count":"x"}]})"));
    ASSERT_EQ(s.entries.size(), 2u);
    EXPECT_EQ(s.entries[0].file, "a");
    EXPECT_EQ(s.entries[1].file, "c");
    EXPECT_EQ(s.entries[1].count, 1);
    // An object where a list belongs gives an empty list; it is not taken as a list of one.
    auto notList = Sample::fromJSON(
        JSONValue::parse(std::string(R"({"id":")") + kID + R"(","entries":{"file":"a"}})"));
    EXPECT_TRUE(notList.entries.empty());
}

TEST(RecordCoding, WholeListFailsOnOneBadElement) {
    // Unlike the lenient list of RecordReader, reading a vector as a value is all or nothing: one
    // text that is no UUID empties the whole result.
    EXPECT_FALSE(
        readJSON<std::vector<UUID>>(JSONValue::parse(std::string("[\"") + kID + "\", \"bad\"]")));
    EXPECT_EQ(
        readJSON<std::vector<UUID>>(JSONValue::parse(std::string("[\"") + kID + "\"]"))->size(),
        1u);
}

TEST(RecordCoding, EmptyOptionalsAreLeftOutAndDatesWrittenAsText) {
    Sample s;
    s.id = *UUID::parse(kID);
    auto text = makeLibraryJSONEncoder().encode(s.toJSON());
    EXPECT_EQ(text.find("null"), std::string::npos) << text;
    EXPECT_EQ(text.find("createdAt"), std::string::npos);
    EXPECT_NE(text.find("\"entries\": []"), std::string::npos) << "an empty list is still written";
    s.createdAt = sys_days{year{2024} / 5 / 1} + hours{12};
    text = makeLibraryJSONEncoder().encode(s.toJSON());
    EXPECT_NE(text.find("\"createdAt\": \"2024-05-01T12:00:00Z\""), std::string::npos) << text;
    EXPECT_NE(text.find(kID), std::string::npos) << "UUIDs in upper case";
    EXPECT_EQ(Sample::fromJSON(JSONValue::parse(text)).createdAt, s.createdAt);
}

TEST(RecordCoding, WholeNumbersMustFitTheirType) {
    EXPECT_EQ(readJSON<int64_t>(JSONValue(4.0)), 4);
    EXPECT_FALSE(readJSON<int64_t>(JSONValue(4.5)));
    // The largest int64_t is about 9.22e18, so the range must be tested before converting; casting
    // 1e19 would be undefined behaviour.
    EXPECT_FALSE(readJSON<int64_t>(JSONValue(1e19)));
    EXPECT_FALSE(readJSON<uint8_t>(JSONValue(256)));
    EXPECT_FALSE(readJSON<uint8_t>(JSONValue(-1)));
    EXPECT_EQ(readJSON<uint8_t>(JSONValue(255)), 255);
    // Booleans and numbers do not stand in for each other, in either direction.
    EXPECT_FALSE(readJSON<int>(JSONValue(true)));
    EXPECT_FALSE(readJSON<bool>(JSONValue(1)));
}

namespace {

// A value that writes a text of its own while the record holding it is printed.
struct WritesText {
    // Runs a complete second encoding while the outer record is still being printed, so state
    // shared between the two would spoil the outer text. The result is a string that itself holds
    // JSON, whose quotes need escaping once more.
    JSONValue toJSON() const {
        return JSONValue(makeLibraryJSONEncoder().encode(JSONValue(JSONArray{1, "inner"})));
    }
    static WritesText fromJSON(const JSONValue&) { return {}; }  // never read here
};

// A record printed straight from its fields, with the calls that could print differently
// from the value the same calls build.
struct Printed {
    std::string name = "a/b \"q\"\n";
    double level = 0.625;
    std::vector<bool> flags{true, false};
    std::optional<Date> when;
    std::vector<Printed> children;
    WritesText inner;
    JSONObject unknownFields;

    // Names only three of the keys set below. An unknown entry called "fixed" therefore gets past
    // this filter and meets a key that was already set, and both ways of writing must settle that
    // alike.
    static constexpr std::array<std::string_view, 3> ownKeys{"name", "level", "flags"};

    // Templated on the writer so that one sequence of calls can serve any type with set,
    // setUnknown and finish. Writer::Result is whatever finish returns; for RecordWriter that is a
    // JSONValue.
    template <class Writer>
    typename Writer::Result writeFields(Writer w) const {
        w.set("name", name);
        w.set("level", level);
        w.set("name", std::string("later ") + name);  // a later value for a key wins
        w.set("flags", flags);
        w.set("when", when);
        w.set("status", SongStatus::demo);
        w.set("whole", std::int64_t{3});
        w.set("fixed", true);
        w.set("made", JSONValue(JSONArray{1, "two"}));
        w.set("literal", "text");
        w.set("inner", inner);
        if (!children.empty()) w.set("children", children);
        w.setUnknown(unknownFields, ownKeys);
        return std::move(w).finish();
    }
    JSONValue toJSON() const { return writeFields(RecordWriter{}); }
    static Printed fromJSON(const JSONValue&) { return {}; }  // never read here
};

}  // namespace

TEST(RecordCoding, PrintedRecordsGiveTheBytesOfTheirValues) {
    Printed plain;
    Printed full;
    full.when = Date(seconds(1714564800));
    // JSON has no spelling for infinity, so both ways of writing must put the same thing in its
    // place.
    full.level = std::numeric_limits<double>::infinity();
    // In sorted order these keys fall before, among and after those of the record, and two of them
    // repeat a name that writeFields sets.
    full.unknownFields = {{"name", "theirs"}, {"a", JSONObject{}},
                          {"m", JSONArray{}}, {"zz", JSONObject{{"k", 1.5}}},
                          {"fixed", false},   {"level2", nullptr}};
    // The braces copy full before the assignment, so the nested copy has no children and the tree
    // ends one level down.
    full.children = {plain, full};
    Printed empty;
    empty.flags.clear();
    empty.children.push_back(empty);
    for (const Printed& record : {plain, full, empty})
        for (const JSONTextStyle style :
             {JSONTextStyle{}, JSONTextStyle{.pretty = false, .escapeSlashes = true}}) {
            const LibraryJSONEncoder encoder(style);
            EXPECT_EQ(encodeRecord(record, encoder), encoder.encode(record.toJSON()));
        }
}
