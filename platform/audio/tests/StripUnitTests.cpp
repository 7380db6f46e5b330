/*
 * Drives strip units directly, without an engine: a unit is made through the registry, given
 * render resources and settings, and asked to process one 64-frame cycle fed by a source of
 * constant value. With a constant input, each output sample divided by that value is the gain at
 * that frame. The order of `setSettings` and `allocateRenderResources` matters to several tests,
 * which cover settings that come before allocation, after it and twice in a row.
 */
#include <gtest/gtest.h>

#include "platform/audio/AudioSourceNode.h"
#include "platform/audio/StripUnit.h"

namespace cadrillo {
namespace {

const RenderCycle cycle{SampleFrames(64), HostTime(0), 48000};

// A source that writes a constant into every buffer it is given.
std::shared_ptr<AudioSourceNode> constant(float value) {
    return std::make_shared<AudioSourceNode>(
        [value](const RenderCycle& c, std::span<float* const> buffers) {
            for (float* b : buffers)
                if (b) std::fill_n(b, c.frames.value(), value);
        });
}

// Registering on each call lets every test run alone. The result is null when the registry makes
// nothing or something other than a StripUnit.
std::shared_ptr<StripUnit> unit(const ComponentDescription& description) {
    StripUnit::registerUnits();
    return std::dynamic_pointer_cast<StripUnit>(AudioUnitRegistry::shared().make(description));
}

struct Stereo {
    std::vector<float> left = std::vector<float>(64), right = std::vector<float>(64);
    // Declared after the vectors, since members are initialised in order and these point into
    // their storage. A copied Stereo would still point at the original's samples.
    float* const pointers[2] = {left.data(), right.data()};
    std::span<float* const> buffers() { return pointers; }
};

TEST(StripUnit, IsMadeByItsDescriptionsThroughTheRegistry) {
    const auto lane = unit(StripUnit::laneDescription);
    const auto master = unit(StripUnit::masterDescription);
    ASSERT_TRUE(lane && master);
    EXPECT_FALSE(lane->isMaster());
    EXPECT_TRUE(master->isMaster());
    EXPECT_EQ(AudioUnitRegistry::shared().name(StripUnit::laneDescription), "Cadrillo: Lane Strip");
    EXPECT_EQ(AudioUnitRegistry::shared().name(StripUnit::masterDescription), "Cadrillo: Master");
    EXPECT_EQ(StripUnit::laneDescription.subtype, 0x63776c6eu);  // "cwln"
    EXPECT_EQ(AudioUnitRegistry::shared().make({1, 2, 3, 0, 0}), nullptr);
}

TEST(StripUnit, WithoutAnInputItReportsNoConnectionAndLeavesTheBuffers) {
    const auto lane = unit(StripUnit::laneDescription);
    lane->allocateRenderResources(48000);
    Stereo out;
    std::fill(out.left.begin(), out.left.end(), 0.5f);
    EXPECT_EQ(lane->process(cycle, out.buffers(), nullptr), StripUnit::noConnection);
    // The 0.5 written beforehand shows that the buffer was neither cleared nor filled.
    EXPECT_EQ(out.left[0], 0.5f);
}

TEST(StripUnit, TheFirstSettingsJumpAndLaterOnesGlide) {
    const auto lane = unit(StripUnit::laneDescription);
    lane->allocateRenderResources(48000);
    const auto source = constant(1.0f);
    Stereo out;
    lane->setSettings(StripSettings{0.5, {}, 0});
    lane->process(cycle, out.buffers(), source.get());
    // The input is 1, so the sample equals the gain: a glide would not have reached 0.5 by frame
    // 0.
    EXPECT_FLOAT_EQ(out.left[0], 0.5f) << "no settings were waiting at allocation";
    lane->setSettings(StripSettings{0.25, {}, 0});
    lane->process(cycle, out.buffers(), source.get());
    // The change from 0.5 to 0.25 is spread over frames: the first is still above the new gain,
    // and the last of the 64 is lower than the first.
    EXPECT_GT(out.left[0], 0.25f);
    EXPECT_LT(out.left[63], out.left[0]);
}

TEST(StripUnit, SettingsWaitingAtAllocationShapeItFromTheFirstFrame) {
    const auto lane = unit(StripUnit::laneDescription);
    lane->setSettings(StripSettings{0.5, {}, 0});
    lane->allocateRenderResources(48000);
    Stereo out;
    // The temporary source lives until the end of the full expression, so its raw pointer holds
    // for the whole call.
    lane->process(cycle, out.buffers(), constant(1.0f).get());
    EXPECT_FLOAT_EQ(out.left[0], 0.5f);
}

TEST(StripUnit, OnlyTheLastOfTwoWaitingSettingsIsApplied) {
    const auto lane = unit(StripUnit::laneDescription);
    lane->allocateRenderResources(48000);
    lane->setSettings(StripSettings{0.5, {}, 0});
    lane->setSettings(StripSettings{0.125, {}, 0});
    Stereo out;
    lane->process(cycle, out.buffers(), constant(1.0f).get());
    // Had 0.5 been applied first, 0.125 would count as a later setting and frame 10 could still be
    // gliding down to it.
    EXPECT_FLOAT_EQ(out.left[10], 0.125f);
    EXPECT_EQ(lane->strip()->target(), 0.125);
}

TEST(StripUnit, AMasterLimitsAndALaneDoesNot) {
    const auto lane = unit(StripUnit::laneDescription);
    const auto master = unit(StripUnit::masterDescription);
    // Both get the same settings, so the difference in output comes from the kind of unit.
    for (const auto& u : {lane, master}) {
        u->allocateRenderResources(48000);
        u->setSettings(StripSettings{0.5, {}, 0});
    }
    EXPECT_EQ(lane->limiter(), nullptr);
    ASSERT_NE(master->limiter(), nullptr);
    const auto loud = constant(2.0f);
    Stereo laneOut, masterOut;
    lane->process(cycle, laneOut.buffers(), loud.get());
    master->process(cycle, masterOut.buffers(), loud.get());
    EXPECT_FLOAT_EQ(laneOut.left[5], 1.0f) << "the lane's strip, gain 0.5";
    // The input of 2 has to come down to 1 or less. The last frame is checked, and the lower bound
    // of 0.5 rules out a limiter that merely mutes.
    EXPECT_LE(masterOut.left[63], 1.0f) << "the master's limiter, its strip not run";
    EXPECT_GT(masterOut.left[63], 0.5f);
}

TEST(StripUnit, AOneChannelBufferListPassesThrough) {
    const auto lane = unit(StripUnit::laneDescription);
    lane->allocateRenderResources(48000);
    lane->setSettings(StripSettings{0.5, {}, 0});
    std::vector<float> mono(64);
    float* const one[1] = {mono.data()};
    EXPECT_EQ(lane->process(cycle, one, constant(0.75f).get()), 0);
    // With the gain applied this would be 0.375; a single buffer gets the source's 0.75 unchanged,
    // and the call still reports success.
    EXPECT_EQ(mono[0], 0.75f);
}

}  // namespace
}  // namespace cadrillo
