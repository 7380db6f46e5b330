/*
 * Pins down the names that built-in sections go by and the rules for reading custom ones. The
 * first test walks a table alongside allCases and checks id, title and file name, as well as the
 * way back from id to section. The second reads JSON texts and compares each result with the
 * expected record or with none.
 */
#include <gtest/gtest.h>

#include "core/model/BuiltInSection.h"
#include "core/model/CustomSection.h"
#include "core/model/RecordCoding.h"

using namespace cadrillo;

TEST(BuiltInSection, IdsTitlesAndFiles) {
    struct Case {
        BuiltInSection section;
        std::string_view id;
        std::string_view title;
        std::optional<std::string_view> file;
    };
    // Rows are matched with allCases by index, so they must keep its order.
    const Case cases[] = {
        {BuiltInSection::lyrics, "lyrics", "Lyrics", "lyrics.md"},
        {BuiltInSection::checklist, "checklist", "Checklist", "checklist.md"},
        {BuiltInSection::takes, "takes", "Takes", std::nullopt},
        {BuiltInSection::chords, "chords", "Chords", "chords.md"},
        {BuiltInSection::notes, "notes", "Notes", "notes.md"},
        {BuiltInSection::chordShapes, "chordShapes", "Chord Shapes", "chord-shapes.md"},
        {BuiltInSection::parts, "parts", "DAW", std::nullopt},
        {BuiltInSection::tabs, "tabs", "Tabs", std::nullopt},
    };
    auto all = allCases<BuiltInSection>();
    // Has to be an ASSERT: with more sections than rows, the loop would read past the end of the
    // table.
    ASSERT_EQ(all.size(), std::size(cases));
    for (std::size_t i = 0; i < all.size(); ++i) {
        const auto& c = cases[i];
        EXPECT_EQ(all[i], c.section);
        EXPECT_EQ(sectionID(c.section), c.id);
        EXPECT_EQ(builtInSection(c.id), c.section);
        EXPECT_EQ(builtInTitle(c.section), c.title);
        EXPECT_EQ(builtInFileName(c.section), c.file);
    }
    // Lookup takes the exact id only, not the file's spelling, another case, the title or a custom
    // id.
    for (const char* other : {"chord-shapes", "ChordShapes", "Lyrics", "custom-1a2b3c4d", ""})
        EXPECT_EQ(builtInSection(other), std::nullopt) << other;
}

TEST(CustomSection, ReadsOnlyWithThreeStrings) {
    struct Case {
        const char* json;
        std::optional<CustomSection> expected;
    };
    // Empty strings and a path such as ../x are read as they stand; only a missing or non-string
    // member, or a value that is no object, is refused.
    const Case cases[] = {
        {R"({"id":"custom-1","title":"Bridge","file":"Bridge.md"})",
         CustomSection{"custom-1", "Bridge", "Bridge.md"}},
        {R"({"id":"custom-1","title":"","file":""})", CustomSection{"custom-1", "", ""}},
        {R"({"id":"c","title":"T","file":"../x","extra":1})", CustomSection{"c", "T", "../x"}},
        {R"({"id":"custom-1","title":"Bridge"})", std::nullopt},
        {R"({"id":"custom-1","title":3,"file":"a.md"})", std::nullopt},
        {R"({"id":null,"title":"T","file":"a.md"})", std::nullopt},
        {R"(["custom-1","T","a.md"])", std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(readJSON<CustomSection>(JSONValue::parse(c.json)), c.expected) << c.json;

    // An extra key is gone after the next write.
    auto s = CustomSection::fromJSON(
        JSONValue::parse(R"({"id":"c","title":"T","file":"f.md","extra":1})"));
    EXPECT_EQ(s.toJSON(), JSONValue::parse(R"({"id":"c","title":"T","file":"f.md"})"));
}
