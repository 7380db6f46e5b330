/*
 * Checks the MusicXML text written for a tab, mostly by looking for exact pieces of it. The xml
 * helper renders a part under a fixed song title, measureBody cuts one measure out of the result,
 * and has searches for a piece. One test compares a whole document; the others cover escaping,
 * tuning and capo, links between notes, lengths, notes off the tuning and empty bars. Since pieces
 * are matched as raw text, a change in indentation or element order fails these tests even where
 * the music stays the same.
 */
#include <gtest/gtest.h>

#include "core/tabs/TabMusicXML.h"
#include "core/tabs/tests/TabTestSupport.h"

using namespace cadrillo;
using tabtest::tab;

namespace {

// Defaults to 4/4 in a key without sharps or flats, so a test names only the meter or key it is
// about.
std::string xml(const TabPart& part, std::int64_t beats = 4, std::int64_t unit = 4, int fifths = 0,
                bool minor = false) {
    return TabMusicXML::document(part, "Song", beats, unit, fifths, minor);
}

// The lines of the document between the first measure's attributes and its end.
std::string measureBody(const std::string& doc, int number = 1) {
    // The indentation and line break are part of the search text, so the cut starts exactly at the
    // line after the opening tag.
    const std::string open = "    <measure number=\"" + std::to_string(number) + "\">\n";
    auto from = doc.find(open);
    EXPECT_NE(from, std::string::npos);
    from += open.size();
    // Attributes are skipped only if they end before this measure does. A measure without any
    // keeps its body from the first line.
    if (const auto attrs = doc.find("      </attributes>\n", from);
        attrs != std::string::npos && attrs < doc.find("    </measure>", from))
        from = attrs + std::string("      </attributes>\n").size();
    return doc.substr(from, doc.find("    </measure>\n", from) - from);
}

// The lines before the first measure, for a part of that name in the song "Song".
std::string documentHead(const std::string& partName) {
    // The part name goes in as it stands, so a name with markup characters would have to be passed
    // already escaped.
    return "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"no\"?>\n"
           "<score-partwise version=\"4.0\">\n"
           "  <work><work-title>Song</work-title></work>\n"
           "  <identification><encoding><software>Cadrillo</software></encoding></identification>\n"
           "  <part-list><score-part id=\"P1\"><part-name>" +
           partName + "</part-name></score-part></part-list>\n  <part id=\"P1\">\n";
}

bool has(const std::string& doc, std::string_view piece) {
    // A piece that spans several elements also proves that they are adjacent and in that order,
    // with nothing written between them.
    return doc.find(piece) != std::string::npos;
}

}  // namespace

