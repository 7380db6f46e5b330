// A song's parts as one score: laid out on one page and written as one MusicXML document,
// checked against the schema with xmllint and read back by mscore3.

#include <algorithm>
#include <sstream>

#include "app/parts/PartFullScore.h"
#include "app/testing/PartsFixture.h"
#include "core/testing/Command.h"

namespace cadrillo {
namespace {

using namespace testsupport;

// The song has five parts, of which four have a file. The helpers turn the laid-out page and the
// MusicXML text into plain lists of strings, so a test can compare names and order directly.
class FullScores : public PartsTest {
  protected:
    void SetUp() override {
        PartsTest::SetUp();
        // Keys (four bars, three notes), a part whose file is gone, a muted bass of two
        // bars, and two parts named at the length where names are shortened.
        const InstrumentPart missing =
            addPart("Missing", InstrumentPreset::strings,
                    {PartNote(60, QuarterNotes(0), QuarterNotes(4), 90)});
        // Only the file goes. The part stays in the song's record, so the score has to leave it
        // out by itself.
        fs::remove(songFolder / "parts" / missing.file);
        // The tests expect this part under the name "Bass", on the page and in the document alike,
        // so the ending "from Take 3" must not be shown.
        addPart("Bass from Take 3", InstrumentPreset::bass,
                {PartNote(40, QuarterNotes(0), QuarterNotes(1), 90),
                 PartNote(43, QuarterNotes(1), QuarterNotes(1), 90)});
        // 18 characters are kept whole. The next part's 19 become "Nineteen characte" and an
        // ellipsis, 17 + 1 = 18 again.
        addPart("Eighteen character", InstrumentPreset::flute,
                {PartNote(72, QuarterNotes(0), QuarterNotes(1), 90)});
        addPart("Nineteen characters", InstrumentPreset::flute,
                {PartNote(74, QuarterNotes(0), QuarterNotes(1), 90)});
        Library library = *model->library();
        // Written to the record through a separate library, so the model knows of the mute and the
        // two bars only after the reload below.
        library.updateMeta<SongMeta>(songFolder, [](SongMeta& meta) {
            for (InstrumentPart& p : meta.parts)
                if (p.title == "Bass from Take 3") {
                    p.muted = true;
                    p.bars = 2;
                }
        });
        reloadFromOutside();
    }

    // The page and the document are built anew on each call, so a test that changes the song and
    // reloads gets the new state.
    ScorePage page() { return PartFullScore(*parts).fullScore(song(), false, 120); }
    std::string musicXML() { return PartFullScore(*parts).fullScoreMusicXML(song()); }

