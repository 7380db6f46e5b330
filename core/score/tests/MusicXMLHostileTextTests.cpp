// Texts of any bytes in exported MusicXML: every document is parsed by libxml2 and must
// be well-formed, and a text keeps every character XML can hold.

#include <gtest/gtest.h>
#include <libxml/parser.h>
#include <libxml/tree.h>

#include <cstdint>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "core/score/MusicXMLExport.h"
#include "core/score/tests/EngravingFixtures.h"
#include "core/score/tests/MusicXMLReading.h"

namespace cadrillo {
namespace {

using namespace testsupport;
using MusicXMLExport::Score;

// The text content of the first element of that name, as libxml2 read it.
std::string firstText(xmlNode* node, std::string_view name) {
    // Goes through the siblings in document order and looks inside each one before the next. An
    // empty result means not found to the calling level, so an element of that name with no text
    // doesn't end the search above it.
    for (; node; node = node->next) {
        if (node->type == XML_ELEMENT_NODE && name == reinterpret_cast<const char*>(node->name)) {
            // libxml2 hands over an allocated copy that the caller must free, so the text is
            // copied into a string before xmlFree.
            xmlChar* content = xmlNodeGetContent(node);
            std::string text = content ? reinterpret_cast<const char*>(content) : "";
            xmlFree(content);
            return text;
        }
        if (auto found = firstText(node->children, name); !found.empty()) return found;
    }
    return {};
}

// Random bytes with a weight on what breaks XML: controls, markup characters, the two
// non-characters, cut and stray UTF-8 sequences.
std::string randomText(std::mt19937& random) {
    // The zero byte is built from a count and a character, since a string made from a literal
    // holding just that byte would end at once and be empty.
    static const std::vector<std::string> pieces{"\x01",
                                                 "\x08",
                                                 "\x0B",
                                                 "\x0C",
                                                 "\x1B",
                                                 "\x1F",
                                                 std::string(1, '\0'),
                                                 "\t",
                                                 "\n",
                                                 "\r",
                                                 "&",
                                                 "<",
                                                 ">",
                                                 "\"",
                                                 "'",
                                                 "]]>",
                                                 "&amp;",
                                                 "\xEF\xBF\xBE",
                                                 "\xEF\xBF\xBF",
                                                 "\xC3",
                                                 "\xE2\x82",
                                                 "\x80",
                                                 "\xFF",
                                                 "\xED\xA0\x80",
                                                 "\xC3\xA9",
                                                 "\xE2\x99\xAF",
                                                 "\xF0\x9F\x8E\xB8",
                                                 "a",
                                                 "Z",
                                                 " ",
                                                 "7"};
    std::uniform_int_distribution<int> length(0, 12);
    std::uniform_int_distribution<std::size_t> piece(0, pieces.size() - 1);
    std::uniform_int_distribution<int> byte(0, 255);
    std::string text;
    const int n = length(random);
    for (int i = 0; i < n; ++i) {
        // About one draw in four is a raw byte of any value, which can also cut into or complete a
        // sequence begun by the piece before it.
        if (random() % 4 == 0)
            text += static_cast<char>(byte(random));
        else
            text += pieces[piece(random)];
    }
    return text;
}

Score randomScore(std::mt19937& random) {
    // True for about percent draws in a hundred: the remainder runs from 0 to 99, so 80 accepts 0
    // to 79.
    auto chance = [&](int percent) { return static_cast<int>(random() % 100) < percent; };
    auto pick = [&](int n) {
        return static_cast<std::int64_t>(random() % static_cast<unsigned>(n));
    };
    Score s;
    s.title = randomText(random);
    s.partName = randomText(random);
    const int measures = 1 + static_cast<int>(pick(3));
    std::vector<MeasureSpec> staff;
    for (int m = 0; m < measures; ++m) {
        MeasureSpec bar;
        for (int q = 0; q < 4; ++q) {
            EventSpec event{q * 48, NoteValue::quarter, {}};
            // The two chances are drawn apart, so an event has no pitch, one or two, and two can
            // be equal. Pitches run from 40 to 84.
            if (chance(80)) event.pitches.push_back(40 + pick(45));
            if (chance(20)) event.pitches.push_back(40 + pick(45));
            bar.push_back(event);
        }
        staff.push_back(bar);
    }
    s.staves = readingOf({staff}).staves;
    // Counted in quarters, while tick() returns ticks on a quarter inside the score: two measures
    // give 8 quarters, so 0 to 336 and never the end at 384.
    const std::int64_t total = measures * 4;
    auto tick = [&] { return ScoreTicks(pick(static_cast<int>(total)) * 48); };
    // n is drawn once, before the loop, which then runs 0 to 3 rounds and adds one of each kind of
    // text and mark below per round.
    for (std::int64_t i = 0, n = pick(4); i < n; ++i) {
        s.texts.lyrics.push_back({ScoreTicks(tick()), 0, 1 + pick(2), randomText(random),
                                  static_cast<LyricSyllabic>(pick(3))});
        s.texts.chords.push_back({tick(), randomText(random)});
        s.texts.staffTexts.push_back({tick(), 0, randomText(random)});
        s.marks.dynamics.push_back({tick(), 0, static_cast<Dynamic>(pick(12))});
        s.marks.articulations.emplace_back(
            tick(), 0, std::vector<Articulation>{static_cast<Articulation>(pick(6))});
        // Both ends are drawn freely and then ordered, so a span never runs backwards but can
        // start and end on one tick. The slur takes the same span as the hairpin.
        const ScoreTicks a = tick(), b = tick();
        s.marks.hairpins.push_back({std::min(a, b), std::max(a, b), 0,
                                    chance(50) ? HairpinKind::cresc : HairpinKind::dim});
        s.marks.slurs.push_back({std::min(a, b), std::max(a, b), 0});
    }
    for (std::int64_t i = 0, n = pick(3); i < n; ++i) {
        s.texts.rehearsals.push_back({tick(), randomText(random)});
        // About half of the tempo marks carry a number from 40 to 199 and the rest carry 0, each
        // with a random text.
        s.texts.tempos.push_back(
            {tick(), QuarterBPM(chance(50) ? 40 + pick(160) : 0), randomText(random)});
    }
    if (chance(30)) s.tempo = QuarterBPM(60 + pick(100));
    return s;
}

TEST(MusicXMLHostileText, RandomTextsAlwaysMakeWellFormedDocuments) {
    // The fixed seed brings the same document back when the same build runs again, and the index
    // in the message says which one failed.
    std::mt19937 random(20261214);
    for (int i = 0; i < 3000; ++i) {
        std::vector<Score> scores{randomScore(random)};
        // Every fifth round, beginning with the first, exports two scores, which takes the
        // overload of document with a title of its own.
        if (i % 5 == 0) scores.push_back(randomScore(random));
        const std::string title = randomText(random);
        const std::string xml = scores.size() == 1 ? MusicXMLExport::document(scores[0])
                                                   : MusicXMLExport::document(scores, title);
        ASSERT_TRUE(parsed(xml)) << "document " << i << " is not well-formed:\n" << xml;
    }
}

TEST(MusicXMLHostileText, EachControlCharacterIsDroppedAndTheRestOfTheTextKept) {
    // Of the 32 characters below 0x20, XML 1.0 allows just tab, line feed and carriage return; the
    // other 29 must vanish.
    for (int c = 0; c < 0x20; ++c) {
        const std::string control(1, static_cast<char>(c));
        const bool kept = c == '\t' || c == '\n' || c == '\r';
        SCOPED_TRACE("U+" + std::to_string(c));
        Score s;
        s.title = "Night" + control + " Dr\xC3\xADve <&>";
        s.partName = "Flute";
        s.staves = readingOf({{{{0, NoteValue::whole, {60}}}}}).staves;
        s.texts.lyrics.push_back(
            {ScoreTicks(0), 0, 1, "la" + control + "la", LyricSyllabic::single});
        const std::string xml = MusicXMLExport::document(s);
        const Document doc = parsed(xml);
        ASSERT_TRUE(doc) << xml;
        // A carriage return inside element text reads back as a line feed.
        const std::string readBack = c == '\r' ? "\n" : control;
        // A dropped character leaves nothing in its place, so the two halves of the text meet. The
        // markup characters come back as typed because libxml2 resolves the escapes while parsing.
        EXPECT_EQ(firstText(xmlDocGetRootElement(doc.get()), "work-title"),
                  "Night" + (kept ? readBack : "") + " Dr\xC3\xADve <&>");
        EXPECT_EQ(firstText(xmlDocGetRootElement(doc.get()), "text"),
                  "la" + (kept ? readBack : "") + "la");
    }
    // The two non-characters go too; bytes that are not UTF-8 become U+FFFD.
    EXPECT_EQ(MusicXMLExport::escaped("a\xEF\xBF\xBE"
                                      "b\xEF\xBF\xBF"
                                      "c\xEF\xBF\xBD"),
              "abc\xEF\xBF\xBD");
    EXPECT_EQ(MusicXMLExport::escaped("x\xFFy"), "x\xEF\xBF\xBDy");
}

}  // namespace
}  // namespace cadrillo