TEST(TabMusicXML, WholeDocument) {
    // The hammer-on starts on the last note of measure 1 and ends in measure 2, which shows that
    // links are followed across barlines. The chord, the palm mute and the section each have to
    // come out before the note they belong to.
    TabPart part = tab("| 1\nsection: Intro\n4 chord=Am pm 5:0 1:0\n4\n2 2:1 h\n| 2\n1 2:3\n");
    part.title = "Riff";
    EXPECT_EQ(
        xml(part),
        documentHead("Riff") +
            "    <measure number=\"1\">\n"
            "      <attributes>\n"
            "        <divisions>960</divisions>\n"
            "        <key><fifths>0</fifths></key>\n"
            "        <time><beats>4</beats><beat-type>4</beat-type></time>\n"
            "        <clef><sign>TAB</sign><line>5</line></clef>\n"
            "        <staff-details><staff-lines>6</staff-lines>"
            "<staff-tuning "
            "line=\"1\"><tuning-step>E</tuning-step><tuning-octave>2</tuning-octave></staff-tuning>"
            "<staff-tuning "
            "line=\"2\"><tuning-step>A</tuning-step><tuning-octave>2</tuning-octave></staff-tuning>"
            "<staff-tuning "
            "line=\"3\"><tuning-step>D</tuning-step><tuning-octave>3</tuning-octave></staff-tuning>"
            "<staff-tuning "
            "line=\"4\"><tuning-step>G</tuning-step><tuning-octave>3</tuning-octave></staff-tuning>"
            "<staff-tuning "
            "line=\"5\"><tuning-step>B</tuning-step><tuning-octave>3</tuning-octave></staff-tuning>"
            "<staff-tuning "
            "line=\"6\"><tuning-step>E</tuning-step><tuning-octave>4</tuning-octave></staff-tuning>"
            "</staff-details>\n"
            "      </attributes>\n"
            "      <direction placement=\"above\"><direction-type><rehearsal "
            "enclosure=\"square\">Intro</rehearsal></direction-type></direction>\n"
            "      <harmony><root><root-step>A</root-step></root><kind "
            "text=\"m\">minor</kind></harmony>\n"
            "      <direction "
            "placement=\"above\"><direction-type><words>P.M.</words></direction-type></direction>\n"
            "      "
            "<note><pitch><step>A</step><octave>2</octave></pitch><duration>960</"
            "duration><voice>1</"
            "voice><type>quarter</type>"
            "<notations><technical><string>5</string><fret>0</fret></technical></notations></"
            "note>\n"
            "      "
            "<note><chord/><pitch><step>E</step><octave>4</octave></pitch><duration>960</"
            "duration><voice>1</voice><type>quarter</type>"
            "<notations><technical><string>1</string><fret>0</fret></technical></notations></"
            "note>\n"
            "      "
            "<note><rest/><duration>960</duration><voice>1</voice><type>quarter</type></note>\n"
            "      "
            "<note><pitch><step>C</step><octave>4</octave></pitch><duration>1920</"
            "duration><voice>1</"
            "voice><type>half</type>"
            "<notations><technical><string>2</string><fret>1</fret><hammer-on "
            "type=\"start\">H</hammer-on></technical></notations></note>\n"
            "    </measure>\n"
            "    <measure number=\"2\">\n"
            "      "
            "<note><pitch><step>D</step><octave>4</octave></pitch><duration>3840</"
            "duration><voice>1</"
            "voice><type>whole</type>"
            "<notations><technical><string>2</string><fret>3</fret><hammer-on "
            "type=\"stop\"/></technical></notations></note>\n"
            "      <barline location=\"right\"><bar-style>light-heavy</bar-style></barline>\n"
            "    </measure>\n"
            "  </part>\n"
            "</score-partwise>\n");
}

TEST(TabMusicXML, TextsTuningAndCapo) {
    TabPart part = tab("| 1\n4 1:0\n");
    // Quotes, ampersands and angle brackets need escaping; the apostrophe is left as it is.
    part.title = "Tom's \"A&B\" <1>";
    const std::string doc = TabMusicXML::document(part, "Tom's \"A&B\" <1>", 4, 4, 0, false);
    EXPECT_TRUE(has(doc, "<work-title>Tom's &quot;A&amp;B&quot; &lt;1&gt;</work-title>"));
    EXPECT_TRUE(has(doc, "<part-name>Tom's &quot;A&amp;B&quot; &lt;1&gt;</part-name>"));
    // A capo of 0 writes no element, and the standard tuning has only natural notes, so no
    // alteration appears either.
    EXPECT_FALSE(has(doc, "<capo>"));
    EXPECT_FALSE(has(doc, "tuning-alter"));

    part.setCapo(2);
    // Each string is a semitone below standard. The lowest, 39, is spelled D sharp even though the
    // key has three flats, because the tuning ignores the key.
    part.setTuning(Tuning{{39, 44, 49, 54, 58, 63}});
    const std::string capo = xml(part, 4, 4, -3, true);
    EXPECT_TRUE(has(capo, "<key><fifths>-3</fifths></key>"));
    // Open strings spelled in C major; the capo raises the sounding pitch only.
    EXPECT_TRUE(
        has(capo,
            "<staff-tuning line=\"1\"><tuning-step>D</tuning-step><tuning-alter>1</tuning-alter>"
            "<tuning-octave>2</tuning-octave></staff-tuning>"));
    EXPECT_TRUE(has(capo, "<capo>2</capo></staff-details>"));
    // String 1 is 63 and the capo adds 2, which makes 65, F4. The fret stays 0, as frets count
    // from the capo.
    EXPECT_TRUE(has(capo, "<pitch><step>F</step><octave>4</octave></pitch>"));
    EXPECT_TRUE(has(capo, "<string>1</string><fret>0</fret>"));
    // A sounding Eb in C minor is spelled with its flat.
    part.setCapo(0);
    // Without the capo the same open string sounds 63. As a note it follows the key and becomes E
    // flat, unlike the D sharp that the tuning uses for such a pitch.
    EXPECT_TRUE(has(xml(part, 4, 4, -3, true),
                    "<pitch><step>E</step><alter>-1</alter><octave>4</octave></pitch>"));
    // A section label with markup is escaped.
    part.measures[0].section = "<Verse & \"Hook\">";
    EXPECT_TRUE(
        has(xml(part),
            "<rehearsal enclosure=\"square\">&lt;Verse &amp; &quot;Hook&quot;&gt;</rehearsal>"));
}

