/*
 * Checks how separate parts become one full score. The first tests cover the full and short names
 * printed beside the staves. The others pass parts to combine, which lays their staves one after
 * another, pads them with rests to a common length, makes a setup for each staff and moves each
 * part's marks and texts to the new staff numbers. The parts are given in score order, and that
 * order also settles which text wins when two share a tick.
 */
#include <gtest/gtest.h>

#include "core/score/FullScore.h"

namespace cadrillo {
namespace {

// Each measure holds one whole note of 192 ticks, a full 4/4 bar. Tests that combine in another
// meter can therefore tell these measures from padding by their length.
std::vector<ScoreMeasure> measures(std::size_t count) {
    ScoreEvent note;
    note.ticks = ScoreTicks(192);
    note.value = NoteValue::whole;
    note.pitches = {60};
    note.sources = {{0}};
    return std::vector<ScoreMeasure>(count, ScoreMeasure{{note}});
}

TEST(FullScore, DisplayNames) {
    // A trailing "from ... Take N" is removed, with a lowercase "from" only. The limit is 18
    // characters: 18 stay whole, while 19 are cut to 17 plus the ellipsis. A space left at the cut
    // is dropped, as in "A very long part". Characters are counted, not bytes, or the accented
    // name would be cut earlier.
    const std::pair<const char*, const char*> cases[] = {
        {"Bass from Take 3", "Bass"},
        {"Guitar from Lead Sheet Take 12", "Guitar"},
        {"A very long part name here", "A very long part\u2026"},
        {"Exactly eighteen c", "Exactly eighteen c"},
        {"Nineteen characters", "Nineteen characte\u2026"},
        {"Bass From Take 3", "Bass From Take 3"},
        {"\u00C9l\u00E9ments \u00E0 cordes frott\u00E9es",
         "\u00C9l\u00E9ments \u00E0 cordes\u2026"},
    };
    for (const auto& [name, shown] : cases)
        EXPECT_EQ(FullScore::displayName(name), shown) << name;
}

TEST(FullScore, ShortNames) {
    const std::pair<const char*, const char*> cases[] = {{"Lead Guitar 2", "L. Gtr. 2"},
                                                         {"Synth Pad", "S. Pad"},
                                                         {"Keyboard", "Key."},
                                                         {"Bass", "Bass"},
                                                         {"Vocals", "Vox"},
                                                         {"Alto Sax in E\u266D", "A. Sax"},
                                                         {"Trumpet in B\u266D", "Tpt."},
                                                         {"French Horn", "Hn."},
                                                         {"2 3", "2 3"},
                                                         {"", ""},
                                                         {"   ", "   "},
                                                         {"Voice", "Voice"},
                                                         {"Guitar 2 -1", "Gtr. 2 -1"},
                                                         {"string section 1", "S. sec. 1"},
                                                         {"big band saxophone", "B. B. Sax."}};
    for (const auto& [name, shortName] : cases)
        EXPECT_EQ(FullScore::shortName(name), shortName) << name;
}

TEST(FullScore, NoParts) {
    // No parts must give an empty score, not one blank staff.
    const auto combined = FullScore::combine({}, 4, 4);
    EXPECT_TRUE(combined.staves.empty());
    EXPECT_TRUE(combined.setups.empty());
    EXPECT_TRUE(combined.marks.isEmpty());
    EXPECT_TRUE(combined.texts.isEmpty());
}

TEST(FullScore, PadsStavesAndMakesOneSetupPerStaff) {
    FullScore::Part lead;
    lead.name = "Trumpet from Take 1";
    lead.staves = {measures(4)};
    lead.transposition = 2;
    lead.key = KeySignature(2, false);
    lead.range = InstrumentRange::forPreset(InstrumentPreset::trumpet);
    FullScore::Part piano;
    piano.name = "Piano";
    piano.clef = ScoreClef::grand;
    piano.staves = {measures(6), measures(5)};
    // This part has no staves at all, yet must still get one staff of rests.
    FullScore::Part guitar;
    guitar.name = "Guitar";
    guitar.clef = ScoreClef::guitar;
    // A grand clef needs two staves and only one is given, so combine has to supply the second.
    FullScore::Part halfGrand;
    halfGrand.name = "Harp";
    halfGrand.clef = ScoreClef::grand;
    halfGrand.staves = {measures(2)};

    const auto combined = FullScore::combine({lead, piano, guitar, halfGrand}, 6, 8);
    // The count is 1 + 2 + 1 + 2 staves. It is fatal on a mismatch because the indices below reach
    // 5.
    ASSERT_EQ(combined.staves.size(), 6u);
    for (const auto& staff : combined.staves)
        EXPECT_EQ(staff.size(), 6u);
    // The trumpet has four measures, so index 4 is the first one padded to reach the piano's six.
    const auto& rest = combined.staves[0][4].events;
    ASSERT_EQ(rest.size(), 1u);
    EXPECT_TRUE(rest[0].measureRest);
    // A padded rest takes its length from the meter: 192 * 6 / 8 = 144.
    EXPECT_EQ(rest[0].ticks, ScoreTicks(144));
    EXPECT_TRUE(combined.staves[2][5].events[0].measureRest);
    EXPECT_TRUE(combined.staves[5][0].events[0].measureRest);  // the harp's missing staff

    const auto& setups = combined.setups;
    ASSERT_EQ(setups.size(), 6u);
    EXPECT_EQ(setups[0].name, "Trumpet");
    EXPECT_EQ(setups[0].shortName, "Tpt.");
    EXPECT_EQ(setups[0].shift, 2);
    EXPECT_EQ(setups[0].key, KeySignature(2, false));
    EXPECT_EQ(setups[0].range, lead.range);
    EXPECT_EQ(setups[1].name, "Piano");
    // Only the first staff of a part carries its name, otherwise it would print twice beside a
    // grand staff.
    EXPECT_EQ(setups[2].name, std::nullopt);
    EXPECT_EQ(setups[2].clef, StaffClef::f);
    // The guitar part sets no transposition, so the 12 comes from the octave shift of its clef.
    EXPECT_EQ(setups[3].shift, 12);
    EXPECT_EQ(setups[3].clef, StaffClef::g8vb);
    const std::vector<std::int64_t> groups{setups[0].group, setups[1].group, setups[2].group,
                                           setups[3].group, setups[4].group, setups[5].group};
    // Staves of one part share a group, numbered by the part's place in the list.
    EXPECT_EQ(groups, (std::vector<std::int64_t>{0, 1, 1, 2, 3, 3}));

    // A meter of 0/0 must not break the calculation: existing measures are kept, and padding falls
    // back to a 4/4 bar of 192 ticks.
    EXPECT_EQ(FullScore::combine({lead}, 0, 0).staves[0].size(), 4u);
    EXPECT_EQ(FullScore::combine({lead, guitar}, 0, 0).staves[1][0].events[0].ticks,
              ScoreTicks(192));
}

TEST(FullScore, RenumbersMarksAndMergesTexts) {
    FullScore::Part piano;
    piano.clef = ScoreClef::grand;
    // Staff numbers are local to a part. The piano fills staves 0 and 1, so its marks keep their
    // numbers, while staff 0 of the bass becomes staff 2.
    piano.marks.dynamics = {{ScoreTicks(0), 1, Dynamic::p}};
    piano.texts.chords = {{ScoreTicks(0), "C"}};
    piano.texts.rehearsals = {{ScoreTicks(0), "A"}};
    piano.texts.tempos = {{ScoreTicks(0), QuarterBPM(90), ""}};
    piano.texts.lyrics = {{ScoreTicks(0), 1, 1, "la", LyricSyllabic::single}};
    FullScore::Part bass;
    bass.marks.dynamics = {{ScoreTicks(48), 0, Dynamic::f}};
    bass.marks.hairpins = {{ScoreTicks(0), ScoreTicks(96), 0, HairpinKind::dim}};
    bass.marks.slurs = {{ScoreTicks(0), ScoreTicks(48), 0}};
    bass.marks.articulations = {ArticulationMark(ScoreTicks(0), 0, {Articulation::accent})};
    // The constructor already sorts and removes duplicates, so the field is assigned directly to
    // hand combine an untidy list. The result must still hold staccato then accent, once each.
    bass.marks.articulations[0].articulations = {Articulation::accent, Articulation::staccato,
                                                 Articulation::accent};
    bass.texts.chords = {{ScoreTicks(0), "Am"}};
    bass.texts.rehearsals = {{ScoreTicks(0), "Intro"}, {ScoreTicks(384), "B"}};
    bass.texts.tempos = {{ScoreTicks(0), QuarterBPM(120), ""}};
    bass.texts.staffTexts = {{ScoreTicks(0), 0, "pizz."}};
    bass.texts.lyrics = {{ScoreTicks(0), 0, 1, "oh", LyricSyllabic::single}};

    const auto combined = FullScore::combine({piano, bass}, 4, 4);
    EXPECT_EQ(combined.marks.dynamics, (std::vector<DynamicMark>{{ScoreTicks(0), 1, Dynamic::p},
                                                                 {ScoreTicks(48), 2, Dynamic::f}}));
    EXPECT_EQ(combined.marks.hairpins[0].staff, 2);
    EXPECT_EQ(combined.marks.slurs[0].staff, 2);
    EXPECT_EQ(combined.marks.articulations[0],
              ArticulationMark(ScoreTicks(0), 2, {Articulation::staccato, Articulation::accent}));
    // Chords, rehearsal marks and tempos belong to the whole score, so at one tick the earlier
    // part wins: "C" hides "Am", and "A" hides "Intro". The rehearsal mark at 384 has no rival and
    // is added.
    EXPECT_EQ(combined.texts.chords, (std::vector<ChordSymbolMark>{{ScoreTicks(0), "C"}}));
    EXPECT_EQ(combined.texts.rehearsals,
              (std::vector<RehearsalMark>{{ScoreTicks(0), "A"}, {ScoreTicks(384), "B"}}));
    EXPECT_EQ(combined.texts.tempos, (std::vector<TempoMark>{{ScoreTicks(0), QuarterBPM(90), ""}}));
    // Staff texts and lyrics belong to a staff, so they are renumbered, and both lyrics at tick 0
    // survive.
    EXPECT_EQ(combined.texts.staffTexts, (std::vector<StaffTextMark>{{ScoreTicks(0), 2, "pizz."}}));
    EXPECT_EQ(combined.texts.lyrics[0].staff, 1);
    EXPECT_EQ(combined.texts.lyrics[1].staff, 2);
}

}  // namespace
}  // namespace cadrillo
