/*
 * Checks how a song record is read from JSON, queried, edited and written back. Most reading tests
 * start from the shared full song, replace one key and look at the record that comes out: a bad
 * field falls back to a default, whereas a missing or bad id refuses the whole record. Written
 * records are read again to show that nothing is lost, unknown keys included. The later tests edit
 * a record in memory and check section order, custom section files, the follow switch and the
 * choice of click part.
 */
#include <gtest/gtest.h>

#include <functional>

#include "core/model/FileNaming.h"
#include "core/model/LibraryJSON.h"
#include "core/model/SongMeta.h"
#include "core/model/UserError.h"
#include "core/model/tests/SongFixtures.h"
#include "core/testing/TempDir.h"

using namespace cadrillo;
using namespace cadrillo::testfixtures;
using cadrillo::testsupport::readFile;
using cadrillo::testsupport::TempDir;
using cadrillo::testsupport::writeFile;

namespace {

// Goes through the library decoder rather than plain JSONValue::parse, so the tests read text the
// way the file round trip does.
JSONValue parse(std::string_view text) {
    return makeLibraryJSONDecoder().decode(text);
}

// The value must hold an object, since the pointer is dereferenced unchecked. The result refers
// into the value itself, so changes made through it change the caller's JSON.
JSONObject& object(JSONValue& v) {
    return *v.asObject();
}

// The full song with one top-level key replaced.
JSONValue fullSongWith(std::string_view key, JSONValue value) {
    // Each call parses a fresh copy, so one case can't leak its replaced key into the next.
    auto v = parse(kFullSong);
    object(v).insert_or_assign(std::string(key), std::move(value));
    return v;
}

// Sets the order directly instead of through addSection, which lets a case start from duplicates
// or from names such as "x" that addSection might turn down.
SongMeta songWithOrder(std::vector<std::string> order) {
    SongMeta song(UUID::random(), "Song");
    song.sectionOrder = std::move(order);
    return song;
}

}  // namespace

// A new song starts at format version 1 with three visible sections. The optional fields must
// start unset rather than hold a default, because toJSON leaves out keys that are unset.
TEST(SongMeta, ConstructorDefaults) {
    SongMeta song(*UUID::parse(kSongID), "New Song");
    EXPECT_EQ(song.formatVersion, 1);
    EXPECT_EQ(song.title, "New Song");
    EXPECT_EQ(song.status, SongStatus::idea);
    EXPECT_EQ(song.timeSignature, TimeSignature::fourFour);
    EXPECT_EQ(song.subdivision, Subdivision::none);
    EXPECT_EQ(song.sectionOrder, (std::vector<std::string>{"lyrics", "checklist", "takes"}));
    EXPECT_FALSE(song.bpm || song.key || song.artFile || song.currentTakeID || song.chordsTakeID ||
                 song.follow || song.corkboard);
    EXPECT_TRUE(song.unknownFields.empty());
    EXPECT_EQ(SongMeta::fileName, "song.json");
    EXPECT_EQ(SongMeta::folderExtension, "cwso");
}

// The fixture uses values that differ from the defaults, such as format version 2 and a 6/8 meter,
// so a field the reader skipped would show up as a mismatch.
TEST(SongMeta, ReadsEveryField) {
    auto song = SongMeta::fromJSON(parse(kFullSong));
    EXPECT_EQ(song.formatVersion, 2);
    EXPECT_EQ(song.title, "Night Drive");
    EXPECT_EQ(song.status, SongStatus::demo);
    EXPECT_EQ(song.bpm, MeterBPM(96));
    EXPECT_EQ(song.key, "A minor");
    EXPECT_EQ(song.timeSignature, (TimeSignature{6, 8}));
    EXPECT_EQ(song.subdivision, Subdivision::triplets);
    EXPECT_EQ(song.accents,
              (std::vector{BeatAccent::accent, BeatAccent::normal, BeatAccent::mute}));
    EXPECT_EQ(song.customSections,
              (std::vector{CustomSection{"custom-1a2b3c4d", "Bridge ideas", "Bridge ideas.md"}}));
    EXPECT_EQ(song.artFile, "cover.png");
    ASSERT_EQ(song.takes.size(), 2u);
    // The second take in the fixture has no id, so the reader derives one from its file name. The
    // same file name has to give the same id, or this comparison would fail.
    EXPECT_EQ(song.takes[1].id, Take::defaultID("Take 2.m4a"));
    ASSERT_EQ(song.parts.size(), 1u);
    EXPECT_TRUE(song.parts[0].asClick);
    ASSERT_EQ(song.tabs.size(), 1u);
    EXPECT_EQ(song.currentTakeID, UUID::parse(kTake1));
    // The switch is optional: this passes only when it is set to false, not when it is unset. The
    // two differ, because an unset switch leaves the answer to the current take's timelines.
    EXPECT_EQ(song.follow, false);
    ASSERT_TRUE(song.corkboard);
    EXPECT_TRUE(song.corkboard->on);
    // The two top-level leftovers are "mood" and "rating". Unknown keys inside takes, parts, tabs
    // and the corkboard stay with those records and are not counted here.
    EXPECT_EQ(song.unknownFields.size(), 2u);
}