    // Keeps the order of the page's texts, which the test of the first name relies on.
    static std::vector<std::string> textsOf(const ScorePage& page, ScoreText::Kind kind) {
        std::vector<std::string> out;
        for (const ScoreText& text : page.texts)
            if (text.kind == kind) out.push_back(text.text);
        return out;
    }
    static std::vector<std::string> partNames(const std::string& xml) {
        std::vector<std::string> out;
        const std::string open = "<part-name>", close = "</part-name>";
        // Finds each opening tag and takes the text up to the next closing one. For
        // "<part-name>Keys</part-name>" the text starts 11 characters after the tag's start and is
        // 4 long. The search goes on from at + 1, so the same tag isn't found twice.
        for (auto at = xml.find(open); at != std::string::npos; at = xml.find(open, at + 1)) {
            const auto from = at + open.size();
            out.push_back(xml.substr(from, xml.find(close, from) - from));
        }
        return out;
    }
};

TEST_F(FullScores, EveryPartWithAFileStandsInOrderPaddedToTheLongest) {
    const ScorePage shown = page();
    EXPECT_EQ(shown.title, "Song");
    // The muted bass is there; the part whose file is gone is not.
    EXPECT_EQ(textsOf(shown, ScoreText::Kind::instrument).front(), "Keys");
    const auto names = textsOf(shown, ScoreText::Kind::instrument);
    EXPECT_NE(std::ranges::find(names, "Bass"), names.end());
    EXPECT_EQ(std::ranges::find(names, "Missing"), names.end());
    // Keys has 3 notes, the bass 2 and the two flutes 1 each: 7 in all. The missing part's single
    // note would make it 8.
    EXPECT_EQ(shown.heads.size(), 3u + 2 + 1 + 1);
    // Every staff runs the four bars of the longest part, the two-bar bass included.
    std::set<std::int64_t> measures;
    // Gathered in a set, because only which bars appear matters, not how many frames share one.
    for (const ScoreMeasureFrame& frame : shown.measures)
        measures.insert(frame.index);
    EXPECT_EQ(measures, (std::set<std::int64_t>{0, 1, 2, 3}));
    // The bass's staff is found through its note of pitch 40, so the test doesn't depend on how
    // staves are numbered.
    const auto bassHead = std::ranges::find(shown.heads, 40, &ScoreHead::pitch);
    // Without this, a missing note would make the loop below read through the end iterator.
    ASSERT_NE(bassHead, shown.heads.end());
    std::set<std::int64_t> bassRestBars;
    for (const ScoreRestHit& rest : shown.rests)
        if (rest.staff == bassHead->staff)
            bassRestBars.insert(rest.tick.value() / (4 * scoreTicksPerQuarter));
    EXPECT_TRUE(bassRestBars.contains(2) && bassRestBars.contains(3)) << "padded with rests";

    EXPECT_EQ(partNames(musicXML()), (std::vector<std::string>{"Keys", "Bass", "Eighteen character",
                                                               "Nineteen characte\u2026"}));
}

TEST_F(FullScores, TheSongsTempoStandsOnlyWhenItHasOne) {
    // The tempo is set first and then taken away, so the second pass also shows that the earlier
    // one doesn't linger.
    for (const bool withTempo : {true, false}) {
        SCOPED_TRACE(withTempo);
        Library library = *model->library();
        library.updateMeta<SongMeta>(songFolder, [&](SongMeta& meta) {
            meta.bpm = withTempo ? std::optional(MeterBPM(96)) : std::nullopt;
        });
        reloadFromOutside();
        EXPECT_EQ(textsOf(page(), ScoreText::Kind::tempo).empty(), !withTempo);
        const std::string xml = musicXML();
        // The closing quote keeps a tempo such as 960 from matching, while the tag is left open so
        // that other attributes may follow.
        EXPECT_EQ(xml.find("<sound tempo=\"96\"") != std::string::npos, withTempo) << xml;
    }
}

TEST_F(FullScores, TheDocumentValidatesAndImportsWithItsPartsAndNotes) {
    writeFile(dir / "full.musicxml", musicXML());
    const auto schema = fs::path(CADRILLO_SOURCE_DIR) / "testdata/musicxml/musicxml-local.xsd";
    // xmllint reports what breaks the schema on the error stream, so 2>&1 brings it into the
    // output shown when the check fails.
    const auto valid = runCommand("xmllint --noout --schema " + shellQuoted(schema.string()) + " " +
                                  shellQuoted((dir / "full.musicxml").string()) + " 2>&1");
    EXPECT_EQ(valid.status, 0) << valid.output;

    // The offscreen platform lets mscore3 run without a display. It takes the output format from
    // the ending of the file named after -o, here MIDI.
    const auto imported = runCommand("QT_QPA_PLATFORM=offscreen mscore3 -o " +
                                     shellQuoted((dir / "full.mid").string()) + " " +
                                     shellQuoted((dir / "full.musicxml").string()) + " 2>&1");
    // Stops here if the import failed, since the step below needs the MIDI file. The schema check
    // above only notes its failure, so both programs get to judge the document.
    ASSERT_EQ(imported.status, 0) << imported.output;
    // The notes of each track that has any, as mido reads the file mscore3 played it to.
    const auto counts = runCommand(
        "/usr/bin/python3 -c \"import mido, sys\n"
        "for t in mido.MidiFile(sys.argv[1]).tracks:\n"
        "    n = sum(1 for m in t if m.type == 'note_on' and m.velocity > 0)\n"
        "    if n: print(n)\" " +
        shellQuoted((dir / "full.mid").string()));
    // Keys, bass and the two flutes, in the order of the score, one count to a line.
    EXPECT_EQ(counts.output, "3\n2\n1\n1\n");
}

}  // namespace
}  // namespace cadrillo
