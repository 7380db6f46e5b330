/*
 * Checks the text document that holds a tuning, a capo and a list of chord shapes. Parsing splits
 * the text into lines and keeps those it cannot interpret, so that an unedited document is written
 * back byte for byte. Edits address entries by id and rewrite just the lines they change, which is
 * why most tests compare the whole text after a step. Several tests apply a series of edits to one
 * document, so their order matters.
 */
#include <gtest/gtest.h>

#include <random>

#include "core/theory/ChordShapesDocument.h"

using namespace cadrillo;

namespace {

std::vector<std::string> names(const ChordShapesDocument& doc) {
    std::vector<std::string> out;
    for (const auto& e : doc.entries())
        out.push_back(e.name);
    return out;
}

// For valid texts only, as the parse result is dereferenced unchecked.
ChordShape shape(const char* text) {
    return *ChordShape::parse(text);
}

}  // namespace

TEST(ChordShapesDocument, UnchangedTextsComeBackByteForByte) {
    // The texts mix line endings, odd spacing, a missing final newline, a repeated capo line and
    // values out of range, all of which would be lost if lines were rebuilt from their parsed
    // values.
    const char* texts[] = {
        "",
        "\n",
        "Tuning: D A D G B E\nCapo: 2\n\n- Am: x02210\n* G :  3 2 0 0 0 3  \nnotes\n",
        "Tuning: D A D G B E\r\nCapo: 2\r\n\r\n- Am: x02210\r\n- [ ] not an entry\r\n",
        "tuning :  E A D G  \n- C: x32010",
        "# My shapes\n\n+   Weird: thing\n-    \nCapo: 99\nCapo: 1\nTuning: nonsense\n",
    };
    for (const char* text : texts)
        EXPECT_EQ(ChordShapesDocument::parse(text).text(), text) << text;
}

TEST(ChordShapesDocument, EmptyTextAndTemplate) {
    auto empty = ChordShapesDocument::parse("");
    EXPECT_TRUE(empty.lines.empty());
    // True even without a newline in the text; as there are no lines, the written text is still
    // empty.
    EXPECT_TRUE(empty.endsWithNewline);
    EXPECT_EQ(empty.tuning, Tuning::standard());
    EXPECT_EQ(empty.capo, 0);
    EXPECT_EQ(ChordShapesDocument::templateDocument().text(), "Tuning: E A D G B E\nCapo: 0\n\n");
}

TEST(ChordShapesDocument, TuningAndCapoLines) {
    auto doc = ChordShapesDocument::parse(
        "Capo: 24\n  tuning:   Drop nonsense  \ntuning :x\nTuning:  D A D G B E  \nTuning: E A D "
        "G\nCapo: 3\n");
    // The first valid line of a kind counts. An invalid tuning does not use up the place, so the
    // fourth line sets it, and the later valid lines are kept as plain text.
    EXPECT_EQ(doc.capo, 24);
    EXPECT_EQ(doc.tuning.notes, (std::vector<int>{38, 45, 50, 55, 59, 64}));
    ASSERT_EQ(doc.lines.size(), 6u);
    EXPECT_TRUE(std::holds_alternative<ChordShapesDocument::CapoLine>(doc.lines[0]));
    EXPECT_TRUE(std::holds_alternative<ChordShapesDocument::Other>(doc.lines[1]));
    EXPECT_TRUE(std::holds_alternative<ChordShapesDocument::TuningLine>(doc.lines[3]));
    EXPECT_TRUE(std::holds_alternative<ChordShapesDocument::Other>(doc.lines[4]));
    EXPECT_TRUE(std::holds_alternative<ChordShapesDocument::Other>(doc.lines[5]));

    struct Case {
        const char* line;
        int capo;
    };
    // A capo above 24 in the text is ignored, leaving 0, whereas setCapo limits its argument to
    // the range.
    for (auto c : {Case{"Capo: 25", 0}, Case{"Capo: 100", 0}, Case{"capo:7", 7},
                   Case{" Capo : 5 ", 0}, Case{"Capo: 05", 5}, Case{"CAPO: 5", 0}})
        EXPECT_EQ(ChordShapesDocument::parse(c.line).capo, c.capo) << c.line;
}