// A bad tempo, meter or status falls back to its default while every other field,
// the nested records included, reads as it would have.
TEST(SongMeta, BadValuesFallBackWhileEverythingElseSurvives) {
    const auto reference = SongMeta::fromJSON(parse(kFullSong));
    // Each case names the key to replace, the value to store under it, and the change that turns
    // the reference record into the expected one.
    struct Case {
        const char* key;
        JSONValue stored;
        std::function<void(SongMeta&)> fallback;
    };
    auto noBPM = [](SongMeta& s) { s.bpm.reset(); };
    auto fourFour = [](SongMeta& s) { s.timeSignature = TimeSignature::fourFour; };
    auto idea = [](SongMeta& s) { s.status = SongStatus::idea; };
    // The tempo limits are tested from both sides: 19 and 401 give no tempo, 20 and 400 are kept.
    // A fraction such as 120.5 is refused, not rounded. A meter has to read and also be valid, so
    // 0/4 falls back to 4/4 even though it reads as a pair of numbers.
    const Case cases[] = {
        {"bpm", JSONValue(401), noBPM},
        {"bpm", JSONValue(19), noBPM},
        {"bpm", JSONValue(120.5), noBPM},
        {"bpm", JSONValue("fast"), noBPM},
        {"bpm", JSONValue(nullptr), noBPM},
        {"bpm", JSONValue(20), [](SongMeta& s) { s.bpm = MeterBPM(20); }},
        {"bpm", JSONValue(400), [](SongMeta& s) { s.bpm = MeterBPM(400); }},
        {"timeSignature", parse(R"({"beats":0,"unit":4})"), fourFour},
        {"timeSignature", parse(R"({"beats":4,"unit":3})"), fourFour},
        {"timeSignature", parse(R"({"beats":4})"), fourFour},
        {"timeSignature", parse(R"({"beats":4.5,"unit":4})"), fourFour},
        {"timeSignature", JSONValue("3/4"), fourFour},
        {"timeSignature", parse(R"({"beats":3,"unit":4,"extra":1})"),
         [](SongMeta& s) {
             // An extra key inside the meter object does no harm; the two known numbers still
             // read.
             s.timeSignature = {3, 4};
         }},
        {"status", JSONValue("Writing"), idea},
        {"status", JSONValue(3), idea},
        {"status", JSONValue("writing"), [](SongMeta& s) { s.status = SongStatus::writing; }},
    };
    for (const auto& c : cases) {
        // Comparing whole records catches damage to neighbouring fields as well. For a tempo of
        // 401 the expected record is the reference with no tempo, not with the fixture's 96.
        auto expected = reference;
        c.fallback(expected);
        auto song = SongMeta::fromJSON(fullSongWith(c.key, c.stored));
        EXPECT_EQ(song, expected) << c.key << " = " << makeLibraryJSONEncoder().encode(c.stored);
    }
    // Written again, a tempo that did not read is gone.
    auto written = SongMeta::fromJSON(fullSongWith("bpm", JSONValue(401))).toJSON();
    // The key must be absent, not null: the bad 401 is neither kept as an unknown field nor
    // written out as a tempo.
    EXPECT_EQ(written.find("bpm"), nullptr);
}

