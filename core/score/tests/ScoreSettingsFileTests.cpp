/*
 * Checks the text format that stores a part's score settings, and its file in a library. The table
 * feeds single lines to ScoreFile::parse, later tests write settings with ScoreFile::text and read
 * them back, and the fixture tests load and save real files in a temporary folder. One rule runs
 * through them: a line that cannot be read in full is kept word for word in unknownLines and
 * written back at the end, so saving does not lose it. One test covers ScoreSettings::shifted,
 * which moves marks in time.
 */
#include <gtest/gtest.h>

#include <functional>

#include "core/library/LibraryError.h"
#include "core/score/ScoreSettingsFile.h"
#include "core/testing/TempDir.h"

namespace cadrillo {
namespace {

namespace fs = std::filesystem;
using testsupport::folderEntryNames;
using testsupport::readFile;
using testsupport::writeFile;

struct ReadCase {
    const char* line;
    // Holding a change instead of a full value lets each case name just the fields its line
    // touches.
    std::function<void(ScoreSettings&)> expected;  // applied to the defaults
};

// Shows tabs as \t, so the case made of padding stays readable in the test output.
void PrintTo(const ReadCase& c, std::ostream* out) {
    for (const char* p = c.line; *p; ++p)
        *out << (*p == '\t' ? std::string("\\t") : std::string(1, *p));
}

// The line stays as an unknown line.
std::function<void(ScoreSettings&)> kept(const char* line) {
    // Capturing the bare pointer is enough because the callers pass string literals, which live as
    // long as the program.
    return [line](ScoreSettings& s) { s.unknownLines.push_back(line); };
}

class ReadingLines : public testing::TestWithParam<ReadCase> {};

TEST_P(ReadingLines, ReadAsThePartSays) {
    ScoreSettings expected;
    GetParam().expected(expected);
    // Compares the complete settings, so a line that also changes some other field, or is both
    // read and kept as unknown, fails.
    EXPECT_EQ(ScoreFile::parse(GetParam().line), expected);
}

// Keys and most words are read in either case, but note letters are not: MF and DIM are accepted
// while db is kept as unknown. A line is taken whole or not at all, so a trailing extra word, a
// negative tick, an empty span or one unknown articulation sends the full line to unknownLines.
INSTANTIATE_TEST_SUITE_P(
    ScoreFile, ReadingLines,
    testing::Values(
        ReadCase{"DETAIL: 16THS & TRIPLETS", [](auto& s) { s.detail = ScoreDetail::triplets; }},
        ReadCase{"detail: 16ths & Triplets", [](auto& s) { s.detail = ScoreDetail::triplets; }},
        ReadCase{"Detail: 8ths", [](auto& s) { s.detail = ScoreDetail::eighths; }},
        ReadCase{"Detail: fast", kept("Detail: fast")},
        ReadCase{"clef: Bass Guitar", [](auto& s) { s.clef = ScoreClef::bassGuitar; }},
        ReadCase{"Clef: auto", kept("Clef: auto")},
        ReadCase{"Instrument: TRUMPETBB", [](auto& s) { s.instrument = "trumpetBb"; }},
        ReadCase{"Instrument: zither", [](auto& s) { s.instrument = "zither"; }},
        ReadCase{"Instrument:", kept("Instrument:")},
        ReadCase{"Spell: 96 61 Db",
                 [](auto& s) {
                     // The last two numbers are the letter, counted from C = 0, and the
                     // accidental: D is 1 and a flat is -1.
                     s.spellings.push_back({ScoreTicks(96), 61, 1, -1});
                 }},
        ReadCase{"Spell Concert: 0 66 F##",
                 [](auto& s) {
                     // Concert spellings go to a list of their own. F is letter 3 and the two
                     // sharps give 2.
                     s.concertSpellings.push_back({ScoreTicks(0), 66, 3, 2});
                 }},
        ReadCase{"Spell: 96 61 db", kept("Spell: 96 61 db")},
        ReadCase{"Spell: 96 61 C#b", kept("Spell: 96 61 C#b")},
        ReadCase{"Spell: 96 61 Cbbb", kept("Spell: 96 61 Cbbb")},
        ReadCase{"Spell: 96 Db", kept("Spell: 96 Db")},
        ReadCase{"Dynamic: 0 0 MF",
                 [](auto& s) {
                     s.marks.dynamics.push_back({ScoreTicks(0), 0, Dynamic::mf});
                 }},
        ReadCase{"Dynamic: -48 0 mf", kept("Dynamic: -48 0 mf")},
        ReadCase{"Dynamic: 0 0 mf 4", kept("Dynamic: 0 0 mf 4")},
        ReadCase{"Hairpin: 96 96 0 cresc", kept("Hairpin: 96 96 0 cresc")},
        ReadCase{
            "Hairpin: 0 96 1 DIM",
            [](auto& s) {
                s.marks.hairpins.push_back({ScoreTicks(0), ScoreTicks(96), 1, HairpinKind::dim});
            }},
        ReadCase{"Articulation: 48 0 accent staccato accent",
                 [](auto& s) {
                     // The repeated accent is merged and the order becomes the fixed one, staccato
                     // before accent, whatever the line says.
                     s.marks.articulations.emplace_back(
                         ScoreTicks(48), 0,
                         std::vector{Articulation::staccato, Articulation::accent});
                 }},
        ReadCase{"Articulation: 48 0 accent bowed", kept("Articulation: 48 0 accent bowed")},
        ReadCase{"Slur:   0   96   0  ",
                 [](auto& s) {
                     s.marks.slurs.push_back({ScoreTicks(0), ScoreTicks(96), 0});
                 }},
        ReadCase{"Slur: 96 0 0", kept("Slur: 96 0 0")}, ReadCase{"Tempo: 0 0", kept("Tempo: 0 0")},
        ReadCase{"Tempo: 0 0 Allegro",
                 [](auto& s) {
                     // Tempo 0 is allowed when there is text. Without text the mark would say
                     // nothing, and the line is kept as unknown.
                     s.texts.tempos.push_back({ScoreTicks(0), QuarterBPM(0), "Allegro"});
                 }},
        ReadCase{"Tempo: 0 96",
                 [](auto& s) {
                     s.texts.tempos.push_back({ScoreTicks(0), QuarterBPM(96), ""});
                 }},
        ReadCase{"Lyric: 0 0 1 -",
                 [](auto& s) {
                     // A hyphen alone is the lyric itself, not a sign that the syllable continues.
                     s.texts.lyrics.push_back({ScoreTicks(0), 0, 1, "-", LyricSyllabic::single});
                 }},
        ReadCase{"Lyric: 0 0 1 to-",
                 [](auto& s) {
                     // Here the trailing hyphen is taken off the text and stored as the syllable
                     // type.
                     s.texts.lyrics.push_back({ScoreTicks(0), 0, 1, "to", LyricSyllabic::hyphen});
                 }},
        ReadCase{"Lyric: 0 0 6 la", kept("Lyric: 0 0 6 la")},
        ReadCase{"Chord: 0 C7:alt",
                 [](auto& s) {
                     // Only the first colon ends the key; later ones belong to the value.
                     s.texts.chords.push_back({ScoreTicks(0), "C7:alt"});
                 }},
        ReadCase{"Chord: 0   Am   7",
                 [](auto& s) {
                     // A run of spaces inside a text shrinks to one.
                     s.texts.chords.push_back({ScoreTicks(0), "Am 7"});
                 }},
        ReadCase{"Rehearsal: 384 Chorus 2",
                 [](auto& s) {
                     s.texts.rehearsals.push_back({ScoreTicks(384), "Chorus 2"});
                 }},
        ReadCase{"Text: 0 1 pizz.",
                 [](auto& s) {
                     s.texts.staffTexts.push_back({ScoreTicks(0), 1, "pizz."});
                 }},
        ReadCase{"Text: 0 pizz.", kept("Text: 0 pizz.")},
        ReadCase{"::Detail: 8ths", [](auto& s) { s.detail = ScoreDetail::eighths; }},
        ReadCase{"Colour: red", kept("Colour: red")}, ReadCase{"just words", kept("just words")},
        ReadCase{"\t  padded line \t", kept("padded line")}));

TEST(ScoreFile, TheDefaultsWriteOneLine) {
    // The detail is written even at its default, whereas an unset clef or instrument and empty
    // lists leave no line.
    EXPECT_EQ(ScoreFile::text({}), "Detail: easy\n");
    EXPECT_EQ(ScoreFile::parse(""), ScoreSettings{});
}

TEST(ScoreFile, WritesEveryLineInItsOrder) {
    ScoreSettings s;
    s.detail = ScoreDetail::sixteenths;
    s.clef = ScoreClef::bassGuitar;
    s.instrument = "hornF";
    // Spellings are written in list order, so 96 comes before 0 in the expected text. Marks and
    // texts are written by tick, which is why the dynamics and lyrics below are also given out of
    // order.
    s.spellings = {{ScoreTicks(96), 61, 1, -1}, {ScoreTicks(0), 66, 3, 2}};
    s.concertSpellings = {{ScoreTicks(0), 58, 0, -2}};
    s.marks.dynamics = {{ScoreTicks(96), 0, Dynamic::f}, {ScoreTicks(0), 0, Dynamic::p}};
    s.marks.hairpins = {{ScoreTicks(0), ScoreTicks(96), 0, HairpinKind::cresc}};
    s.marks.articulations = {
        ArticulationMark(ScoreTicks(48), 1, {Articulation::staccato, Articulation::tenuto})};
    s.marks.slurs = {{ScoreTicks(0), ScoreTicks(48), 0}};
    s.texts.chords = {{ScoreTicks(0), "Am7"}};
    // The syllable type becomes a suffix: la_ for extend, to- for hyphen.
    s.texts.lyrics = {{ScoreTicks(48), 0, 1, "la", LyricSyllabic::extend},
                      {ScoreTicks(0), 0, 1, "to", LyricSyllabic::hyphen}};
    s.texts.rehearsals = {{ScoreTicks(0), "A"}};
    // An empty text must not leave a space at the end of the line.
    s.texts.tempos = {{ScoreTicks(0), QuarterBPM(120), ""},
                      {ScoreTicks(384), QuarterBPM(90), "Slower"}};
    s.texts.staffTexts = {{ScoreTicks(0), 0, "pizz."}};
    s.unknownLines = {"Colour: red"};
    const std::string expected =
        "Detail: 16ths\n"
        "Clef: bass guitar\n"
        "Instrument: hornF\n"
        "Spell: 96 61 Db\n"
        "Spell: 0 66 F##\n"
        "Spell Concert: 0 58 Cbb\n"
        "Dynamic: 0 0 p\n"
        "Dynamic: 96 0 f\n"
        "Hairpin: 0 96 0 cresc\n"
        "Articulation: 48 1 staccato tenuto\n"
        "Slur: 0 48 0\n"
        "Chord: 0 Am7\n"
        "Lyric: 0 0 1 to-\n"
        "Lyric: 48 0 1 la_\n"
        "Rehearsal: 0 A\n"
        "Tempo: 0 120\n"
        "Tempo: 384 90 Slower\n"
        "Text: 0 0 pizz.\n"
        "Colour: red\n";
    EXPECT_EQ(ScoreFile::text(s), expected);
    // The settings themselves are not sorted by writing.
    EXPECT_EQ(s.marks.dynamics[0].tick, ScoreTicks(96));

    // Parsing returns marks and texts in file order and the comparison is sensitive to order, so
    // the copy is sorted the same way. Spellings stay as they were.
    ScoreSettings sorted = s;
    sorted.marks.sort();
    sorted.texts.sort();
    EXPECT_EQ(ScoreFile::parse(expected), sorted);
}

TEST(ScoreFile, ALineBreakInATextAddsNoLine) {
    ScoreSettings s;
    // Each value carries a break followed by something that would be a valid line of its own, or
    // just more text. U+2028 is the Unicode line separator.
    s.texts.lyrics = {{ScoreTicks(0), 0, 1, "la\nDetail: 8ths", LyricSyllabic::single}};
    s.texts.chords = {{ScoreTicks(0), "C\r\nClef: bass"}};
    s.texts.staffTexts = {{ScoreTicks(0), 0, "a\u2028b"}};
    s.instrument = "horn\nF";
    s.unknownLines = {"x\ny"};
    const std::string text = ScoreFile::text(s);
    // One each for detail, instrument, chord, lyric, staff text and the unknown line.
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 6);
    const auto read = ScoreFile::parse(text);
    // Had the breaks been written as they are, the parser would have found Detail: 8ths and Clef:
    // bass on lines of their own and changed both fields.
    EXPECT_EQ(read.detail, ScoreDetail::easy);
    EXPECT_FALSE(read.clef);
    // The break turns into a space, so the words survive.
    EXPECT_EQ(read.texts.lyrics[0].text, "la Detail: 8ths");
}

TEST(ScoreFile, BlankLinesVanishAndUnknownLinesComeLastInOrder) {
    const std::string file =
        "Future: 1\r\n\r\nDetail: 8ths\n  \n\u2028Text: 0 0 hello   world\nspare\n";
    // The input mixes CRLF and LF, has empty lines and one of spaces, and puts a known line
    // between two unknown ones.
    const auto read = ScoreFile::parse(file);
    EXPECT_EQ(read.unknownLines, (std::vector<std::string>{"Future: 1", "spare"}));
    EXPECT_EQ(ScoreFile::text(read), "Detail: 8ths\nText: 0 0 hello world\nFuture: 1\nspare\n");
}

TEST(ScoreFile, ATempoMarkWithNeitherTempoNorTextIsNotWritten) {
    ScoreSettings s;
    // The second mark shows that a negative tempo counts as none and a text of spaces as empty.
    s.texts.tempos = {{ScoreTicks(0), QuarterBPM(0), ""},
                      {ScoreTicks(48), QuarterBPM(-5), " "},
                      {ScoreTicks(96), QuarterBPM(0), "Rubato"},
                      {ScoreTicks(192), QuarterBPM(80), ""}};
    const std::string text = ScoreFile::text(s);
    EXPECT_EQ(text, "Detail: easy\nTempo: 96 0 Rubato\nTempo: 192 80\n");
    // What is written reads back as marks, none as unknown lines.
    const auto read = ScoreFile::parse(text);
    // A written Tempo: 0 0 would come back as an unknown line and then stay in the file for good.
    EXPECT_TRUE(read.unknownLines.empty());
    EXPECT_EQ(read.texts.tempos, (std::vector<TempoMark>{{ScoreTicks(96), QuarterBPM(0), "Rubato"},
                                                         {ScoreTicks(192), QuarterBPM(80), ""}}));
}

TEST(ScoreFile, AByteOrderMarkBeforeTheFirstLineIsSkipped) {
    // The literal is split because a hex escape takes as many hex digits as follow, and the D and
    // e of Detail are hex digits.
    const auto read = ScoreFile::parse(
        "\xEF\xBB\xBF"
        "Detail: 8ths\nClef: bass\n");
    EXPECT_EQ(read.detail, ScoreDetail::eighths);
    EXPECT_EQ(read.clef, ScoreClef::bass);
    // If the mark were not skipped, it would be part of the first key and the Detail line would
    // end up here.
    EXPECT_TRUE(read.unknownLines.empty());
}

TEST(ScoreSettings, Shifted) {
    ScoreSettings s;
    s.clef = ScoreClef::alto;
    s.spellings = {{ScoreTicks(48), 61, 1, -1}, {ScoreTicks(144), 61, 0, 1}};
    s.marks.dynamics = {{ScoreTicks(48), 0, Dynamic::p}, {ScoreTicks(96), 0, Dynamic::f}};
    s.marks.hairpins = {{ScoreTicks(48), ScoreTicks(200), 0, HairpinKind::cresc}};
    s.marks.slurs = {{ScoreTicks(96), ScoreTicks(192), 0}};
    s.marks.articulations = {ArticulationMark(ScoreTicks(96), 0, {Articulation::accent})};
    // Set directly, past the constructor, so the list is in the other order; the shifted copy is
    // expected to have the usual order again.
    s.marks.articulations[0].articulations = {Articulation::accent, Articulation::staccato};
    s.texts.lyrics = {{ScoreTicks(48), 0, 1, "a", LyricSyllabic::single},
                      {ScoreTicks(96), 0, 1, "b", LyricSyllabic::single}};
    s.texts.tempos = {{ScoreTicks(0), QuarterBPM(90), ""}};
    s.unknownLines = {"x"};

    // Moving 96 ticks back drops what would start before 0: the spelling and lyric at 48, and the
    // tempo at 0.
    const auto shifted = s.shifted(ScoreTicks(-96));
    EXPECT_EQ(shifted.spellings, (std::vector<ScoreSpelling>{{ScoreTicks(48), 61, 0, 1}}));
    EXPECT_EQ(shifted.marks.dynamics, (std::vector<DynamicMark>{{ScoreTicks(0), 0, Dynamic::f}}));
    // The hairpin would run from -48 to 104. It is dropped whole, not cut to begin at 0.
    EXPECT_TRUE(shifted.marks.hairpins.empty());
    EXPECT_EQ(shifted.marks.slurs, (std::vector<SlurMark>{{ScoreTicks(0), ScoreTicks(96), 0}}));
    EXPECT_EQ(shifted.marks.articulations,
              (std::vector{ArticulationMark(ScoreTicks(0), 0,
                                            {Articulation::staccato, Articulation::accent})}));
    EXPECT_EQ(shifted.texts.lyrics,
              (std::vector<LyricMark>{{ScoreTicks(0), 0, 1, "b", LyricSyllabic::single}}));
    EXPECT_TRUE(shifted.texts.tempos.empty());
    // Settings without a tick pass through unchanged.
    EXPECT_EQ(shifted.clef, ScoreClef::alto);
    EXPECT_EQ(shifted.unknownLines, s.unknownLines);
    // Moving later loses nothing, and both ends of the hairpin move. It starts from s again, which
    // the first shift has left alone.
    EXPECT_EQ(s.shifted(ScoreTicks(48)).marks.hairpins[0],
              (HairpinMark{ScoreTicks(96), ScoreTicks(248), 0, HairpinKind::cresc}));
}

// ---- The file in a library ----

struct SettingsInLibrary : testing::Test {
    // Members are initialised in this order and the paths build on each other, so dir must stay
    // first. It is also destroyed last, after the library that uses the folder.
    testsupport::TempDir dir;
    fs::path root = dir / "Library";
    fs::path song = root / "Demos.cwpr" / "Night Drive.cwso";
    fs::path parts = song / "parts";
    Library library{root, nullptr, std::chrono::seconds(2)};
    // The third value is the stored file name; its settings are expected beside it as Bass.score.
    InstrumentPart part{UUID::random(), "Bass", "Bass.mid"};

