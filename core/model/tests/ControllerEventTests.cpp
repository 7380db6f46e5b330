/*
 * Checks the kinds of controller and the events that carry them. A kind decides its label, its
 * range and its neutral value, and clamping an event draws on that range. The controller number
 * matters for control changes alone, and equality and hashing must agree on this.
 */
#include <gtest/gtest.h>

#include <limits>
#include <unordered_set>

#include "core/model/ControllerEvent.h"

using namespace cadrillo;

TEST(ControllerKind, LabelsRangesAndNeutralValues) {
    struct Case {
        ControllerKind kind;
        const char* label;
        std::int64_t highest;
        std::optional<std::int64_t> neutral;
    };
    // Pitch bend has 14 bits, so it reaches 16383 with its centre at 8192; the others have 7 bits.
    // Empty braces mean no neutral value. Controllers 74 and 0 show the label used when there is
    // no name.
    const Case cases[] = {
        {ControllerKind::pitchBend(), "Pitch Bend", 16383, 8192},
        {ControllerKind::channelPressure(), "Aftertouch", 127, {}},
        {ControllerKind::cc(1), "Modulation", 127, {}},
        {ControllerKind::cc(7), "Volume", 127, {}},
        {ControllerKind::cc(10), "Pan", 127, 64},
        {ControllerKind::cc(11), "Expression", 127, {}},
        {ControllerKind::cc(64), "Sustain", 127, {}},
        {ControllerKind::cc(74), "CC 74", 127, {}},
        {ControllerKind::cc(0), "CC 0", 127, {}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.kind.label(), c.label);
        EXPECT_EQ(c.kind.valueRange(), (ControllerKind::ValueRange{0, c.highest})) << c.label;
        EXPECT_EQ(c.kind.neutralValue(), c.neutral) << c.label;
    }

    std::vector<std::string> common;
    for (const auto& kind : ControllerKind::common())
        common.push_back(kind.label());
    // The order is checked along with the names.
    EXPECT_EQ(common, (std::vector<std::string>{"Modulation", "Sustain", "Pitch Bend", "Expression",
                                                "Volume", "Pan", "Aftertouch"}));
}

TEST(ControllerKind, TheNumberCountsOnlyForAControlChange) {
    EXPECT_EQ(ControllerKind::cc(7), ControllerKind::cc(7));
    EXPECT_NE(ControllerKind::cc(7), ControllerKind::cc(11));
    EXPECT_NE(ControllerKind::cc(0), ControllerKind::pitchBend());
    // Built by hand to hold a number that pitch bend has no use for.
    const ControllerKind strayNumber{ControllerKind::Case::pitchBend, 5};
    EXPECT_EQ(strayNumber, ControllerKind::pitchBend());
    const ControllerEvent a{strayNumber, QuarterNotes(1), 8192},
        b{ControllerKind::pitchBend(), QuarterNotes(1), 8192};
    EXPECT_EQ(a, b);
    // Unordered containers need equal events to hash alike, so the stray number must stay out of
    // the hash too.
    EXPECT_EQ(std::hash<ControllerEvent>{}(a), std::hash<ControllerEvent>{}(b));
}

TEST(ControllerEvent, Clamped) {
    // The largest integer shows that limiting does not overflow on the way to 127.
    constexpr auto big = std::numeric_limits<std::int64_t>::max();
    const ControllerEvent cases[][2] = {
        {{ControllerKind::pitchBend(), QuarterNotes(2), 20000},
         {ControllerKind::pitchBend(), QuarterNotes(2), 16383}},
        {{ControllerKind::pitchBend(), QuarterNotes(2), 12000},
         {ControllerKind::pitchBend(), QuarterNotes(2), 12000}},
        {{ControllerKind::cc(7), QuarterNotes(0), 200},
         {ControllerKind::cc(7), QuarterNotes(0), 127}},
        {{ControllerKind::channelPressure(), QuarterNotes(0), -3},
         {ControllerKind::channelPressure(), QuarterNotes(0), 0}},
        {{ControllerKind::cc(1), QuarterNotes(0), big},
         {ControllerKind::cc(1), QuarterNotes(0), 127}},
    };
    for (const auto& [event, clamped] : cases)
        EXPECT_EQ(event.clamped(), clamped) << event.value;
}
