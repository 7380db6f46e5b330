/*
 * Checks that the tab file reader accepts loose text without losing what it does not understand,
 * and that the writer gives one fixed form. Tables compare odd header, measure and beat lines with
 * the text written back; other tests build parts in memory or feed random input. Two properties
 * carry the file: a part in canonical form comes back equal, and text written after one reading is
 * written unchanged after the next. Unknown words and lines are kept as extras, so their position
 * matters to both.
 */
#include <gtest/gtest.h>

#include <random>

#include "core/tabs/TabFile.h"
#include "core/tabs/tests/TabTestSupport.h"

using namespace cadrillo;
using tabtest::body;
using tabtest::tab;

namespace {

// What the writer gives for a part with default settings. The blank line before the measures is
// not included, so tests add it themselves.
const std::string standardHeader =
    "cadrillo-tab 1\ntitle: Tab\ntuning: E2 A2 D3 G3 B3 E4\ncapo: 0\nsound: Clean Guitar\n";

// Passes text through reader and writer once. The result is the whole file text, which for input
// without measures is the header and a blank line.
std::string header(std::string_view lines) {
    return TabFile::write(TabFile::read(lines));
}

}  // namespace

TEST(TabFile, EmptyTextIsTheDefaultPart) {
    const TabPart part = TabFile::read("");
    EXPECT_EQ(part, TabPart());
    EXPECT_EQ(part.title, "Tab");
    EXPECT_EQ(part.tuning(), Tuning::standard());
    EXPECT_EQ(part.capo(), 0);
    EXPECT_EQ(part.sound(), InstrumentPreset::cleanGuitar);
    EXPECT_EQ(TabFile::write(part), standardHeader + "\n");
}

