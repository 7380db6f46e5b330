// The MusicXML document writer: exact text where the form matters, every document of a
// table of scores checked against the MusicXML 4.0 schema with xmllint, and a few read
// back by MuseScore into MIDI for their sounding notes.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <map>
#include <string>

#include "core/model/JSONValue.h"
#include "core/score/MusicXMLExport.h"
#include "core/score/tests/EngravingFixtures.h"
#include "core/testing/Command.h"
#include "core/testing/TempDir.h"

namespace cadrillo {
namespace {

using namespace testsupport;
using NV = NoteValue;
using MusicXMLExport::Score;

// Turns small hand-written scores into MusicXML and checks the result as text, against the schema
// and by ear of another program. scoreOf builds most of the scores from rows of events, and the
// exact tests search the written text with contains and count. documentTable feeds the schema
// test, while the playback test compares the notes computed by writtenNotes with those midiNotes
// reads from MuseScore's MIDI file. Times are in ticks, 48 to a quarter and 192 to a bar of 4/4,
// and count from the start of the score in marks and texts but from the start of the measure in
// events.
const std::filesystem::path sourceDir = CADRILLO_SOURCE_DIR;

// The outer list holds staves and the inner one their measures, so an argument of one empty list
// is a staff without measures. Title and part name are fixed because expected texts below quote
// them; key, meter, tempo and transposition keep the defaults of Score until a test sets them.
Score scoreOf(std::vector<std::vector<MeasureSpec>> staves, ScoreClef clef = ScoreClef::treble) {
    Score s;
    s.title = "Study";
    s.partName = "Flute";
    s.staves = readingOf(staves).staves;
    s.clef = clef;
    return s;
}

bool contains(const std::string& text, const std::string& piece) {
    return text.find(piece) != std::string::npos;
}

// The search resumes one character after each match, so overlapping matches count as well: "aa" is
// found twice in "aaa".
std::size_t count(const std::string& text, const std::string& piece) {
    std::size_t n = 0;
    for (auto at = text.find(piece); at != std::string::npos; at = text.find(piece, at + 1))
        ++n;
    return n;
}

// ---- Exact forms ----

TEST(MusicXMLExport, NoScoresAndNoMeasures) {
    // A document holds a part: without scores it is one unnamed part of one empty bar.
    Score unnamed = scoreOf({{}});
    // The list form takes the title from its second argument and the single form from the score,
    // so the score needs the same title for the two documents to be equal.
    unnamed.title = "Song";
    unnamed.partName.clear();
    EXPECT_EQ(MusicXMLExport::document({}, "Song"), MusicXMLExport::document(unnamed));

    // The apostrophe has to stay as it is while the angle brackets become entities, which the
    // title line of the expected text shows.
    Score empty = scoreOf({{}});
    empty.title = "It's <new>";
    // The whole document is compared, so a change in indentation or element order shows here too.
    // The one bar is a whole-measure rest of 4 x 48 = 192 ticks, and it has no closing bar line,
    // unlike the score with notes in NotesTiesChordsAndTriplets.
    EXPECT_EQ(
        MusicXMLExport::document(empty),
        "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"no\"?>\n"
        "<score-partwise version=\"4.0\">\n"
        "  <work><work-title>It's &lt;new&gt;</work-title></work>\n"
        "  <identification><encoding><software>Cadrillo</software></encoding></identification>\n"
        "  <part-list>\n"
        "    <score-part id=\"P1\"><part-name>Flute</part-name></score-part>\n"
        "  </part-list>\n"
        "  <part id=\"P1\">\n"
        "    <measure number=\"1\">\n"
        "      <attributes>\n"
        "        <divisions>48</divisions>\n"
        "        <key><fifths>0</fifths><mode>major</mode></key>\n"
        "        <time><beats>4</beats><beat-type>4</beat-type></time>\n"
        "        <clef><sign>G</sign><line>2</line></clef>\n"
        "      </attributes>\n"
        "      <note><rest measure=\"yes\"/><duration>192</duration><voice>1</voice></note>\n"
        "    </measure>\n"
        "  </part>\n"
        "</score-partwise>\n");
}

// A meter of 0/0 is repeated unchanged in the attributes, but the rest still lasts 192 ticks, four
// quarters. The bar length therefore must not be worked out from the zeros, which would give an
// empty bar or a division by zero.
TEST(MusicXMLExport, StoredMeterWrittenAsItIs) {
    Score s = scoreOf({{}});
    s.timeSignature = {0, 0};
    const std::string doc = MusicXMLExport::document(s);
    EXPECT_TRUE(contains(doc, "<time><beats>0</beats><beat-type>0</beat-type></time>"));
    EXPECT_TRUE(contains(doc, "<rest measure=\"yes\"/><duration>192</duration>"));
}

TEST(MusicXMLExport, AttributesOfClefsAndTranspositions) {
    const MeasureSpec bar{{0, NV::whole, {60}}};
    // Two staves bring in the staves element and a number on each clef. With a single staff both
    // are left out, as the clef lines of the table below show.
    Score grand = scoreOf({{bar}, {bar}}, ScoreClef::grand);
    grand.key = KeySignature(-2, true);
    grand.timeSignature = {6, 8};
    EXPECT_EQ(MusicXMLExport::attributes(grand),
              "      <attributes>\n"
              "        <divisions>48</divisions>\n"
              "        <key><fifths>-2</fifths><mode>minor</mode></key>\n"
              "        <time><beats>6</beats><beat-type>8</beat-type></time>\n"
              "        <staves>2</staves>\n"
              "        <clef number=\"1\"><sign>G</sign><line>2</line></clef>\n"
              "        <clef number=\"2\"><sign>F</sign><line>4</line></clef>\n"
              "      </attributes>\n");

    // Pairs a clef with the complete clef element expected for it; the text also serves as the
    // failure message.
    struct Clef {
        ScoreClef clef;
        const char* line;
    };
    // The two guitar clefs differ from treble and bass by an octave change of -1, as those
    // instruments sound an octave below what is written. The percussion clef has a sign but no
    // line.
    for (const Clef& c : {Clef{ScoreClef::guitar,
                               "<clef><sign>G</sign><line>2</line><clef-octave-change>-1</"
                               "clef-octave-change></clef>"},
                          Clef{ScoreClef::bassGuitar,
                               "<clef><sign>F</sign><line>4</line><clef-octave-change>-1</"
                               "clef-octave-change></clef>"},
                          Clef{ScoreClef::bass, "<clef><sign>F</sign><line>4</line></clef>"},
                          Clef{ScoreClef::alto, "<clef><sign>C</sign><line>3</line></clef>"},
                          Clef{ScoreClef::percussion, "<clef><sign>percussion</sign></clef>"}})
        EXPECT_TRUE(contains(MusicXMLExport::attributes(scoreOf({{bar}}, c.clef)), c.line))
            << c.line;

    // Here t is the number of semitones the part is written above its sound, so the transpose
    // element, which leads from written back to sounding pitch, has the opposite sign.
    struct Transposition {
        int t;
        const char* line;
    };
    // Whole octaves are split off first, and the octave change is left out when there are none. So
    // 14 becomes one octave and 2 semitones, written as -1 step, -2 semitones and octave change
    // -1, while -12 leaves zeros and an octave change of 1. The diatonic number counts letter
    // steps: 9 semitones are a sixth, five steps.
    for (const auto& c :
         {Transposition{2,
                        "<transpose><diatonic>-1</diatonic><chromatic>-2</chromatic></transpose>"},
          Transposition{9,
                        "<transpose><diatonic>-5</diatonic><chromatic>-9</chromatic></transpose>"},
          Transposition{14,
                        "<transpose><diatonic>-1</diatonic><chromatic>-2</"
                        "chromatic><octave-change>-1</octave-change></transpose>"},
          Transposition{-12,
                        "<transpose><diatonic>0</diatonic><chromatic>0</"
                        "chromatic><octave-change>1</octave-change></transpose>"},
          Transposition{-3,
                        "<transpose><diatonic>2</diatonic><chromatic>3</chromatic></transpose>"}}) {
        Score s = scoreOf({{bar}});
        s.transposition = c.t;
        EXPECT_TRUE(contains(MusicXMLExport::attributes(s), c.line)) << c.t;
    }
}

TEST(MusicXMLExport, NotesTiesChordsAndTriplets) {
    // After the pitches an event row gives the tie to the next event, the number of dots and
    // whether it belongs to a triplet. A triplet eighth takes 24 x 2/3 = 16 ticks, which is why
    // the second bar starts its events at 0, 16, 32 and 48. An empty pitch list is a rest.
    Score s = scoreOf({{{{0, NV::half, {60, 64, 67}}, {96, NV::half, {62}, true}},
                        {{0, NV::eighth, {62}, false, 0, true},
                         {16, NV::eighth, {64}, false, 0, true},
                         {32, NV::eighth, {65}, false, 0, true},
                         {48, NV::quarter, {}, false, 1},
                         {120, NV::eighth, {66}},
                         {144, NV::quarter, {67}}}}});
    s.marks.slurs = {{ScoreTicks(0), ScoreTicks(96), 0}};
    // The fermata is stored among the articulations, but the format wants it as a sibling of the
    // articulations element, so the expected text has it outside.
    s.marks.articulations = {
        {ScoreTicks(0), 0, {Articulation::staccato, Articulation::marcato, Articulation::fermata}}};
    // The second lyric sits at tick 192, the first note of the second bar, which only continues
    // the tie from tick 96. The check further down makes sure it is dropped.
    s.texts.lyrics = {{ScoreTicks(0), 0, 1, "one", LyricSyllabic::single},
                      {ScoreTicks(192), 0, 1, "two", LyricSyllabic::single}};
    const std::string doc = MusicXMLExport::document(s);
    // The chord: three lines, only the first with the slur, articulations and lyric.
    EXPECT_TRUE(contains(
        doc,
        "      <note><pitch><step>C</step><octave>4</octave></pitch><duration>96</duration>"
        "<voice>1</voice><type>half</type><notations><slur type=\"start\"/>"
        "<articulations><staccato/><strong-accent type=\"up\"/></articulations>"
        "<fermata type=\"upright\"/></notations><lyric number=\"1\"><syllabic>single</syllabic>"
        "<text>one</text></lyric></note>\n"));
    // The chord element makes this note start together with the one before it. Without it a reader
    // would place the E after the C and the bar would run too long.
    EXPECT_TRUE(contains(
        doc,
        "      <note><chord/><pitch><step>E</step><octave>4</octave></pitch><duration>96</duration>"
        "<voice>1</voice><type>half</type></note>\n"));
    // A tie over the bar line; the tied-to note has no lyric.
    EXPECT_TRUE(
        contains(doc,
                 "<note><pitch><step>D</step><octave>4</octave></pitch><duration>96</duration>"
                 "<tie type=\"start\"/><voice>1</voice><type>half</type><notations>"
                 "<tied type=\"start\"/><slur type=\"stop\"/></notations></note>"));
    // The tie is written twice, once for the sound right after the duration and once as a notation
    // for the drawn curve, and both must say stop here. The 16 ticks come with the ratio 3 in the
    // time of 2, since the type alone still says a plain eighth.
    EXPECT_TRUE(
        contains(doc,
                 "<note><pitch><step>D</step><octave>4</octave></pitch><duration>16</duration>"
                 "<tie type=\"stop\"/><voice>1</voice><type>eighth</type><time-modification>"
                 "<actual-notes>3</actual-notes><normal-notes>2</normal-notes></time-modification>"
                 "<notations><tied type=\"stop\"/></notations></note>"));
    EXPECT_FALSE(contains(doc, "<text>two</text>"));
    // One dot adds half of the quarter's 48 ticks, so the rest lasts 72 and reaches from tick 48
    // to the eighth at 120.
    EXPECT_TRUE(contains(
        doc,
        "      "
        "<note><rest/><duration>72</duration><voice>1</voice><type>quarter</type><dot/></note>\n"));
    // Pitch 66 has no stored spelling here and comes out as F sharp in C major.
    EXPECT_TRUE(contains(doc, "<pitch><step>F</step><alter>1</alter><octave>4</octave></pitch>"));
    // A count of one in a score of two bars shows that the closing bar line is not repeated in
    // each measure.
    EXPECT_EQ(
        count(doc, "<barline location=\"right\"><bar-style>light-heavy</bar-style></barline>"), 1u);
}

TEST(MusicXMLExport, GrandStaffAndMissingMeasures) {
    // The lower staff has one measure less: a whole-measure rest stands in for it, and
    // the first event after it is not tied from before.
    Score s =
        scoreOf({{{{0, NV::whole, {72}}}, {{0, NV::whole, {74}}}}, {{{0, NV::whole, {48}, true}}}},
                ScoreClef::grand);
    // The second value is the staff counted from 0, so 1 is the lower staff, which the document
    // calls staff 2.
    s.marks.dynamics = {{ScoreTicks(0), 1, Dynamic::mf}};
    // The last argument is the number of measures to write. It is 2 here, although the lower staff
    // has just one.
    const std::string part = MusicXMLExport::part(s, "P1", 2);
    // The backup moves the position back by a bar of 192 ticks, so that the lower staff starts
    // where the upper one did. It is needed in both measures, also where the lower staff is filled
    // with a rest.
    EXPECT_EQ(count(part, "      <backup><duration>192</duration></backup>\n"), 2u);
    EXPECT_TRUE(contains(part,
                         "<direction placement=\"below\"><direction-type><dynamics><mf/></dynamics>"
                         "</direction-type><staff>2</staff></direction>"));
    // The lower staff writes its notes in voice 5 while the upper uses voice 1, so the two staves
    // never share a voice.
    EXPECT_TRUE(contains(part, "<voice>5</voice><type>whole</type><staff>2</staff>"));
    EXPECT_TRUE(
        contains(part,
                 "      <note><rest measure=\"yes\"/><duration>192</duration><voice>5</voice>"
                 "<staff>2</staff></note>\n"));
    // The lower staff's only note is marked as tied onward, but a rest follows, so no note may
    // claim to end that tie.
    EXPECT_EQ(count(part, "<tie type=\"stop\"/>"), 0u);
}

TEST(MusicXMLExport, GuitarAndPercussionPitches) {
    // A guitar's E2 is spelled an octave up and written back down at sounding pitch.
    const std::string guitar =
        MusicXMLExport::document(scoreOf({{{{0, NV::whole, {40}}}}}, ScoreClef::guitar));
    // MIDI pitch 40 is 3 x 12 + 4, the E of octave 3 - 1 = 2. The raised position on the staff is
    // expressed by the clef's octave change and not by the pitch.
    EXPECT_TRUE(contains(guitar, "<pitch><step>E</step><octave>2</octave></pitch>"));
    // Percussion notes have no pitch, only a place on the staff where they are displayed. Of the
    // two notes in this chord exactly one gets the x notehead, which the count at the end holds
    // fast.
    const std::string drums =
        MusicXMLExport::document(scoreOf({{{{0, NV::whole, {72, 77}}}}}, ScoreClef::percussion));
    EXPECT_TRUE(contains(
        drums,
        "<unpitched><display-step>C</display-step><display-octave>5</display-octave></unpitched>"));
    EXPECT_TRUE(contains(drums, "<type>whole</type><notehead>x</notehead></note>"));
    EXPECT_EQ(count(drums, "<notehead>x</notehead>"), 1u);
}

TEST(MusicXMLExport, StoredSpellings) {
    Score s = scoreOf({{{{0, NV::whole, {70}}}}});
    // The last two values are the letter, counted from C as 0, and its alteration. So 5 with 1 is
    // A sharp and 6 with -1 is B flat, both of them names of pitch 70.
    s.spellings = {{ScoreTicks(0), 70, 5, 1}, {ScoreTicks(0), 70, 6, -1}};  // the later one counts
    EXPECT_TRUE(
        contains(MusicXMLExport::document(s), "<step>B</step><alter>-1</alter><octave>4</octave>"));
    // The stored spelling is still looked up by the untransposed pitch 70, but a B with alteration
    // -1 is one semitone short of 71. The written note must therefore be B natural.
    s.transposition = 1;  // written 71: B flat no longer fits
    EXPECT_TRUE(contains(MusicXMLExport::document(s), "<step>B</step><octave>4</octave>"));
}

TEST(MusicXMLExport, DirectionsAboveAndTempo) {
    Score s = scoreOf({{{{0, NV::whole, {60}}}, {{0, NV::whole, {60}}}}});
    s.tempo = QuarterBPM(120);
    s.texts.rehearsals = {{ScoreTicks(0), "A&B"}};
    // The second chord lies at tick 240, 48 ticks into the second bar, and that distance is what
    // its offset element has to say.
    s.texts.chords = {{ScoreTicks(0), "Bb7/D"}, {ScoreTicks(240), "N.C."}};
    // The first mark has neither a speed nor a text, so nothing is left of it to write. The second
    // lies at 216, which is 24 ticks after the bar line at 192.
    s.texts.tempos = {{ScoreTicks(192), QuarterBPM(0), ""},
                      {ScoreTicks(216), QuarterBPM(90), "Slower"}};
    const std::string doc = MusicXMLExport::document(s);
    EXPECT_TRUE(contains(
        doc,
        "      <direction placement=\"above\"><direction-type><rehearsal enclosure=\"square\">"
        "A&amp;B</rehearsal></direction-type></direction>\n"));
    EXPECT_TRUE(contains(
        doc,
        "      <direction placement=\"above\"><direction-type><metronome><beat-unit>quarter"
        "</beat-unit><per-minute>120</per-minute></metronome></direction-type>"
        "<sound tempo=\"120\"/></direction>\n"));
    // Text and metronome share one direction, with the speed repeated in the sound element for
    // playback. The offset places it 24 ticks into the bar, since directions are written ahead of
    // the position they belong to.
    EXPECT_TRUE(contains(
        doc,
        "      <direction placement=\"above\"><direction-type><words font-weight=\"bold\">Slower"
        "</words></direction-type><direction-type><metronome><beat-unit>quarter</beat-unit>"
        "<per-minute>90</per-minute></metronome></direction-type><offset>24</offset>"
        "<sound tempo=\"90\"/></direction>\n"));
    // The chord symbol is taken apart into root letter, alteration, kind and bass note. The text
    // attribute keeps the suffix as it was typed, here 7, beside the format's own word for it.
    EXPECT_TRUE(contains(
        doc,
        "      <harmony><root><root-step>B</root-step><root-alter>-1</root-alter></root>"
        "<kind text=\"7\">dominant</kind><bass><bass-step>D</bass-step></bass></harmony>\n"));
    // No chord still needs a harmony element, with the kind none and the typed letters kept as its
    // text.
    EXPECT_TRUE(contains(doc, "<kind text=\"N.C.\">none</kind><offset>48</offset></harmony>"));
    // The empty tempo mark writes nothing at all.
    EXPECT_EQ(count(doc, "<direction placement=\"above\">"), 3u);

    // A tempo mark at the start stands in for the song's tempo.
    s.texts.tempos = {{ScoreTicks(0), QuarterBPM(100), ""}};
    const std::string marked = MusicXMLExport::document(s);
    // The song's tempo of 120 is still set in s, so a count of one shows that it was not written
    // beside the mark's 100.
    EXPECT_EQ(count(marked, "<per-minute>"), 1u);
    EXPECT_TRUE(contains(marked, "<per-minute>100</per-minute>"));
}

TEST(MusicXMLExport, LyricSyllabics) {
    // Gives a stored syllable, whether the one before it in the verse ended in a hyphen, and the
    // word the format uses for that pair.
    struct Case {
        LyricSyllabic syllabic;
        bool afterHyphen;
        const char* written;
    };
    // The format names a syllable's place in its word, which takes both sides to know. A hyphen
    // after it alone makes it begin, hyphens on both sides middle, a hyphen before it alone end,
    // and none single. An extended syllable follows the same rule as a single one and adds the
    // extend element.
    for (const Case& c :
         {Case{LyricSyllabic::single, false, "single"}, Case{LyricSyllabic::single, true, "end"},
          Case{LyricSyllabic::hyphen, false, "begin"}, Case{LyricSyllabic::hyphen, true, "middle"},
          Case{LyricSyllabic::extend, false, "single"}, Case{LyricSyllabic::extend, true, "end"}}) {
        const std::string expected = std::string("<lyric number=\"2\"><syllabic>") + c.written +
                                     "</syllabic><text>a&amp;b</text>" +
                                     (c.syllabic == LyricSyllabic::extend ? "<extend/>" : "") +
                                     "</lyric>";
        EXPECT_EQ(MusicXMLExport::lyric({ScoreTicks(0), 0, 2, "a&b", c.syllabic}, c.afterHyphen),
                  expected);
    }
    // Verse 2 follows verse 1 on a note; the previous syllable is found per verse.
    Score s = scoreOf({{{{0, NV::half, {60}}, {96, NV::half, {62}}}}});
    // Verse 2 is listed before verse 1 at both ticks, so the order on the note cannot come from
    // the order of the list. The hyphen after "won" belongs to verse 1 and makes "der" an end
    // there, while "lo" in verse 2 stays single.
    s.texts.lyrics = {{ScoreTicks(0), 0, 2, "la", LyricSyllabic::single},
                      {ScoreTicks(0), 0, 1, "won", LyricSyllabic::hyphen},
                      {ScoreTicks(96), 0, 2, "lo", LyricSyllabic::single},
                      {ScoreTicks(96), 0, 1, "der", LyricSyllabic::single}};
    const std::string doc = MusicXMLExport::document(s);
    EXPECT_TRUE(contains(doc,
                         "<lyric number=\"1\"><syllabic>begin</syllabic><text>won</text></lyric>"
                         "<lyric number=\"2\"><syllabic>single</syllabic><text>la</text></lyric>"));
    EXPECT_TRUE(contains(doc,
                         "<lyric number=\"1\"><syllabic>end</syllabic><text>der</text></lyric>"
                         "<lyric number=\"2\"><syllabic>single</syllabic><text>lo</text></lyric>"));
}

TEST(MusicXMLExport, TwoPartsShareRehearsalAndTempoMarks) {
    Score first = scoreOf({{{{0, NV::whole, {60}}}, {{0, NV::whole, {60}}}}});
    // At tick 0 both parts carry a mark, 100 here and 90 in the second part, and the first part's
    // has to win. The second part's own tempo of 80 must not appear either.
    first.texts.tempos = {{ScoreTicks(0), QuarterBPM(100), ""}};
    Score second = scoreOf({{{{0, NV::whole, {48}}}}}, ScoreClef::bass);
    second.partName = "Bass";
    second.tempo = QuarterBPM(80);
    second.texts.tempos = {{ScoreTicks(0), QuarterBPM(90), ""},
                           {ScoreTicks(192), QuarterBPM(70), "Slow"}};
    second.texts.rehearsals = {{ScoreTicks(192), "B"}};
    const std::string doc = MusicXMLExport::document({first, second}, "Song");
    // What remains is 100 at the start and 70 from tick 192, a place where the first part has no
    // mark of its own.
    EXPECT_EQ(count(doc, "<per-minute>"), 2u);
    EXPECT_TRUE(contains(doc, "<per-minute>100</per-minute>"));
    EXPECT_TRUE(contains(doc, "<per-minute>70</per-minute>"));
    // Cuts the text at the start of the second part, so that the checks can tell in which part a
    // direction was written. Rehearsal letter B was stored in the second score but has to appear
    // in the first part.
    const auto secondPart = doc.substr(doc.find("<part id=\"P2\">"));
    EXPECT_FALSE(contains(secondPart, "<direction placement=\"above\">"));
    EXPECT_TRUE(contains(doc.substr(0, doc.find("<part id=\"P2\">")),
                         "<rehearsal enclosure=\"square\">B</rehearsal>"));
    // Every part writes as many measures as the longest.
    EXPECT_EQ(count(secondPart, "<measure number="), 2u);
    EXPECT_TRUE(contains(doc, "<score-part id=\"P2\"><part-name>Bass</part-name></score-part>"));
}

// ---- Checked by other programs ----

// Scores that between them use every feature of the writer.
std::vector<std::pair<std::string, std::string>> documentTable() {
    std::vector<std::pair<std::string, std::string>> docs;
    // Scores that stand alone go through this helper. The cases with no score or with two need the
    // list form of document and are appended directly.
    auto add = [&](const std::string& name, const Score& s) {
        docs.emplace_back(name, MusicXMLExport::document(s));
    };

    // The last note is tied over the bar line to the 65 that opens the next pattern, so using both
    // in a row also gives a tie that is ended.
    const MeasureSpec melody{{0, NV::quarter, {60}},
                             {48, NV::eighth, {62}},
                             {72, NV::eighth, {64}},
                             {96, NV::half, {65}, true}};
    const MeasureSpec after{{0, NV::quarter, {65}},
                            {48, NV::quarter, {67}, false, 1},
                            {120, NV::eighth, {69}},
                            {144, NV::quarter, {71, 74}}};
    // The lower staff adds a two-note chord and a rest in the middle of a measure, and the hairpin
    // on it runs up to the bar line at 192.
    Score grand = scoreOf(
        {{melody, after}, {{{0, NV::whole, {48, 55}}}, {{0, NV::half, {43}}, {96, NV::half, {}}}}},
        ScoreClef::grand);
    grand.key = KeySignature(2, false);
    grand.marks.dynamics = {{ScoreTicks(0), 1, Dynamic::p}, {ScoreTicks(192), 0, Dynamic::f}};
    grand.marks.hairpins = {{ScoreTicks(0), ScoreTicks(192), 1, HairpinKind::cresc}};
    add("grand staff", grand);

    add("guitar", scoreOf({{melody, after}}, ScoreClef::guitar));
    add("bass guitar",
        scoreOf({{{{0, NV::half, {28}}, {96, NV::half, {33}}}}}, ScoreClef::bassGuitar));
    add("alto", scoreOf({{after}}, ScoreClef::alto));
    add("percussion", scoreOf({{{{0, NV::eighth, {64, 79}},
                                 {24, NV::eighth, {79}},
                                 {48, NV::quarter, {72, 79}},
                                 {96, NV::half, {62, 65}}}}},
                              ScoreClef::percussion));
    // The three values cover the forms of the transpose element: a step alone, a step with an
    // octave, and an octave with nothing left over.
    for (int t : {2, 14, -12}) {
        Score s = scoreOf({{melody, after}});
        s.transposition = t;
        s.key = KeySignature(2, false);
        add("transposed " + std::to_string(t), s);
    }
    // Three triplet eighths of 16 ticks fill the first quarter, and three triplet quarters of 32
    // ticks run from 48 to 144. A quarter rest completes the bar to 192.
    add("triplets", scoreOf({{{{0, NV::eighth, {60}, false, 0, true},
                               {16, NV::eighth, {62}, false, 0, true},
                               {32, NV::eighth, {64}, false, 0, true},
                               {48, NV::quarter, {65}, false, 0, true},
                               {80, NV::quarter, {67}, false, 0, true},
                               {112, NV::quarter, {69}, false, 0, true},
                               {144, NV::quarter, {}}}}}));

    // Verse 1 covers a word in several hyphenated syllables ending in an extended one, and verse 2
    // stops after two notes, so the later notes have one verse only.
    Score lyrics = scoreOf({{melody, after}});
    lyrics.texts.lyrics = {{ScoreTicks(0), 0, 1, "Hal", LyricSyllabic::hyphen},
                           {ScoreTicks(48), 0, 1, "le", LyricSyllabic::hyphen},
                           {ScoreTicks(72), 0, 1, "lu", LyricSyllabic::hyphen},
                           {ScoreTicks(96), 0, 1, "jah", LyricSyllabic::extend},
                           {ScoreTicks(0), 0, 2, "sing", LyricSyllabic::single},
                           {ScoreTicks(48), 0, 2, "we", LyricSyllabic::single}};
    lyrics.texts.chords = {{ScoreTicks(0), "Bb7/D"},
                           {ScoreTicks(96), "N.C."},
                           {ScoreTicks(192), "F#m7b5"},
                           {ScoreTicks(240), "Gsus4"}};
    add("lyrics and harmonies", lyrics);

    Score marks = scoreOf({{melody, after, melody}});
    // Paired by index with the ticks below, so both lists must keep the same length of twelve that
    // the loop uses.
    const Dynamic all[] = {Dynamic::ppp, Dynamic::pp, Dynamic::p,  Dynamic::mp,
                           Dynamic::mf,  Dynamic::f,  Dynamic::ff, Dynamic::fff,
                           Dynamic::sfz, Dynamic::sf, Dynamic::fz, Dynamic::fp};
    // Most of these are starts of notes, but 288 lies inside the dotted quarter that lasts from
    // 240 to 312. That mark has no event of its own to hang on.
    const std::int64_t ticks[] = {0, 48, 72, 96, 192, 240, 288, 312, 336, 384, 432, 456};
    for (std::size_t i = 0; i < 12; ++i)
        marks.marks.dynamics.push_back({ScoreTicks(ticks[i]), 0, all[i]});
    marks.marks.hairpins = {{ScoreTicks(0), ScoreTicks(96), 0, HairpinKind::cresc},
                            {ScoreTicks(192), ScoreTicks(336), 0, HairpinKind::dim}};
    // The second entry puts two articulations on one note, and the last has a fermata alone, so
    // its notations hold no articulations element to go with it.
    marks.marks.articulations = {
        {ScoreTicks(0), 0, {Articulation::staccato}},
        {ScoreTicks(48), 0, {Articulation::staccatissimo, Articulation::tenuto}},
        {ScoreTicks(72), 0, {Articulation::accent}},
        {ScoreTicks(96), 0, {Articulation::marcato}},
        {ScoreTicks(192), 0, {Articulation::fermata}}};
    marks.marks.slurs = {{ScoreTicks(0), ScoreTicks(72), 0}, {ScoreTicks(240), ScoreTicks(336), 0}};
    add("every mark", marks);

    Score texts = scoreOf({{melody}});
    // Each kind of free text gets characters that XML reserves, since a single one left unescaped
    // would make the document malformed or change its structure.
    texts.title = "Rock & \"Roll\" <live>";
    texts.partName = "Lead & <Rhythm>";
    texts.texts.rehearsals = {{ScoreTicks(0), "Verse & \"Chorus\""}};
    texts.texts.tempos = {{ScoreTicks(0), QuarterBPM(132), "Fast & <loud>"}};
    texts.texts.staffTexts = {{ScoreTicks(48), 0, "let ring > 2\""}};
    texts.texts.lyrics = {{ScoreTicks(0), 0, 1, "<oh> & \"ah\"", LyricSyllabic::single}};
    texts.texts.chords = {{ScoreTicks(0), "C&<>\""}};
    add("texts to escape", texts);

    add("no measures", scoreOf({{}}));
    docs.emplace_back("no scores", MusicXMLExport::document({}, "Song"));

    // Neither mark has a text or a speed above zero. The document has to stay valid with a zero at
    // the very start, where a mark could otherwise replace the song's tempo, and with a negative
    // value in mid-bar.
    Score emptyTempo = scoreOf({{melody}});
    emptyTempo.texts.tempos = {{ScoreTicks(0), QuarterBPM(0), ""},
                               {ScoreTicks(96), QuarterBPM(-5), ""}};
    add("empty tempo mark", emptyTempo);

    Score first = scoreOf({{melody, after}});
    first.texts.tempos = {{ScoreTicks(0), QuarterBPM(100), "Moderato"}};
    Score second = scoreOf({{{{0, NV::whole, {36}}}, {{0, NV::whole, {43}}}}}, ScoreClef::bass);
    second.tempo = QuarterBPM(100);
    second.texts.tempos = {{ScoreTicks(0), QuarterBPM(90), ""},
                           {ScoreTicks(192), QuarterBPM(80), "Slower"}};
    second.texts.rehearsals = {{ScoreTicks(192), "B"}};
    docs.emplace_back("two parts", MusicXMLExport::document({first, second}, "Song"));
    return docs;
}

// All documents are checked by a single run of xmllint, which saves loading the large schema again
// for each of them.
TEST(MusicXMLExport, EveryDocumentValidatesAgainstTheSchema) {
    TempDir dir;
    std::string files;
    const auto docs = documentTable();
    for (std::size_t i = 0; i < docs.size(); ++i) {
        const auto file = dir / ("score" + std::to_string(i) + ".musicxml");
        writeFile(file, docs[i].second);
        files += " " + shellQuoted(file.string());
    }
    const auto schema = sourceDir / "testdata/musicxml/musicxml-local.xsd";
    // xmllint reports its verdicts on the error stream, so that stream has to be merged into the
    // output for the search below to find them.
    const auto result =
        runCommand("xmllint --noout --schema " + shellQuoted(schema.string()) + files + " 2>&1");
    EXPECT_EQ(result.status, 0) << result.output;
    // The exit status speaks for the whole run. Looking for each file's own verdict line names the
    // document that failed, by the name it has in the table.
    for (std::size_t i = 0; i < docs.size(); ++i) {
        const std::string verdict =
            (dir / ("score" + std::to_string(i) + ".musicxml")).string() + " validates";
        EXPECT_NE(result.output.find(verdict), std::string::npos) << docs[i].first << "\n"
                                                                  << result.output;
    }
}

// Onsets in quarters and sounding pitches, a tied note counted once at its start.
std::multiset<std::pair<double, int>> writtenNotes(const std::vector<Score>& scores) {
    std::multiset<std::pair<double, int>> out;
    for (const Score& s : scores) {
        // Fixed at four quarters, so the scores passed in must be in 4/4. An event at tick 48 of
        // the second measure comes out as (192 + 48) / 48 = 5 quarters.
        const std::int64_t bar = 192;
        for (const auto& staff : s.staves) {
            // Kept outside the loop over measures so that a tie reaches across the bar line, and
            // started afresh for each staff.
            bool tiedFrom = false;
            for (std::size_t m = 0; m < staff.size(); ++m) {
                // An empty measure is a rest, so a tie into it ends there and the next note counts
                // as newly struck.
                if (staff[m].events.empty()) tiedFrom = false;
                for (const ScoreEvent& e : staff[m].events) {
                    // The tie belongs to the whole event, so a tied-to chord is skipped with all
                    // its pitches. Pitches are taken as stored, without the transposition, because
                    // they are compared with sounding ones.
                    if (!tiedFrom)
                        for (auto p : e.pitches)
                            out.insert({static_cast<double>(static_cast<std::int64_t>(m) * bar +
                                                            e.start.value()) /
                                            48,
                                        static_cast<int>(p)});
                    // Set only after the event has been handled, as the flag describes the step
                    // from this event to the next.
                    tiedFrom = e.tiedToNext;
                }
            }
        }
    }
    return out;
}

// The notes of all tracks go into one multiset, so it does not matter how MuseScore spreads staves
// and parts over tracks. Two parts that strike the same pitch together still count twice.
std::multiset<std::pair<double, int>> midiNotes(const std::filesystem::path& midi) {
    const auto dump = runCommand(
        "/usr/bin/python3 " + shellQuoted((sourceDir / "core/model/tests/midi_dump.py").string()) +
        " " + shellQuoted(midi.string()) + " 2>&1");
    if (dump.status != 0) throw std::runtime_error("mido could not read the file: " + dump.output);
    const JSONValue json = JSONValue::parse(dump.output);
    // Onsets in the dump are in the file's own ticks, and dividing by this number turns them into
    // quarters, the unit writtenNotes uses.
    const double perQuarter = *json.asObject()->find("ticksPerBeat")->second.asNumber();
    std::multiset<std::pair<double, int>> out;
    for (const auto& track : *json.asObject()->find("tracks")->second.asArray()) {
        for (const auto& note : *track.asObject()->find("notes")->second.asArray()) {
            // The note is a list in which element 1 is the pitch and element 2 the onset; the
            // other elements are not needed for the comparison.
            const auto& n = *note.asArray();
            // Rounded to a 96th of a quarter: triplets land between MIDI ticks.
            const double onset = std::round(*n[2].asNumber() / perQuarter * 96) / 96;
            out.insert({onset, static_cast<int>(*n[1].asNumber())});
        }
    }
    return out;
}

// Puts the expected onsets on the same grid of 96 to a quarter as those read from MIDI, so that
// the doubles can be compared for equality. The grid holds triplets exactly: a third of a quarter
// is 32/96.
std::multiset<std::pair<double, int>> rounded(const std::multiset<std::pair<double, int>>& notes) {
    std::multiset<std::pair<double, int>> out;
    for (const auto& [onset, pitch] : notes)
        out.insert({std::round(onset * 96) / 96, pitch});
    return out;
}

TEST(MusicXMLExport, MuseScorePlaysTheSoundingNotes) {
    const MeasureSpec melody{{0, NV::quarter, {60}},
                             {48, NV::eighth, {62}, false, 0, false},
                             {72, NV::eighth, {64}},
                             {96, NV::half, {65}, true}};
    const MeasureSpec after{{0, NV::eighth, {65}, false, 0, true},
                            {16, NV::eighth, {67}, false, 0, true},
                            {32, NV::eighth, {69}, false, 0, true},
                            {48, NV::quarter, {67}, false, 1},
                            {120, NV::eighth, {69}},
                            {144, NV::quarter, {71, 74}}};
    struct Case {
        const char* what;
        std::vector<Score> scores;
    };
    std::vector<Case> cases;
    // Written a tone up but stored at sounding pitch, so MuseScore has to undo the transposition
    // from the attributes to arrive at the same notes.
    Score trumpet = scoreOf({{melody, after}});
    trumpet.transposition = 2;
    trumpet.key = KeySignature(2, false);
    cases.push_back({"a part written a tone higher", {trumpet}});
    // Here the octave of the clef and a transposition of -12 meet in one part. An octave applied
    // twice or lost would shift all the pitches by 12.
    Score guitar = scoreOf({{melody, after}}, ScoreClef::guitar);
    guitar.transposition = -12;
    cases.push_back({"a guitar written an octave down", {guitar}});
    // The left hand ties a two-note chord over the bar line, so both 48 and 55 are expected once,
    // at onset 0.
    Score piano = scoreOf(
        {{melody, after},
         {{{0, NV::whole, {48, 55}, true}}, {{0, NV::half, {48, 55}}, {96, NV::half, {43}}}}},
        ScoreClef::grand);
    Score bass = scoreOf({{{{0, NV::whole, {28}}}, {{0, NV::half, {33}}, {96, NV::half, {35}}}}},
                         ScoreClef::bassGuitar);
    cases.push_back({"a grand staff and a bass guitar", {piano, bass}});

    TempDir dir;
    for (std::size_t i = 0; i < cases.size(); ++i) {
        const auto xml = dir / ("case" + std::to_string(i) + ".musicxml");
        const auto mid = dir / ("case" + std::to_string(i) + ".mid");
        writeFile(xml, MusicXMLExport::document(cases[i].scores, "Check"));
        // The offscreen platform lets MuseScore, a Qt program, run on a machine without a display.
        // It picks the output format from the ending of the file name.
        const auto run =
            runCommand("QT_QPA_PLATFORM=offscreen mscore3 -o " + shellQuoted(mid.string()) + " " +
                       shellQuoted(xml.string()) + " 2>&1");
        // Both checks are fatal, since midiNotes would otherwise be run on a file that was not
        // written. They end the test, so later cases are not tried.
        ASSERT_EQ(run.status, 0) << cases[i].what << "\n" << run.output;
        ASSERT_TRUE(std::filesystem::exists(mid)) << cases[i].what << "\n" << run.output;
        EXPECT_EQ(midiNotes(mid), rounded(writtenNotes(cases[i].scores))) << cases[i].what;
    }
}

}  // namespace
}  // namespace cadrillo

