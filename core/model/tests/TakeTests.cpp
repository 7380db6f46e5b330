/*
 * Checks how a Take is read from JSON and written back. Reading throws only when there is no text
 * "file"; other fields fall back to a default, are clamped or are left unset when their value is
 * unusable. Unknown keys and unreadable beats are carried along so that writing returns them. The
 * small helpers at the top parse literals, and the last test sends a fully filled take through a
 * real file.
 */
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "core/model/LibraryJSON.h"
#include "core/model/RecordCoding.h"
#include "core/model/Take.h"
#include "core/testing/TempDir.h"

using namespace cadrillo;

namespace {

JSONValue json(std::string_view text) {
    return JSONValue::parse(text);
}

Take take(std::string_view text) {
    return Take::fromJSON(json(text));
}

// Expects an object, since the result of asObject is dereferenced directly.
std::set<std::string> keys(const JSONValue& v) {
    std::set<std::string> out;
    for (const auto& [k, _] : *v.asObject())
        out.insert(k);
    return out;
}

// Through the library writer and reader, as a record file would go.
JSONValue reencoded(const JSONValue& v) {
    // Encoding to text and decoding again shows that a value survives the written form and not
    // just the in-memory one.
    return makeLibraryJSONDecoder().decode(makeLibraryJSONEncoder().encode(v));
}

const char* const idA = "0A1B2C3D-0000-4000-8000-00000000000A";
const char* const idB = "0A1B2C3D-0000-4000-8000-00000000000B";

}  // namespace

TEST(Take, OnlyAFileGivesDefaultsAndTheEightAlwaysWrittenKeys) {
    Take t = take(R"({"file":"a.m4a"})");
    Take expected(stableUUID("take:a.m4a"), "a.m4a", "a", distantPast);
    EXPECT_EQ(t, expected);
    // Optional fields such as bpm or beats leave no key when unset, so the set is exactly the
    // eight fields that have a value in every take.
    EXPECT_EQ(keys(t.toJSON()),
              (std::set<std::string>{"createdAt", "file", "id", "imported", "latencyOffset",
                                     "layers", "starred", "title"}));
    EXPECT_EQ(*t.toJSON().find("createdAt"), JSONValue("0001-01-01T00:00:00Z"));
    // An empty layer list is written as [], unlike an unset timeline, which is left out.
    EXPECT_EQ(*t.toJSON().find("layers"), JSONValue(JSONArray{}));
}

// "file" must be text inside an object. An empty text still passes, because only the kind of the
// value is checked.
TEST(Take, FileIsTheOnlyRequiredField) {
    for (const char* bad : {R"({})", R"({"file":null})", R"({"file":7})", R"([{"file":"a"}])",
                            R"("a.m4a")", R"(null)"})
        EXPECT_THROW(take(bad), DecodingError) << bad;
    EXPECT_EQ(take(R"({"file":""})").file, "");
}

// The derived id depends on case, although reconciling treats names differing only in case as the
// same file. An id that is not a valid UUID, whatever its JSON kind, gives the derived one.
TEST(Take, DerivedIdTakesTheFileNameAsStored) {
    EXPECT_NE(take(R"({"file":"A.m4a"})").id, take(R"({"file":"a.m4a"})").id);
    for (const char* id : {R"("not-a-uuid")", "7", "null", R"("")"}) {
        auto text = std::string(R"({"file":"a.m4a","id":)") + id + "}";
        EXPECT_EQ(take(text).id, stableUUID("take:a.m4a")) << id;
    }
    EXPECT_EQ(take(std::string(R"({"file":"a.m4a","id":")") + idA + "\"}").id, *UUID::parse(idA));
}

