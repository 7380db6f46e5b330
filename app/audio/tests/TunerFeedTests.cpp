#include <gtest/gtest.h>

#include <numeric>

#include "app/audio/TunerFeed.h"

namespace cadrillo {
namespace {

struct Feed : ::testing::Test {
    TunerFeed feed;
    void SetUp() override { feed.setOn(true); }

    void write(const std::vector<std::vector<float>>& channels,
               std::optional<std::vector<std::int64_t>> list = std::nullopt, double rate = 44100) {
        std::vector<const float*> pointers;
        for (const auto& c : channels)
            pointers.push_back(c.data());
        feed.write(pointers, SampleFrames(static_cast<std::int64_t>(channels[0].size())), rate,
                   list);
    }
};

TEST_F(Feed, StoresTheChosenChannelsAveraged) {
    struct Case {
        std::vector<std::vector<float>> channels;
        std::optional<std::vector<std::int64_t>> list;
        std::vector<float> stored;  // empty: nothing stored
    };
    const std::vector<Case> cases{
        {{{1, 2}}, std::vector<std::int64_t>{1}, {}},
        {{{1, 2}, {3, 4}}, std::vector<std::int64_t>{1}, {3, 4}},
        {{{1, 2}, {3, 4}}, std::vector<std::int64_t>{0, 1}, {2, 3}},
        {{{1, 2}, {3, 4}}, std::nullopt, {2, 3}},
    };
    for (const auto& c : cases) {
        feed.setOn(true);
        write(c.channels, c.list);
        const auto state = feed.state();
        EXPECT_EQ(state.filled, c.stored.size());
        if (c.stored.empty()) continue;
        EXPECT_EQ(feed.window(2)->samples, c.stored);
        EXPECT_EQ(state.sampleRate, 44100);
    }
}

TEST_F(Feed, IgnoresWritesWhileOff) {
    feed.setOn(false);
    write({{1, 2, 3}});
    EXPECT_EQ(feed.state().filled, 0u);
    EXPECT_EQ(feed.state().received, 0);
    EXPECT_EQ(feed.state().sampleRate, 48000);
}

TEST_F(Feed, KeepsTheLatestRingfulInTimeOrder) {
    std::vector<float> ramp(40000);
    std::iota(ramp.begin(), ramp.end(), 0.0f);
    write({ramp});
    const auto state = feed.state();
    EXPECT_EQ(state.filled, TunerFeed::capacity);
    EXPECT_EQ(state.received, 40000);
    const auto window = feed.window(TunerFeed::capacity);
    ASSERT_TRUE(window);
    EXPECT_EQ(window->samples.front(), 40000.0f - TunerFeed::capacity);
    EXPECT_EQ(window->samples.back(), 39999.0f);
    EXPECT_EQ(window->received, 40000);
}

TEST_F(Feed, AWindowLargerThanWhatIsFilledIsNoneAndWindowsDoNotConsume) {
    write({{1, 2, 3}});
    EXPECT_EQ(feed.window(4), std::nullopt);
    EXPECT_EQ(feed.window(3)->samples, feed.window(3)->samples);
    EXPECT_EQ(feed.window(2)->samples, (std::vector<float>{2, 3}));
    feed.setOn(true);
    EXPECT_EQ(feed.window(1), std::nullopt) << "switching empties it";
}

}  // namespace
}  // namespace cadrillo
