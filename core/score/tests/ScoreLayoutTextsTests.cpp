// Chord symbols, rehearsal and tempo marks, staff texts and lyrics on the engraved page.

#include <gtest/gtest.h>

#include "core/score/ScoreLayout.h"
#include "core/score/tests/EngravingFixtures.h"

namespace cadrillo {
namespace {

using namespace testsupport;
using NV = NoteValue;
using TK = ScoreText::Kind;

constexpr double eps = 1e-9;

// Lays the measures out as one staff. The default width of 100 keeps these short pieces on one
// system, while a test that needs system breaks passes a small width instead.
ScorePage engrave(const std::vector<MeasureSpec>& measures, const ScoreTexts& texts,
                  std::optional<QuarterBPM> tempo = std::nullopt, double width = 100) {
    ScoreLayout::Input in;
    in.texts = texts;
    in.tempo = tempo;
    in.width = width;
    return ScoreLayout::layOut(readingOf({measures}), in);
}

// The pitch sits on the middle line of a treble staff, so the note asks for no extra height and a
// shift of the staff middle comes from the texts alone.
const MeasureSpec wholeB{{0, NV::whole, {71}}};

// Anchors hold a quarter, a system and an x, whereas the lookup takes ticks at 48 to the quarter.
// The result pairs an x with a system, because x starts afresh on each system.
TEST(ScoreLayoutTexts, TickPositions) {
    const std::vector<ScoreAnchor> anchors{{QuarterNotes(0), 0, 10},
                                           {QuarterNotes(1), 0, 14},
                                           {QuarterNotes(4), 0, 30},
                                           {QuarterNotes(4), 1, 8},
                                           {QuarterNotes(5), 1, 12}};
    using P = ScoreLayout::TickPosition;
    EXPECT_EQ(ScoreLayout::tickPosition(ScoreTicks(48), anchors), (P{14, 0}));
    // Tick 24 is half a quarter, so it lies midway between the anchors at 10 and 14: 12.
    EXPECT_EQ(ScoreLayout::tickPosition(ScoreTicks(24), anchors), (P{12, 0}));
    // The same quarter on two systems: the later anchor wins.
    EXPECT_EQ(ScoreLayout::tickPosition(ScoreTicks(192), anchors), (P{8, 1}));
    // Nothing is extrapolated. The anchors cover quarters 0 to 5, which is ticks 0 to 240, so both
    // -1 and 241 give no position.
    EXPECT_EQ(ScoreLayout::tickPosition(ScoreTicks(-1), anchors), std::nullopt);
    EXPECT_EQ(ScoreLayout::tickPosition(ScoreTicks(241), anchors), std::nullopt);
    // Between anchors of two systems: 1 after the earlier one.
    const std::vector<ScoreAnchor> broken{{QuarterNotes(0), 0, 10}, {QuarterNotes(2), 1, 5}};
    // Tick 48 is midway between quarters 0 and 2, but averaging 10 and 5 would mix x values of two
    // systems. The result stays on system 0 at 10 + 1.
    EXPECT_EQ(ScoreLayout::tickPosition(ScoreTicks(48), broken), (P{11, 0}));
}

// The second and third symbols fall within the one whole note, too near their predecessors to
// stand at their own ticks. Each then starts 0.8 after the estimated end of the symbol before it.
TEST(ScoreLayoutTexts, ChordSymbolsPushEachOtherRight) {
    ScoreTexts texts;
    texts.chords = {{ScoreTicks(0), "Cmaj7"},
                    {ScoreTicks(24), "G7"},
                    {ScoreTicks(48), "Am"},
                    {ScoreTicks(-48), "X"}};
    const ScorePage page = engrave({wholeB}, texts);
    const auto chords = textsOf(page, TK::chord);
    ASSERT_EQ(chords.size(), 3u);  // the one before the first note is left out
    const double x = page.heads[0].x;
    EXPECT_NEAR(chords[0].x, x, eps);
    // "Cmaj7" has five characters of 2.1 x 0.6 = 1.26 each, which gives the 6.3.
    EXPECT_NEAR(chords[1].x, x + 6.3 + 0.8, eps);
    EXPECT_NEAR(chords[2].x, chords[1].x + 2 * 1.26 + 0.8, eps);
    // The chord row: 3 above the staff-text row, which is 4.3 above the middle.
    const double m = page.systems[0].staffMiddles[0];
    EXPECT_NEAR(chords[0].y, m - 4.3, eps);
    EXPECT_FALSE(chords[0].centred);
}

// Both marks stand on tick 192, the start of the second measure, so they compete for the same
// place. The rehearsal mark is set from the measure's left edge and the tempo gives way to the
// right.
TEST(ScoreLayoutTexts, TempoAfterTheRehearsalBox) {
    ScoreTexts texts;
    texts.rehearsals = {{ScoreTicks(192), "A & B"}};
    texts.tempos = {{ScoreTicks(192), QuarterBPM(120), "Allegro"}};
    const ScorePage page = engrave({wholeB, wholeB}, texts);
    const double c = page.measures[1].x0;
    const auto rehearsal = textsOf(page, TK::rehearsal);
    ASSERT_EQ(rehearsal.size(), 1u);
    EXPECT_NEAR(rehearsal[0].x, c + 0.2, eps);
    // The box pads the text by 0.6 on both sides: it opens at c - 0.4, the text runs from c + 0.2
    // to c + 6.2 (five characters of 1.2), and the box closes at c + 6.8.
    const double right = c - 0.4 + 5 * 1.2 + 1.2;
    const auto box = linesOf(page, ScoreLine::Kind::box);
    ASSERT_EQ(box.size(), 4u);
    const double t = rehearsal[0].y;
    EXPECT_EQ(box[0], (ScoreLine{ScoreLine::Kind::box, c - 0.4, t - 2, right, t - 2}));
    EXPECT_EQ(box[3], (ScoreLine{ScoreLine::Kind::box, right, t - 2, right, t + 0.6}));
    const auto tempo = textsOf(page, TK::tempo);
    // A mark with words and a tempo yields two texts, the words first. The metronome part follows
    // 0.8 after the seven characters of "Allegro" at 1.14 each.
    ASSERT_EQ(tempo.size(), 2u);
    EXPECT_EQ(tempo[0].text, "Allegro");
    EXPECT_NEAR(tempo[0].x, right + 1, eps);
    EXPECT_EQ(tempo[1].text, "\u2669 = 120");
    EXPECT_NEAR(tempo[1].x, right + 1 + 0.8 + 7 * 1.14, eps);
    EXPECT_DOUBLE_EQ(tempo[1].y, t);
}

TEST(ScoreLayoutTexts, MetronomeMarksAlone) {
    // The song's tempo without a mark at the start shows only its metronome mark, at the
    // first note's left edge; so does a mark with no text.
    ScorePage page = engrave({wholeB}, {}, QuarterBPM(100));
    auto tempo = textsOf(page, TK::tempo);
    ASSERT_EQ(tempo.size(), 1u);
    EXPECT_EQ(tempo[0].text, "\u2669 = 100");
    EXPECT_NEAR(tempo[0].x, page.heads[0].x, eps);
    // The tempo mark alone makes room for the head row on the first staff.
    EXPECT_NEAR(page.systems[0].staffMiddles[0], 2 + 3.2 + 4.3 - 1.5 + 3.5, eps);

    // A mark with neither text nor tempo shows nothing.
    ScoreTexts texts;
    // The marks are deliberately out of tick order. The one at tick 0 has a tempo of 0, which
    // counts as none, so only the mark at the second measure is drawn.
    texts.tempos = {{ScoreTicks(192), QuarterBPM(90), ""}, {ScoreTicks(0), QuarterBPM(0), ""}};
    page = engrave({wholeB, wholeB}, texts);
    tempo = textsOf(page, TK::tempo);
    ASSERT_EQ(tempo.size(), 1u);
    EXPECT_EQ(tempo[0].text, "\u2669 = 90");
    EXPECT_NEAR(tempo[0].x, page.heads[1].x, eps);
}

TEST(ScoreLayoutTexts, StaffTextsAtTheirNotes) {
    ScoreTexts texts;
    // The reading has one staff, so a text addressed to staff 3 has no place on the page and is
    // dropped rather than moved to another staff.
    texts.staffTexts = {{ScoreTicks(0), 0, "pizz."}, {ScoreTicks(0), 3, "nowhere"}};
    const ScorePage page = engrave({wholeB}, texts);
    const auto staff = textsOf(page, TK::staffText);
    ASSERT_EQ(staff.size(), 1u);
    EXPECT_EQ(staff[0], (ScoreText{TK::staffText, "pizz.", page.heads[0].x,
                                   page.systems[0].staffMiddles[0] - 4.3, false}));
}

// A width of 25 puts each of the three measures on its own system. The seven lyric texts expected
// are the six syllables plus the one hyphen.
TEST(ScoreLayoutTexts, LyricsWithHyphensAndExtenders) {
    ScoreTexts texts;
    // "won-" ends its system; "der" starts the next one. "long_" is held over the next
    // eighth, but too closely for an extender; "la_" is held long enough.
    texts.lyrics = {{ScoreTicks(0), 0, 1, "won", LyricSyllabic::hyphen},
                    {ScoreTicks(192), 0, 1, "der", LyricSyllabic::single},
                    {ScoreTicks(384), 0, 1, "long", LyricSyllabic::extend},
                    {ScoreTicks(408), 0, 1, "di", LyricSyllabic::single},
                    {ScoreTicks(432), 0, 1, "la", LyricSyllabic::extend},
                    {ScoreTicks(480), 0, 1, "x", LyricSyllabic::single}};
    // The eighth at offset 72 carries no syllable, so "la" from offset 48 lasts until "x" at 96.
    // "long" has only one eighth before "di".
    const MeasureSpec eighths{{0, NV::eighth, {71}},
                              {24, NV::eighth, {71}},
                              {48, NV::eighth, {71}},
                              {72, NV::eighth, {71}},
                              {96, NV::half, {71}}};
    const ScorePage page = engrave({wholeB, wholeB, eighths}, texts, std::nullopt, 25);
    ASSERT_EQ(page.systems.size(), 3u);
    const auto lyrics = textsOf(page, TK::lyric);
    ASSERT_EQ(lyrics.size(), 7u);
    EXPECT_EQ(lyrics[0].text, "won");
    EXPECT_TRUE(lyrics[0].centred);
    // Syllables are centred on the notehead, whose middle lies 0.59 right of its x.
    EXPECT_NEAR(lyrics[0].x, page.heads[0].x + 0.59, eps);
    EXPECT_EQ(lyrics[1].text, "-");
    // This is the right end of "won": half the width of three characters at 1.9 x 0.55 = 1.045
    // each. With "der" on the next system, the hyphen goes midway between that end and the end of
    // the measure.
    const double f = lyrics[0].x + 3 * 1.045 / 2;
    EXPECT_NEAR(lyrics[1].x, (f + page.measures[0].x1) / 2, eps);
    const auto extenders = linesOf(page, ScoreLine::Kind::extender);
    ASSERT_EQ(extenders.size(), 1u);
    const double la = page.heads[4].x + 0.59;
    // Half the width of the two characters of "la" is 1.045, and the line starts 0.3 beyond it. It
    // stops 2 before the middle of the head under which "x" stands.
    EXPECT_NEAR(extenders[0].x1, la + 1.045 + 0.3, eps);
    EXPECT_NEAR(extenders[0].x2, page.heads[6].x + 0.59 - 2, eps);
}

TEST(ScoreLayoutTexts, TextRowsFollowTheTexts) {
    EXPECT_EQ(ScoreText::width("Am7", TK::chord).width, 3 * 2.1 * 0.6);
    EXPECT_EQ(ScoreText::width("Am7", TK::chord).ratio, 0.6);
    // Combining characters count once.
    EXPECT_DOUBLE_EQ(ScoreText::width("e\u0301te\u0301", TK::lyric).width, 3 * 1.9 * 0.55);
    EXPECT_DOUBLE_EQ(ScoreText::width("", TK::instrument).width, 0);
    EXPECT_DOUBLE_EQ(size(TK::staffText), 1.7);
    // The keys are the staff and the verse joined by a space, so "1 2" is staff 1, verse 2.
    // Syllables of one line keep their order, which lets each be paired with the next.
    const auto lines = ScoreText::lyricLines({{ScoreTicks(0), 1, 2, "a", LyricSyllabic::single},
                                              {ScoreTicks(0), 2, 1, "b", LyricSyllabic::single},
                                              {ScoreTicks(48), 1, 2, "c", LyricSyllabic::single}});
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines.at("1 2").size(), 2u);
    EXPECT_EQ(lines.at("1 2")[1].text, "c");
    EXPECT_EQ(lines.at("2 1").size(), 1u);
    EXPECT_NE((ScoreText{TK::lyric, "a", 1, 2, true}), (ScoreText{TK::lyric, "a", 1, 2, false}));
}

}  // namespace
}  // namespace cadrillo
