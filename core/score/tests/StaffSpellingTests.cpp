// One spelling for the engraved score and its MusicXML: for a table of scores, the notes
// as the page shows them (each head's line or space and the accidental glyph before it)
// against the notes of the exported document read back with libxml2, and against the
// same document after MuseScore has read it and written it out again.

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "core/score/MusicXMLExport.h"
#include "core/score/ScoreLayout.h"
#include "core/score/tests/EngravingFixtures.h"
#include "core/score/tests/MusicXMLReading.h"
#include "core/testing/Command.h"
#include "core/testing/TempDir.h"

namespace cadrillo {
namespace {

using namespace testsupport;
using NV = NoteValue;

// One row of the table, fed unchanged to both the layout and the export. The pitches are sounding
// ones; the written pitch is the sounding pitch plus the transposition plus the octave shift of
// the clef.
struct Case {
    const char* what;
    // Staves, then measures, then entries of onset tick, value, pitches and an optional tie to the
    // next note. Onsets count from the start of their own measure.
    std::vector<std::vector<MeasureSpec>> staves;
    ScoreClef clef = ScoreClef::treble;
    KeySignature key{};
    int transposition = 0;
    // Each holds tick, sounding pitch, letter counted from C as 0, and alter: {0, 66, 4, -1} asks
    // for G flat.
    std::vector<ScoreSpelling> spellings{};
    // Each note as "letter, alter signs, octave", then the accidental shown in brackets
    // ("n" a natural); a slash before the second staff.
    std::string shown;
};

// In the tie row, the first F sharp of bar two needs no sign because it is tied. The next 66 leads
// down to 65 and so is written G flat, and the F after it still needs a natural, since the tied
// sharp counts in the new bar. In the row before it, the bar line alone cancels the natural's bar,
// so the last F has no sign. In the guitar row the transposition of -12 and the clef's shift
// cancel out, so 54 is written as 54, G flat 3.
std::vector<Case> cases() {
    return {
        {.what = "G flat before F in C major",
         .staves = {{{{0, NV::quarter, {66}}, {48, NV::quarter, {65}}, {96, NV::half, {60}}}}},
         .shown = "Gb4[b] F4 C4"},
        {.what = "a sharp key: its own sharps, a natural and the sharp again",
         .staves = {{{{0, NV::quarter, {66}},
                      {48, NV::quarter, {73}},
                      {96, NV::quarter, {65}},
                      {144, NV::quarter, {66}}}}},
         .key = KeySignature(2, false),
         .shown = "F#4 C#5 F4[n] F#4[#]"},
        {.what = "a natural cancelling the key's flat",
         .staves = {{{{0, NV::quarter, {71}}, {48, NV::quarter, {70}}, {96, NV::half, {72}}}}},
         .key = KeySignature(-1, false),
         .shown = "B4[n] Bb4[b] C5"},
        {.what = "the leading tone of a minor key",
         .staves = {{{{0, NV::half, {68}}, {96, NV::half, {69}}}}},
         .key = KeySignature(0, true),
         .shown = "G#4[#] A4"},
        {.what = "a sharp carried within its bar and cancelled by the bar line",
         .staves = {{{{0, NV::quarter, {66}},
                      {48, NV::quarter, {66}},
                      {96, NV::quarter, {67}},
                      {144, NV::quarter, {65}}},
                     {{0, NV::whole, {65}}}}},
         .shown = "F#4[#] F#4 G4 F4[n] F4"},
        {.what = "a sharp tied over the bar line stays in force there",
         .staves = {{{{0, NV::half, {60}}, {96, NV::half, {66}, true}},
                     {{0, NV::quarter, {66}}, {48, NV::quarter, {66}}, {96, NV::half, {65}}}}},
         .shown = "C4 F#4[#] F#4 Gb4[b] F4[n]"},
        {.what = "a stored spelling, and the natural after it",
         .staves = {{{{0, NV::quarter, {66}}, {48, NV::quarter, {67}}, {96, NV::half, {69}}}}},
         .spellings = {{ScoreTicks(0), 66, 4, -1}},
         .shown = "Gb4[b] G4[n] A4"},
        {.what = "a chord of a part written a tone higher",
         .staves = {{{{0, NV::whole, {61, 65}}}}},
         .key = KeySignature(2, false),
         .transposition = 2,
         .shown = "D#4[#] G4"},
        {.what = "each staff of a grand staff keeps its own accidentals",
         .staves = {{{{0, NV::half, {66}}, {96, NV::half, {66}}}}, {{{0, NV::whole, {42}}}}},
         .clef = ScoreClef::grand,
         .shown = "F#4[#] F#4 / F#2[#]"},
        {.what = "a guitar written an octave up",
         .staves = {{{{0, NV::quarter, {54}}, {48, NV::quarter, {53}}, {96, NV::half, {52}}}}},
         .clef = ScoreClef::guitar,
         .transposition = -12,
         .shown = "Gb3[b] F3 E3"},
    };
}

// The count constructor of std::string repeats the sign, so 2 gives "##", -1 gives "b" and 0 gives
// nothing.
std::string alterSigns(int alter) {
    return alter >= 0 ? std::string(static_cast<std::size_t>(alter), '#')
                      : std::string(static_cast<std::size_t>(-alter), 'b');
}

// The notes in the table's form, by staff, onset and line.
std::string described(std::vector<ReadNote> notes) {
    // Page and document may list their notes in different orders, so both are brought into one
    // order before they are compared as strings.
    std::ranges::stable_sort(notes, [](const ReadNote& a, const ReadNote& b) {
        const auto line = [](const ReadNote& n) {
            // Counts letters, not semitones: G flat 4 is 4 * 7 + 4 = 32 and F sharp 4 is 31,
            // though they are the same key on a piano.
            return n.octave * 7 + static_cast<int>(std::string_view("CDEFGAB").find(n.step));
        };
        if (a.staff != b.staff) return a.staff < b.staff;
        if (a.quarter != b.quarter) return a.quarter < b.quarter;
        return line(a) < line(b);
    });
    std::string out;
    for (std::size_t i = 0; i < notes.size(); ++i) {
        const ReadNote& n = notes[i];
        if (i > 0) out += n.staff != notes[i - 1].staff ? " / " : " ";
        out += n.step + alterSigns(n.alter) + std::to_string(n.octave);
        // The alteration and the printed sign are separate facts. An F sharp that the key already
        // provides has an alter of 1 but no accidental, and prints as "F#4" without brackets.
        if (n.accidental) out += "[" + (*n.accidental == 0 ? "n" : alterSigns(*n.accidental)) + "]";
    }
    return out;
}

// Has to carry the same clef, key, spellings and transposition as exportScore, or the two sides
// would be spelling different music.
ScoreLayout::Input layoutInput(const Case& c) {
    ScoreLayout::Input input;
    input.clef = c.clef;
    input.key = c.key;
    input.width = 120;
    input.spellings = c.spellings;
    input.transposition = c.transposition;
    return input;
}

MusicXMLExport::Score exportScore(const Case& c) {
    MusicXMLExport::Score score;
    score.title = c.what;
    score.partName = "Part";
    // Goes through the same readingOf as the layout, so both sides start from the same notes and
    // rests.
    score.staves = readingOf(c.staves).staves;
    score.clef = c.clef;
    score.key = c.key;
    score.transposition = c.transposition;
    score.spellings = c.spellings;
    return score;
}

bool isAccidental(std::uint32_t symbol) {
    // The range takes in 0, because a printed natural is an accidental as well.
    for (int alter = -2; alter <= 2; ++alter)
        if (symbol == ScoreSymbols::codePoint(ScoreSymbols::accidental(alter))) return true;
    return false;
}

// The notes as the engraved page shows them: the letter and octave of each head's staff
// position, the alteration its written pitch then needs, and the accidental glyph standing
// just left of it on its line.
std::vector<ReadNote> shownNotes(const ScorePage& page, const Case& c) {
    std::vector<ReadNote> out;
    const auto clefs = staffClefs(c.clef);
    for (const ScoreHead& head : page.heads) {
        const auto staff = static_cast<std::size_t>(head.staff);
        // Staff middles belong to a system, so the head's own system must be used to measure its
        // height.
        const double middle =
            page.systems[static_cast<std::size_t>(head.system)].staffMiddles[staff];
        // A step is half a unit high and y grows downwards. In the treble clef the middle line is
        // B4, step 4 * 7 + 6 = 34; a head 1.5 below it gives -3, so step 31, which is F4.
        const int step =
            static_cast<int>(std::lround((middle - head.y) / 0.5)) + middleLineStep(clefs[staff]);
        ReadNote note;
        // Staves are numbered from 1 in MusicXML and from 0 on the page.
        note.staff = static_cast<int>(head.staff) + 1;
        note.quarter = head.tick.value() / 48.0;
        // The remainder is negative for a negative step in C++, so it is shifted back into 0 to 6.
        // Taking the letter off the step then makes the octave division exact.
        const int letter = ((step % 7) + 7) % 7;
        note.step = letterNames[letter];
        note.octave = (step - letter) / 7;
        const int written = static_cast<int>(head.pitch) + c.transposition + octaveShift(c.clef);
        // The alteration follows from where the head stands, not from any sign. For a written 66
        // on the line of G4 it is 66 - (5 * 12 + 7) = -1, a flat. A head on the wrong line
        // therefore shows up as a different spelling.
        note.alter = written - ((note.octave + 1) * 12 + naturalPitchClasses[letter]);
        for (const ScoreGlyph& glyph : page.glyphs) {
            // An accidental shares its head's height, which keeps the signs of a chord's other
            // notes apart. The tolerance only absorbs rounding.
            if (!isAccidental(glyph.symbol) || std::abs(glyph.y - head.y) > 1e-9) continue;
            // Accepts signs to the left of the head by at most 5 units, so that one standing
            // further back in the bar is not taken for this note's.
            if (glyph.x >= head.x || glyph.x < head.x - 5) continue;
            // Turns the glyph back into its alteration. If no glyph fits, the accidental stays
            // empty, which means that no sign is printed.
            for (int alter = -2; alter <= 2; ++alter)
                if (glyph.symbol == ScoreSymbols::codePoint(ScoreSymbols::accidental(alter)))
                    note.accidental = alter;
        }
        out.push_back(note);
    }
    return out;
}

// The notes of a document at the score's written octaves: the octave of a clef that
// sounds an octave down is carried by the clef in the document.
std::vector<ReadNote> documentNotes(const std::string& xml, const Case& c) {
    std::vector<ReadNote> notes = readNotes(xml);
    // For the guitar this adds one octave: the document has G flat in octave 2 where the page
    // shows it in octave 3.
    for (ReadNote& note : notes)
        note.octave += octaveShift(c.clef) / 12;
    return notes;
}

TEST(StaffSpelling, TheMusicXMLSpellsEveryNoteAsTheScoreShowsIt) {
    for (const Case& c : cases()) {
        const ScorePage page = ScoreLayout::layOut(readingOf(c.staves), layoutInput(c));
        // Both sides are held against the table and not just against each other, so an error they
        // share is still caught and the message tells which side is off.
        EXPECT_EQ(described(shownNotes(page, c)), c.shown) << c.what << ": the score";
        const std::string xml = MusicXMLExport::document(exportScore(c));
        EXPECT_EQ(described(documentNotes(xml, c)), c.shown) << c.what << ": the MusicXML\n" << xml;
    }
}

// Needs xmllint and mscore3 on the machine, and CADRILLO_SOURCE_DIR from the build to find the
// schema.
TEST(StaffSpelling, MuseScoreReadsTheSpellingAndAccidentalsTheScoreShows) {
    TempDir dir;
    const std::vector<Case> table = cases();
    const auto schema =
        std::filesystem::path(CADRILLO_SOURCE_DIR) / "testdata/musicxml/musicxml-local.xsd";
    for (std::size_t i = 0; i < table.size(); ++i) {
        const Case& c = table[i];
        // Files are named by index, as the descriptions contain blanks and punctuation.
        const auto ours = dir / ("case" + std::to_string(i) + ".musicxml");
        const auto theirs = dir / ("case" + std::to_string(i) + "-musescore.musicxml");
        writeFile(ours, MusicXMLExport::document(exportScore(c)));
        // Checks the document against the schema before MuseScore reads it, so that a malformed
        // export is reported as such. Standard error is merged in to appear in the failure
        // message.
        const auto valid = runCommand("xmllint --noout --schema " + shellQuoted(schema.string()) +
                                      " " + shellQuoted(ours.string()) + " 2>&1");
        EXPECT_EQ(valid.status, 0) << c.what << "\n" << valid.output;
        // The offscreen platform lets Qt run without a display, and the timeout ends a hanging run
        // after 120 seconds.
        const auto run =
            runCommand("QT_QPA_PLATFORM=offscreen timeout 120 mscore3 -o " +
                       shellQuoted(theirs.string()) + " " + shellQuoted(ours.string()) + " 2>&1");
        // An assertion and not an expectation, because the next line reads this file.
        ASSERT_TRUE(std::filesystem::exists(theirs)) << c.what << "\n" << run.output;
        EXPECT_EQ(described(documentNotes(readFile(theirs), c)), c.shown) << c.what;
    }
}

}  // namespace
}  // namespace cadrillo