TEST(ChordShapesDocument, ReadsEntries) {
    auto doc = ChordShapesDocument::parse(
        "- Am: x02210\n  *   G7: 3 2 0 0 0 1\n- Sus: thing\n- [x] task\n-   \n- : x02210\n-x: 1\n"
        "- D/F#: 2 x 0 2 3 2\r\n");
    auto entries = doc.entries();
    // Four lines are no entries: the task box, the empty bullet, the bullet with a shape but no
    // name, and the dash without a space after it.
    ASSERT_EQ(entries.size(), 4u);
    EXPECT_EQ(entries[0].name, "Am");
    EXPECT_EQ(entries[0].shape, shape("x02210"));
    EXPECT_EQ(entries[1].indent, "  ");
    EXPECT_EQ(entries[1].bullet, "*   ");
    // What follows the colon is no shape, so the colon and the rest stay part of the name.
    EXPECT_EQ(entries[2].name, "Sus: thing");
    EXPECT_FALSE(entries[2].shape);
    EXPECT_EQ(entries[3].name, "D/F#");
    // Lines are split at the newline, so the carriage return is kept with the entry and can be
    // written back.
    EXPECT_EQ(entries[3].lineEnding, "\r");
}

TEST(ChordShapesDocument, ChangedEntriesAreRewritten) {
    auto doc = ChordShapesDocument::parse("- Am: x02210\r\n- C: x32010\n");
    auto ids = doc.entries();
    doc.updateEntry(ids[1].id, "C", shape("x32010"));
    EXPECT_EQ(doc.text(), "- Am: x02210\r\n- C: x32010\n");  // same name and shape: untouched
    doc.updateEntry(ids[0].id, "A:m\n", shape("x02210"));    // cleans to its own name
    EXPECT_EQ(doc.text(), "- Am: x02210\r\n- C: x32010\n");
    // A colon or newline in a name would break the line format, so both are removed. The rewritten
    // line has the spaced shape but keeps its carriage return.
    doc.updateEntry(ids[0].id, "A:m7\n", shape("x02210"));
    EXPECT_EQ(doc.text(), "- Am7: x 0 2 2 1 0\r\n- C: x32010\n");
    doc.updateEntry(ids[1].id, "Cadd9", std::nullopt);
    EXPECT_EQ(doc.text(), "- Am7: x 0 2 2 1 0\r\n- Cadd9\n");
}

TEST(ChordShapesDocument, AddEntry) {
    auto tmpl = ChordShapesDocument::templateDocument();
    tmpl.addEntry("Am", shape("x02210"));
    EXPECT_EQ(tmpl.text(), "Tuning: E A D G B E\nCapo: 0\n\n- Am: x 0 2 2 1 0\n");

    auto capoLast = ChordShapesDocument::parse("Tuning: E A D G B E\nCapo: 2\n");
    // The first entry is set off from the head by a blank line, which is added here but was
    // already present in the template.
    capoLast.addEntry("G", std::nullopt);
    EXPECT_EQ(capoLast.text(), "Tuning: E A D G B E\nCapo: 2\n\n- G\n");

    auto notesAfter = ChordShapesDocument::parse("- A\n\nNotes\n");
    // Goes after the last entry, not to the end of the text. Nothing is left of this name after
    // cleaning, so a question mark takes its place.
    notesAfter.addEntry(":: ", std::nullopt);
    EXPECT_EQ(notesAfter.text(), "- A\n- ?\n\nNotes\n");
}

TEST(ChordShapesDocument, SetCapoTransposesNames) {
    auto doc = ChordShapesDocument::parse("- Am: x02210\n- C/G: 3 3 2 0 1 0\n- Riff\n");
    // Names move up by the change in capo, here 3 semitones, while the fingering stays. Riff is no
    // chord and keeps its name. As there was no capo line, one is put at the top.
    doc.setCapo(3, true);
    EXPECT_EQ(doc.capo, 3);
    EXPECT_EQ(names(doc), (std::vector<std::string>{"Cm", "Eb/Bb", "Riff"}));
    EXPECT_EQ(doc.entries()[0].shape, shape("x02210"));
    EXPECT_EQ(doc.text(), "Capo: 3\n- Cm: x 0 2 2 1 0\n- Eb/Bb: 3 3 2 0 1 0\n- Riff\n");
    // The change is now 0, so a repeated call must not transpose again.
    doc.setCapo(3, true);
    EXPECT_EQ(names(doc)[0], "Cm");
    doc.setCapo(5, false);
    EXPECT_EQ(names(doc)[0], "Cm");

    auto high = ChordShapesDocument::parse("- C\n");
    // The names move by the limited capo: 24 semitones lead back to C, while the requested 30
    // would lead to F#.
    high.setCapo(30, true);
    EXPECT_EQ(high.capo, 24);
    EXPECT_EQ(names(high)[0], "C");  // 24 semitones
    high.setCapo(-4, false);
    EXPECT_EQ(high.capo, 0);
}

