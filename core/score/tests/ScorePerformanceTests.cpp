/*
 * Checks how ScorePerformance::velocities turns score marks into played velocities and lengths.
 * The tests build notes with matching placements in Played and marks in marksOf, then compare note
 * by note; the last one takes its placements from ScoreReader instead. The expected numbers share
 * one scale, pp 35, p 50, mf 80, f 96 and ff 112, with 48 ticks to a quarter, so a change to that
 * scale breaks several tests at once.
 */
#include <gtest/gtest.h>

#include "core/score/ScorePerformance.h"
#include "core/score/ScoreReader.h"

namespace cadrillo {
namespace {

using D = Dynamic;
using A = Articulation;

// Quarter notes of velocity 80 at the ticks, each placed at its own tick on staff 0.
struct Played {
    std::vector<PartNote> notes;
    ScoreReading reading;

    explicit Played(std::initializer_list<std::int64_t> ticks, int velocity = 80) {
        for (std::int64_t t : ticks) {
            // The index is taken before the note is added, so placement i points at note i. Each
            // placement lasts 48 ticks, one quarter.
            reading.placements.emplace_back(static_cast<std::int64_t>(notes.size()), 0,
                                            ScoreTicks(t), ScoreTicks(t + 48));
            notes.emplace_back(60, toQuarterNotes(ScoreTicks(t)), QuarterNotes(1),
                               static_cast<std::uint8_t>(velocity));
        }
    }
    std::vector<int> velocities(const ScoreMarks& marks, TimeSignature meter = {4, 4}) const {
        std::vector<int> out;
        for (const auto& n : ScorePerformance::velocities(notes, reading, marks, meter))
            out.push_back(n.velocity);
        return out;
    }
};

ScoreMarks marksOf(std::vector<DynamicMark> dynamics, std::vector<HairpinMark> hairpins = {}) {
    ScoreMarks marks;
    marks.dynamics = std::move(dynamics);
    marks.hairpins = std::move(hairpins);
    return marks;
}

const HairpinMark crescToBar{ScoreTicks(0), ScoreTicks(192), 0, HairpinKind::cresc};

TEST(ScorePerformance, LevelsUnderHairpins) {
    const Played played{96, 192, 240};
    // With no later dynamic to aim at, the hairpin climbs 32 from p: 50 + 32 * 96/192 = 66
    // halfway, 82 at the end, and 82 still holds at tick 240.
    EXPECT_EQ(played.velocities(marksOf({{ScoreTicks(0), 0, D::p}}, {crescToBar})),
              (std::vector<int>{66, 82, 82}));

    // A dynamic at the hairpin's end is its target: 50 + (96 - 50) * 48/192 = 61.5, rounded to 62.
    EXPECT_EQ(Played({48, 240}).velocities(
                  marksOf({{ScoreTicks(0), 0, D::p}, {ScoreTicks(192), 0, D::f}}, {crescToBar})),
              (std::vector<int>{62, 96}));
    EXPECT_EQ(
        Played({144}).velocities(marksOf({{ScoreTicks(0), 0, D::f}},
                                         {{ScoreTicks(96), ScoreTicks(192), 0, HairpinKind::dim}})),
        (std::vector<int>{80}));
    // ff a beat after the end is the target, unless the beat is shorter.
    const auto toFF =
        marksOf({{ScoreTicks(0), 0, D::p}, {ScoreTicks(230), 0, D::ff}}, {crescToBar});
    // Tick 230 lies 38 past the end, within a 48-tick beat, so the hairpin aims at 112: 50 + 62/2
    // = 81.
    EXPECT_EQ(Played({96}).velocities(toFF, {4, 4}), (std::vector<int>{81}));
    // An eighth is 24 ticks and does not reach 230, so the plain rise of 32 applies.
    EXPECT_EQ(Played({96}).velocities(toFF, {3, 8}), (std::vector<int>{66}));
    // A dynamic inside the hairpin restarts it; once past, it is not applied again.
    EXPECT_EQ(Played({144, 200})
                  .velocities(marksOf({{ScoreTicks(0), 0, D::p}, {ScoreTicks(96), 0, D::mf}},
                                      {crescToBar})),
              (std::vector<int>{96, 112}));
    // Without a dynamic before it the hairpin starts from the median.
    EXPECT_EQ(Played({96}).velocities(marksOf({}, {crescToBar})), (std::vector<int>{96}));
}

TEST(ScorePerformance, AccentDynamics) {
    EXPECT_EQ(Played({0, 48}).velocities(marksOf({{ScoreTicks(0), 0, D::fp}})),
              (std::vector<int>{96, 50}));
    // The sfz lifts the note at its own tick; the next one is back at mf.
    EXPECT_EQ(Played({96, 144}).velocities(
                  marksOf({{ScoreTicks(0), 0, D::mf}, {ScoreTicks(96), 0, D::sfz}})),
              (std::vector<int>{120, 80}));
}

TEST(ScorePerformance, VelocitiesKeepTheirDistanceFromTheMedian) {
    Played played{0, 48, 96};
    played.notes[0].velocity = 40;
    // The median of 40, 80 and 80 is 80, so this note keeps its distance of 40 below mf: 80 - 40.
    EXPECT_EQ(played.velocities(marksOf({{ScoreTicks(0), 0, D::mf}}))[0], 40);

    Played loud{0, 48, 96};
    // The median here is 100, which puts the first note 40 below it. The floor is 1 because a MIDI
    // note-on with velocity 0 means note off.
    loud.notes[0].velocity = 60;
    loud.notes[1].velocity = 100;
    loud.notes[2].velocity = 110;
    EXPECT_EQ(loud.velocities(marksOf({{ScoreTicks(0), 0, D::pp}}))[0], 1);  // 35 - 40 clamped
}

TEST(ScorePerformance, AccentAndMarcatoAddWeight) {
    Played played{0};
    played.notes[0].velocity = 100;
    ScoreMarks marks;
    marks.articulations = {ArticulationMark(ScoreTicks(0), 0, {A::accent})};
    EXPECT_EQ(played.velocities(marks), (std::vector<int>{120}));
    marks.articulations = {ArticulationMark(ScoreTicks(0), 0, {A::accent, A::marcato})};
    // Both weights together stay at 127, the top of the MIDI range.
    EXPECT_EQ(played.velocities(marks), (std::vector<int>{127}));
}

// The same call returns whole notes, with lengths shaped as well as velocities.
std::vector<double> lengthsOf(const Played& played, const ScoreMarks& marks) {
    std::vector<double> out;
    for (const auto& n : ScorePerformance::velocities(played.notes, played.reading, marks, {4, 4}))
        out.push_back(n.length.value());
    return out;
}

TEST(ScorePerformance, ArticulationsShapeLengths) {
    Played played{0, 96, 192};
    played.notes[0].length = QuarterNotes(0.9);
    played.notes[1].length = QuarterNotes(0.6);
    played.notes[2].length = QuarterNotes(0.3);
    ScoreMarks marks;
    marks.articulations = {ArticulationMark(ScoreTicks(0), 0, {A::staccato}),
                           ArticulationMark(ScoreTicks(96), 0, {A::tenuto}),
                           ArticulationMark(ScoreTicks(192), 0, {A::staccato})};
    // Each note is written as one quarter. Staccato cuts 0.9 to half of that and tenuto fills 0.6
    // up to 1, but a staccato note already shorter than half keeps its 0.3.
    EXPECT_EQ(lengthsOf(played, marks), (std::vector<double>{0.5, 1, 0.3}));
}

TEST(ScorePerformance, SlursJoinNotesButNotStaccatoOnes) {
    Played played{0, 48};
    played.notes[0].length = QuarterNotes(0.5);
    ScoreMarks marks;
    marks.slurs = {{ScoreTicks(0), ScoreTicks(48), 0}};
    // The slur stretches the first note to the start of the next, one quarter on.
    EXPECT_DOUBLE_EQ(lengthsOf(played, marks)[0], 1.0);
    marks.articulations = {ArticulationMark(ScoreTicks(0), 0, {A::staccato})};
    EXPECT_DOUBLE_EQ(lengthsOf(played, marks)[0], 0.5);
}

TEST(ScorePerformance, NothingToDo) {
    const Played played{0, 48};
    EXPECT_EQ(ScorePerformance::velocities(played.notes, played.reading, {}, {4, 4}), played.notes);
    Played muted{0};
    muted.notes[0].muted = true;
    // Muted notes come back unchanged, though ff would otherwise give 112.
    EXPECT_EQ(ScorePerformance::velocities(muted.notes, muted.reading,
                                           marksOf({{ScoreTicks(0), 0, D::ff}}), {4, 4}),
              muted.notes);
}

TEST(ScorePerformance, WorksOnAReaderReading) {
    const std::vector<PartNote> notes{PartNote(60, QuarterNotes(0), QuarterNotes(1), 80),
                                      PartNote(62, QuarterNotes(1), QuarterNotes(1), 80),
                                      PartNote(40, QuarterNotes(1), QuarterNotes(1), 80)};
    const auto reading = ScoreReader::read(notes, {4, 4}, 1, ScoreDetail::easy, 60, false);
    const auto played = ScorePerformance::velocities(
        notes, reading, marksOf({{ScoreTicks(0), 0, D::ff}, {ScoreTicks(0), 1, D::pp}}), {4, 4});
    // Notes 1 and 2 start together, so the staff alone decides their dynamic: 62 lies above the
    // split at 60 and gets ff, 40 lies below it and gets pp.
    EXPECT_EQ(played[1].velocity, 112);
    EXPECT_EQ(played[2].velocity, 35);
}

}  // namespace
}  // namespace cadrillo