// Each check looks at one field only, since the fallbacks differ: some fields become unset, some
// lists become empty, and others take a default value. A missing or mistyped value is told apart
// from an empty one, so an empty title stays empty while the number 5 turns into "Untitled".
TEST(SongMeta, OtherFieldsFallBackLeniently) {
    struct Case {
        const char* key;
        JSONValue stored;
        std::function<bool(const SongMeta&)> check;
    };
    const Case cases[] = {
        {"formatVersion", JSONValue("2"), [](const SongMeta& s) { return s.formatVersion == 1; }},
        {"title", JSONValue(5), [](const SongMeta& s) { return s.title == "Untitled"; }},
        {"title", JSONValue(""), [](const SongMeta& s) { return s.title.empty(); }},
        {"key", JSONValue(""), [](const SongMeta& s) { return s.key == ""; }},
        {"subdivision", JSONValue("Eighths"),
         [](const SongMeta& s) { return s.subdivision == Subdivision::none; }},
        {"accents", parse(R"(["accent", 1, "loud", "mute"])"),
         [](const SongMeta& s) {
             // Bad entries are dropped one by one and the rest keep their order: of "accent", 1,
             // "loud" and "mute", the first and last remain. A value that is no array at all gives
             // an empty list.
             return s.accents == std::vector{BeatAccent::accent, BeatAccent::mute};
         }},
        {"accents", JSONValue("accent"), [](const SongMeta& s) { return s.accents.empty(); }},
        {"sectionOrder", JSONValue(nullptr),
         [](const SongMeta& s) {
             // Null counts as no order and brings back the default sections. An empty array is a
             // real choice, a song with no visible sections, and stays empty.
             return s.sectionOrder == std::vector<std::string>{"lyrics", "checklist", "takes"};
         }},
        {"sectionOrder", JSONValue("lyrics"),
         [](const SongMeta& s) {
             return s.sectionOrder == std::vector<std::string>{"lyrics", "checklist", "takes"};
         }},
        {"sectionOrder", parse("[]"), [](const SongMeta& s) { return s.sectionOrder.empty(); }},
        {"sectionOrder", parse(R"(["takes", "lyrics", 3, "takes"])"),
         [](const SongMeta& s) {
             // The number is skipped and the second "takes" is dropped, so four stored entries
             // become two, in the order they first appeared.
             return s.sectionOrder == std::vector<std::string>{"takes", "lyrics"};
         }},
        {"customSections",
         parse(R"([{"id":"c1","title":"A","file":"A.md"}, {"id":"c2","title":3,"file":"B.md"}])"),
         [](const SongMeta& s) {
             // A custom section needs its title to be a string, so the entry titled 3 disappears
             // and its neighbour stays.
             return s.customSections.size() == 1 && s.customSections[0].id == "c1";
         }},
        {"tabs", parse(R"({"file":"Riff.tab"})"), [](const SongMeta& s) { return s.tabs.empty(); }},
        {"currentTakeID", JSONValue("take-1"), [](const SongMeta& s) { return !s.currentTakeID; }},
        {"follow", JSONValue("yes"), [](const SongMeta& s) { return !s.follow; }},
        {"corkboard", parse("[]"), [](const SongMeta& s) { return !s.corkboard; }},
        {"artFile", JSONValue(false), [](const SongMeta& s) { return !s.artFile; }},
    };
    for (const auto& c : cases) {
        auto song = SongMeta::fromJSON(fullSongWith(c.key, c.stored));
        EXPECT_TRUE(c.check(song)) << c.key << " = " << makeLibraryJSONEncoder().encode(c.stored);
        EXPECT_EQ(song.takes.size(), 2u) << c.key;  // the rest is untouched
    }
}

// A damaged entry costs only itself. A take must be an object, so the bare string "B.m4a" is
// skipped; a part also needs a file, so the entry with just a title goes along with the number 7.
TEST(SongMeta, ListsSkipElementsThatDoNotRead) {
    auto v = parse(kFullSong);
    object(v)["takes"] = parse(R"([{"file":"A.m4a"}, "B.m4a", {"file":"C.m4a"}])");
    object(v)["parts"] = parse(R"([{"file":"A.mid"}, {"title":"no file"}, 7, {"file":"C.mid"}])");
    auto song = SongMeta::fromJSON(v);
    // Asserted before indexing, so a wrong count ends the test instead of reading past the end of
    // the vector.
    ASSERT_EQ(song.takes.size(), 2u);
    EXPECT_EQ(song.takes[0].file, "A.m4a");
    EXPECT_EQ(song.takes[1].file, "C.m4a");
    ASSERT_EQ(song.parts.size(), 2u);
    EXPECT_EQ(song.parts[1].file, "C.mid");
}