TEST(TabMusicXML, TiesSlidesAndLegato) {
    // The second note continues the first. The third beat is a rest, so the tie mark on the last
    // note has no neighbour to join.
    const std::string tied = measureBody(xml(tab("| 1\n4 3:5\n4 3:5 tie\n4\n4 3:5 tie\n")));
    EXPECT_TRUE(
        has(tied,
            "<duration>960</duration><tie type=\"start\"/><voice>1</voice><type>quarter</type>"
            "<notations><tied type=\"start\"/><technical>"));
    // The stop is followed directly by the voice, which shows that the second note does not start
    // another tie.
    EXPECT_TRUE(has(tied,
                    "<tie type=\"stop\"/><voice>1</voice><type>quarter</type>"
                    "<notations><tied type=\"stop\"/><technical>"));
    // After a rest no start is written, across a tie that follows it.
    EXPECT_EQ(tied.find("<tie type=\"start\"/>"), tied.rfind("<tie type=\"start\"/>"));

    // The same mark is a hammer-on or a pull-off depending on the frets: from 7 down to 5 it is
    // labelled P, where a rising pair gets H. Both kinds use the hammer-on element.
    const std::string down = xml(tab("| 1\n4 2:7 h\n| 2\n4 2:5\n"));
    EXPECT_TRUE(has(down, "<hammer-on type=\"start\">P</hammer-on>"));
    EXPECT_TRUE(has(down, "<hammer-on type=\"stop\"/>"));
    // With no note to land on, neither end is written, since a start without a stop would leave
    // the link open.
    const std::string intoRest = xml(tab("| 1\n4 2:7 h\n4\n"));
    EXPECT_FALSE(has(intoRest, "hammer-on"));

    // The notes pack many techniques together to fix the order of their elements: slide, then
    // ornaments, then technical. The slide starts on fret 5 and stops on fret 7.
    const std::string slide =
        xml(tab("| 1\n4 2:5 sl v\n4 2:7 b1 nh tap x\n4 2:9 br1 g\n4 3:2 b\xC2\xBD\n"));
    // The vibrato line starts and stops on the same note, so it does not run on into the next.
    EXPECT_TRUE(has(slide,
                    "<notations><slide type=\"start\"/><ornaments><wavy-line type=\"start\"/>"
                    "<wavy-line type=\"stop\"/></ornaments><technical>"));
    // Bends are written in semitones, so a full bend is 2. A dead note keeps its string and fret
    // and changes only its notehead.
    EXPECT_TRUE(
        has(slide,
            "<notehead>x</notehead><notations><slide type=\"stop\"/><technical><string>2</string>"
            "<fret>7</fret><bend><bend-alter>2</bend-alter></bend><harmonic><natural/></harmonic>"
            "<tap/></technical>"));
    // A ghost note is a normal notehead in parentheses, and a bend with release adds the release
    // inside the same bend element. No slide appears here, as the one before it ended on fret 7.
    EXPECT_TRUE(has(
        slide,
        "<notehead parentheses=\"yes\">normal</notehead><notations><technical><string>2</string>"
        "<fret>9</fret><bend><bend-alter>2</bend-alter><release/></bend></technical>"));
    // A half bend is one semitone.
    EXPECT_TRUE(has(slide, "<bend><bend-alter>1</bend-alter></bend>"));
}

