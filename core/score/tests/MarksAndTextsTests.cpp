/*
 * Covers the symbols, marks and texts attached to a score, and the edits made to them from a
 * selection of notes. A selection is a list of note indices, which the editing functions turn into
 * staff and tick positions through the reading in the context. They return a changed copy and
 * leave the marks passed in as they were, so one result can be fed to the next call. The reading
 * and its notes must belong together, and the fixture builds both afresh for each test.
 */
#include <gtest/gtest.h>

#include "core/score/ScoreMarking.h"
#include "core/score/ScoreMarks.h"
#include "core/score/ScoreReader.h"
#include "core/score/ScoreSymbol.h"
#include "core/score/ScoreTexts.h"
#include "core/score/tests/ReadingText.h"

namespace cadrillo {
namespace {

using A = Articulation;
using testsupport::N;
using testsupport::notesOf;

TEST(ScoreSymbol, CodePointsDigitsAndAccidentals) {
    EXPECT_EQ(ScoreSymbols::all().size(), 51u);
    EXPECT_EQ(ScoreSymbols::codePoint(ScoreSymbol::gClef), 0xE050u);
    EXPECT_EQ(ScoreSymbols::fromCodePoint(0xE4C0), ScoreSymbol::fermataAbove);
    // A code point that is not in the table gives nullopt, even though it is close to ones that
    // are.
    EXPECT_EQ(ScoreSymbols::fromCodePoint(0xE0A5), std::nullopt);
    // Digits outside 0 to 9 are clamped: 12 draws as 9, and -1 draws as 0.
    EXPECT_EQ(ScoreSymbols::timeDigit(12), ScoreSymbols::timeDigit(9));
    EXPECT_EQ(ScoreSymbols::timeDigit(-1), 0xE080u);
    // Alterations are not clamped. One beyond the known accidentals falls back to a natural, so 3
    // does not become a double sharp.
    EXPECT_EQ(ScoreSymbols::accidental(3), ScoreSymbol::natural);
    EXPECT_EQ(ScoreSymbols::accidental(-2), ScoreSymbol::doubleFlat);
}

TEST(ScoreMarks, Vocabulary) {
    EXPECT_EQ(velocity(Dynamic::ppp), 20);
    EXPECT_EQ(velocity(Dynamic::fff), 127);
    // The mark fp names two levels in a row, so no single velocity stands for it.
    EXPECT_EQ(velocity(Dynamic::fp), std::nullopt);
    EXPECT_EQ(symbol(Dynamic::sfz), ScoreSymbol::dynamicSFZ);
    // The flag false asks for the sign below the note. A fermata still gives its above form, while
    // staccato has one for below.
    EXPECT_EQ(symbol(A::fermata, false), ScoreSymbol::fermataAbove);
    EXPECT_EQ(symbol(A::staccato, false), ScoreSymbol::staccatoBelow);
    EXPECT_TRUE(alwaysAbove(A::marcato));
    EXPECT_FALSE(alwaysAbove(A::accent));
    EXPECT_EQ(title(A::staccatissimo), "Staccatissimo");
    EXPECT_EQ(enumFromName<Dynamic>("MF"), std::nullopt);
    EXPECT_EQ(enumFromName<HairpinKind>("dim"), HairpinKind::dim);
    // The constructor removes duplicates and puts the articulations in a fixed order, so marks
    // entered in different orders compare equal.
    EXPECT_EQ(
        ArticulationMark(ScoreTicks(0), 0, {A::staccato, A::accent, A::staccato}).articulations,
        (std::vector<A>{A::staccato, A::accent}));
    EXPECT_EQ(ArticulationMark(ScoreTicks(0), 0, {A::accent, A::staccato}).articulations,
              (std::vector<A>{A::staccato, A::accent}));
}

TEST(ScoreMarks, SortIsStableByPosition) {
    ScoreMarks marks;
    // The tick comes first, then the staff, so f at tick 96 goes last although it is on staff 0.
    // The marks mf and pp tie on both and keep their order in the list.
    marks.dynamics = {{ScoreTicks(96), 0, Dynamic::f},
                      {ScoreTicks(0), 1, Dynamic::p},
                      {ScoreTicks(0), 0, Dynamic::mf},
                      {ScoreTicks(0), 0, Dynamic::pp}};
    // All three start together. Staff 0 comes first despite being longest, and on staff 1 the
    // earlier end decides.
    marks.hairpins = {{ScoreTicks(0), ScoreTicks(96), 1, HairpinKind::cresc},
                      {ScoreTicks(0), ScoreTicks(48), 1, HairpinKind::dim},
                      {ScoreTicks(0), ScoreTicks(192), 0, HairpinKind::cresc}};
    marks.sort();
    EXPECT_EQ(marks.dynamics[0].dynamic, Dynamic::mf);
    EXPECT_EQ(marks.dynamics[1].dynamic, Dynamic::pp);
    EXPECT_EQ(marks.dynamics[2].dynamic, Dynamic::p);
    EXPECT_EQ(marks.hairpins[0].staff, 0);
    EXPECT_EQ(marks.hairpins[1].end, ScoreTicks(48));
}

// Quarters at 0, 48, 96 and 144 on staff 0 (pitch 72) and a half at 0 on staff 1.
struct Marking : testing::Test {
    ScoreEditContext context;
    Marking() {
        // Each entry gives pitch, start and length in quarters. The place in this list is the
        // index the tests select by: 0 to 3 are the upper notes and 4 is the low one.
        context.notes = notesOf({{72, 0, 1}, {74, 1, 1}, {76, 2, 1}, {77, 3, 1}, {48, 0, 2}});
        context.reading =
            ScoreReader::read(context.notes, {4, 4}, 1, ScoreDetail::eighths, 60, false);
        // Must equal the split passed to the reader above, or the context would disagree with its
        // own reading about which staff holds a note.
        context.split = 60;
        context.clefs = {StaffClef::g, StaffClef::f};
    }
};

TEST_F(Marking, SelectedPositionsAreDistinctShownAndSorted) {
    // Index 99 matches no note and is skipped. The others are ordered by tick and then staff, so
    // both positions at tick 0 come before the one at 48, whatever the order of selection.
    EXPECT_EQ(
        ScoreMarking::selectedPositions({4, 1, 0, 99}, context),
        (std::vector<ScoreCaret>{{0, ScoreTicks(0)}, {1, ScoreTicks(0)}, {0, ScoreTicks(48)}}));
}

TEST_F(Marking, ToggleArticulation) {
    ScoreMarks marks;
    marks.articulations = {ArticulationMark(ScoreTicks(0), 0, {A::staccato}),
                           ArticulationMark(ScoreTicks(48), 0, {A::staccato})};
    // Notes 0 and 1 already have the staccato and note 2 does not. A mixed selection is completed,
    // not inverted, so only tick 96 gains a mark.
    const auto added = ScoreMarking::toggleArticulation(A::staccato, {0, 1, 2}, marks, context);
    ASSERT_EQ(added.articulations.size(), 3u);
    EXPECT_EQ(added.articulations[2], ArticulationMark(ScoreTicks(96), 0, {A::staccato}));
    // Now every selected note has it, so it is taken from all of them, and a mark left without
    // articulations is dropped instead of staying empty.
    const auto removed = ScoreMarking::toggleArticulation(A::staccato, {0, 1, 2}, added, context);
    EXPECT_TRUE(removed.articulations.empty());

    // The inner call adds the accent first, yet the result is one mark with the staccato in front:
    // the second call extends the existing mark and keeps the fixed order.
    const auto both = ScoreMarking::toggleArticulation(
        A::staccato, {0}, ScoreMarking::toggleArticulation(A::accent, {0}, {}, context), context);
    EXPECT_EQ(both.articulations,
              (std::vector{ArticulationMark(ScoreTicks(0), 0, {A::staccato, A::accent})}));

    // Two marks at one place from a file: one mark remains, built from the first.
    ScoreMarks doubled;
    doubled.articulations = {ArticulationMark(ScoreTicks(0), 0, {A::tenuto}),
                             ArticulationMark(ScoreTicks(0), 0, {A::fermata})};
    EXPECT_EQ(ScoreMarking::toggleArticulation(A::accent, {0}, doubled, context).articulations,
              (std::vector{ArticulationMark(ScoreTicks(0), 0, {A::tenuto, A::accent})}));
    // Nothing shown selected: unchanged, not even sorted.
    ScoreMarks unsorted;
    unsorted.dynamics = {{ScoreTicks(96), 0, Dynamic::f}, {ScoreTicks(0), 0, Dynamic::p}};
    EXPECT_EQ(ScoreMarking::toggleArticulation(A::accent, {42}, unsorted, context), unsorted);
}

TEST_F(Marking, SetDynamic) {
    ScoreMarks marks;
    // Two dynamics share one place. Choosing mf, which is already there, clears both, and choosing
    // f replaces both with a single mark.
    marks.dynamics = {{ScoreTicks(0), 0, Dynamic::mf}, {ScoreTicks(0), 0, Dynamic::p}};
    EXPECT_TRUE(ScoreMarking::setDynamic(Dynamic::mf, 0, ScoreTicks(0), marks).dynamics.empty());
    EXPECT_EQ(ScoreMarking::setDynamic(Dynamic::f, 0, ScoreTicks(0), marks).dynamics,
              (std::vector<DynamicMark>{{ScoreTicks(0), 0, Dynamic::f}}));
}

TEST_F(Marking, ToggleHairpin) {
    // Chords at tick 0 on both staves: the hairpin goes on staff 0 to its notes' end.
    const auto made = ScoreMarking::toggleHairpin(HairpinKind::cresc, {0, 4, 1}, {}, context);
    // The hairpin ends where its last note stops sounding: note 1 starts at 48 and lasts 48, which
    // gives 96.
    EXPECT_EQ(made.hairpins,
              (std::vector<HairpinMark>{{ScoreTicks(0), ScoreTicks(96), 0, HairpinKind::cresc}}));
    // The same kind over the same span removes the hairpin, while the other kind below takes its
    // place, so two never overlap.
    EXPECT_TRUE(
        ScoreMarking::toggleHairpin(HairpinKind::cresc, {0, 1}, made, context).hairpins.empty());
    EXPECT_EQ(ScoreMarking::toggleHairpin(HairpinKind::dim, {0, 1}, made, context).hairpins,
              (std::vector<HairpinMark>{{ScoreTicks(0), ScoreTicks(96), 0, HairpinKind::dim}}));
    ScoreMarks touching;
    // This one starts at 96, exactly where the new one ends. Touching spans do not overlap, so
    // both stay.
    touching.hairpins = {{ScoreTicks(96), ScoreTicks(192), 0, HairpinKind::dim}};
    EXPECT_EQ(
        ScoreMarking::toggleHairpin(HairpinKind::cresc, {0, 1}, touching, context).hairpins.size(),
        2u);
}

TEST_F(Marking, ToggleSlur) {
    // A slur ends at the start of its last note, 96 for note 2, and not at that note's end as a
    // hairpin does.
    EXPECT_EQ(ScoreMarking::toggleSlur({0, 2}, {}, context).slurs,
              (std::vector<SlurMark>{{ScoreTicks(0), ScoreTicks(96), 0}}));
    // One note gives no second end to reach, so nothing is added.
    EXPECT_TRUE(ScoreMarking::toggleSlur({1}, {}, context).isEmpty());
    // Staff 1's note is ignored: the first position is on staff 0.
    EXPECT_EQ(ScoreMarking::toggleSlur({0, 4, 3}, {}, context).slurs,
              (std::vector<SlurMark>{{ScoreTicks(0), ScoreTicks(144), 0}}));
    const auto once = ScoreMarking::toggleSlur({0, 2}, {}, context);
    // Repeating the same selection finds the slur with the same ends and removes it.
    EXPECT_TRUE(ScoreMarking::toggleSlur({0, 2}, once, context).slurs.empty());
}

TEST_F(Marking, ClearMarkingsTakesWholeSpans) {
    ScoreMarks marks;
    marks.dynamics = {{ScoreTicks(48), 0, Dynamic::p}, {ScoreTicks(48), 1, Dynamic::f}};
    // Note 1 stands at tick 48 on staff 0. The first hairpin covers that tick and is removed
    // whole, not shortened, while the second ends at 40 and stays.
    marks.hairpins = {{ScoreTicks(0), ScoreTicks(96), 0, HairpinKind::cresc},
                      {ScoreTicks(0), ScoreTicks(40), 0, HairpinKind::dim}};
    marks.slurs = {{ScoreTicks(48), ScoreTicks(144), 0}};
    marks.articulations = {ArticulationMark(ScoreTicks(48), 0, {A::accent})};
    const auto cleared = ScoreMarking::clearMarkings({1}, marks, context);
    // The dynamic at the same tick on staff 1 survives, because a position is a staff and a tick
    // together.
    EXPECT_EQ(cleared.dynamics, (std::vector<DynamicMark>{{ScoreTicks(48), 1, Dynamic::f}}));
    EXPECT_EQ(cleared.hairpins,
              (std::vector<HairpinMark>{{ScoreTicks(0), ScoreTicks(40), 0, HairpinKind::dim}}));
    EXPECT_TRUE(cleared.slurs.empty());
    EXPECT_TRUE(cleared.articulations.empty());
    // An empty selection clears nothing and must not be read as the whole score.
    EXPECT_EQ(ScoreMarking::clearMarkings({}, marks, context), marks);
}

TEST_F(Marking, ReattachFollowsTheNotes) {
    ScoreMarks marks;
    marks.articulations = {ArticulationMark(ScoreTicks(48), 0, {A::staccato}),
                           ArticulationMark(ScoreTicks(96), 0, {A::accent})};
    marks.slurs = {{ScoreTicks(0), ScoreTicks(96), 0}, {ScoreTicks(48), ScoreTicks(144), 0}};
    marks.dynamics = {{ScoreTicks(48), 0, Dynamic::p}};

    // The note at 96 moved in time: its accent goes, and the slur ending on it.
    auto moved = context.notes;
    // Starting at 2.5 quarters puts the note at tick 120, so nothing starts at 96 any longer. Its
    // index stays the same in both note lists.
    moved[2].start = QuarterNotes(2.5);
    const auto newReading = ScoreReader::read(moved, {4, 4}, 1, ScoreDetail::eighths, 60, false);
    const auto after =
        ScoreMarking::reattach(marks, context.reading, context.notes, newReading, moved);
    // The accent is dropped and not carried to tick 120: a mark can follow its note to another
    // staff, but not to another time.
    EXPECT_EQ(after.articulations,
              (std::vector{ArticulationMark(ScoreTicks(48), 0, {A::staccato})}));
    // A slur needs both of its end notes. The one from 48 to 144 passes over the moved note and is
    // kept.
    EXPECT_EQ(after.slurs, (std::vector<SlurMark>{{ScoreTicks(48), ScoreTicks(144), 0}}));
    EXPECT_EQ(after.dynamics, marks.dynamics);

    // Read on one staff, the two notes at 0 share a position: their marks merge.
    ScoreMarks two;
    two.articulations = {ArticulationMark(ScoreTicks(0), 0, {A::tenuto}),
                         ArticulationMark(ScoreTicks(0), 1, {A::staccato})};
    // A split of 0 with the last flag set puts every note on staff 0, so the staccato from staff 1
    // has to change staff.
    const auto single = ScoreReader::read(context.notes, {4, 4}, 1, ScoreDetail::eighths, 0, true);
    EXPECT_EQ(ScoreMarking::reattach(two, context.reading, context.notes, single, context.notes)
                  .articulations,
              (std::vector{ArticulationMark(ScoreTicks(0), 0, {A::staccato, A::tenuto})}));

    ScoreMarks positional;
    positional.dynamics = {{ScoreTicks(0), 0, Dynamic::mf}};
    EXPECT_EQ(ScoreMarking::reattach(positional, context.reading, context.notes, newReading, moved),
              positional);
}

TEST(ScoreTexts, SortByStaffVerseTick) {
    ScoreTexts texts;
    texts.lyrics = {{ScoreTicks(96), 0, 2, "c", LyricSyllabic::single},
                    {ScoreTicks(0), 0, 2, "b", LyricSyllabic::single},
                    {ScoreTicks(48), 0, 1, "a", LyricSyllabic::single}};
    ScoreTexts other = texts;
    // Swapping the ends gives the same lyrics in another order. Equality depends on order, so the
    // two differ until both are sorted.
    std::swap(other.lyrics[0], other.lyrics[2]);
    EXPECT_NE(texts, other);
    texts.sort();
    other.sort();
    EXPECT_EQ(texts, other);
    // The verse outranks the tick: "a" in verse 1 at 48 comes before "b" in verse 2 at 0.
    EXPECT_EQ(texts.lyrics[0].text, "a");
    EXPECT_EQ(texts.lyrics[1].text, "b");
    EXPECT_EQ(texts.lyrics[2].text, "c");
}

TEST(ScoreTexts, WrittenSyllables) {
    // Only the last character is examined, and only when text stands before it. So "a--" loses one
    // hyphen and keeps the other, while a lone "-" or "_" is the syllable itself.
    const std::tuple<const char*, const char*, LyricSyllabic> cases[] = {
        {"hel-", "hel", LyricSyllabic::hyphen},      {"la_", "la", LyricSyllabic::extend},
        {"_", "_", LyricSyllabic::single},           {"-", "-", LyricSyllabic::single},
        {"a--", "a-", LyricSyllabic::hyphen},        {"love", "love", LyricSyllabic::single},
        {"\u00E9-", "\u00E9", LyricSyllabic::hyphen}};
    for (const auto& [written, text, syllabic] : cases) {
        const auto [t, s] = LyricMark::splitWritten(written);
        EXPECT_EQ(t, text);
        EXPECT_EQ(s, syllabic);
        // Joining the parts again must give back exactly what was typed, so editing a lyric
        // without changing it loses nothing.
        EXPECT_EQ((LyricMark{ScoreTicks(0), 0, 1, t, s}.writtenText()), written);
    }
}

TEST(ScoreTexts, NextRehearsalText) {
    auto with = [](std::vector<RehearsalMark> marks) {
        ScoreTexts texts;
        texts.rehearsals = std::move(marks);
        return texts;
    };
    const auto ab = with({{ScoreTicks(0), "A"}, {ScoreTicks(384), "B"}});
    // Only marks before the given tick count. At 384 the latest is "A", so the answer is "B"
    // although a "B" already stands there; at 400 that one counts and gives "C"; at 0 nothing
    // comes before and the sequence starts with "A".
    EXPECT_EQ(ScoreTexts::nextRehearsalText(ab, ScoreTicks(384)), "B");
    EXPECT_EQ(ScoreTexts::nextRehearsalText(ab, ScoreTicks(400)), "C");
    EXPECT_EQ(ScoreTexts::nextRehearsalText(ab, ScoreTicks(0)), "A");
    // A label continues the sequence only if it repeats one letter, in either case. The next
    // letter keeps the same length, "BB" to "CC", and after Z the label grows by one, "ZZ" to
    // "AAA". Mixed letters such as "AZ", words and digits start again at "A".
    const std::pair<const char*, const char*> sequence[] = {
        {"b", "C"},    {"Z", "AA"}, {"ZZ", "AAA"}, {"BB", "CC"}, {"AZ", "A"},
        {"Coda", "A"}, {"A1", "A"}, {"", "A"},     {"7", "A"}};
    for (const auto& [latest, next] : sequence)
        EXPECT_EQ(ScoreTexts::nextRehearsalText(with({{ScoreTicks(0), latest}}), ScoreTicks(10)),
                  next)
            << latest;
    // Equal ticks: the first in the list.
    EXPECT_EQ(ScoreTexts::nextRehearsalText(with({{ScoreTicks(0), "C"}, {ScoreTicks(0), "A"}}),
                                            ScoreTicks(10)),
              "D");
}

}  // namespace
}  // namespace cadrillo
