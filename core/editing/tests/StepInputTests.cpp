/*
 * Checks entering notes one step at a time. StepInput holds the chosen length, dynamic and chord
 * mode, and is passed to each call; StepInputSession remembers the position, the held keys and the
 * notes just added. A press returns the new note and moves the session, but the caller keeps the
 * note list and hands it to sustain. Whether a key joins the previous notes or starts a new step
 * depends on keys still held and on chord mode, so the order of press and release matters.
 */
#include <gtest/gtest.h>

#include <unordered_set>

#include "core/editing/StepInputSession.h"
#include "core/editing/tests/EditingTestSupport.h"

using namespace cadrillo;
using testsupport::lengthsOf;
using testsupport::makePartNote;
using testsupport::pitchesOf;
using testsupport::startsOf;
using Length = StepInput::Length;
using Dynamic = StepInput::Dynamic;

namespace {

StepInput quarterSteps(bool chord = false) {
    StepInput input;
    input.length = Length::quarter;
    input.chord = chord;
    return input;
}

}  // namespace

TEST(StepInput, StepsLengthsAndDynamics) {
    const StepInput defaults;
    EXPECT_EQ(defaults.length, Length::sixteenth);
    EXPECT_EQ(defaults.dynamic, Dynamic::mf);
    EXPECT_FALSE(defaults.dotted || defaults.triplet || defaults.chord);

    struct Case {
        Length length;
        bool dotted, triplet;
        double quarters;
    };
    // A dot multiplies the length by 1.5 and a triplet by 2/3, so the two together cancel out: the
    // quarter stays at 1. The dotted eighth is 0.5 * 1.5 = 0.75.
    const Case cases[] = {
        {Length::eighth, true, false, 0.75},
        {Length::eighth, false, true, 1.0 / 3},
        {Length::quarter, true, true, 1},
        {Length::whole, false, false, 4},
        {Length::sixtyFourth, false, false, 0.0625},
    };
    for (const auto& c : cases) {
        StepInput input;
        input.length = c.length;
        input.dotted = c.dotted;
        input.triplet = c.triplet;
        EXPECT_DOUBLE_EQ(input.quarters().value(), c.quarters) << label(c.length);
    }

    std::vector<std::string_view> labels;
    for (auto length : StepInput::allLengths) {
        labels.push_back(label(length));
        EXPECT_EQ(StepInput::lengthFromRawValue(rawValue(length)), length);
    }
    EXPECT_EQ(labels,
              (std::vector<std::string_view>{"1/1", "1/2", "1/4", "1/8", "1/16", "1/32", "1/64"}));
    EXPECT_EQ(StepInput::lengthFromRawValue(QuarterNotes(0.3)), std::nullopt);

    std::vector<int> velocities;
    for (auto dynamic : StepInput::allDynamics) {
        velocities.push_back(rawValue(dynamic));
        EXPECT_EQ(StepInput::dynamicFromRawValue(rawValue(dynamic)), dynamic);
    }
    EXPECT_EQ(velocities, (std::vector<int>{16, 32, 48, 64, 80, 96, 112, 127}));
    EXPECT_EQ(label(Dynamic::mp), "mp");
    EXPECT_EQ(StepInput::dynamicFromRawValue(81), std::nullopt);

    StepInput louder = defaults;
    louder.dynamic = Dynamic::fff;
    EXPECT_NE(louder, defaults);
    // The repeated defaults must collapse into one entry, which needs equal inputs to have equal
    // hashes as well.
    EXPECT_EQ(std::unordered_set<StepInput>({defaults, louder, defaults}).size(), 2u);
}

TEST(StepInput, KeysHeldTogetherMakeAChord) {
    const auto input = quarterSteps();
    StepInputSession s(QuarterNotes(0));
    std::vector<PartNote> notes;
    notes.push_back(s.press(60, input));
    // The first press has already moved the position to 1, yet this key starts at 0 because it
    // joins the step of the key still held. Joining doesn't move the position again.
    notes.push_back(s.press(64, input));  // C still held
    notes.push_back(s.press(67, input));
    EXPECT_EQ(startsOf(notes), (std::vector<double>{0, 0, 0}));
    EXPECT_EQ(lengthsOf(notes), (std::vector<double>{1, 1, 1}));
    EXPECT_EQ(s.position, QuarterNotes(1));
    for (std::uint8_t p : {60, 64, 67})
        EXPECT_EQ(s.release(p), p);
    EXPECT_EQ(s.release(60), std::nullopt) << "not held any more";

    const auto d = s.press(62, input);
    EXPECT_EQ(d.start, QuarterNotes(1));
    EXPECT_EQ(s.position, QuarterNotes(2));
    EXPECT_EQ(d.velocity, 80);
    EXPECT_FALSE(d.muted);
    // Once the held keys are gone, a press begins a new group, so the earlier chord is no longer
    // in added and a later sustain would not reach it.
    EXPECT_EQ(s.added, (std::set<std::uint8_t>{62}));
}