    SettingsInLibrary() {
        fs::create_directories(parts);
        // The member was first built before the folders existed, so it is replaced by one built on
        // the finished tree.
        library = Library(root, nullptr, std::chrono::seconds(2));
    }
};

TEST_F(SettingsInLibrary, MissingFileGivesTheDefaults) {
    // A part without a settings file is normal and must not throw.
    EXPECT_EQ(ScoreFile::load(part, song, library), ScoreSettings{});
}

TEST_F(SettingsInLibrary, SavesWhereTheUrlSaysAndReadsBack) {
    ScoreSettings s;
    s.detail = ScoreDetail::triplets;
    s.texts.chords = {{ScoreTicks(0), "C"}};
    ScoreFile::save(s, part, song, library);
    // Compares the bytes on disk, since loading alone would not show a wrong path or format that
    // load and save share.
    EXPECT_EQ(readFile(parts / "Bass.score"), "Detail: 16ths & triplets\nChord: 0 C\n");
    EXPECT_EQ(ScoreFile::load(part, song, library), s);
}

TEST_F(SettingsInLibrary, UnknownLinesSurviveAndASecondSaveIsTheSame) {
    // Mixes lines that can be read, in odd case and out of order, with four that cannot: two
    // unknown keys, a hairpin of no length and a tempo mark with nothing in it.
    writeFile(parts / "Bass.score",
              "Colour: teal\r\n"
              "detail:8THS\n"
              "Lyric: 96 0 1 world\n"
              "Lyric: 0 0 1 hel-\n"
              "\n"
              "Dynamic: 0 0 FF\n"
              "Hairpin: 96 96 0 cresc\n"
              "Tempo: 0 0\n"
              "Spell: 0 61 Db\n"
              "Instrument: altosaxeb\n"
              "  Layout: wide  \n");
    const auto first = ScoreFile::load(part, song, library);
    EXPECT_EQ(first.unknownLines,
              (std::vector<std::string>{"Colour: teal", "Hairpin: 96 96 0 cresc", "Tempo: 0 0",
                                        "Layout: wide"}));
    ScoreFile::save(first, part, song, library);
    const std::string once = readFile(parts / "Bass.score");
    // Loading and saving once more must give the same bytes. If saving reordered or changed kept
    // lines, the file would drift with each save.
    ScoreFile::save(ScoreFile::load(part, song, library), part, song, library);
    EXPECT_EQ(readFile(parts / "Bass.score"), once);
    // Known lines are rewritten in standard order and case, for example altosaxeb as altoSaxEb,
    // with the lyrics sorted by tick. The unknown ones follow in their original order, without
    // outer spaces.
    EXPECT_EQ(once,
              "Detail: 8ths\n"
              "Instrument: altoSaxEb\n"
              "Spell: 0 61 Db\n"
              "Dynamic: 0 0 ff\n"
              "Lyric: 0 0 1 hel-\n"
              "Lyric: 96 0 1 world\n"
              "Colour: teal\n"
              "Hairpin: 96 96 0 cresc\n"
              "Tempo: 0 0\n"
              "Layout: wide\n");
}

TEST_F(SettingsInLibrary, AFileThatIsNotUTF8IsKeptAsDamaged) {
    // The byte E9 opens a three-byte sequence in UTF-8, but a line feed follows, so the text is
    // invalid.
    const std::string bytes = "Detail: 8ths\nText: 0 0 caf\xE9\n";
    writeFile(parts / "Bass.score", bytes);
    try {
        ScoreFile::load(part, song, library);
        FAIL() << "read a file that is not UTF-8";
    } catch (const LibraryError& e) {
        EXPECT_EQ(e, LibraryError::unreadableText("Bass.score"));
    }
    // This variant answers the same damaged file with the defaults instead of an exception.
    EXPECT_EQ(ScoreFile::loadOrDefault(part, song, library), ScoreSettings{});

    ScoreSettings s;
    s.detail = ScoreDetail::sixteenths;
    ScoreFile::save(s, part, song, library);
    // Saving over an unreadable file first keeps its exact bytes under another name, so the user's
    // text is not lost.
    EXPECT_EQ(readFile(parts / "Bass.score.damaged"), bytes);
    EXPECT_EQ(readFile(parts / "Bass.score"), "Detail: 16ths\n");
    // A later save has nothing more to keep.
    ScoreFile::save(s, part, song, library);
    // The second save found a readable file, so no further copy appears.
    EXPECT_EQ(folderEntryNames(parts),
              (std::vector<std::string>{"Bass.score", "Bass.score.damaged"}));

    // Damaged again: kept beside under a free name, the first copy untouched.
    writeFile(parts / "Bass.score", "\xFF\xFE");
    ScoreFile::save(s, part, song, library);
    // The number is added because Bass.score.damaged is taken; overwriting it would lose the
    // earlier copy.
    EXPECT_EQ(readFile(parts / "Bass.score.damaged 2"), "\xFF\xFE");
    EXPECT_EQ(readFile(parts / "Bass.score.damaged"), bytes);
}

TEST_F(SettingsInLibrary, AStoredNameOutsidePartsTouchesNothing) {
    // The stored name ../x.mid below would lead from parts to exactly this file, so it shows
    // whether load or save follows the name.
    writeFile(song / "x.score", "Detail: 8ths\n");
    const auto before = folderEntryNames(song);
    const auto partsBefore = folderEntryNames(parts);
    InstrumentPart escaping{UUID::random(), "Escape", "../x.mid"};

    // The defaults have detail easy, so the 8ths in x.score were not read. Loading does not throw
    // here.
    EXPECT_EQ(ScoreFile::load(escaping, song, library), ScoreSettings{});
    ScoreSettings s;
    s.detail = ScoreDetail::sixteenths;
    try {
        ScoreFile::save(s, escaping, song, library);
        FAIL() << "saved beside an escaping name";
    } catch (const LibraryError& e) {
        // Unlike loading, saving must report the refusal, or the caller would believe the settings
        // were stored.
        EXPECT_EQ(e.kind(), LibraryError::Kind::unsafeFileName);
    }
    // Listings of both folders show that no file was added, such as a damaged copy or a new
    // settings file; the last check shows that the existing one was not rewritten.
    EXPECT_EQ(folderEntryNames(song), before);
    EXPECT_EQ(folderEntryNames(parts), partsBefore);
    EXPECT_EQ(readFile(song / "x.score"), "Detail: 8ths\n");
}

}  // namespace
}  // namespace cadrillo