namespace cadrillo {
namespace {

// Returns an empty string for a valid document and xmllint's messages otherwise. Comparing the
// result with an empty string therefore prints the reasons when a check fails.
std::string schemaErrors(const std::string& document) {
    TempDir dir;
    writeFile(dir / "score.musicxml", document);
    const auto schema = sourceDir / "testdata/musicxml/musicxml-local.xsd";
    const auto result = runCommand("xmllint --noout --schema " + shellQuoted(schema.string()) +
                                   " " + shellQuoted((dir / "score.musicxml").string()) + " 2>&1");
    return result.status == 0 ? "" : result.output;
}

// The format marks a hairpin by a start and a separate stop, so the stop needs a place to be
// written even where no note begins at its end.
TEST(MusicXMLExportEdges, EveryHairpinIsStoppedWhereverItEnds) {
    const MeasureSpec melody{{0, NV::quarter, {60}},
                             {48, NV::eighth, {62}},
                             {72, NV::eighth, {64}},
                             {96, NV::half, {65}}};
    MusicXMLExport::Score s;
    s.title = "Study";
    s.partName = "Flute";
    // The empty middle measure is a bar of rest from tick 192 to 384, and the score ends at 3 x
    // 192 = 576. The ends chosen below, 60, 200 and 700, fall inside the eighth from 48 to 72,
    // inside that rest and past the end.
    s.staves = readingOf({{melody, {}, melody}}).staves;
    s.marks.hairpins = {
        {ScoreTicks(0), ScoreTicks(60), 0, HairpinKind::cresc},    // ends inside a note
        {ScoreTicks(96), ScoreTicks(200), 0, HairpinKind::dim},    // ends in a bar of rest
        {ScoreTicks(432), ScoreTicks(700), 0, HairpinKind::cresc}  // ends after the last bar
    };
    const std::string xml = MusicXMLExport::document(s);
    EXPECT_EQ(count(xml, R"(<wedge type="crescendo"/>)"), 2u);
    EXPECT_EQ(count(xml, R"(<wedge type="diminuendo"/>)"), 1u);
    // Three stops for three starts. The last one must be written although tick 700 lies in no
    // measure, or its crescendo would stay open.
    EXPECT_EQ(count(xml, R"(<wedge type="stop"/>)"), 3u) << xml;
    // Each stop follows its start.
    const auto firstStop = xml.find(R"(<wedge type="stop"/>)");
    EXPECT_LT(xml.find(R"(<wedge type="crescendo"/>)"), firstStop);
    EXPECT_EQ(schemaErrors(xml), "");
}

// MusicXML allows octaves 0 to 9 only, so a pitch outside them has to be written in some way that
// the schema accepts.
TEST(MusicXMLExportEdges, PitchesBeyondTheOctavesOfTheFormatStayValid) {
    // By the usual count, where pitch 60 opens octave 4, pitch 140 lies in octave 10 while 127 is
    // still in 9. With a transposition of -24 the pitches 0 and 12 become -24 and -12, in octaves
    // -3 and -2.
    for (const auto& [pitches, transposition] :
         {std::pair<std::vector<std::int64_t>, int>{{140, 127}, 0}, {{0, 12}, -24}}) {
        MusicXMLExport::Score s;
        s.title = "Edges";
        s.partName = "Keys";
        s.staves = readingOf({{{{0, NV::whole, pitches}}}}).staves;
        s.transposition = transposition;
        const std::string xml = MusicXMLExport::document(s);
        // These searches name the two ways out of range directly, a minus sign or a two-digit
        // octave, and print the document. The schema check after them covers the rest of it.
        EXPECT_EQ(xml.find("<octave>-"), std::string::npos) << xml;
        EXPECT_EQ(xml.find("<octave>10"), std::string::npos) << xml;
        EXPECT_EQ(schemaErrors(xml), "") << transposition;
    }
}

}  // namespace
}  // namespace cadrillo