TEST(TabFile, HeaderLines) {
    struct Case {
        const char* text;
        const char* written;  // the header as written back, after the format line
    };
    // A value that cannot be read is written back as it stood in its usual place: capo 25 is out
    // of range and stays 25, while +03 is read and comes out as 3. Unknown keys and plain lines
    // follow the four known ones. Tuning names without octaves get them when the tuning is
    // recognised, as with D A D G B E; E A D is kept as text.
    const Case cases[] = {
        // Another format version is kept as a header extra.
        {"cadrillo-tab 2\n",
         "title: Tab\ntuning: E2 A2 D3 G3 B3 E4\ncapo: 0\nsound: Clean Guitar\ncadrillo-tab 2\n"},
        {"tuning: E A D\n", "title: Tab\ntuning: E A D\ncapo: 0\nsound: Clean Guitar\n"},
        {"tuning: D A D G B E\n",
         "title: Tab\ntuning: D2 A2 D3 G3 B3 E4\ncapo: 0\nsound: Clean Guitar\n"},
        {"capo: 25\n", "title: Tab\ntuning: E2 A2 D3 G3 B3 E4\ncapo: 25\nsound: Clean Guitar\n"},
        {"capo: two\n", "title: Tab\ntuning: E2 A2 D3 G3 B3 E4\ncapo: two\nsound: Clean Guitar\n"},
        {"capo:\n", "title: Tab\ntuning: E2 A2 D3 G3 B3 E4\ncapo: \nsound: Clean Guitar\n"},
        {"capo: +03\n", "title: Tab\ntuning: E2 A2 D3 G3 B3 E4\ncapo: 3\nsound: Clean Guitar\n"},
        {"capo: 24\n", "title: Tab\ntuning: E2 A2 D3 G3 B3 E4\ncapo: 24\nsound: Clean Guitar\n"},
        {"SOUND: clean bass\n",
         "title: Tab\ntuning: E2 A2 D3 G3 B3 E4\ncapo: 0\nsound: Clean Bass\n"},
        {"sound: Banjo\n", "title: Tab\ntuning: E2 A2 D3 G3 B3 E4\ncapo: 0\nsound: Banjo\n"},
        {"Artist: Someone\nby me\n",
         "title: Tab\ntuning: E2 A2 D3 G3 B3 E4\ncapo: 0\nsound: Clean Guitar\nArtist: Someone\nby "
         "me\n"},
        {"title: Live: take 2\n",
         "title: Live: take 2\ntuning: E2 A2 D3 G3 B3 E4\ncapo: 0\nsound: Clean Guitar\n"},
        {"  Title :  Riff  \r\n",
         "title: Riff\ntuning: E2 A2 D3 G3 B3 E4\ncapo: 0\nsound: Clean Guitar\n"},
        // Before the first "|" line, measure and beat lines are header lines.
        {"section: Intro\n4 1:0\n",
         "title: Tab\ntuning: E2 A2 D3 G3 B3 E4\ncapo: 0\nsound: Clean Guitar\nsection: Intro\n4 "
         "1:0\n"},
        // A later readable value sets the part, but the unread one is what is written.
        {"capo: two\ncapo: 3\n",
         "title: Tab\ntuning: E2 A2 D3 G3 B3 E4\ncapo: two\nsound: Clean Guitar\n"},
        {"capo: two\ncapo: three\n",
         "title: Tab\ntuning: E2 A2 D3 G3 B3 E4\ncapo: three\nsound: Clean Guitar\n"},
        {"title: A\ntitle: B\n",
         "title: B\ntuning: E2 A2 D3 G3 B3 E4\ncapo: 0\nsound: Clean Guitar\n"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(header(c.text), "cadrillo-tab 1\n" + std::string(c.written) + "\n") << c.text;

    EXPECT_EQ(TabFile::read("capo: 24").capo(), 24);
    // The part takes 3 from the second line even though the writer gives back the unread word from
    // the first.
    EXPECT_EQ(TabFile::read("capo: two\ncapo: 3").capo(), 3);
    EXPECT_EQ(TabFile::read("SOUND: clean bass").sound(), InstrumentPreset::cleanBass);
    // The unread tuning is kept for writing, but the part goes on with the standard one.
    EXPECT_EQ(TabFile::read("tuning: E A D").tuning(), Tuning::standard());

    TabPart part = TabFile::read("tuning: E A D\n");
    // Setting a tuning replaces the kept text E A D; otherwise the file would go on showing the
    // old words. Notes 28, 33, 38 and 43 are written as E1, A1, D2 and G2.
    part.setTuning(Tuning{{28, 33, 38, 43}});
    EXPECT_EQ(header(TabFile::write(part)),
              "cadrillo-tab 1\ntitle: Tab\ntuning: E1 A1 D2 G2\ncapo: 0\nsound: Clean Guitar\n\n");
}

TEST(TabFile, MeasureLines) {
    struct Case {
        const char* text;
        const char* written;
    };
    // Measure numbers are not read but counted anew, so 7 becomes 1. Known keys are matched
    // without regard to case and written in lower case. A repeated or unreadable line is kept
    // instead of being merged or dropped, and a title line below a measure belongs to that
    // measure, not to the header. Blank lines vanish.
    const Case cases[] = {
        {"| 7\n", "| 1\n"},
        {"|\n|x\n", "| 1\n| 2\n"},
        {"| 1\ntitle: Other\n", "| 1\ntitle: Other\n"},
        {"| 1\nRepeat: END\n", "| 1\nrepeat: end\n"},
        {"| 1\nrepeat:   end   3\n", "| 1\nrepeat: end 3\n"},
        {"| 1\nrepeat: end 1\n", "| 1\nrepeat: end 1\n"},
        {"| 1\nrepeat: end 100\n", "| 1\nrepeat: end 100\n"},
        {"| 1\nrepeat: end 3\nrepeat: end 3\n", "| 1\nrepeat: end 3\nrepeat: end 3\n"},
        {"| 1\nrepeat: end x\n", "| 1\nrepeat: end x\n"},
        {"| 1\nrepeat: start\nrepeat: start\n", "| 1\nrepeat: start\nrepeat: start\n"},
        {"| 1\nsection:\n", "| 1\nsection:\n"},
        {"| 1\nsection: Verse\nsection: Chorus\n", "| 1\nsection: Verse\nsection: Chorus\n"},
        // Section, repeat start, repeat end, beats, then the lines not understood.
        {"| 1\nfoo\n4 1:0\nrepeat: end\nrepeat: start\nsection: Solo A\n",
         "| 1\nsection: Solo A\nrepeat: start\nrepeat: end\n4  1:0\nfoo\n"},
        {"| 1\n\n   \n4\n", "| 1\n4  \n"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(body(tab(c.text)), c.written) << c.text;

    const auto m = tab("| 1\nsection: Solo A\nrepeat: end 3\n").measures[0];
    EXPECT_EQ(m.section, "Solo A");
    EXPECT_EQ(m.repeatEnd, 3);
    // A repeat end without a count means 2, and the table above shows it is written without the
    // number again.
    EXPECT_EQ(tab("| 1\nRepeat: END").measures[0].repeatEnd, 2);
}

TEST(TabFile, BeatLines) {
    struct Case {
        const char* line;
        const char* written;
    };
    // The writer's order is chord, effects, then notes by string with tie and techniques in
    // declared order. What does not fit stays a word in its place: a second note on a string, a
    // second bend or chord, a tie with no note before it. An unknown word also ends the reading of
    // a note, so in 2:5 foo tie the tie is only a word, whereas pm in between does no harm. The
    // word rest is dropped, since a beat without notes says the same.
    const Case cases[] = {
        {"4 1:0 2:1", "4  1:0 2:1"},
        {"4 2:1 1:0", "4  1:0 2:1"},
        {"8. chord=Am pm 1:5 tie h", "8. chord=Am pm 1:5 tie h"},
        {"8. 1:5 h tie pm chord=Am", "8. chord=Am pm 1:5 tie h"},
        {"16t 3:7", "16t 3:7"},
        {"2", "2  "},
        {"4 rest", "4  "},
        {"04. 1:0", "4. 1:0"},
        {"4 1:05", "4  1:5"},
        {"4 1:0 1:3", "4  1:0 1:3"},
        {"8 tie 2:5", "8  tie 2:5"},
        {"8 2:5 foo tie", "8  2:5 foo tie"},
        {"8 2:5 pm tie", "8  pm 2:5 tie"},
        {"4 3:5 b\xC2\xBD b1", "4  3:5 b\xC2\xBD b1"},
        {"4 3:5 v b1 h", "4  3:5 h b1 v"},
        {"4 0:5", "4  0:5"},
        {"4 1:123", "4  1:123"},
        {"4 chord=", "4  chord="},
        {"4 chord=G chord=D", "4  chord=G chord=D"},
        {"4 pm pm lr", "4  pm lr pm"},
        {"4 x 2:3 y 5:1 z", "4  x 2:3 y 5:1 z"},
        {"4\t1:0   2:1 ", "4  1:0 2:1"},
        {"4 12:3", "4  12:3"},
    };
    // The measure line has to come first, because before it a beat line would count as part of the
    // header.
    for (const auto& c : cases)
        EXPECT_EQ(body(tab("| 1\n" + std::string(c.line))), "| 1\n" + std::string(c.written) + "\n")
            << c.line;

    // Lines that are no beat stay lines of the measure.
    for (const char* line : {"3 1:0", "4.. 1:0", "x 1:0"})
        EXPECT_EQ(tab("| 1\n" + std::string(line)).measures[0].extraLines,
                  std::vector<std::string>{line});

    const TabBeat beat = *TabFile::parseBeat("4 1:0 1:3");
    ASSERT_EQ(beat.notes.size(), 1u);
    // The extra names string 1, the string of the refused note, so the writer can put it back
    // behind that string's note.
    EXPECT_EQ(beat.extras, (std::vector<TabExtra>{{"1:3", 1}}));
    // No note comes before this tie, so it belongs to no string and is written ahead of the notes.
    EXPECT_EQ(TabFile::parseBeat("8 tie 2:5")->extras,
              (std::vector<TabExtra>{{"tie", std::nullopt}}));
    EXPECT_EQ(TabFile::parseBeat("8 2:5 foo tie")->extras,
              (std::vector<TabExtra>{{"foo", 2}, {"tie", 2}}));
    EXPECT_TRUE(TabFile::parseBeat("8 2:5 pm tie")->notes[0].tied);
    const auto bend = TabFile::parseBeat("4 3:5 b\xC2\xBD b1")->notes[0];
    // The first bend counts and b1 stays an extra.
    EXPECT_EQ(bend.techniques, std::vector{TabTechnique::bendHalf});
    EXPECT_EQ(TabFile::parseBeat("4 chord=G chord=D")->chord, "G");
    EXPECT_EQ(TabFile::parseBeat("04. 1:0")->duration, TabDuration(4, true));
    EXPECT_FALSE(TabFile::parseBeat(""));
}

TEST(TabFile, WritesBeatsWithTheirFillerSpaces) {
    TabPart part;
    TabMeasure m;
    // Built in memory, so nothing has been sorted or tidied by the reader: the fourth beat lists
    // string 2 before string 1, and the writer has to order them. The lengths cover one to four
    // characters, such as 2 and 16.t, to show the filler spaces.
    m.beats = {TabBeat(TabDuration(2)),
               TabBeat(TabDuration(16, true, true)),
               TabBeat(TabDuration(8, true), {TabNote(1, 5, true, {TabTechnique::legato})}, {},
                       {TabBeatEffect::palmMute}, "Am"),
               TabBeat(TabDuration(4), {TabNote(2, 1), TabNote(1, 0)}),
               TabBeat(TabDuration(16, false, true),
                       {TabNote(3, 7, false, {TabTechnique::bendFull, TabTechnique::vibrato})}),
               TabBeat(TabDuration(2), {TabNote(2, 12, false, {TabTechnique::harmonic})})};
    m.section = "Verse";
    m.repeatStart = true;
    m.repeatEnd = 3;
    // A measure without beats is allowed and is written as its number line alone.
    part.measures = {m, TabMeasure{}};
    EXPECT_EQ(TabFile::write(part), standardHeader +
                                        "\n"
                                        "| 1\nsection: Verse\nrepeat: start\nrepeat: end 3\n"
                                        "2  \n"
                                        "16.t \n"
                                        "8. chord=Am pm 1:5 tie h\n"
                                        "4  1:0 2:1\n"
                                        "16t 3:7 b1 v\n"
                                        "2  2:12 nh\n"
                                        "| 2\n");
}

TEST(TabFile, HandMadeTextKeepsEveryUnknownLineAndWord) {
    // Mixes Windows line ends, stray spaces and tabs, odd case, wrong measure numbers and unknown
    // lines in one text, so that the rules tested one by one above also hold together.
    const std::string text =
        "cadrillo-tab 1\r\n"
        "  Title:   My Riff  \r\n"
        "Artist: Someone\r\n"
        "tuning: E A D\r\n"
        "by me\r\n"
        "Capo: +2\r\n"
        "sound: Banjo\r\n"
        "\r\n"
        "|   1   \r\n"
        "   section:   Intro  \r\n"
        "4    1:0   2:1   wow   \r\n"
        "lyrics go here\r\n"
        "8. pm  3:5   tie  ~  sl  \r\n"
        "\r\n"
        "| 99\r\n"
        "repeat: END 3\r\n"
        "2   chord=G7   rest   huh\r\n"
        "\t??\t\r\n";
    const TabPart first = TabFile::read(text);
    const std::string written = TabFile::write(first);
    // Artist and the by me line move behind the known header lines, and the lyrics behind the
    // beats of their measure. On the second beat sl follows an unknown word, so it stays a word
    // instead of becoming a slide. Measure 99 is written as 2.
    EXPECT_EQ(written,
              "cadrillo-tab 1\n"
              "title: My Riff\n"
              "tuning: E A D\n"
              "capo: 2\n"
              "sound: Banjo\n"
              "Artist: Someone\n"
              "by me\n"
              "\n"
              "| 1\n"
              "section: Intro\n"
              "4  1:0 2:1 wow\n"
              "8. pm 3:5 tie ~ sl\n"
              "lyrics go here\n"
              "| 2\n"
              "repeat: end 3\n"
              "2  chord=G7 huh\n"
              "??\n");
    // After one pass the text is in its final form, so a second pass must change neither the part
    // nor a byte of the text.
    const TabPart second = TabFile::read(written);
    EXPECT_EQ(second, first);
    EXPECT_EQ(TabFile::write(second), written);
}

namespace {

// A part the file holds exactly: trimmed one-line texts, chords without white space,
// strings 1 to 99, frets 0 to 99, capo 0 to 24, a tuning read back from its names, and
// extras that read back as extras after their note.
TabPart randomCanonicalPart(std::mt19937& random) {
    // Both ends are included, so an index range must end at the last element, as in pick(0, 4) for
    // five texts.
    const auto pick = [&](int lo, int hi) {
        return std::uniform_int_distribution<int>(lo, hi)(random);
    };
    const auto chance = [&](int percent) { return pick(1, 100) <= percent; };
    // None of these is a word the beat reader knows, not even x2 next to the code x. A known word
    // here would come back as a technique or effect and the parts would differ.
    static const char* words[] = {"foo", "~", "x2", "(3)", "let", "½", "*"};
    // Chosen for characters that have a meaning elsewhere in the file: a colon, a bar sign and
    // inner spaces, plus letters outside ASCII.
    static const char* texts[] = {"Verse", "Solo A", "Live: take 2", "Ünïcode ♯", "a|b"};
    TabPart part;
    part.title = texts[pick(0, 4)];
    std::vector<int> notes;
    for (int i = pick(4, 10); i > 0; --i)
        notes.push_back(pick(0, 127));
    part.setTuning(Tuning{notes});
    part.setCapo(pick(0, 24));
    // The preset list must have at least 43 entries for index 42 to exist.
    part.setSound(InstrumentPresets::all()[static_cast<std::size_t>(pick(0, 42))]);
    if (chance(30)) part.headerExtras = {"Artist: Someone", "by me"};
    for (int m = pick(0, 5); m > 0; --m) {
        TabMeasure measure;
        if (chance(30)) measure.section = texts[pick(0, 4)];
        measure.repeatStart = chance(20);
        // Starts at 2 because a count of 1 is not among the values the file holds exactly.
        if (chance(20)) measure.repeatEnd = pick(2, 99);
        for (int b = pick(0, 6); b > 0; --b) {
            TabBeat beat(TabDuration(TabDuration::values[static_cast<std::size_t>(pick(0, 6))],
                                     chance(30), chance(30)));
            if (chance(20)) beat.chord = "C#m7b5/G";
            if (chance(20)) beat.effects.push_back(TabBeatEffect::palmMute);
            if (chance(20)) beat.effects.push_back(TabBeatEffect::letRing);
            // Strings rise from 1 in steps of at least 1, so none comes twice and they are already
            // in the order the writer uses. A second note on a string would come back as an extra.
            for (int s = 1; s <= 99; s += pick(1, 40)) {
                std::vector<TabTechnique> techniques;
                // Going through the techniques in declared order gives the order they have after
                // reading. The bends stand next to each other there, so looking at the last one
                // kept is enough to refuse a second bend.
                for (auto t : TabTechniques::all)
                    if (chance(10) && !(TabTechniques::isBend(t) && !techniques.empty() &&
                                        TabTechniques::isBend(techniques.back())))
                        techniques.push_back(t);
                TabNote note(s, pick(0, 99), chance(20), techniques);
                if (note.bend()) {
                    // At most one bend.
                    std::erase_if(note.techniques, [&](TabTechnique t) {
                        return TabTechniques::isBend(t) && t != *note.bend();
                    });
                }
                beat.notes.push_back(note);
            }
            // Makes about half the beats rests. It has to come before the extras, since the second
            // one below refers to the last note still in the beat.
            if (chance(50)) beat.notes.clear();
            // An extra without a string is written before the notes and so is read first; it must
            // also be first in the list here for the parts to be equal.
            if (chance(30)) beat.extras.push_back({words[pick(0, 6)], std::nullopt});
            // Tied to the last note, the word ends the line, so no technique or tie can follow it
            // and be taken for a plain word.
            if (!beat.notes.empty() && chance(30))
                beat.extras.push_back({words[pick(0, 6)], beat.notes.back().string});
            measure.beats.push_back(std::move(beat));
        }
        // The second line looks like a header line on purpose: below a measure it must stay a line
        // of that measure.
        if (chance(20)) measure.extraLines = {"lyrics go here", "title: not a header"};
        part.measures.push_back(std::move(measure));
    }
    return part;
}

}  // namespace

TEST(TabFile, CanonicalPartsComeBackEqual) {
    // The fixed seed makes a failure repeatable with the same standard library;
    // uniform_int_distribution may give other values with another one.
    std::mt19937 random(20);
    for (int i = 0; i < 300; ++i) {
        const TabPart part = randomCanonicalPart(random);
        const std::string text = TabFile::write(part);
        const TabPart back = TabFile::read(text);
        // Stops at the first difference and prints the text, since further rounds would mostly
        // repeat it.
        ASSERT_EQ(back, part) << text;
        ASSERT_EQ(TabFile::write(back), text);
    }
}

// Random and cut-off bytes never crash the reader, and what it reads writes and reads
// back to the same part.
TEST(TabFile, ReadsAnyBytes) {
    std::mt19937 random(7);
    const std::string sample =
        "cadrillo-tab 1\ntitle: Riff\ntuning: D A D G B E\ncapo: 2\nsound: Bass\n\n| 1\n"
        "section: Intro\nrepeat: start\nrepeat: end 3\n8. chord=Am pm 1:5 tie h b\xC2\xBD\n"
        "4  1:0 2:1 x 3:12 nh\n16t\n";
    // Mostly characters the format uses, so random strings often come close to valid lines. The
    // multi-byte characters at the end are picked byte by byte and so get torn apart, and FF does
    // not occur in valid UTF-8.
    const std::string alphabet =
        "|:.t 0123456789\n\r\t=chordpmlrtieshvxgnab\xC2\xBD\xE2\x80\xA8\xFF";
    for (int i = 0; i < 2000; ++i) {
        std::string bytes;
        // Takes turns between a valid file cut at a random byte, strings from the alphabet above,
        // and arbitrary bytes including zero.
        switch (i % 3) {
            case 0:
                // The + 1 lets the cut fall at the very end too, so both the empty text and the
                // full sample can come up.
                bytes = sample.substr(0, static_cast<std::size_t>(random() % (sample.size() + 1)));
                break;
            case 1:
                for (int n = static_cast<int>(random() % 200); n > 0; --n)
                    bytes += alphabet[random() % alphabet.size()];
                break;
            default:
                for (int n = static_cast<int>(random() % 200); n > 0; --n)
                    bytes += static_cast<char>(random() % 256);
        }
        const TabPart part = TabFile::read(bytes);
        const TabPart again = TabFile::read(TabFile::write(part));
        // Compares what is written, not the input, because reading may reorder and tidy the bytes.
        // Once written, the text has to stay the same.
        EXPECT_EQ(TabFile::write(again), TabFile::write(part));
    }
}

// Lines of known words in any order, a string given twice among them: what is written
// after one pass is written again unchanged.
TEST(TabFile, BeatWordsInAnyOrderReachAFixedPointAfterOnePass) {
    // The word 02:0 names string 2 a second time and must follow 2:1, although it stood after 1:1
    // in the input. Written behind 1:1 instead, it would be read first next time and become the
    // note of string 2, with 2:1 as the extra, and the text would change again.
    const std::string fixed = standardHeader + "\n| 1\n4  1:1 2:1 02:0\n";
    EXPECT_EQ(TabFile::write(TabFile::read(standardHeader + "\n| 1\n4 2:1 1:1 02:0\n")), fixed);
    EXPECT_EQ(TabFile::write(TabFile::read(fixed)), fixed);

    std::mt19937 random(68);
    // Mixes valid notes, repeated strings, refused notes such as 1:x, techniques, effects, two
    // chords and unknown words, because the order among them decides what becomes an extra.
    const std::vector<std::string> words{
        "1:1",     "2:1",      "02:0", "2:3", "6:12", "0:3", "7:1", "1:x",      "h",
        "sl",      "b1",       "br1",  "v",   "x",    "nh",  "tap", "tie",      "rest",
        "chord=A", "chord=Em", "pm",   "lr",  "foo",  "|",   "g",   "b\xC2\xBD"};
    for (int i = 0; i < 3000; ++i) {
        // Switches between a plain and a dotted length, followed by zero to seven words.
        std::string line = i % 2 ? "8." : "4";
        for (int n = static_cast<int>(random() % 8); n > 0; --n)
            line += " " + words[random() % words.size()];
        const std::string once = TabFile::write(TabFile::read(standardHeader + "\n| 1\n" + line));
        // The first pass may move words, so its result is compared with that of a second pass and
        // not with the line itself.
        ASSERT_EQ(TabFile::write(TabFile::read(once)), once) << line;
    }
}
