/*
 * Checks the value types a tab is built from: durations, techniques, notes, beats, measures and
 * the part. Their constructors and setters keep the data in one normal form, with bad duration
 * values replaced and notes and marks sorted, so that equality and hashing can compare contents
 * directly. Parsing is stricter than construction and gives no value where a constructor would
 * fall back.
 */
#include <gtest/gtest.h>

#include <unordered_set>

#include "core/tabs/TabPart.h"
#include "core/tabs/tests/TabTestSupport.h"

using namespace cadrillo;

TEST(TabDuration, TicksOfEveryDuration) {
    // value, plain, dotted, triplet, dotted triplet
    const std::int64_t table[][5] = {
        {1, 3840, 5760, 2560, 3840}, {2, 1920, 2880, 1280, 1920}, {4, 960, 1440, 640, 960},
        {8, 480, 720, 320, 480},     {16, 240, 360, 160, 240},    {32, 120, 180, 80, 120},
        {64, 60, 90, 40, 60},
    };
    // A quarter is 960 ticks. A dot multiplies by 3/2 and a triplet by 2/3, so both together give
    // the plain length again: 960 * 3/2 * 2/3 = 960. Even a 64th triplet is a whole number of
    // ticks, 40.
    for (const auto& row : table) {
        const int v = static_cast<int>(row[0]);
        EXPECT_EQ(TabDuration(v).ticks(), NoteTicks(row[1])) << v;
        EXPECT_EQ(TabDuration(v, true).ticks(), NoteTicks(row[2])) << v;
        EXPECT_EQ(TabDuration(v, false, true).ticks(), NoteTicks(row[3])) << v;
        EXPECT_EQ(TabDuration(v, true, true).ticks(), NoteTicks(row[4])) << v;
    }
    EXPECT_EQ(TabDuration(4, true).quarters(), QuarterNotes(1.5));
}

TEST(TabDuration, ValuesTextsAndSteps) {
    // A value that is not a note value becomes 4, while the dot and triplet flags are kept.
    EXPECT_EQ(TabDuration(3).value, 4);
    EXPECT_EQ(TabDuration(128).value, 4);
    EXPECT_EQ(TabDuration(0, true, true), TabDuration(4, true, true));
    EXPECT_EQ(TabDuration(4).text(), "4");
    EXPECT_EQ(TabDuration(8, true).text(), "8.");
    EXPECT_EQ(TabDuration(16, false, true).text(), "16t");
    EXPECT_EQ(TabDuration(4, true, true).text(), "4.t");

    // Stepping stops at the whole note and at the 64th instead of wrapping, and carries the dot
    // and triplet along.
    EXPECT_EQ(TabDuration(1).longer(), TabDuration(1));
    EXPECT_EQ(TabDuration(64).shorter(), TabDuration(64));
    EXPECT_EQ(TabDuration(8, true).longer(), TabDuration(4, true));
    EXPECT_EQ(TabDuration(16, false, true).shorter(), TabDuration(32, false, true));
}

TEST(TabDuration, ParsesWords) {
    // Leading zeros are accepted, and the dot and the t may come in either order but once each. A
    // number too large for 64 bits is refused like any other unknown value.
    const std::pair<const char*, std::optional<TabDuration>> cases[] = {
        {"4", TabDuration(4)},
        {"04.", TabDuration(4, true)},
        {"4.t", TabDuration(4, true, true)},
        {"4t.", TabDuration(4, true, true)},
        {"64t", TabDuration(64, false, true)},
        {"0001", TabDuration(1)},
        {"3", std::nullopt},
        {"4..", std::nullopt},
        {"4tt", std::nullopt},
        {"4.t.", std::nullopt},
        {"128", std::nullopt},
        {"99999999999999999999", std::nullopt},
        {".4", std::nullopt},
        {"4x", std::nullopt},
        {"", std::nullopt},
        {"0", std::nullopt},
    };
    for (const auto& [word, expected] : cases)
        EXPECT_EQ(TabDuration::parse(word), expected) << word;
}

TEST(TabTechnique, CodesLabelsAndOrder) {
    EXPECT_EQ(TabTechniques::code(TabTechnique::bendHalf), "b\xC2\xBD");
    EXPECT_EQ(TabTechniques::label(TabTechnique::legato), "Hammer-On / Pull-Off");
    EXPECT_EQ(TabTechniques::label(TabTechnique::bendRelease), "Bend & Release");
    // Each code must lead back to its own technique, or a tab would change on being written and
    // read again.
    for (auto t : TabTechniques::all)
        EXPECT_EQ(TabTechniques::fromCode(TabTechniques::code(t)), t);
    EXPECT_FALSE(TabTechniques::fromCode("pm"));
    EXPECT_EQ(TabBeatEffects::fromCode("lr"), TabBeatEffect::letRing);
    EXPECT_EQ(TabBeatEffects::label(TabBeatEffect::palmMute), "Palm Mute");

    // The constructor sorts the techniques and drops repeats, so the order in which they were
    // added does not affect equality.
    const TabNote note(1, 5, false,
                       {TabTechnique::vibrato, TabTechnique::legato, TabTechnique::vibrato});
    EXPECT_EQ(note.techniques, (std::vector{TabTechnique::legato, TabTechnique::vibrato}));
    EXPECT_FALSE(note.bend());
    EXPECT_EQ(TabNote(1, 5, false, {TabTechnique::tap, TabTechnique::bendFull}).bend(),
              TabTechnique::bendFull);
}