TEST(TabMusicXML, MeasuresAndDurations) {
    TabPart part =
        tab("| 1\n| 2\nrepeat: start\n4.t 1:0\n8t\n16. lr 1:0\n64\n| 3\nrepeat: end 3\n4 1:0\n");
    // The meter is 3/4, so the empty first measure is one rest of 3 * 960 = 2880. It has no note
    // type, because it stands for the bar and not for a note value.
    const std::string doc = xml(part, 3, 4);
    EXPECT_TRUE(has(
        measureBody(doc, 1),
        "      <note><rest measure=\"yes\"/><duration>2880</duration><voice>1</voice></note>\n"));
    EXPECT_TRUE(has(doc, "<measure number=\"1\">\n      <attributes>"));
    EXPECT_TRUE(has(doc,
                    "<measure number=\"2\">\n      <barline "
                    "location=\"left\"><bar-style>heavy-light</bar-style>"
                    "<repeat direction=\"forward\"/></barline>\n"));
    // A dotted quarter triplet is 1440 * 2/3 = 960, the same as a plain quarter. The dot and the
    // 3:2 ratio therefore have to be written for it to be shown correctly.
    EXPECT_TRUE(
        has(doc,
            "<duration>960</duration><voice>1</voice><type>quarter</type><dot/><time-modification>"
            "<actual-notes>3</actual-notes><normal-notes>2</normal-notes></time-modification>"));
    // A triplet rest carries the ratio too: 480 * 2/3 = 320.
    EXPECT_TRUE(has(doc,
                    "<note><rest/><duration>320</duration><voice>1</voice><type>eighth</"
                    "type><time-modification>"));
    EXPECT_TRUE(has(doc, "<words>let ring</words>"));
    // The dotted 16th is 240 * 3/2 = 360.
    EXPECT_TRUE(has(doc, "<duration>360</duration><voice>1</voice><type>16th</type><dot/>"));
    EXPECT_TRUE(has(doc, "<type>64th</type>"));
    // The repeat end falls on the last measure, so the closing barline and the repeat share one
    // element.
    EXPECT_TRUE(
        has(doc,
            "<barline location=\"right\"><bar-style>light-heavy</bar-style>"
            "<repeat direction=\"backward\" times=\"3\"/></barline>\n    </measure>\n  </part>"));
    // A separate closing barline beside the repeat would give the measure two right barlines.
    EXPECT_EQ(doc.find("<bar-style>light-heavy</bar-style></barline>"), std::string::npos);

    // A meter of unit 0 never reaches a division: the empty measure fills a bar of 4/4.
    EXPECT_TRUE(has(xml(tab("| 1\n"), 4, 0), "<duration>3840</duration>"));
    EXPECT_TRUE(
        has(xml(tab("| 1\n"), 4, 0), "<time><beats>4</beats><beat-type>4</beat-type></time>"));

    EXPECT_EQ(TabMusicXML::typeName(32), "32nd");
    // A value without a name of its own ends up as the shortest type.
    EXPECT_EQ(TabMusicXML::typeName(3), "64th");
}

