/*
 * Compares chord names turned into harmony elements, and short texts turned into note steps, with
 * exact expected values. The chord cases sit in one table that a single loop runs, so a new case
 * needs only a new row. The last test checks note steps one by one, together with the size of the
 * kind table and the escaping of plain text.
 */
#include <gtest/gtest.h>

#include "core/score/MusicXMLExport.h"

namespace cadrillo {
namespace {

using MusicXMLExport::harmony;
using MusicXMLExport::noteStep;

TEST(MusicXMLHarmony, ChordNamesAsElements) {
    struct Case {
        const char* name;
        // Ready XML that comes out unescaped, after the kind and before the closing tag.
        const char* trailing;
        const char* expected;
    };
    const Case cases[] = {
        {"Bb7/D", "",
         "<harmony><root><root-step>B</root-step><root-alter>-1</root-alter></root>"
         "<kind text=\"7\">dominant</kind><bass><bass-step>D</bass-step></bass></harmony>"},
        {"N.C.", "",
         "<harmony><root><root-step text=\"\">C</root-step></root>"
         "<kind text=\"N.C.\">none</kind></harmony>"},
        {"C", "<offset>24</offset>",
         "<harmony><root><root-step>C</root-step></root><kind text=\"\">major</kind>"
         "<offset>24</offset></harmony>"},
        // Aliases are written with the canonical suffix; a sharp root keeps its alter.
        {"F#min7b5", "",
         "<harmony><root><root-step>F</root-step><root-alter>1</root-alter></root>"
         "<kind text=\"m7b5\">half-diminished</kind></harmony>"},
        // A quality the kind table lacks is "other"; a flat bass writes its alter.
        {"A7#9/Eb", "",
         "<harmony><root><root-step>A</root-step></root><kind text=\"7#9\">other</kind>"
         "<bass><bass-step>E</bass-step><bass-alter>-1</bass-alter></bass></harmony>"},
        // An unreadable name is escaped into the kind's text.
        {"Q & \"A\" <x>", "",
         "<harmony><root><root-step text=\"\">C</root-step></root>"
         "<kind text=\"Q &amp; &quot;A&quot; &lt;x&gt;\">none</kind></harmony>"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(harmony(c.name, c.trailing), c.expected) << c.name;
}

TEST(MusicXMLHarmony, NoteSteps) {
    using S = MusicXMLExport::NoteStep;
    EXPECT_EQ(noteStep(""), std::nullopt);
    EXPECT_EQ(noteStep("H"), std::nullopt);
    // The first b is the letter and the second a flat, so lower case works for the letter.
    EXPECT_EQ(noteStep("bb"), (S{'B', -1}));
    EXPECT_EQ(noteStep("C♯#"), (S{'C', 2}));
    // The x after the flat adds nothing, so the alter stays -1.
    EXPECT_EQ(noteStep("E♭x"), (S{'E', -1}));
    EXPECT_EQ(MusicXMLExport::chordKinds().size(), 18u);
    EXPECT_EQ(MusicXMLExport::escaped("it's <&>"), "it's &lt;&amp;&gt;");
}

}  // namespace
}  // namespace cadrillo