TEST(TabBeat, KeepsNotesAndEffectsInOrder) {
    // Notes are given as strings 3 and 1 and stored as 1 and 3; effects are sorted and lose their
    // duplicate in the same way.
    TabBeat beat(TabDuration(4), {TabNote(3, 2), TabNote(1, 0)}, {},
                 {TabBeatEffect::letRing, TabBeatEffect::palmMute, TabBeatEffect::letRing});
    ASSERT_EQ(beat.notes.size(), 2u);
    EXPECT_EQ(beat.notes[0].string, 1);
    EXPECT_EQ(beat.notes[1].string, 3);
    EXPECT_EQ(beat.effects, (std::vector{TabBeatEffect::palmMute, TabBeatEffect::letRing}));

    // A note on a free string is inserted in string order, here between 1 and 3. On a taken string
    // it replaces the note, and nullopt removes it, after which note gives null.
    beat.setNote(TabNote(2, 7), 2);
    EXPECT_EQ(beat.note(2)->fret, 7);
    EXPECT_EQ(beat.notes[1].string, 2);
    beat.setNote(TabNote(2, 9), 2);
    EXPECT_EQ(beat.notes.size(), 3u);
    EXPECT_EQ(beat.note(2)->fret, 9);
    beat.setNote(std::nullopt, 2);
    EXPECT_EQ(beat.notes.size(), 2u);
    EXPECT_EQ(beat.note(2), nullptr);
    EXPECT_FALSE(beat.isRest());
}

TEST(TabMeasure, RestsForAMeter) {
    struct Case {
        std::int64_t beats, unit;
        std::size_t count;
        int value;
    };
    // 4/3 lasts 4 * 3840 / 3 = 5120 ticks, which holds five whole quarters; the last 320 ticks are
    // dropped. A meter of zero beats still gets one rest, so the measure is not left empty.
    const Case cases[] = {
        {4, 4, 4, 4},   {6, 8, 6, 8}, {2, 2, 2, 2},
        {7, 8, 7, 8},   {1, 2, 1, 2}, {4, 3, 5, 4},  // no note value: 5120 ticks of quarters
        {3, 64, 3, 64}, {0, 4, 1, 4}, {4, 0, 4, 4},  // unit 0 never divides: 4/4
    };
    for (const auto& c : cases) {
        const auto m = TabMeasure::rests(c.beats, c.unit);
        EXPECT_EQ(m.beats.size(), c.count) << c.beats << "/" << c.unit;
        for (const auto& b : m.beats) {
            EXPECT_EQ(b.duration, TabDuration(c.value));
            EXPECT_TRUE(b.isRest());
        }
        EXPECT_TRUE(m.extraLines.empty());
        EXPECT_FALSE(m.section || m.repeatStart || m.repeatEnd);
    }
    EXPECT_EQ(TabMeasure::fullTicks(6, 8), NoteTicks(2880));
    EXPECT_EQ(TabMeasure::fullTicks(4, 0), NoteTicks(3840));
    EXPECT_EQ(TabMeasure::rests(6, 8).ticks(), NoteTicks(2880));
    EXPECT_EQ(tabMeter({4, 0}), TimeSignature::fourFour);
    // A unit that is not a note value makes tabMeter fall back to 4/4, whereas rests above keeps
    // the length of 4/3.
    EXPECT_EQ(tabMeter({3, 3}), TimeSignature::fourFour);
    EXPECT_EQ(tabMeter({6, 8}), (TimeSignature{6, 8}));
}

TEST(TabPart, SettingAValueForgetsItsUnreadText) {
    // None of the three values can be read, so their text is kept under its key. Assigning the
    // title leaves that text alone; each setter drops the entry of its own key.
    TabPart part = TabFile::read("capo: two\ntuning: E A D\nsound: Banjo\n");
    EXPECT_EQ(part.unreadHeader.size(), 3u);
    part.title = "Riff";
    EXPECT_EQ(part.unreadHeader.count("capo"), 1u);
    part.setCapo(2);
    EXPECT_EQ(part.unreadHeader.count("capo"), 0u);
    part.setTuning(Tuning{{28, 33, 38, 43}});
    part.setSound(InstrumentPreset::bass);
    EXPECT_TRUE(part.unreadHeader.empty());
}

TEST(TabPart, OpenNotesCountFromTheHighestString) {
    const TabPart part;
    EXPECT_EQ(part.stringCount(), 6);
    // String 1 is the highest, 64, though a Tuning lists its strings from the lowest up. Numbers
    // outside 1 to 6 have no open note.
    EXPECT_EQ(part.openNote(1), 64);
    EXPECT_EQ(part.openNote(6), 40);
    EXPECT_FALSE(part.openNote(0));
    EXPECT_FALSE(part.openNote(7));
}

TEST(TabPart, EqualPartsHashAlike) {
    const auto a = tabtest::tab("| 1\n4 chord=Am pm 1:5 tie h foo\nbar\n");
    auto b = tabtest::tab("| 1\n4 chord=Am pm 1:5 tie h foo\nbar\n");
    EXPECT_EQ(a, b);
    EXPECT_EQ(std::hash<TabPart>{}(a), std::hash<TabPart>{}(b));
    // The line bar was kept as an extra line, and such lines count in equality. The set holds both
    // parts even if their hashes should collide, since it also compares them.
    b.measures[0].extraLines[0] = "baz";
    EXPECT_NE(a, b);
    std::unordered_set<TabPart> set{a, b};
    EXPECT_EQ(set.size(), 2u);
}