TEST(StepInput, ChordModeSustainAndRest) {
    StepInputSession s(QuarterNotes(2));
    const auto chord = quarterSteps(true);
    std::vector<PartNote> notes{makePartNote(64, 2, 1)};  // already there: not entered now
    for (std::uint8_t p : {60, 62, 67}) {
        notes.push_back(s.press(p, chord));
        // Releasing between presses shows that chord mode, not held keys, keeps these notes
        // together at 2.
        s.release(p);
    }
    EXPECT_EQ(startsOf(notes), (std::vector<double>{2, 2, 2, 2}));
    EXPECT_EQ(s.position, QuarterNotes(2));

    // Each sustain lengthens the notes entered at 2 by one step and moves on one step.
    notes = s.sustain(notes, chord);
    notes = s.sustain(notes, chord);
    // The 64 has the same start but was not entered in this session, so it keeps length 1. The
    // others grow from 1 to 3 in two steps.
    EXPECT_EQ(lengthsOf(notes), (std::vector<double>{1, 3, 3, 3}));
    EXPECT_EQ(s.position, QuarterNotes(4));
    EXPECT_EQ(s.chordStart, QuarterNotes(4));

    // Chord mode off: the next key goes one step after the chord.
    const auto plain = quarterSteps();
    // The position is 4, but the sustained chord sounds from 2 to 5. Leaving chord mode therefore
    // first steps past the chord, and the key lands on 5.
    auto next = s.press(72, plain);
    EXPECT_EQ(next.start, QuarterNotes(5));
    EXPECT_EQ(s.position, QuarterNotes(6));
    s.release(72);

    // A rest moves on without a note; a sustain right after it changes nothing.
    s.rest(plain);
    EXPECT_EQ(s.position, QuarterNotes(7));
    // Sustain can change the session as well as the notes, so a copy is needed to show that
    // neither was touched after the rest.
    const auto before = s;
    EXPECT_EQ(s.sustain(notes, plain), notes);
    EXPECT_EQ(s, before);
    EXPECT_EQ(s.press(74, plain).start, QuarterNotes(7));
}

TEST(StepInput, ChordModeSequence) {
    // Chord mode on at 2: C E G at 2; off: the next key at 3, the position 4.
    StepInputSession s(QuarterNotes(2));
    for (std::uint8_t p : {60, 64, 67}) {
        EXPECT_EQ(s.press(p, quarterSteps(true)).start, QuarterNotes(2));
        s.release(p);
    }
    EXPECT_EQ(s.position, QuarterNotes(2));
    // Chord mode left the position on the chord at 2. The first plain key skips one step to 3
    // before it is entered, then moves the position on to 4.
    EXPECT_EQ(s.press(65, quarterSteps()).start, QuarterNotes(3));
    EXPECT_EQ(s.position, QuarterNotes(4));
}

TEST(StepInput, SessionsStartAtThePlayhead) {
    EXPECT_EQ(StepInputSession(QuarterNotes(-3)).position, QuarterNotes(0));
    // NaN is treated like a negative start and gives 0; otherwise it would spread into the start
    // of later notes.
    EXPECT_EQ(StepInputSession(QuarterNotes(std::nan(""))).position, QuarterNotes(0));
    const StepInputSession s(QuarterNotes(1.5));
    EXPECT_EQ(s.position, QuarterNotes(1.5));
    EXPECT_FALSE(s.lastStart || s.addedStart || s.chordStart);
    EXPECT_TRUE(s.held.empty() && s.added.empty());

    StepInput fff;
    fff.dynamic = Dynamic::fff;
    StepInputSession a(QuarterNotes(0)), b(QuarterNotes(0));
    a.press(60, fff);
    EXPECT_EQ(b.press(60, fff).velocity, 127);
    EXPECT_EQ(a, b);
    EXPECT_EQ(std::hash<StepInputSession>{}(a), std::hash<StepInputSession>{}(b));
    b.release(60);
    // The position is the same in both, so it is the held keys that make the sessions differ.
    EXPECT_NE(a, b);
}
