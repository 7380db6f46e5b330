/*
 * Checks the equaliser as plain values: which stages its bands yield, how settings are clamped,
 * how JSON is read and written, and what levels the stages add up to. No audio is processed here.
 * The JSON cases go through read(), so a change in parsing can show up in several tests at once.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "core/model/UserError.h"
#include "core/render/ChannelEQ.h"

using namespace cadrillo;

using Kind = EQStage::Kind;

namespace {

ChannelEQ read(std::string_view json) {
    return ChannelEQ::fromJSON(JSONValue::parse(json));
}

// One over the square root of two, the Q of a second-order Butterworth filter, which is 3 dB down
// at its corner.
constexpr double cutQ = 0.7071067811865475;

}  // namespace

TEST(ChannelEQ, AFlatEQYieldsNoStages) {
    ChannelEQ eq;
    EXPECT_TRUE(eq.isFlat());
    EXPECT_TRUE(eq.stages().empty());
    eq.lowCut.freq = 300;  // off: no stage whatever its frequency
    eq.mid.freq = 5000;
    // Negative zero equals zero in a comparison, so the band still counts as flat.
    eq.mid.gainDB = -0.0;
    EXPECT_TRUE(eq.isFlat());
    EXPECT_TRUE(eq.stages().empty());
    EXPECT_EQ(read("{}"), ChannelEQ{});
}

TEST(ChannelEQ, StagesComeInTheirFixedOrder) {
    ChannelEQ eq;
    // The bands are set in reverse to show that the order of the stages does not follow the order
    // of assignment.
    eq.highCut = {true, 9000};
    eq.highShelf = {6000, -4};
    eq.mid = {800, 3, 2};
    eq.lowShelf = {120, 5};
    eq.lowCut = {true, 60};
    EXPECT_FALSE(eq.isFlat());
    EXPECT_EQ(eq.stages(), (std::vector<EQStage>{{Kind::highPass, 60, 0, cutQ},
                                                 {Kind::lowShelf, 120, 5, 1},
                                                 {Kind::peak, 800, 3, 2},
                                                 {Kind::highShelf, 6000, -4, 1},
                                                 {Kind::lowPass, 9000, 0, cutQ}}));
    // A cut that is only switched on takes its default frequency, 80 Hz.
    EXPECT_EQ(read(R"({"lowCut":{"on":true}})").stages(),
              (std::vector<EQStage>{{Kind::highPass, 80, 0, cutQ}}));
}

TEST(ChannelEQ, ClampsIntoRangesAndReplacesWhatIsNotFinite) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    ChannelEQ eq;
    eq.lowCut.freq = 5;
    // Infinity is replaced by the default of 100 Hz, not pulled to the upper limit, while the
    // finite -30 dB is clamped to -18.
    eq.lowShelf = {inf, -30};
    eq.mid = {nan, 25, 20};
    eq.highShelf = {999, nan};
    eq.highCut.freq = 30000;
    const auto c = eq.clamped();
    EXPECT_EQ(c.lowCut.freq, 20);
    EXPECT_EQ(c.lowShelf.freq, 100);
    EXPECT_EQ(c.lowShelf.gainDB, -18);
    EXPECT_EQ(c.mid.freq, 1000);
    EXPECT_EQ(c.mid.gainDB, 18);
    EXPECT_EQ(c.mid.q, 8);
    EXPECT_EQ(c.highShelf.freq, 1000);
    EXPECT_EQ(c.highShelf.gainDB, 0);
    EXPECT_EQ(c.highCut.freq, 20000);
    // Reading clamps too: the parsed object equals one whose out-of-range values already sit at
    // their limits.
    EXPECT_EQ(
        read(
            R"({"lowCut":{"freq":5},"mid":{"q":20},"lowShelf":{"gainDB":-30},"highCut":{"freq":30000}})"),
        [] {
            ChannelEQ e;
            e.lowCut.freq = 20;
            e.mid.q = 8;
            e.lowShelf.gainDB = -18;
            e.highCut.freq = 20000;
            return e;
        }());
}

TEST(ChannelEQ, ReadsLenientlyButRefusesWrongTypes) {
    // Null reads as if the key were absent, and unknown keys are skipped whatever their type, here
    // a string for the q a shelf does not have.
    EXPECT_EQ(read(R"({"lowShelf":{"freq":null,"gainDB":4,"q":"ignored"},"other":1})").lowShelf,
              (ChannelEQ::Shelf{100, 4}));
    for (const char* bad : {R"({"lowCut":{"freq":"80"}})", R"({"mid":[]})",
                            R"({"highCut":{"on":1}})", R"({"highShelf":3})", "[]", "null"})
        EXPECT_THROW(read(bad), DecodingError) << bad;
}

TEST(ChannelEQ, WritesEveryBandAndReadsItBack) {
    ChannelEQ eq;
    eq.lowCut = {true, 45};
    eq.mid = {2500, -6.5, 0.7};
    eq.highShelf = {12000, 2};
    const auto json = eq.toJSON();
    EXPECT_EQ(json, JSONValue::parse(R"({
                  "highCut":{"freq":12000,"on":false},"highShelf":{"freq":12000,"gainDB":2},
                  "lowCut":{"freq":45,"on":true},"lowShelf":{"freq":100,"gainDB":0},
                  "mid":{"freq":2500,"gainDB":-6.5,"q":0.7}})"));
    EXPECT_EQ(ChannelEQ::fromJSON(json), eq);
}

TEST(ChannelEQ, ResponseSumsTheStages) {
    EXPECT_EQ(ChannelEQ{}.response({20, 1000, 20000}, 48000), (std::vector<double>{0, 0, 0}));
    ChannelEQ bell;
    bell.mid = {1000, 7.5, 3};
    // At its centre frequency a bell has exactly its set gain.
    EXPECT_NEAR(bell.response({1000}, 48000)[0], 7.5, 1e-9);
    ChannelEQ two = bell;
    two.lowShelf = {100, -6};
    const auto levels = two.response({20, 1000}, 48000);
    // 20 Hz lies well below the shelf's corner, so the shelf gives nearly its full -6 dB. The
    // bell's small share is added because levels in decibels sum.
    EXPECT_NEAR(levels[0], -6 + bell.response({20}, 48000)[0], 0.05);
    ChannelEQ shelf;
    shelf.lowShelf = {100, -6};
    EXPECT_NEAR(levels[1], 7.5 + shelf.response({1000}, 48000)[0], 1e-9);
    // The editor's 121 frequencies from 20 Hz to 20 kHz.
    std::vector<double> frequencies;
    for (int i = 0; i <= 120; ++i)
        frequencies.push_back(20 * std::pow(1000.0, i / 120.0));
    ChannelEQ cut;
    cut.lowCut = {true, 200};
    const auto curve = cut.response(frequencies, 48000);
    EXPECT_EQ(curve.size(), 121u);
    // Index 40 is a third of the way: 20 * 1000^(1/3) = 200.
    EXPECT_NEAR(curve[40], -3.01, 0.05);  // 200 Hz: a Butterworth corner
    // 20 Hz is a decade below the corner, where a second-order slope has lost about 40 dB.
    EXPECT_LT(curve[0], -35);
}