// The id is the one field here without a fallback. Without a well-formed one, or without an object
// to look in, the reader throws instead of making up a new identity for the song.
TEST(SongMeta, DoesNotReadWithoutObjectOrID) {
    auto noID = parse(kFullSong);
    object(noID).erase("id");
    for (const auto& v : {parse("[]"), parse("null"), noID, fullSongWith("id", JSONValue("nope")),
                          fullSongWith("id", JSONValue(nullptr))})
        EXPECT_THROW(SongMeta::fromJSON(v), DecodingError);
}

TEST(SongMeta, WritesOptionalKeysOnlyWhenSet) {
    SongMeta song(*UUID::parse(kSongID), "S");
    auto json = song.toJSON();
    for (const char* key :
         {"formatVersion", "id", "title", "status", "timeSignature", "subdivision", "accents",
          "sectionOrder", "customSections", "takes", "parts"})
        EXPECT_NE(json.find(key), nullptr) << key;
    for (const char* key :
         {"bpm", "key", "artFile", "tabs", "currentTakeID", "chordsTakeID", "follow", "corkboard"})
        EXPECT_EQ(json.find(key), nullptr) << key;
    // Searches the encoded text, so a null nested anywhere in the record would fail as well, not
    // just one at the top level.
    EXPECT_EQ(makeLibraryJSONEncoder().encode(json).find("null"), std::string::npos);

    // Tabs are left out while the list is empty and appear with the first entry, whereas an empty
    // takes or parts list is still written.
    song.tabs.push_back(TabPartRef{UUID::random(), "Riff", "Riff.tab", {}});
    EXPECT_NE(song.toJSON().find("tabs"), nullptr);

    // An unknown entry named like an own key never replaces the own field.
    song.unknownFields.emplace("title", JSONValue("Other"));
    EXPECT_EQ(*song.toJSON().find("title"), JSONValue("S"));
}

// A real "song.json" written by this code reads back as the same JSON and record.
TEST(SongMeta, FileRoundTrip) {
    // The directory must outlive both the write and the read below, so it is declared first and
    // lives until the end of the test.
    TempDir dir;
    const auto song = SongMeta::fromJSON(parse(kFullSong));
    const auto written = song.toJSON();
    writeFile(dir / "song.json", makeLibraryJSONEncoder().encode(written));

    const auto readBack = parse(readFile(dir / "song.json"));
    // Three comparisons follow: the file holds the same JSON, the JSON gives an equal record, and
    // that record writes the same JSON again. A field lost in both directions would pass the last
    // one alone.
    EXPECT_EQ(readBack, written);
    const auto again = SongMeta::fromJSON(readBack);
    EXPECT_EQ(again, song);
    EXPECT_EQ(again.toJSON(), written);
}

// Passes the record through encoded text, then compares each unknown key with the original at its
// own level. Reading back only known fields would not notice one that had been dropped.
TEST(SongMeta, UnknownKeysSurviveAtEveryLevel) {
    const auto original = parse(kFullSong);
    const auto written =
        parse(makeLibraryJSONEncoder().encode(SongMeta::fromJSON(original).toJSON()));

    // Follows a path of steps down the value. Under an array a step is read as an index, so "0"
    // picks the first element; elsewhere it is a key. A missing step gives null, and the check at
    // the top of the loop stops the walk there.
    auto at = [](const JSONValue& root, std::vector<std::string> path) -> const JSONValue* {
        const JSONValue* v = &root;
        for (const auto& step : path) {
            if (!v) return nullptr;
            if (v->isArray()) {
                auto i = std::stoul(step);
                v = i < v->asArray()->size() ? &(*v->asArray())[i] : nullptr;
            } else {
                v = v->find(step);
            }
        }
        return v;
    };
    const std::vector<std::vector<std::string>> kept = {
        {"mood"},
        {"rating"},
        {"takes", "0", "mic"},
        {"takes", "0", "beats", "grid"},
        {"parts", "0", "colour"},
        {"tabs", "0", "capoHint"},
        {"corkboard", "zoom"},
    };
    for (const auto& path : kept) {
        // Checked in the original first, so a mistyped path or a changed fixture fails here rather
        // than looking like a key lost in writing.
        ASSERT_NE(at(original, path), nullptr) << path.back();
        ASSERT_NE(at(written, path), nullptr) << path.back();
        EXPECT_EQ(*at(written, path), *at(original, path)) << path.back();
    }
    EXPECT_EQ(*at(written, {"rating"}), JSONValue(7));
    const auto text = makeLibraryJSONEncoder().encode(written);
    // An unknown whole number has to print as 7 and not as 7.0. The match also fixes the space
    // after the colon and needs the trailing comma, so some key must follow "rating" in the
    // output.
    EXPECT_NE(text.find("\"rating\": 7,"), std::string::npos);
}