// Unusable values are treated in two ways. A bpm outside 20 to 400 or a negative downbeatOffset
// leaves the field unset, while latencyOffset is clamped to 0 to 2 seconds, so 5 becomes 2 and -1
// becomes 0. Numbers given as text count as unusable in both. A timeline of the wrong kind is
// unset, but [] gives one that is present and empty.
TEST(Take, LenientFieldsFallBackOrClamp) {
    struct Case {
        const char* fields;
        // A predicate for each row lets a single table check fields of different types, including
        // those that must be unset.
        std::function<bool(const Take&)> holds;
    };
    const Case cases[] = {
        {R"("bpm":19)", [](const Take& t) { return !t.bpm; }},
        {R"("bpm":401)", [](const Take& t) { return !t.bpm; }},
        {R"("bpm":20)", [](const Take& t) { return t.bpm == MeterBPM(20); }},
        {R"("bpm":400)", [](const Take& t) { return t.bpm == MeterBPM(400); }},
        {R"("bpm":"120")", [](const Take& t) { return !t.bpm; }},
        {R"("bpm":120.5)", [](const Take& t) { return !t.bpm; }},
        {R"("latencyOffset":-1)", [](const Take& t) { return t.latencyOffset == Seconds(0); }},
        {R"("latencyOffset":0.5)", [](const Take& t) { return t.latencyOffset == Seconds(0.5); }},
        {R"("latencyOffset":5)", [](const Take& t) { return t.latencyOffset == Seconds(2); }},
        {R"("latencyOffset":"1")", [](const Take& t) { return t.latencyOffset == Seconds(0); }},
        {R"("downbeatOffset":0)", [](const Take& t) { return t.downbeatOffset == Seconds(0.0); }},
        {R"("downbeatOffset":-0.01)", [](const Take& t) { return !t.downbeatOffset; }},
        {R"("timeSignature":{"beats":6,"unit":8})",
         [](const Take& t) {
             return t.timeSignature == TimeSignature{6, 8};
         }},
        {R"("timeSignature":{"beats":4,"unit":0})", [](const Take& t) { return !t.timeSignature; }},
        {R"("timeSignature":{"beats":33,"unit":4})",
         [](const Take& t) { return !t.timeSignature; }},
        {R"("stemPart":"Drums")", [](const Take& t) { return !t.stemPart; }},
        {R"("stemPart":"drums")", [](const Take& t) { return t.stemPart == StemPart::drums; }},
        {R"("stemOf":"nope")", [](const Take& t) { return !t.stemOf; }},
        {R"("starred":"yes")", [](const Take& t) { return !t.starred; }},
        {R"("starred":true)", [](const Take& t) { return t.starred; }},
        {R"("imported":1)", [](const Take& t) { return !t.imported; }},
        {R"("title":null)", [](const Take& t) { return t.title == "a"; }},
        {R"("title":"")", [](const Take& t) { return t.title.empty(); }},
        {R"("createdAt":"yesterday")", [](const Take& t) { return t.createdAt == distantPast; }},
        {R"("createdAt":"0001-01-01T00:00:00Z")",
         [](const Take& t) { return t.createdAt == distantPast; }},
        {R"("createdAt":"2024-05-01T12:00:00Z")",
         [](const Take& t) { return ISO8601::format(t.createdAt) == "2024-05-01T12:00:00Z"; }},
        {R"("createdAt":"9999-12-31T23:59:59Z")",
         [](const Take& t) { return t.createdAt == distantPast; }},
        {R"("chordTimeline":null)", [](const Take& t) { return !t.chordTimeline; }},
        {R"("chordTimeline":{})", [](const Take& t) { return !t.chordTimeline; }},
        {R"("chordTimeline":[])",
         [](const Take& t) { return t.chordTimeline && t.chordTimeline->empty(); }},
        {R"("lyricTimeline":"x")", [](const Take& t) { return !t.lyricTimeline; }},
    };
    for (const auto& c : cases) {
        // The fragment is spliced in after a fixed file name; the row with a null title relies on
        // it to get "a".
        auto text = std::string(R"({"file":"a.m4a",)") + c.fields + "}";
        Take t = take(text);
        EXPECT_TRUE(c.holds(t)) << c.fields;
        // A bad value is not kept anywhere.
        EXPECT_TRUE(t.unknownFields.empty()) << c.fields;
    }
}

