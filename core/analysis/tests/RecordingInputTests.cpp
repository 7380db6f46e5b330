/*
 * Checks the choice of input channels for a recording and its stored JSON form. Channel numbers
 * count from 0 while the menu labels count from 1. The stored device and channel list are each
 * optional, and an absent list leads to a different choice than an empty one.
 */
#include <gtest/gtest.h>

#include "core/analysis/RecordingInput.h"

using namespace cadrillo;
using Option = RecordingInput::ChannelOption;

TEST(RecordingInput, ChannelMenusOfDevices) {
    EXPECT_TRUE(RecordingInput::channelOptions(0).empty());
    EXPECT_TRUE(RecordingInput::channelOptions(-2).empty());
    EXPECT_EQ(RecordingInput::channelOptions(1), (std::vector<Option>{{"Input 1", {0}}}));
    EXPECT_EQ(
        RecordingInput::channelOptions(2),
        (std::vector<Option>{{"Input 1", {0}}, {"Input 2", {1}}, {"Inputs 1+2 (stereo)", {0, 1}}}));
    // Single inputs come first, then the stereo pairs. Pairs do not overlap, so the odd third
    // input gets none.
    EXPECT_EQ(RecordingInput::channelOptions(3),
              (std::vector<Option>{{"Input 1", {0}},
                                   {"Input 2", {1}},
                                   {"Input 3", {2}},
                                   {"Inputs 1+2 (stereo)", {0, 1}}}));
    EXPECT_EQ(RecordingInput::channelOptions(4),
              (std::vector<Option>{{"Input 1", {0}},
                                   {"Input 2", {1}},
                                   {"Input 3", {2}},
                                   {"Input 4", {3}},
                                   {"Inputs 1+2 (stereo)", {0, 1}},
                                   {"Inputs 3+4 (stereo)", {2, 3}}}));
}

TEST(RecordingInput, ChannelsToRecord) {
    using List = std::vector<std::int64_t>;
    struct Case {
        std::int64_t inputs;
        std::optional<List> stored;
        List channels;
    };
    // With nothing stored, two inputs give both channels and one input gives just the first. An
    // empty list, or one whose channels the device lacks, falls back to channel 0. A valid list is
    // kept as it stands, with its order and duplicates: 3, 1, 3 stays 3, 1, 3.
    for (const auto& c :
         {Case{2, std::nullopt, {0, 1}}, Case{1, std::nullopt, {0}}, Case{4, List{}, {0}},
          Case{2, List{2, 3}, {0}}, Case{4, List{3, 1, 3}, {3, 1, 3}}, Case{2, List{-1}, {0}}})
        EXPECT_EQ(RecordingInput::resolvedChannels(c.inputs, c.stored), c.channels) << c.inputs;
}

TEST(RecordingInput, JSONFormWritesOnlyWhatIsThere) {
    EXPECT_EQ(RecordingInput{}.encoded(), "{}");
    RecordingInput input{"BuiltIn:1", std::vector<std::int64_t>{0, 1}};
    EXPECT_EQ(input.encoded(), R"({"channels":[0,1],"deviceUID":"BuiltIn:1"})");
    EXPECT_EQ(RecordingInput::decoded(input.encoded()), input);
    EXPECT_EQ(RecordingInput::decoded("{}"), RecordingInput{});
    // An explicit null reads the same as a missing key.
    EXPECT_EQ(RecordingInput::decoded(R"({"deviceUID":null,"channels":null})"), RecordingInput{});
    // Wrong types, a fractional channel, a top level that is no object and text that is no JSON
    // give no value instead of throwing.
    for (const char* bad :
         {R"({"channels":"0"})", R"({"deviceUID":3})", R"({"channels":[0.5]})", "[]", "not json"})
        EXPECT_EQ(RecordingInput::decoded(bad), std::nullopt) << bad;
    EXPECT_NE(std::hash<RecordingInput>{}(input), std::hash<RecordingInput>{}(RecordingInput{}));
    // An absent list and an empty one differ.
    EXPECT_NE(RecordingInput{}, (RecordingInput{std::nullopt, std::vector<std::int64_t>{}}));
}