// Stored names are outside input: records keep whatever they hold, and only the
// join to a folder refuses the ones that are no plain component.
TEST(SongMeta, UnsafeStoredNamesStillReadAndAreRejectedAtTheJoin) {
    // An empty name, a parent step and two names with a slash. The same name goes into every field
    // that stores one, so the five record kinds are tested together.
    for (const std::string name : {"", "..", "../x", "a/b"}) {
        auto v = parse(kFullSong);
        JSONValue n(name);
        object(v)["artFile"] = n;
        object(v)["customSections"] = JSONValue(JSONArray{JSONValue(JSONObject{
            {"id", JSONValue("custom-1a2b3c4d")}, {"title", JSONValue("Bridge")}, {"file", n}})});
        object(v)["takes"] = JSONValue(JSONArray{JSONValue(JSONObject{{"file", n}})});
        object(v)["parts"] = JSONValue(JSONArray{JSONValue(JSONObject{{"file", n}})});
        object(v)["tabs"] = JSONValue(JSONArray{JSONValue(JSONObject{{"file", n}})});

        auto song = SongMeta::fromJSON(v);
        EXPECT_EQ(song.artFile, name);
        ASSERT_EQ(song.customSections.size(), 1u);
        // The lookup hands back the stored name unchanged, even when it is empty. Callers
        // therefore have to go through joinStoredName before they use it as a path.
        EXPECT_EQ(song.sectionFileName("custom-1a2b3c4d"), name);
        ASSERT_EQ(song.takes.size(), 1u);
        ASSERT_EQ(song.parts.size(), 1u);
        ASSERT_EQ(song.tabs.size(), 1u);
        for (const auto& stored : {*song.artFile, song.customSections[0].file, song.takes[0].file,
                                   song.parts[0].file, song.tabs[0].file}) {
            EXPECT_EQ(stored, name);
            EXPECT_FALSE(FileNaming::isPlainComponent(stored)) << name;
            // The join answers with no path instead of a repaired one, so a bad name can't quietly
            // point at some other file.
            EXPECT_EQ(FileNaming::joinStoredName("/library/Song.cwso", stored), std::nullopt)
                << name;
        }
        // Nothing is lost on the next write.
        EXPECT_EQ(SongMeta::fromJSON(song.toJSON()), song);
    }
}