// Of the five elements, the one without a takeId and the plain text are skipped. The rest keep
// their order: a missing gain reads as 1, 3 is clamped to 2 and -1 to 0. The same take may appear
// in more than one layer.
TEST(Take, LayersSkipElementsThatDoNotReadAndClampGain) {
    auto text = std::string(R"({"file":"a","layers":[{"gain":0.5},{"takeId":")") + idA +
                R"("},"junk",{"takeId":")" + idB + R"(","gain":3},{"takeId":")" + idA +
                R"(","gain":-1}]})";
    Take t = take(text);
    ASSERT_EQ(t.layers.size(), 3u);
    EXPECT_EQ(t.layers[0], (TakeLayer{*UUID::parse(idA), 1}));
    EXPECT_EQ(t.layers[1], (TakeLayer{*UUID::parse(idB), 2}));
    EXPECT_EQ(t.layers[2], (TakeLayer{*UUID::parse(idA), 0}));
}

// A bad element costs only itself, not the list. Here the text and the span with start and end
// both 0 are dropped, leaving Am and G.
TEST(Take, TimelinesKeepGoodElementsAroundBadOnesAndWriteEmptyLists) {
    Take t = take(R"({"file":"a","chordTimeline":[
        {"start":0,"end":1,"chord":"Am"}, "not a span", {"start":0,"end":0,"chord":"C"},
        {"start":1,"end":2,"chord":"G","shape":"320003","fixed":true}],
        "lyricTimeline":[]})");
    ASSERT_TRUE(t.chordTimeline);
    ASSERT_EQ(t.chordTimeline->size(), 2u);
    EXPECT_EQ((*t.chordTimeline)[0].chord, "Am");
    EXPECT_EQ((*t.chordTimeline)[1], (ChordSpan{Seconds(1), Seconds(2), "G", "320003", true}));
    auto out = t.toJSON();
    // Present but empty and not present are different states, and writing has to keep them apart:
    // [] for the first, no key for the second.
    EXPECT_EQ(*out.find("lyricTimeline"), JSONValue(JSONArray{}));
    EXPECT_EQ(take(R"({"file":"a"})").toJSON().find("chordTimeline"), nullptr);
}

// Beats fail to read when they are not an object, when times repeat ([1,1]) or when barOne is
// missing. The raw value then goes to unreadBeats, so that loading and saving a record does not
// lose it.
TEST(Take, BeatsThatDoNotReadAreWrittenBackUntilReplaced) {
    for (const char* raw : {R"("text")", "null", "[1,2]", R"({"times":[1,1],"barOne":0})",
                            R"({"times":[1,2]})", "7"}) {
        Take t = take(std::string(R"({"file":"a","beats":)") + raw + "}");
        EXPECT_FALSE(t.beats) << raw;
        // Even a JSON null counts as a stored value here, so the optional is filled and null is
        // written back.
        ASSERT_TRUE(t.unreadBeats) << raw;
        EXPECT_EQ(*t.toJSON().find("beats"), json(raw)) << raw;
        // Setting readable beats is enough to replace the raw value: toJSON prefers them, and
        // unreadBeats need not be cleared first.
        t.beats = BeatMap::make({Seconds(0.5), Seconds(1.0)}, 0);
        EXPECT_EQ(*t.toJSON().find("beats"), t.beats->toJSON()) << raw;
    }
    Take good = take(R"({"file":"a","beats":{"times":[1,2],"barOne":5}})");
    ASSERT_TRUE(good.beats);
    // An index of 5 lies beyond the two beats. It is brought into range as 1 and does not make the
    // beats unreadable.
    EXPECT_EQ(good.beats->barOne, 1);
    EXPECT_FALSE(good.unreadBeats);
}

