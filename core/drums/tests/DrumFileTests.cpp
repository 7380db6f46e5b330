/*
 * Checks the text format of drum files: what each kind of line becomes when read, and what the
 * writer puts out for a machine. Reading turns a text into a machine, an optional meter and the
 * lines it did not know; the writer takes the machine and those lines back, with a meter given by
 * the caller. Many tests go round this loop, because a line that is neither understood nor kept
 * would be lost at the next save. The later tests run random texts and random machines through the
 * same loop, and parseWhole is checked for telling a complete file from one that was cut short.
 */
#include <gtest/gtest.h>

#include <functional>
#include <random>

#include "core/drums/DrumFile.h"
#include "core/drums/tests/DrumFileCuts.h"
#include "core/drums/tests/DrumTestPrinting.h"

namespace cadrillo {
namespace {

using V = DrumVoice;
using Steps = std::vector<DrumStep>;
// Named after the characters of the format, so expected rows in the tests look like the text they
// came from.
constexpr DrumStep o = DrumStep::off, x = DrumStep::on, X = DrumStep::accent;

// This is exactly what the writer puts out, compared byte for byte. Names are padded to 12
// columns, bars are parted by "|", eight voices have a row even when silent, and Cowbell appears
// just in the pattern that has it. The free sentence after the chain stands for a line the reader
// does not know.
const std::string workedExample = R"(Meter: 4/4
Steps: 16ths
Swing: 12
Chain: A A B
Count in twice before the chorus

[A] 1 bar
Kick        x-------x-------
Snare       ----x-------x---
Clap        ----------------
Closed Hat  x-x-x-x-X-x-x-x-
Open Hat    ----------------
Low Tom     ----------------
High Tom    ----------------
Crash       ----------------

[B] 2 bars
Kick        x-----x-x-------|x-------x---x---
Snare       ----x-------x---|----x-------x-xX
Clap        ----------------|----------------
Closed Hat  x-x-x-x-x-x-x-x-|x-x-x-x-x-x-----
Open Hat    ----------------|--------------x-
Low Tom     ----------------|----------------
High Tom    ----------------|----------------
Crash       ----------------|----------------
Cowbell     x---x---x---x---|x---x---x---x---
)";

// Returns a reference into the parsed result, so the caller has to keep that result in a variable
// for as long as the pattern is used.
const DrumPattern& only(const DrumFile::Parsed& parsed) {
    EXPECT_EQ(parsed.machine.patterns.size(), 1u);
    return parsed.machine.patterns.front();
}

std::string lines(std::initializer_list<std::string_view> list) {
    std::string out;
    for (auto line : list) {
        out += line;
        out += '\n';
    }
    return out;
}

TEST(DrumFile, WorkedExampleReadsAndWritesBackByteForByte) {
    const auto parsed = DrumFile::parse(workedExample);
    const DrumMachine& m = parsed.machine;
    ASSERT_EQ(m.patterns.size(), 2u);
    EXPECT_EQ(m.patterns[0].name, "A");
    EXPECT_EQ(m.patterns[0].bars, 1);
    EXPECT_EQ(m.patterns[0].rows.size(), 8u);
    EXPECT_EQ(m.patterns[0].rows.at(V::closedHat), DrumSteps::parseRow("x-x-x-x-X-x-x-x-"));
    EXPECT_EQ(m.patterns[1].name, "B");
    EXPECT_EQ(m.patterns[1].bars, 2);
    EXPECT_EQ(m.patterns[1].rows.size(), 9u);
    // Two bars of 16 steps; the "|" between them takes up no step.
    for (const auto& [voice, row] : m.patterns[1].rows)
        EXPECT_EQ(row.size(), 32u) << rawValue(voice);
    EXPECT_EQ(m.patterns[1].rows.at(V::snare).back(), X);
    EXPECT_EQ(m.chain, (std::vector<std::string>{"A", "A", "B"}));
    EXPECT_EQ(m.swing, 12);
    EXPECT_EQ(m.stepsPerBeat, 4);
    EXPECT_TRUE(m.regions.empty());
    EXPECT_EQ(parsed.meter, (TimeSignature{4, 4}));
    EXPECT_EQ(parsed.unknownLines, std::vector<std::string>{"Count in twice before the chorus"});

    // The unknown line has to be handed back to the writer separately, as the machine does not
    // hold it.
    EXPECT_EQ(DrumFile::write(m, parsed.unknownLines, {4, 4}), workedExample);
}

TEST(DrumFile, EmptyTextAndRowsWithoutHeader) {
    // Reading does not fail on an empty text. It gives a usable machine with one empty pattern A
    // of one bar, chained once, and leaves the meter unset so that the caller can tell it was not
    // stated.
    const auto empty = DrumFile::parse("");
    EXPECT_EQ(empty.machine, DrumMachine({DrumPattern("A", 1, {})}, {"A"}, 0, 4, {}));
    EXPECT_TRUE(empty.machine.patterns.front().rows.empty());
    EXPECT_TRUE(empty.unknownLines.empty());
    EXPECT_EQ(empty.meter, std::nullopt);

    // A row before any header creates pattern A to hold it. The carriage returns of Windows line
    // ends are dropped and do not count as steps.
    const auto rows = DrumFile::parse("Kick x---\r\nSnare --x-\r\n");
    const DrumPattern& a = only(rows);
    EXPECT_EQ(a.name, "A");
    EXPECT_EQ(a.bars, 1);
    EXPECT_EQ(a.rows.at(V::kick), (Steps{x, o, o, o}));
    EXPECT_EQ(a.rows.at(V::snare), (Steps{o, o, x, o}));
    EXPECT_EQ(rows.machine.chain, std::vector<std::string>{"A"});
    EXPECT_TRUE(rows.unknownLines.empty());
}

// A text with no line of a drum file's own is a damaged drum file, not an empty machine.
TEST(DrumFile, ATextIsADrumFileWhenOneOfItsLinesIs) {
    // One known line is enough, wherever it stands and whatever the case of its key. Blank lines,
    // zero bytes and text of another format do not count.
    const std::pair<std::string, bool> cases[] = {
        {"", false},
        {"\n \t\r\n", false},
        {std::string(64, '\0'), false},
        {"PK\x03\x04 junk\n<html>\n", false},
        {"Swing: 10\n", true},
        {"Kick x---\n", true},
        {"[A]\n", true},
        {"free text\nchain: A\n", true},
        {workedExample, true},
    };
    for (const auto& [text, drums] : cases)
        EXPECT_EQ(DrumFile::isDrumText(text), drums) << testing::PrintToString(text);
}

// The blank after a key's colon is no part of a name that begins with a combining mark,
// though the two make one character on screen.
TEST(DrumFile, NamesBeginningWithACombiningMarkSurviveSaveAfterSave) {
    // U+0301 combines with the character before it. After "Chain: " that character is the blank,
    // so code that split the line by visible characters would lose the separator and misread the
    // name.
    const std::string mark = "\u0301B";
    DrumMachine chained = DrumMachine::starter();
    chained.addPattern(1);
    ASSERT_TRUE(chained.renamePattern("B", mark));
    chained.chain = {mark, "A", mark};
    DrumMachine regions = DrumMachine::drummerStarter(3);
    ASSERT_TRUE(regions.renamePattern(regions.patterns.front().name, mark));
    regions.addRegion(std::nullopt, 4, 5);
    // The name is tested in both places where it is written after a key's blank: the chain of a
    // step machine and the regions of a Drummer machine.
    for (const DrumMachine& m : {chained, regions}) {
        const std::string once = DrumFile::write(m, {}, {4, 4});
        const auto first = DrumFile::parse(once);
        const std::string twice = DrumFile::write(first.machine, {}, {4, 4});
        EXPECT_EQ(twice, once);
        // The chain is compared with the first reading, not with m, because a file with regions
        // stores no chain and its reading need not match the machine's own.
        EXPECT_EQ(DrumFile::parse(twice).machine.chain, first.machine.chain);
        EXPECT_EQ(DrumFile::parse(twice).machine.regions, m.regions);
    }
    EXPECT_EQ(DrumFile::parse(DrumFile::write(chained, {}, {4, 4})).machine, chained);
}

// One line after a header, and what it becomes: a row of a voice, or an unknown line.
TEST(DrumFile, VoiceRows) {
    struct Case {
        std::string line;
        std::optional<V> voice;  // none: the line is unknown
        Steps steps;
    };
    // Names are matched without regard to case, and the longer name wins: "Ride Bell x-" must not
    // be tried as Ride with the steps "Bell x-". A blank has to follow the name, so a tab does not
    // do. Among the steps, o and * are hits, O is an accent, "." and "1" are silent, and blanks
    // and bar lines are skipped. One strange letter, as in "xa--", makes the whole line unknown.
    const Case cases[] = {
        {"kick x-X-", V::kick, {x, o, X, o}},
        {"KICK     X---", V::kick, {X, o, o, o}},
        {"Kick\tx---", std::nullopt, {}},
        {"Ride Bell x-", V::rideBell, {x, o}},
        {"Ride x-", V::ride, {x, o}},
        {"Ride Crash x", V::rideCrash, {x}},
        {"Crash 2 -x", V::crash2, {o, x}},
        {"Crash -x", V::crash, {o, x}},
        {"Closed Hat  o-O-", V::closedHat, {x, o, X, o}},
        {"Kick xa--", std::nullopt, {}},
        {"Kick x-.-1-*-", V::kick, {x, o, o, o, o, o, x, o}},
        {"Kick x---|x--- | x", V::kick, {x, o, o, o, x, o, o, o, x}},
        {"Kicks x---", std::nullopt, {}},
        {"Kick", std::nullopt, {}},
        {"   Snare --x-   ", V::snare, {o, o, x, o}},
        // The Kelvin sign lower-cases to k: the name still spans four characters.
        {"\u212Aick x-", V::kick, {x, o}},
    };
    for (const auto& c : cases) {
        const auto parsed = DrumFile::parse("[A] 1 bar\n" + c.line + "\n");
        const DrumPattern& a = only(parsed);
        // A line becomes either a row or an unknown line. Checking the other side as well shows
        // that it was not taken twice.
        if (c.voice) {
            ASSERT_TRUE(a.rows.contains(*c.voice)) << c.line;
            EXPECT_EQ(a.rows.at(*c.voice), c.steps) << c.line;
            EXPECT_EQ(a.rows.size(), 1u) << c.line;
            EXPECT_TRUE(parsed.unknownLines.empty()) << c.line;
        } else {
            EXPECT_TRUE(a.rows.empty()) << c.line;
            EXPECT_EQ(parsed.unknownLines, std::vector<std::string>{c.line}) << c.line;
        }
    }
}

TEST(DrumFile, RowsKeepTheirLengthUntilWritten) {
    // The bar has 16 steps, but the rows are stored with 5 and 1, as the reader does not pad them.
    // The writer knows the meter and fills them up to the bar.
    const auto parsed = DrumFile::parse("[A] 1 bar\nKick x---x\nSnare x\n");
    EXPECT_EQ(only(parsed).rows.at(V::kick).size(), 5u);
    const std::string written = DrumFile::write(parsed.machine, {}, {4, 4});
    EXPECT_NE(written.find("Kick        x---x-----------\n"), std::string::npos);
    EXPECT_NE(written.find("Snare       x---------------\n"), std::string::npos);
}

TEST(DrumFile, Headers) {
    struct Case {
        std::string text;
        std::vector<std::pair<std::string, std::int64_t>> patterns;  // name, bars
    };
    // Blanks inside a name become one hyphen, since the chain separates its names by blanks. A
    // count that is no number gives 1 bar. A name already taken is replaced by the first free
    // letter: after B and A, the second A becomes C and the second B becomes D.
    const Case cases[] = {
        {"[Big   Chorus] 3 bars", {{"Big-Chorus", 3}}},
        {"[ Verse ]", {{"Verse", 1}}},
        {"[A] two bars", {{"A", 1}}},
        {"[A]2", {{"A", 2}}},
        {"[A] +2 bars", {{"A", 2}}},
        {"[A] 9 bars", {{"A", 4}}},
        {"[A] -3 bars", {{"A", 1}}},
        {"[A] 9 bars\nDrummer: Rock", {{"A", 9}}},
        {"[A] 2000 bars\nDrummer: rock", {{"A", 999}}},
        {"[] 1 bar", {{"A", 1}}},
        {"[A]\n[A]", {{"A", 1}, {"B", 1}}},
        {"[B]\n[A]\n[A]\n[B]", {{"B", 1}, {"A", 1}, {"C", 1}, {"D", 1}}},
        // A pattern made by a row before any header records no count of its own, so the
        // later Drummer pattern keeps its step-pattern clamp.
        {"Kick x\n[B] 8 bars\nDrummer: Rock", {{"A", 1}, {"B", 4}}},
    };
    // The limit on bars depends on a line that follows the header: 9 bars are cut to 4 for a step
    // pattern but stay 9 once a Drummer line comes, where the limit is 999. The written count must
    // therefore be remembered past the header.
    for (const auto& c : cases) {
        const auto parsed = DrumFile::parse(c.text);
        // Names and counts are collected in file order, so a pattern in the wrong position fails
        // as well.
        std::vector<std::pair<std::string, std::int64_t>> got;
        for (const auto& p : parsed.machine.patterns)
            got.emplace_back(p.name, p.bars);
        EXPECT_EQ(got, c.patterns) << c.text;
    }
    // "[" without "]" is no header.
    const auto open = DrumFile::parse("[A 2 bars\n");
    EXPECT_EQ(open.unknownLines, std::vector<std::string>{"[A 2 bars"});
}

TEST(DrumFile, HeaderKeywords) {
    struct Case {
        std::string text;
        std::function<void(const DrumFile::Parsed&)> check;
    };
    // The inner lambda captures the value by copy, because it runs after this call has returned.
    // It also expects no unknown lines: a meter that cannot be used is still recognised as a meter
    // line and is not kept.
    auto meterIs = [](std::optional<TimeSignature> meter) {
        return [meter](const DrumFile::Parsed& p) {
            EXPECT_EQ(p.meter, meter);
            EXPECT_TRUE(p.unknownLines.empty());
        };
    };
    auto swingIs = [](std::int64_t swing) {
        return [swing](const DrumFile::Parsed& p) { EXPECT_EQ(p.machine.swing, swing); };
    };
    auto stepsAre = [](std::int64_t steps) {
        return [steps](const DrumFile::Parsed& p) { EXPECT_EQ(p.machine.stepsPerBeat, steps); };
    };
    // Repeated keys: the last usable value wins, so 9/7 does not wipe out an earlier 3/4. Swing is
    // held to 0 to 60, so 75 gives 60 and -5 gives 0, and percent signs are ignored. Text for
    // Steps that does not name triplets means four steps a beat.
    const Case cases[] = {
        {"Meter: 7/8", meterIs(TimeSignature{7, 8})},
        {"Meter: 4/5", meterIs(std::nullopt)},
        {"Meter: 0/4", meterIs(std::nullopt)},
        {"Meter: 4", meterIs(std::nullopt)},
        {"Meter:", meterIs(std::nullopt)},
        {"Meter: 3/4\nMeter: 9/7", meterIs(TimeSignature{3, 4})},
        {"Meter: 3/4\nMeter: 6/8", meterIs(TimeSignature{6, 8})},
        {"METER: 3/4", meterIs(TimeSignature{3, 4})},
        {"Meter:3/4", meterIs(TimeSignature{3, 4})},
        {"Meter: 3 / x / 4", meterIs(TimeSignature{3, 4})},
        {"Meter : 3/4",
         [](const DrumFile::Parsed& p) {
             // A blank before the colon means the key is not recognised, so the line is kept as
             // unknown.
             EXPECT_EQ(p.meter, std::nullopt);
             EXPECT_EQ(p.unknownLines, std::vector<std::string>{"Meter : 3/4"});
         }},
        {"Swing: 25%", swingIs(25)},
        {"swing: %25 %", swingIs(25)},
        {"Swing: 75", swingIs(60)},
        {"Swing: -5", swingIs(0)},
        {"Swing: lots", swingIs(0)},
        {"Swing: 10\nSwing: 20", swingIs(20)},
        {"Steps: triplets", stepsAre(3)},
        {"STEPS: Triplet feel", stepsAre(3)},
        {"Steps: 8ths", stepsAre(4)},
        {"Steps: triplets\nSteps: sixteenths", stepsAre(4)},
        {"Chain:", [](const DrumFile::Parsed& p) { EXPECT_TRUE(p.machine.chain.empty()); }},
        {"[A]\n[B]\nChain:  B  A  Z ",
         [](const DrumFile::Parsed& p) {
             // The chain keeps Z although no pattern has that name; reading does not check the
             // names against the patterns.
             EXPECT_EQ(p.machine.chain, (std::vector<std::string>{"B", "A", "Z"}));
         }},
        // Keywords may stand after the pattern blocks too.
        {"[A]\nKick x\nSwing: 30\nChain: A A",
         [](const DrumFile::Parsed& p) {
             EXPECT_EQ(p.machine.swing, 30);
             EXPECT_EQ(p.machine.chain, (std::vector<std::string>{"A", "A"}));
         }},
        {"Drummer: Rock\n[A]",
         [](const DrumFile::Parsed& p) {
             // A Drummer line belongs to the pattern above it. Before the first header there is
             // none, so the line is kept as unknown and the pattern that follows stays a step
             // pattern.
             EXPECT_EQ(p.unknownLines, std::vector<std::string>{"Drummer: Rock"});
             EXPECT_FALSE(p.machine.patterns.front().drummer);
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        c.check(DrumFile::parse(c.text));
    }
}

TEST(DrumFile, DrummerBlocks) {
    {
        SCOPED_TRACE("lines of a Drummer block belong to it");
        const auto parsed = DrumFile::parse(lines({
            "[A] 8 bars",
            "Drummer: Funk",
            "Swing: 40 16ths",
            "Meter: 3/4",
            "  Kick x---",
            "Something new",
        }));
        const DrumPattern& a = only(parsed);
        // The block has no Seed or Generator line, so both come out as 1.
        ASSERT_TRUE(a.drummer);
        EXPECT_EQ(a.drummer->style, DrummerStyle::funk);
        EXPECT_EQ(a.drummer->seed, 1u);
        EXPECT_EQ(a.drummer->generator, 1);
        EXPECT_EQ(a.drummer->swing, 40);
        EXPECT_TRUE(a.drummer->swingSixteenths);
        // Inside the block, Swing sets the Drummer's own swing and leaves the machine's at 0.
        // Meter is no Drummer setting, so it does not set the file's meter but stays with the
        // pattern as a kept line.
        EXPECT_EQ(parsed.machine.swing, 0);
        EXPECT_EQ(parsed.meter, std::nullopt);
        // Kept lines hold their leading blanks, and the Kick line here is not read as a row, so a
        // save can return the block's text as it was.
        EXPECT_EQ(a.keptLines,
                  (std::vector<std::string>{"Meter: 3/4", "  Kick x---", "Something new"}));
        EXPECT_TRUE(a.rows.empty());
        EXPECT_TRUE(parsed.unknownLines.empty());
    }
    {
        SCOPED_TRACE("manual rows before the Manual line");
        // The kick row comes before the line that says how long the manual pattern is, so it has
        // to wait and is applied once "Manual: 1 bar" is read. The snare row comes after that line
        // but holds no steps, so it is kept as text.
        const auto parsed = DrumFile::parse(lines({
            "[A] 1 bar",
            "Drummer: Rock",
            "Manual Kick: x---|x---|x---|x---",
            "Manual Hi-Hat: xxxx|xxxx|xxxx|xxxx",
            "kept",
            "Manual: 1 bar",
            "Manual Snare: not steps",
        }));
        const DrumPattern& a = only(parsed);
        ASSERT_TRUE(a.drummer && a.drummer->manual);
        EXPECT_EQ(a.drummer->manual->kick,
                  (std::vector<bool>{true, false, false, false, true, false, false, false, true,
                                     false, false, false, true, false, false, false}));
        // A manual row other than kick and snare does not wait for the "Manual:" line.
        EXPECT_EQ(a.keptLines, (std::vector<std::string>{"Manual Hi-Hat: xxxx|xxxx|xxxx|xxxx",
                                                         "kept", "Manual Snare: not steps"}));
    }
    {
        SCOPED_TRACE("a pending manual row without any Manual line is kept");
        // The next header ends the block while the snare row is still waiting. It must then move
        // to the kept lines of the first pattern, or the text would be lost.
        const auto parsed = DrumFile::parse("[A]\nDrummer: Rock\nManual Snare: x---\n[B]\n");
        EXPECT_EQ(parsed.machine.patterns[0].keptLines,
                  std::vector<std::string>{"Manual Snare: x---"});
        EXPECT_FALSE(parsed.machine.patterns[0].drummer->manual);
    }
    {
        SCOPED_TRACE("a step pattern with a Drummer line");
        // Rows read before the Drummer line stay in memory, but the writer treats the pattern as a
        // Drummer pattern and writes no rows for it.
        const auto parsed = DrumFile::parse("[A] 2 bars\nKick x---\nDrummer: Jazz\n");
        const DrumPattern& a = only(parsed);
        ASSERT_TRUE(a.drummer);
        EXPECT_EQ(a.rows.at(V::kick), (Steps{x, o, o, o}));
        EXPECT_EQ(DrumFile::write(parsed.machine, {}, {4, 4}).find("Kick        "),
                  std::string::npos);
    }
    const struct {
        std::string value;
        DrummerStyle style;
        std::optional<std::string> styleName;
    } styles[] = {
        {"Hip-Hop", DrummerStyle::hipHop, std::nullopt},
        {"hiphop", DrummerStyle::hipHop, std::nullopt},
        {"  MATH ROCK ", DrummerStyle::mathRock, std::nullopt},
        {"Polka", DrummerStyle::rock, "Polka"},
        {"", DrummerStyle::rock, ""},
    };
    // Style names match without regard to case, hyphens or outer blanks. An unknown style plays as
    // rock but keeps its own text in styleName, so Polka is not forgotten; a known style leaves
    // styleName unset.
    for (const auto& s : styles) {
        const auto parsed = DrumFile::parse("[A]\nDRUMMER:" + s.value + "\n");
        const DrumPattern& a = only(parsed);
        ASSERT_TRUE(a.drummer) << s.value;
        EXPECT_EQ(a.drummer->style, s.style) << s.value;
        EXPECT_EQ(a.drummer->styleName, s.styleName) << s.value;
    }
}

// Drummer patterns of 8 bars named A to D.
std::string drummerPatterns(std::initializer_list<std::string_view> names) {
    std::string out;
    for (auto name : names)
        out += "[" + std::string(name) + "] 8 bars\nDrummer: Rock\n";
    return out;
}

TEST(DrumFile, Regions) {
    {
        SCOPED_TRACE("placed and unused tokens");
        // The Regions line comes before the patterns it names, so it can be placed only after the
        // whole text is read. A@1 fills bars 1 to 8, which lets A@9 follow and makes B@1 an
        // overlap. C@x has no bar number and Z has no pattern.
        const auto parsed = DrumFile::parse("Regions: A@1 B@1 C@x A@9 Z@20\n" +
                                            drummerPatterns({"A", "B"}) + "[C] 1 bar\n");
        const auto& m = parsed.machine;
        ASSERT_EQ(m.regions.size(), 2u);
        // Bars in the file count from 1 and starts in memory from 0, so A@1 becomes 0 and A@9
        // becomes 8.
        EXPECT_EQ(m.regions[0], (DrumRegion{"A", 0}));
        EXPECT_EQ(m.regions[1].start, 8);
        // The second region is checked by its length and not its name, since a pattern placed
        // again may get a copy under a new name, as the chain in the next block does.
        EXPECT_EQ(m.pattern(m.regions[1].pattern)->bars, 8);
        EXPECT_EQ(parsed.unknownLines, std::vector<std::string>{"Unused Regions: B@1 C@x Z@20"});

        // The unused tokens survive a save and a read.
        const auto again = DrumFile::parse(DrumFile::write(m, parsed.unknownLines, {4, 4}));
        EXPECT_EQ(again.machine, m);
        EXPECT_EQ(again.unknownLines, parsed.unknownLines);
    }
    {
        SCOPED_TRACE("a chain of Drummer patterns becomes regions");
        // Each entry of the chain becomes a region right after the one before, at 0, 8 and 16. The
        // second A comes out as C, a pattern of its own, so the two regions can be edited apart.
        const auto parsed = DrumFile::parse("Chain: A B A\n" + drummerPatterns({"A", "B"}));
        const auto& m = parsed.machine;
        EXPECT_TRUE(m.chain.empty());
        ASSERT_EQ(m.regions.size(), 3u);
        EXPECT_EQ(m.regions[2].start, 16);
        const std::string written = DrumFile::write(m, {}, {4, 4});
        EXPECT_NE(written.find("Regions: A@1 B@9 C@17\n"), std::string::npos);
        EXPECT_EQ(written.find("Chain:"), std::string::npos);
        EXPECT_EQ(DrumFile::parse(written).machine.chain, std::vector<std::string>{"A"});
    }
    {
        SCOPED_TRACE("a bar near the 64-bit limit is held to the timeline");
        // This is the largest 64-bit value. The start is held to 998, which is bar 999 in the
        // file, before the 8 bars are added; the machine then ends at 998 + 8 = 1006 without
        // overflow.
        const auto parsed =
            DrumFile::parse("Regions: B@3 A@9223372036854775807\n" + drummerPatterns({"A", "B"}));
        const auto& m = parsed.machine;
        ASSERT_EQ(m.regions.size(), 2u);
        EXPECT_EQ(m.regions[1], (DrumRegion{"A", 998}));
        EXPECT_EQ(m.bars(), 1006);
        EXPECT_TRUE(parsed.unknownLines.empty());
        EXPECT_NE(DrumFile::write(m, {}, {4, 4}).find("Regions: B@3 A@999\n"), std::string::npos);
        // Past the 64-bit range it is no number at all.
        EXPECT_EQ(DrumFile::parse("Regions: A@9223372036854775808\n" + drummerPatterns({"A"}))
                      .unknownLines,
                  std::vector<std::string>{"Unused Regions: A@9223372036854775808"});
    }
}

std::string repeated(std::string_view piece, std::size_t times) {
    std::string out;
    out.reserve(piece.size() * times);
    for (std::size_t i = 0; i < times; ++i)
        out += piece;
    return out;
}

// The starter's pattern played the given number of times.
std::string chainOf(std::size_t bars) {
    // One bar for each entry, so the number of entries is also the length of the file in bars.
    return "Chain:" + repeated(" A", bars) + "\n[A] 1 bar\nKick        x---x---x---x---\n";
}

// A drum file holds what its part's record says, or it was cut short: by a copy, a sync or
// a power cut that stopped part-way, leaving a line or two a drum file has.
TEST(DrumFile, ATextHoldingLessThanItsRecordSaysIsCutShort) {
    const std::string drummer = DrumFile::write(DrumMachine::drummerStarter(3), {}, {4, 4});
    DrumMachine twice = DrumMachine::starter();
    twice.chain = {"A", "A"};
    const std::string chained = DrumFile::write(twice, {}, {4, 4});
    const std::string starter = DrumFile::write(DrumMachine::starter(), {}, {4, 4});
    // The text ends with a line feed, so the search starts one character before it and finds the
    // line feed that ends the line above. The result has no line feed of its own.
    const std::string drummerLastLine = [&] {
        const auto start = drummer.rfind('\n', drummer.size() - 2) + 1;
        return drummer.substr(start, drummer.size() - 1 - start);
    }();
    struct Case {
        std::string what;
        std::string text;
        std::int64_t recordBars;
        bool whole;
    };
    // A file must hold at least the bars of its record; more is fine. A last line without a line
    // feed counts as whole if it can be shown to be complete, such as a row with all its steps.
    // The cut at "Snare" + 17 leaves 12 columns of name and 5 of 16 steps. For the 999-bar limit,
    // 8 bars from bar 992 end at 999 and pass, while from 993 they end at 1000 and fail.
    std::vector<Case> cases{
        {"the 8-bar Drummer file", drummer, 8, true},
        {"the starter chained twice", chained, 2, true},
        {"a chain longer than the record", chained, 1, true},
        {"fewer bars than the record", drummer, 9, false},
        {"empty", "", 1, false},
        {"header lines without a pattern", "Meter: 4/4\nSwing: 10\n", 1, false},
        {"a chain naming a pattern the file lacks", "Chain: A B\n[A] 1 bar\nKick x---\n", 1, false},
        {"a region naming a pattern the file lacks", "Regions: A@1 B@9\n" + drummerPatterns({"A"}),
         8, false},
        {"tokens that name no bar, or overlap",
         "Regions: A@1 C@x B@1\n" + drummerPatterns({"A", "B"}), 8, true},
        {"a row cut mid-way", starter.substr(0, starter.find("Snare") + 17), 1, false},
        {"a Drummer line cut mid-way",
         drummer.substr(0, drummer.size() - 1 - drummerLastLine.size() / 2), 8, false},
        {"no line feed after a whole row", starter.substr(0, starter.size() - 1), 1, true},
        {"no line feed after a whole Drummer line", drummer.substr(0, drummer.size() - 1), 8, true},
        // Made by hand without a meter: its rows have nothing to be measured against.
        {"a hand-made row without a meter", "[A] 1 bar\nKick x---", 1, true},
        {"an unknown last line without a line feed", starter + "Count in tw", 1, false},
        {"an unknown last line with one", starter + "Count in twice\n", 1, true},
        // No part's record holds more than 999 bars: no part ever saved such a file.
        {"a chain of 999 bars", chainOf(999), 1, true},
        {"a chain of 1000 bars", chainOf(1000), 1, false},
        {"a chain of a million bars", chainOf(1'000'000), 1, false},
        {"a Drummer chain of 1000 bars",
         "Chain:" + repeated(" A", 1000) + "\n[A] 1 bar\nDrummer: Rock\n", 1, false},
        {"a timeline that ends past bar 999", "Regions: A@993\n" + drummerPatterns({"A"}), 8,
         false},
        {"a timeline that ends at bar 999", "Regions: A@992\n" + drummerPatterns({"A"}), 8, true},
    };
    // Each cut still has a line that a drum file has, so a check for known lines alone would
    // accept it. The record's bar count is what exposes these pieces.
    for (const auto& [what, bytes] : testsupport::drumFileCuts(drummer))
        cases.push_back({"Drummer file, " + what, bytes, 8, false});
    for (const auto& [what, bytes] : testsupport::drumFileCuts(chained))
        cases.push_back({"chained starter, " + what, bytes, 2, false});
    for (const Case& c : cases) {
        // An empty result means the text was cut short. Otherwise it must equal what parse gives,
        // so the stricter call adds a check without reading anything differently.
        const auto read = DrumFile::parseWhole(c.text, c.recordBars);
        EXPECT_EQ(read.has_value(), c.whole) << c.what << "\n" << c.text;
        if (read) {
            EXPECT_EQ(*read, DrumFile::parse(c.text)) << c.what;
        }
    }
}

// A name holding "@" comes from a file edited elsewhere: it is read back from the Regions
// line by the text before the token's last "@", and files without such names read as they
// always did.
TEST(DrumFile, PatternNamesHoldingAtKeepTheirRegionsSaveAfterSave) {
    // Each name puts an "@" in another position: inside, first, last, doubled, or next to a digit.
    // F has none and serves as the plain case.
    const std::vector<std::string> names{"Verse@2", "@B", "C@", "D@@E", "9@1", "F"};
    std::string text = "Regions:";
    // Regions of 8 bars set end to end from bar 3, so none overlaps. The token for the first name
    // is "Verse@2@3": the text after the last "@" is the bar, the rest is the name, and the start
    // is 3 - 1 = 2.
    for (std::size_t i = 0; i < names.size(); ++i)
        text += " " + names[i] + "@" + std::to_string(8 * i + 3);
    text += "\n";
    for (const std::string& name : names)
        text += drummerPatterns({name});
    const auto first = DrumFile::parse(text);
    ASSERT_EQ(first.machine.regions.size(), names.size());
    for (std::size_t i = 0; i < names.size(); ++i)
        EXPECT_EQ(first.machine.regions[i],
                  (DrumRegion{names[i], static_cast<std::int64_t>(8 * i + 2)}));
    EXPECT_TRUE(first.unknownLines.empty());

    const std::string once = DrumFile::write(first.machine, first.unknownLines, {4, 4});
    const auto second = DrumFile::parse(once);
    EXPECT_EQ(second.machine, first.machine);
    EXPECT_EQ(DrumFile::write(second.machine, second.unknownLines, {4, 4}), once);

    // Beside a pattern "G", the token "G@@9" of a file without "G@" plays G, as it always did.
    const auto old = DrumFile::parse("Regions: G@@9 G@1@2\n" + drummerPatterns({"G"}));
    EXPECT_EQ(old.machine.regions, (std::vector<DrumRegion>{{"G", 8}}));
    EXPECT_EQ(old.unknownLines, std::vector<std::string>{"Unused Regions: G@1@2"});
}

// The line of tokens that could not be placed is kept once, however often it is read.
TEST(DrumFile, AnUnusedRegionsLineIsKeptOnce) {
    const std::string text = "Regions: A@1 B@1\n" + drummerPatterns({"A", "B"});
    const auto first = DrumFile::parse(text);
    ASSERT_EQ(first.unknownLines, std::vector<std::string>{"Unused Regions: B@1"});
    // By hand, the Regions line the writer never writes back beside its kept line.
    const auto again = DrumFile::parse("Unused Regions: B@1\n" + text);
    EXPECT_EQ(again.unknownLines, first.unknownLines);
    const std::string once = DrumFile::write(again.machine, again.unknownLines, {4, 4});
    const auto read = DrumFile::parse(once);
    EXPECT_EQ(DrumFile::write(read.machine, read.unknownLines, {4, 4}), once);
}

TEST(DrumFile, WritingPutsUnknownLinesAfterTheHeader) {
    // One unknown line stands between two blocks and one at the end. The writer gathers both after
    // the header lines in their old order, as the reader does not record where they stood. The
    // text has no chain, which is read as the first pattern, A.
    const auto parsed = DrumFile::parse("[A]\nKick x\nnote between blocks\n[B]\nlast words\n");
    EXPECT_EQ(parsed.unknownLines, (std::vector<std::string>{"note between blocks", "last words"}));
    const std::string written = DrumFile::write(parsed.machine, parsed.unknownLines, {3, 4});
    EXPECT_TRUE(
        written.starts_with("Meter: 3/4\nSteps: 16ths\nSwing: 0\nChain: A\nnote between "
                            "blocks\nlast words\n\n[A] 1 bar\n"))
        << written;
    // In 3/4 with four steps a beat the bar has 12 steps, so the single hit is filled up to 12.
    // The meter comes from the call to write, not from the text.
    EXPECT_NE(written.find("Kick        x-----------\n"), std::string::npos);
    // Extra voices are written only when the pattern has their row.
    EXPECT_EQ(written.find("Cowbell"), std::string::npos);
    // An empty chain keeps the blank after its key.
    DrumMachine empty = parsed.machine;
    empty.chain.clear();
    EXPECT_NE(DrumFile::write(empty, {}, {4, 4}).find("\nChain: \n"), std::string::npos);
    // A meter no reader would accept is written as 4/4.
    EXPECT_TRUE(DrumFile::write(empty, {}, {0, 4}).starts_with("Meter: 4/4\n"));
}

TEST(DrumFile, TripletsAndDrummerSettingsRoundTrip) {
    DrumMachine m = DrumMachine::drummerStarter(77);
    m.patterns.front().drummer->tempo = MeterBPM(96);
    m.patterns.front().drummer->style = DrummerStyle::brushes;
    m.patterns.front().keptLines = {"Future: yes"};
    m.addPattern(2);
    m.setStepsPerBeat(3, {6, 8});
    // A 6/8 bar is three quarter-note beats, so with triplets it has 3 * 3 = 9 steps and two bars
    // have 18. Step 17 is therefore the last one, which the written row below shows after its bar
    // line.
    m.setStep("B", V::tambourine, 17, X, {6, 8});
    const std::string written = DrumFile::write(m, {"kept"}, {6, 8});
    const auto parsed = DrumFile::parse(written);
    EXPECT_EQ(parsed.machine.patterns, m.patterns);
    EXPECT_EQ(parsed.machine.regions, m.regions);
    EXPECT_EQ(parsed.machine.stepsPerBeat, 3);
    EXPECT_EQ(parsed.meter, (TimeSignature{6, 8}));
    EXPECT_EQ(parsed.unknownLines, std::vector<std::string>{"kept"});
    EXPECT_EQ(DrumFile::write(parsed.machine, parsed.unknownLines, {6, 8}), written);
    EXPECT_NE(written.find("Tambourine  ---------|--------X\n"), std::string::npos) << written;
}

// Random texts built from lines the reader knows, lines it half knows and random bytes.
std::string randomText(std::mt19937& rng) {
    // Includes lines that contradict each other, leave the allowed ranges or make sense only
    // inside a Drummer block, so that random orders put them where they do not belong.
    static const std::vector<std::string> known = {
        "Meter: 4/4",
        "Meter: 3/4",
        "Meter: 7/8",
        "Meter: 0/0",
        "Steps: triplets",
        "Steps: 16ths",
        "Swing: 25%",
        "Swing: 90",
        "Chain: A B A",
        "Chain:",
        "Regions: A@1 B@9",
        "Regions: B@1 A@3 C@2",
        "Regions: A@9223372036854775807 B@-1",
        "[A] 1 bar",
        "[B] 2 bars",
        "[C] 9 bars",
        "[A]",
        "[Big Chorus] 3",
        "[",
        "]",
        "Drummer: Rock",
        "Drummer: Jazz",
        "Drummer: nothing",
        "Seed: 12",
        "Generator: 3",
        "Complexity: 250",
        "Fills: 40 / 60",
        "Fills At: 2-4, 30-31.5",
        "Tempo: 120",
        "Manual: 2 bars",
        "Manual Kick: x---|x---",
        "Manual Snare: !----|x---",
        "Manual Hi-Hat: xxxx",
        "Follow Kick: 0 4 8",
        "Follow: 0A1B2C3D-0000-4000-8000-00000000000B bars 1-4",
        "Follow Steps: triplets",
        "Busy: Toms 80",
        "Locks: swing",
        "Kick x-x-X",
        "Snare ----x",
        "Ride Bell xo",
        "Crash 2 X",
        "Cowbell x---|x---",
        "Kick xa",
        "Unused Regions: Q@1",
        "free text",
        "  indented \t",
        "line\r",
        "\r",
        "Kick\tx",
    };
    std::string text;
    const int count = std::uniform_int_distribution<int>(0, 30)(rng);
    for (int i = 0; i < count; ++i) {
        // Seven lines in ten come from the list. The others are 0 to 12 random bytes, which may
        // include zero bytes, line feeds and broken UTF-8.
        const int kind = std::uniform_int_distribution<int>(0, 9)(rng);
        if (kind < 7) {
            text += known[std::uniform_int_distribution<std::size_t>(0, known.size() - 1)(rng)];
        } else {
            const int length = std::uniform_int_distribution<int>(0, 12)(rng);
            for (int k = 0; k < length; ++k)
                text += static_cast<char>(std::uniform_int_distribution<int>(0, 255)(rng));
        }
        text += std::uniform_int_distribution<int>(0, 5)(rng) == 0 ? "\r\n" : "\n";
    }
    return text;
}

TEST(DrumFile, FuzzedTextsAlwaysReadAndSettleAfterOnePass) {
    // A fixed seed repeats the same texts from run to run. Another standard library may draw
    // others, since the standard does not fix how the distributions use the generator; this is why
    // each check prints its text.
    std::mt19937 rng(20240527);
    for (int round = 0; round < 250; ++round) {
        const std::string text = randomText(rng);
        const auto first = DrumFile::parse(text);
        // Whatever the text, the reader has to give at least one pattern. Other code and tests
        // take the front one without asking.
        ASSERT_FALSE(first.machine.patterns.empty()) << text;
        // The meter of the first reading is used for each write, because a different one would
        // change the length of the rows and hide whether the text has settled.
        const TimeSignature meter = first.meter.value_or(TimeSignature{4, 4});
        const std::string once = DrumFile::write(first.machine, first.unknownLines, meter);
        // Input out of the writer's order may settle once; from then on a written file
        // reads and writes back unchanged.
        const auto second = DrumFile::parse(once);
        const std::string twice = DrumFile::write(second.machine, second.unknownLines, meter);
        const auto third = DrumFile::parse(twice);
        EXPECT_EQ(third.machine, second.machine) << text;
        EXPECT_EQ(DrumFile::write(third.machine, third.unknownLines, meter), twice) << text;
    }
}

// Machines the editors can make: every written file reads back to the same machine.
TEST(DrumFile, WrittenMachinesReadBackUnchanged) {
    std::mt19937 rng(7);
    // Takes both ends of the range as possible results, so pick(0, 5) reaches all six meters.
    auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
    const TimeSignature meters[] = {{4, 4}, {3, 4}, {6, 8}, {7, 8}, {5, 4}, {12, 8}};
    for (int round = 0; round < 60; ++round) {
        const TimeSignature meter = meters[pick(0, 5)];
        // The editors refit the step patterns whenever the song's meter changes.
        DrumMachine m = pick(0, 1) ? DrumMachine::starter().withMeter({4, 4}, meter)
                                   : DrumMachine::drummerStarter(pick(1, 9));
        m.setStepsPerBeat(pick(0, 1) ? 3 : 4, meter);
        m.swing = pick(0, 60);
        // The count is drawn once, in the loop's first part. Drawing it in the condition would
        // give a new limit on each turn.
        for (int i = 0, n = pick(0, 3); i < n; ++i) {
            const std::string name = m.addPattern(pick(1, 4));
            for (int k = 0, hits = pick(0, 20); k < hits; ++k)
                m.setStep(name, DrumVoices::all[static_cast<std::size_t>(pick(0, 20))], pick(0, 63),
                          pick(0, 1) ? x : X, meter);
        }
        // The two kinds of machine play in different ways: one with regions gets more regions and
        // changed settings, the other a new chain. The chain may stay empty, which must read back
        // as empty.
        if (m.hasRegions()) {
            for (int i = 0, n = pick(0, 3); i < n; ++i)
                m.addRegion(std::nullopt, pick(1, 12), static_cast<std::uint32_t>(pick(1, 999)));
            m.editRegions({0}, [&](DrummerSettings& s) { s.complexity = pick(0, 100); });
        } else {
            m.chain.clear();
            for (int i = 0, n = pick(0, 5); i < n; ++i)
                m.chain.push_back(m.patterns[static_cast<std::size_t>(
                                                 pick(0, static_cast<int>(m.patterns.size()) - 1))]
                                      .name);
        }
        const std::string written = DrumFile::write(m, {"# notes"}, meter);
        const auto parsed = DrumFile::parse(written);
        // Compared with a copy that allows for the one thing the file does not store; everything
        // else in the machine has to come back as it was.
        DrumMachine expected = m;
        // A file with regions stores no chain, which reads back as the first pattern.
        if (expected.hasRegions()) expected.chain = {m.patterns[0].name};
        EXPECT_EQ(parsed.machine, expected) << written;
        EXPECT_EQ(parsed.meter, meter);
        EXPECT_EQ(DrumFile::write(parsed.machine, parsed.unknownLines, meter), written);
    }
}

// What one pass writes is written again unchanged: a kept line with carriage returns at
// its end among them.
TEST(DrumFile, WrittenTextsAreAFixedPointAfterOnePass) {
    const std::string kept = "Meter: 4/4\nkept\r\r\n";
    // The line feed ends the line and both carriage returns before it go. Had one been kept, a
    // write and a read would shorten the line again and the text would differ after each save.
    const auto parsed = DrumFile::parse(kept);
    EXPECT_EQ(parsed.unknownLines, std::vector<std::string>{"kept"});

    std::mt19937 rng(68);
    for (int round = 0; round < 500; ++round) {
        std::string text = randomText(rng);
        // Every second text ends in carriage returns without a line feed, the same case at the end
        // of the file, which randomText does not produce reliably.
        if (round % 2) text += "last line\r\r\r";
        const auto first = DrumFile::parse(text);
        const TimeSignature meter = first.meter.value_or(TimeSignature{4, 4});
        const std::string once = DrumFile::write(first.machine, first.unknownLines, meter);
        const auto second = DrumFile::parse(once);
        // Already the second write has to equal the first, so saving a file that was just opened
        // and saved changes nothing.
        ASSERT_EQ(DrumFile::write(second.machine, second.unknownLines, meter), once) << text;
    }
}

}  // namespace
}  // namespace cadrillo