TEST(ChordShapesDocument, SetTuningAndCapoLines) {
    auto doc = ChordShapesDocument::parse("- Am\n");
    doc.setTuning(*Tuning::parse("D A D G B E"));
    // Changes the capo line without renaming chords, and places a new one below the tuning.
    doc.setCapoLine(2);
    EXPECT_EQ(doc.text(), "Tuning: D A D G B E\nCapo: 2\n- Am\n");
    // Default values are written into the existing lines; the lines are not removed.
    doc.setCapoLine(0);
    doc.setTuning(Tuning::standard());
    EXPECT_EQ(doc.text(), "Tuning: E A D G B E\nCapo: 0\n- Am\n");
}

TEST(ChordShapesDocument, RemoveAndMoveEntries) {
    auto doc = ChordShapesDocument::parse("- A\n- B\nnote\n- C\ntail\n");
    auto e = doc.entries();
    doc.moveEntry(e[0].id, e[0].id);
    EXPECT_EQ(doc.text(), "- A\n- B\nnote\n- C\ntail\n");
    // Without a target the entry goes behind the last entry, so the tail text stays at the end.
    // The ids taken before the first move remain valid throughout.
    doc.moveEntry(e[0].id, std::nullopt);
    EXPECT_EQ(doc.text(), "- B\nnote\n- C\n- A\ntail\n");
    doc.moveEntry(e[2].id, e[1].id);
    EXPECT_EQ(doc.text(), "- C\n- B\nnote\n- A\ntail\n");
    // An unknown target id acts like no target: the entry goes last.
    doc.moveEntry(e[1].id, UUID::random());
    EXPECT_EQ(doc.text(), "- C\nnote\n- A\n- B\ntail\n");
    doc.removeEntry(e[0].id);
    doc.removeEntry(e[2].id);
    EXPECT_EQ(doc.text(), "note\n- B\ntail\n");
    doc.moveEntry(e[1].id, std::nullopt);  // the only entry stays where it was
    EXPECT_EQ(doc.text(), "note\n- B\ntail\n");
}

TEST(ChordShapesDocument, CaptionsAndCapoShapeNames) {
    auto dropD = ChordShapesDocument::parse("Tuning: D A D G B E\nCapo: 2\n");
    EXPECT_EQ(tuningAndCapoCaption(dropD, false), "Drop D \xC2\xB7 Capo 2");
    auto plain = ChordShapesDocument::parse("");
    // The flag asks for a caption even when tuning and capo are the defaults; without it the
    // caption is empty.
    EXPECT_EQ(tuningAndCapoCaption(plain, true), "Standard tuning \xC2\xB7 No capo");
    EXPECT_EQ(tuningAndCapoCaption(plain, false), "");
    auto custom = ChordShapesDocument::parse("Tuning: C G D G B D\n");
    EXPECT_EQ(tuningAndCapoCaption(custom, false), custom.tuning.text());

    // The shape name lies the capo's semitones below the sounding chord: C less 2 is Bb.
    EXPECT_EQ(capoShapeName("C", 2), "Bb");
    EXPECT_EQ(capoShapeName("C", 0), std::nullopt);
    EXPECT_EQ(capoShapeName("Riff", 2), std::nullopt);
}

TEST(ChordShapesDocument, AnyTextRoundTrips) {
    // Made of characters the format gives meaning to, plus a byte that is not valid UTF-8, so
    // random texts often come close to real lines.
    const std::string alphabet = "-*+ :x0123[]\r\n\tTuningCapo EADGB#b\xFF";
    // A fixed seed and plain remainders give the same texts on any platform; the standard
    // distributions may differ between libraries.
    std::mt19937 rng(5);
    for (int round = 0; round < 2000; ++round) {
        std::string text(rng() % 60, ' ');
        for (auto& c : text)
            c = alphabet[rng() % alphabet.size()];
        ASSERT_EQ(ChordShapesDocument::parse(text).text(), text);
    }
}
