/*
 * Exercises the editing of a score's texts (chords, rehearsal marks, staff texts, lyrics, tempos),
 * the stepping from one input position to the next, and the filling in of lyrics and chords from a
 * whole text or from notes. The setters take the present texts and return the edited ones, so the
 * tests assign each result back and build the next step on it. Positions are in ticks, 48 to the
 * quarter note. Expected lists are compared in order, so the sorting of the marks is tested along
 * with their content.
 */
#include <gtest/gtest.h>

#include "core/score/ScoreReader.h"
#include "core/score/ScoreTextEditing.h"

namespace cadrillo {
namespace {

using E = LyricSyllabic;

TEST(ScoreTextEditing, SettingReplacesTheSlotAndEmptyRemoves) {
    ScoreTexts texts;
    // The marks start out of order and the new name carries blanks at both ends, so the check
    // below also covers sorting by tick and trimming.
    texts.chords = {{ScoreTicks(96), "G"}, {ScoreTicks(0), "C"}};
    texts = ScoreTextEditing::setChord("  Am7\t", ScoreTicks(96), texts);
    EXPECT_EQ(texts.chords,
              (std::vector<ChordSymbolMark>{{ScoreTicks(0), "C"}, {ScoreTicks(96), "Am7"}}));
    texts = ScoreTextEditing::setChord("", ScoreTicks(96), texts);
    EXPECT_EQ(texts.chords, (std::vector<ChordSymbolMark>{{ScoreTicks(0), "C"}}));

    // Two different names at one tick: the second replaces the first instead of joining it.
    texts = ScoreTextEditing::setRehearsal("Verse", ScoreTicks(0), texts);
    texts = ScoreTextEditing::setRehearsal("Chorus", ScoreTicks(0), texts);
    EXPECT_EQ(texts.rehearsals, (std::vector<RehearsalMark>{{ScoreTicks(0), "Chorus"}}));

    // The staff is part of a staff text's slot. Both texts stand at tick 0 and both stay, with
    // staff 0 sorted first although it was set last.
    texts = ScoreTextEditing::setStaffText("pizz.", ScoreTicks(0), 1, texts);
    texts = ScoreTextEditing::setStaffText("arco", ScoreTicks(0), 0, texts);
    EXPECT_EQ(texts.staffTexts.size(), 2u);
    EXPECT_EQ(texts.staffTexts[0].staff, 0);
    // A text of blanks counts as empty after trimming, and it removes the text of staff 1 alone.
    texts = ScoreTextEditing::setStaffText(" ", ScoreTicks(0), 1, texts);
    EXPECT_EQ(texts.staffTexts, (std::vector<StaffTextMark>{{ScoreTicks(0), 0, "arco"}}));
}

TEST(ScoreTextEditing, LyricsAndTheirJoiningSigns) {
    ScoreTexts texts;
    // A closing "-" or "_" is cut from the text and kept as the syllabic, so "to-" is stored as
    // "to" with hyphen and "day_" as "day" with extend.
    texts = ScoreTextEditing::setLyric("to-", ScoreTicks(0), 0, 1, texts);
    texts = ScoreTextEditing::setLyric("day_", ScoreTicks(48), 0, 1, texts);
    // A lone "-" has no syllable before it to join, so it stays as the text itself.
    texts = ScoreTextEditing::setLyric("-", ScoreTicks(96), 0, 1, texts);
    // This syllable stands at tick 0 but is expected last: the verse sorts before the tick.
    texts = ScoreTextEditing::setLyric("la", ScoreTicks(0), 0, 2, texts);
    ASSERT_EQ(texts.lyrics.size(), 4u);
    EXPECT_EQ(texts.lyrics[0], (LyricMark{ScoreTicks(0), 0, 1, "to", E::hyphen}));
    EXPECT_EQ(texts.lyrics[1], (LyricMark{ScoreTicks(48), 0, 1, "day", E::extend}));
    EXPECT_EQ(texts.lyrics[2], (LyricMark{ScoreTicks(96), 0, 1, "-", E::single}));
    EXPECT_EQ(texts.lyrics[3].verse, 2);
    texts = ScoreTextEditing::setLyric("", ScoreTicks(0), 0, 1, texts);
    EXPECT_EQ(texts.lyrics.size(), 3u);
}

TEST(ScoreTextEditing, LineBreaksInATextBecomeSpaces) {
    ScoreTexts texts;
    // The carriage return and the line feed each become a space, hence the two spaces expected
    // below.
    texts = ScoreTextEditing::setStaffText("a tempo\r\nrit.", ScoreTicks(0), 0, texts);
    // The Unicode line separator counts as a line break too. At the ends of a text the resulting
    // spaces are trimmed away.
    texts = ScoreTextEditing::setLyric("\nla\u2028", ScoreTicks(0), 0, 1, texts);
    EXPECT_EQ(texts.staffTexts[0].text, "a tempo  rit.");
    EXPECT_EQ(texts.lyrics[0].text, "la");
    texts = ScoreTextEditing::setChord("\n", ScoreTicks(0), texts);
    EXPECT_TRUE(texts.chords.empty());
}

TEST(ScoreTextEditing, Tempos) {
    ScoreTexts texts;
    // The tempo is capped at 999.
    texts = ScoreTextEditing::setTempo(QuarterBPM(1200), "", ScoreTicks(0), texts);
    EXPECT_EQ(texts.tempos, (std::vector<TempoMark>{{ScoreTicks(0), QuarterBPM(999), ""}}));
    // A tempo of zero is kept as long as there is a text to show. With neither a positive number
    // nor a text, as in the last call, the mark is removed.
    texts = ScoreTextEditing::setTempo(QuarterBPM(0), "Allegro", ScoreTicks(0), texts);
    EXPECT_EQ(texts.tempos, (std::vector<TempoMark>{{ScoreTicks(0), QuarterBPM(0), "Allegro"}}));
    texts = ScoreTextEditing::setTempo(QuarterBPM(-5), "", ScoreTicks(0), texts);
    EXPECT_TRUE(texts.tempos.empty());
}

TEST(ScoreTextEditing, MovingOn) {
    // Each row is tick, beats, unit and expected next beat. A 6/8 or 12/8 bar moves by three
    // eighths, 3 * 24 = 72 ticks, while 5/8 and 7/8 move by one eighth. The result lies strictly
    // after the tick, so 48 in 4/4 gives 96. A unit of 500 is shorter than a tick (192 / 500), yet
    // the step is still 1.
    const std::tuple<std::int64_t, std::int64_t, std::int64_t, std::int64_t> beats[] = {
        {0, 6, 8, 72}, {0, 7, 8, 24}, {47, 4, 4, 48}, {48, 4, 4, 96}, {0, 12, 8, 72},
        {0, 5, 8, 24}, {0, 3, 2, 96}, {0, 2, 16, 12}, {0, 1, 500, 1}};
    for (const auto& [tick, b, unit, next] : beats)
        EXPECT_EQ(ScoreTextEditing::nextBeat(ScoreTicks(tick), b, unit), ScoreTicks(next))
            << b << "/" << unit;

    // The notes are not in time order, and two share quarter 1. The onsets come out sorted with
    // that chord counted once, and the low note at tick 96 is not among those of staff 0.
    const std::vector<PartNote> notes{PartNote(60, QuarterNotes(1), QuarterNotes(1), 80),
                                      PartNote(64, QuarterNotes(1), QuarterNotes(1), 80),
                                      PartNote(62, QuarterNotes(0), QuarterNotes(1), 80),
                                      PartNote(40, QuarterNotes(2), QuarterNotes(1), 80)};
    const auto reading = ScoreReader::read(notes, {4, 4}, 1, ScoreDetail::easy, 60, false);
    const auto onsets = ScoreTextEditing::onsets(0, reading);
    EXPECT_EQ(onsets, (std::vector<ScoreTicks>{ScoreTicks(0), ScoreTicks(48)}));
    EXPECT_EQ(ScoreTextEditing::nextOnset(ScoreTicks(0), onsets), ScoreTicks(48));
    EXPECT_EQ(ScoreTextEditing::nextOnset(ScoreTicks(48), onsets), std::nullopt);
}

TEST(ScoreTextEditing, FillLyrics) {
    ScoreTexts texts;
    // Only "gone" may be replaced: the others differ in verse or staff, or stand before the
    // starting tick 48.
    texts.lyrics = {{ScoreTicks(0), 0, 2, "keep", E::single},
                    {ScoreTicks(0), 1, 1, "other", E::single},
                    {ScoreTicks(0), 0, 1, "old", E::single},
                    {ScoreTicks(500), 0, 1, "gone", E::single}};
    // The bracketed line and the line ending in a colon are headings and give no syllables. The
    // double blank and the double hyphen each separate just once, which leaves six syllables.
    const std::string lyrics = "[Verse 1]\nHap-py  birth-day\n\nChorus:\nto--you";
    const auto filled = ScoreTextEditing::fillLyrics(
        lyrics, ScoreTicks(48), 0, 1,
        {ScoreTicks(192), ScoreTicks(48), ScoreTicks(96), ScoreTicks(144), ScoreTicks(240),
         ScoreTicks(288), ScoreTicks(336), ScoreTicks(0)},
        texts);
    std::vector<std::string> verse1;
    for (const auto& l : filled.lyrics)
        if (l.staff == 0 && l.verse == 1)
            verse1.push_back(l.writtenText() + "@" + std::to_string(l.tick.value()));
    EXPECT_EQ(verse1, (std::vector<std::string>{"old@0", "Hap-@48", "py@96", "birth-@144",
                                                "day@192", "to-@240", "you@288"}));
    // Six new syllables plus "old", "keep" and "other". The onset at 336 gets nothing, as the
    // syllables have run out.
    EXPECT_EQ(filled.lyrics.size(), 9u);

    // Fewer onsets than syllables: the rest is dropped.
    const auto short_ =
        ScoreTextEditing::fillLyrics("Hap-py birth-day", ScoreTicks(0), 0, 1,
                                     {ScoreTicks(0), ScoreTicks(48), ScoreTicks(96)}, {});
    EXPECT_EQ(short_.lyrics.size(), 3u);
    EXPECT_EQ(short_.lyrics[2].text, "birth");
    // Nothing to fill: the lyrics from the tick on are still cleared.
    EXPECT_EQ(
        ScoreTextEditing::fillLyrics("[Chorus]", ScoreTicks(48), 0, 1, {ScoreTicks(48)}, texts)
            .lyrics.size(),
        3u);
}

TEST(ScoreTextEditing, ChordNames) {
    EXPECT_EQ(ScoreTextEditing::fillQualities().size(), 9u);
    EXPECT_EQ(ScoreTextEditing::fillQualities()[7].suffix, "dim");
    // Sums the lengths by pitch class and passes the pieces along as well, because the bass has to
    // come from actual pitches: 52 is the lowest in the second case, which makes it "C/E".
    const auto name = [](std::vector<std::pair<int, double>> pieces) {
        std::array<double, 12> d{};
        for (const auto& [p, len] : pieces)
            d[static_cast<std::size_t>(p % 12)] += len;
        return ScoreTextEditing::chordName(d, pieces);
    };
    EXPECT_EQ(name({{48, 96}, {64, 96}, {67, 96}}), "C");
    EXPECT_EQ(name({{52, 96}, {60, 96}, {67, 96}}), "C/E");
    EXPECT_EQ(name({{57, 96}, {60, 96}, {64, 96}}), "Am");
    EXPECT_EQ(name({{43, 96}, {59, 96}, {62, 96}, {65, 96}}), "G7");
    // One pitch class in two octaves is not enough for a name, whereas a root with its fifth is,
    // as the last case shows.
    EXPECT_EQ(name({{48, 96}, {72, 96}}), std::nullopt);
    EXPECT_EQ(name({}), std::nullopt);
    EXPECT_EQ(name({{40, 96}, {47, 96}}), "E5");
}

TEST(ScoreTextEditing, FillChords) {
    std::vector<PartNote> notes;
    for (int pitch : {48, 64, 67})
        notes.emplace_back(static_cast<std::uint8_t>(pitch), QuarterNotes(0), QuarterNotes(4), 80);
    // The change at quarter 4 is tick 192, a bar line in 4/4. In 3/4 it falls inside the second
    // bar, ticks 144 to 288, where A minor sounds for two of the three quarters.
    for (int pitch : {45, 60, 64})
        notes.emplace_back(static_cast<std::uint8_t>(pitch), QuarterNotes(4), QuarterNotes(2), 80);
    // Fills the last half bar alone, so a muted note must bring no further mark.
    PartNote muted(50, QuarterNotes(6), QuarterNotes(2), 80);
    muted.muted = true;
    notes.push_back(muted);
    EXPECT_EQ(ScoreTextEditing::fillChords(notes, 4, 4, ScoreTicks(384)),
              (std::vector<ChordSymbolMark>{{ScoreTicks(0), "C"}, {ScoreTicks(192), "Am"}}));
    EXPECT_TRUE(ScoreTextEditing::fillChords(notes, 4, 4, ScoreTicks(0)).empty());
    // Three-four: a window of a whole bar.
    EXPECT_EQ(ScoreTextEditing::fillChords(notes, 3, 4, ScoreTicks(288)).size(), 2u);
    // A unit too small for a window never loops.
    EXPECT_TRUE(ScoreTextEditing::fillChords(notes, 1, 500, ScoreTicks(384)).empty());
}

}  // namespace
}  // namespace cadrillo