// Built-in sections have fixed titles, and only some of them have a file of their own. An id that
// matches nothing is its own title and has no file, as "gone" shows.
TEST(SongMeta, SectionTitlesAndFiles) {
    auto song = SongMeta::fromJSON(parse(kFullSong));
    song.customSections.push_back(
        {"custom-1a2b3c4d", "Shadowed", "Other.md"});  // the first one wins
    struct Case {
        std::string id;
        std::string title;
        std::optional<std::string> file;
    };
    const Case cases[] = {
        {"lyrics", "Lyrics", "lyrics.md"}, {"chordShapes", "Chord Shapes", "chord-shapes.md"},
        {"parts", "DAW", std::nullopt},    {"takes", "Takes", std::nullopt},
        {"tabs", "Tabs", std::nullopt},    {"custom-1a2b3c4d", "Bridge ideas", "Bridge ideas.md"},
        {"gone", "gone", std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(song.sectionTitle(c.id), c.title) << c.id;
        EXPECT_EQ(song.sectionFileName(c.id), c.file) << c.id;
    }
}

// Hidden means known but absent from sectionOrder. The built-in sections come first and the custom
// ones after them; the fixture's own custom section is already in the order, so only the added
// "custom-2" is listed.
TEST(SongMeta, HiddenSections) {
    auto song = SongMeta::fromJSON(parse(kFullSong));
    song.customSections.push_back({"custom-2", "Outro", "Outro.md"});
    EXPECT_EQ(song.hiddenSections(), (std::vector<std::string>{"checklist", "chords", "notes",
                                                               "chordShapes", "custom-2"}));
}

// Starts each case from a bare order, applies one edit and compares the whole order, so an edit
// that also shifts other sections is caught.
TEST(SongMeta, AddRemoveAndMoveSections) {
    struct Case {
        std::vector<std::string> order;
        std::function<void(SongMeta&)> change;
        std::vector<std::string> expected;
    };
    // An added section lands near its usual neighbours: "checklist" goes after "lyrics" even when
    // "takes" comes first, and "parts" goes before "tabs". Adding one that is present or unknown
    // changes nothing, and removing takes out every duplicate. A move swaps two entries and stops
    // at the ends: sending "c" far forward gives c, b, a, not c, a, b. The INT64 limits show that
    // the offset must not overflow when it is added to an index.
    const Case cases[] = {
        {{"lyrics", "checklist", "takes"},
         [](SongMeta& s) { s.addSection("chords"); },
         {"lyrics", "checklist", "takes", "chords"}},
        {{"takes", "lyrics"},
         [](SongMeta& s) { s.addSection("checklist"); },
         {"takes", "lyrics", "checklist"}},
        {{"chords", "notes"},
         [](SongMeta& s) { s.addSection("lyrics"); },
         {"lyrics", "chords", "notes"}},
        {{"x", "tabs"}, [](SongMeta& s) { s.addSection("parts"); }, {"x", "parts", "tabs"}},
        {{}, [](SongMeta& s) { s.addSection("notes"); }, {"notes"}},
        {{"lyrics"}, [](SongMeta& s) { s.addSection("lyrics"); }, {"lyrics"}},
        {{"lyrics"}, [](SongMeta& s) { s.addSection("Lyrics"); }, {"lyrics"}},
        {{"lyrics"}, [](SongMeta& s) { s.addSection("custom-9"); }, {"lyrics"}},
        {{"lyrics"},
         [](SongMeta& s) {
             // The same id was ignored in the case before; it is accepted once a custom section
             // with that id exists.
             s.customSections.push_back({"custom-9", "Nine", "Nine.md"});
             s.addSection("custom-9");
         },
         {"lyrics", "custom-9"}},
        {{"lyrics", "takes", "lyrics"}, [](SongMeta& s) { s.removeSection("lyrics"); }, {"takes"}},
        {{"a", "b", "c"}, [](SongMeta& s) { s.moveSection("a", -1); }, {"a", "b", "c"}},
        {{"a", "b", "c"}, [](SongMeta& s) { s.moveSection("a", 1); }, {"b", "a", "c"}},
        {{"a", "b", "c"}, [](SongMeta& s) { s.moveSection("c", 1); }, {"a", "b", "c"}},
        {{"a", "b", "c"}, [](SongMeta& s) { s.moveSection("c", INT64_MIN); }, {"c", "b", "a"}},
        {{"a", "b", "c"}, [](SongMeta& s) { s.moveSection("a", INT64_MAX); }, {"c", "b", "a"}},
        {{"a", "b", "c"}, [](SongMeta& s) { s.moveSection("z", 1); }, {"a", "b", "c"}},
    };
    for (const auto& c : cases) {
        auto song = songWithOrder(c.order);
        c.change(song);
        EXPECT_EQ(song.sectionOrder, c.expected);
    }
}

// The title is kept as typed, and only the file name is adapted: a slash becomes a dash, an empty
// title becomes "Untitled", and a taken name gets the next free number. Names are compared without
// regard to case, so "bridge.MD" blocks "Bridge.md". "Chord-Shapes" gets a number with no custom
// section present, because the built-in chord shapes section uses chord-shapes.md.
TEST(SongMeta, AddCustomSectionPicksAFreeFileName) {
    struct Case {
        std::vector<std::string> existingFiles;
        std::string title;
        std::string file;
    };
    const Case cases[] = {
        {{}, "Notes", "Notes 2.md"},
        {{}, "", "Untitled.md"},
        {{}, "Bridge/Outro", "Bridge-Outro.md"},
        {{"bridge.MD"}, "Bridge", "Bridge 2.md"},
        {{"Bridge.md", "BRIDGE 2.md"}, "Bridge", "Bridge 3.md"},
        {{}, "Chord-Shapes", "Chord-Shapes 2.md"},
    };
    for (const auto& c : cases) {
        auto song = songWithOrder({"lyrics"});
        for (std::size_t i = 0; i < c.existingFiles.size(); ++i)
            song.customSections.push_back({"custom-" + std::to_string(i), "T", c.existingFiles[i]});
        auto section = song.addCustomSection(c.title);
        EXPECT_EQ(section.file, c.file) << c.title;
        EXPECT_EQ(section.title, c.title);
        // The id is "custom-" with 7 characters plus 8 lowercase hex digits, 15 in all. The search
        // below starts at index 7 to skip the prefix.
        ASSERT_EQ(section.id.size(), 15u);
        EXPECT_TRUE(section.id.starts_with("custom-"));
        EXPECT_EQ(section.id.find_first_not_of("0123456789abcdef", 7), std::string::npos)
            << section.id;
        // The returned section is also stored: it is last in the custom list, and its id is last
        // in the visible order.
        EXPECT_EQ(song.customSections.back(), section);
        EXPECT_EQ(song.sectionOrder.back(), section.id);
    }
}

TEST(SongMeta, FollowIsOn) {
    auto base = SongMeta::fromJSON(parse(kFullSong));
    // The fixture stores the switch as off, which would decide every case. Clearing it lets the
    // timelines of the current take decide.
    base.follow.reset();
    const auto take1 = *UUID::parse(kTake1);
    struct Case {
        const char* name;
        std::function<void(SongMeta&)> change;
        bool on;
    };
    // A switch that is set wins either way. Otherwise the current take must exist and have a chord
    // or lyric timeline; one that is present but empty counts, as the fixture's empty chord list
    // does in the first case.
    const Case cases[] = {
        {"current take has an empty chord timeline", [](SongMeta&) {}, true},
        {"switch set off wins", [](SongMeta& s) { s.follow = false; }, false},
        {"switch set on wins",
         [](SongMeta& s) {
             s.currentTakeID.reset();
             s.follow = true;
         },
         true},
        {"no current take", [](SongMeta& s) { s.currentTakeID.reset(); }, false},
        {"current take unknown", [](SongMeta& s) { s.currentTakeID = UUID::random(); }, false},
        {"no timelines", [](SongMeta& s) { s.takes[0].chordTimeline.reset(); }, false},
        {"lyric timeline only",
         [](SongMeta& s) {
             s.takes[0].chordTimeline.reset();
             s.takes[0].lyricTimeline.emplace();
         },
         true},
    };
    for (const auto& c : cases) {
        auto song = base;
        // The cases edit takes[0] and expect that to affect the current take, which holds only
        // while the current id is that of the first take.
        ASSERT_EQ(song.currentTakeID, take1);
        c.change(song);
        EXPECT_EQ(song.followIsOn(), c.on) << c.name;
    }
}

// At most one part is the click, and it must be a drum kit that is not muted. Two kits and one
// part without a kit preset cover the choice, the refusal and the clearing.
TEST(SongMeta, ClickPart) {
    SongMeta song(UUID::random(), "S");
    InstrumentPart piano(UUID::random(), "Keys", "Keys.mid");
    InstrumentPart kit(UUID::random(), "Beat 1", "Beat 1.mid");
    kit.setPreset(InstrumentPreset::standardKit);
    InstrumentPart kit2(UUID::random(), "Beat 2", "Beat 2.mid");
    kit2.setPreset(InstrumentPreset::jazzKit);
    song.parts = {piano, kit, kit2};

    song.setClickPart(kit2.id);
    EXPECT_EQ(song.clickPart(), song.parts[2]);
    EXPECT_FALSE(song.parts[1].asClick);

    song.parts[2].muted = true;
    // Muting the marked kit leaves no click at all; the other kit does not step in.
    EXPECT_EQ(song.clickPart(), std::nullopt);

    // Choosing a part that is no drum kit clears the mark on the earlier kit and sets none, so the
    // request ends with no click.
    song.setClickPart(piano.id);
    for (const auto& p : song.parts)
        EXPECT_FALSE(p.asClick) << p.title;
    EXPECT_EQ(song.clickPart(), std::nullopt);

    song.setClickPart(kit.id);
    // Passing no id is how the click is switched off; the mark set one line above has to go.
    song.setClickPart(std::nullopt);
    for (const auto& p : song.parts)
        EXPECT_FALSE(p.asClick) << p.title;

    // A stored click mark on a part that is no drum kit does not make it the click.
    song.parts[0].asClick = true;
    EXPECT_EQ(song.clickPart(), std::nullopt);
}