TEST(Take, UnknownKeysSurviveAndOwnKeysWin) {
    auto stored = json(std::string(R"({"file":"a.m4a","id":")") + idA + R"(",
        "extra":{"z":[1,{"deep":null}],"a":7}, "unknownFields":true, "n":7,
        "beats":{"times":[0.5,1],"barOne":0,"from":"click","kept":{"x":1}},
        "layers":[{"takeId":")" +
                       idB + R"(","gain":0.5,"dropped":1}]})");
    Take t = Take::fromJSON(stored);
    // The three are "extra", "n" and a key that happens to be called "unknownFields", which gets
    // no special treatment. The extra key inside beats is kept by the beat map itself, as the next
    // check shows.
    EXPECT_EQ(t.unknownFields.size(), 3u);
    EXPECT_EQ(t.beats->unknownFields.at("kept"), json(R"({"x":1})"));
    auto back = reencoded(t.toJSON());
    EXPECT_EQ(*back.find("extra"), *stored.find("extra"));
    EXPECT_EQ(*back.find("unknownFields"), JSONValue(true));
    EXPECT_EQ(*back.find("n"), JSONValue(7));
    EXPECT_EQ(*back.find("beats")->find("kept"), json(R"({"x":1})"));
    // A layer keeps no keys of its own.
    EXPECT_EQ(back.find("layers")->asArray()->at(0).find("dropped"), nullptr);

    // Places the names of known fields among the unknown ones. The take's own values must win, or
    // a stray entry could change its title or point it at another file.
    t.unknownFields["title"] = JSONValue("shadow");
    t.unknownFields["file"] = JSONValue("../elsewhere");
    EXPECT_EQ(*t.toJSON().find("title"), JSONValue("a"));
    EXPECT_EQ(*t.toJSON().find("file"), JSONValue("a.m4a"));
}

TEST(Take, EqualityCoversUnknownFieldsAndUnreadBeats) {
    Take a = take(R"({"file":"a"})");
    Take b = a;
    b.unknownFields["x"] = JSONValue(1);
    EXPECT_NE(a, b);
    b = a;
    // This makes the optional hold a JSON null, which is not the same as an empty optional, so the
    // takes must differ.
    b.unreadBeats.emplace(nullptr);
    EXPECT_NE(a, b);
}

// Sets the optional fields as well, since one left unset could be lost in writing unnoticed. A new
// field of Take should be given a value here too.
TEST(Take, AFullRecordFileReadsBackEqual) {
    Take t(*UUID::parse(idA), "Take 1.m4a", "Take 1", *ISO8601::parse("2024-05-01T12:00:00Z"));
    t.starred = true;
    t.bpm = MeterBPM(96);
    t.timeSignature = TimeSignature{6, 8};
    t.downbeatOffset = Seconds(0.25);
    t.layers = {{*UUID::parse(idB), 0.75}};
    t.latencyOffset = Seconds(0.012);
    t.imported = true;
    t.stemOf = *UUID::parse(idB);
    t.stemPart = StemPart::vocals;
    t.chordTimeline =
        std::vector<ChordSpan>{{Seconds(0), Seconds(1.5), "Am7", std::nullopt, false}};
    t.lyricTimeline = std::vector<LyricLineTiming>{{"hello there",
                                                    Seconds(0.5),
                                                    Seconds(1.5),
                                                    {Seconds(0.5), Seconds(1.0)},
                                                    {true, false},
                                                    true}};
    t.beats =
        BeatMap::make({Seconds(0.5), Seconds(1.0), Seconds(1.5)}, 1, BeatMap::Origin::drums, true);
    t.unknownFields["later"] = json(R"({"a":[1,2.5,"x"]})");

    testsupport::TempDir dir;
    testsupport::writeFile(dir / "take.json", makeLibraryJSONEncoder().encode(t.toJSON()));
    auto read = makeLibraryJSONDecoder().decode(testsupport::readFile(dir / "take.json"));
    // Comparing the JSON first tells a loss in the encoder or decoder from a loss in
    // Take::fromJSON, which the next line covers.
    EXPECT_EQ(read, t.toJSON());
    EXPECT_EQ(Take::fromJSON(read), t);
}