TEST(TabMusicXML, NotesOffTheTuning) {
    // Notes on strings the tuning lacks are left out; a beat left with none is a rest.
    TabPart part = tab("| 1\n4 1:0 6:3\n2 chord=C 6:5\n4\n");
    // Four strings remain, so string 1 is now 43, G2, and both notes on string 6 have nowhere to
    // go. The first beat keeps its other note; the second becomes a rest but keeps its length of
    // 1920 and its chord.
    part.setTuning(Tuning{{28, 33, 38, 43}});
    const std::string body = measureBody(xml(part));
    EXPECT_EQ(
        body,
        "      "
        "<note><pitch><step>G</step><octave>2</octave></pitch><duration>960</duration><voice>1</"
        "voice>"
        "<type>quarter</type><notations><technical><string>1</string><fret>0</fret></technical></"
        "notations></note>\n"
        "      <harmony><root><root-step>C</root-step></root><kind "
        "text=\"\">major</kind></harmony>\n"
        "      <note><rest/><duration>1920</duration><voice>1</voice><type>half</type></note>\n"
        "      <note><rest/><duration>960</duration><voice>1</voice><type>quarter</type></note>\n"
        "      <barline location=\"right\"><bar-style>light-heavy</bar-style></barline>\n");

    TabPart noStrings = tab("| 1\n4 1:0\n");
    noStrings.setTuning(Tuning{});
    EXPECT_TRUE(has(xml(noStrings), "<staff-lines>0</staff-lines></staff-details>"));
    // The beat still holds its note in the model, so the bar does not count as plain rests: it
    // gets a quarter rest and not a whole-bar one.
    EXPECT_TRUE(has(xml(noStrings), "<note><rest/><duration>960</duration>"));
}

// Every part of a document holds a measure: a tab without any is written as one empty bar,
// with its staff, tuning and capo.
TEST(TabMusicXML, PartWithoutMeasures) {
    TabPart part;
    part.title = "Empty";
    part.setCapo(2);
    // The copy is taken after the title and capo are set, so the two parts differ only in the
    // added bar, and equal documents show that the missing bar is filled in on writing.
    TabPart oneEmptyBar = part;
    oneEmptyBar.measures.emplace_back();
    const std::string doc = xml(part, 3, 4);
    EXPECT_EQ(doc, xml(oneEmptyBar, 3, 4));
    // The filled-in bar follows the meter, 3 * 960 = 2880, and as the last measure it also gets
    // the closing barline.
    EXPECT_EQ(
        measureBody(doc),
        "      <note><rest measure=\"yes\"/><duration>2880</duration><voice>1</voice></note>\n"
        "      <barline location=\"right\"><bar-style>light-heavy</bar-style></barline>\n");
    EXPECT_TRUE(has(doc, "<capo>2</capo></staff-details>"));
}

// A bar of plain rests only, as the editor leaves an emptied tab, is one rest of the whole
// bar; a rest that carries a chord or an effect keeps its own place.
TEST(TabMusicXML, ABarOfRestsIsAWholeBarRest) {
    const std::string wholeBar =
        "      <note><rest measure=\"yes\"/><duration>3840</duration><voice>1</voice></note>\n"
        "      <barline location=\"right\"><bar-style>light-heavy</bar-style></barline>\n";
    // The rests add up to 960, 3840 and 2400 ticks, yet each bar is written as 3840: the meter
    // sets the length, not the sum of the rests.
    for (const char* text : {"| 1\n4\n", "| 1\n4\n4\n4\n4\n", "| 1\n2\n8\n"}) {
        SCOPED_TRACE(text);
        EXPECT_EQ(measureBody(xml(tab(text))), wholeBar);
    }
    // One chord or effect is enough to keep the rest at its own 960 ticks, since a whole-bar rest
    // would lose the beat it is attached to.
    EXPECT_TRUE(has(xml(tab("| 1\n4 chord=C\n")), "<note><rest/><duration>960</duration>"));
    EXPECT_TRUE(has(xml(tab("| 1\n4 pm\n")), "<note><rest/><duration>960</duration>"));
}
