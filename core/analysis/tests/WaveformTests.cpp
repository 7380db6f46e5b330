/*
 * Tests two reductions of audio for drawing. WaveformBuilder takes blocks in sequence and keeps
 * one absolute peak per bucket, with the bucket size fixed beforehand by the expected length.
 * WaveColumns has the channels from the start, summarises them in blocks of lows and highs, and
 * answers for a chosen frame range and column count. Wide columns may use that summary, but must
 * equal a scan of every sample.
 */
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "core/analysis/WaveColumns.h"
#include "core/analysis/WaveformBuilder.h"
#include "core/model/UserError.h"

using namespace cadrillo;

TEST(WaveformBuilder, BucketsFollowTheLength) {
    WaveformBuilder small(SampleFrames(300));
    // Up to the default of 400 buckets each frame gets its own; beyond that, a million frames are
    // shared out at 2500 per bucket.
    EXPECT_EQ(small.peaks().size(), 300u);
    EXPECT_EQ(small.framesPerBucket(), 1);
    WaveformBuilder large(SampleFrames(1000000));
    EXPECT_EQ(large.peaks().size(), 400u);
    EXPECT_EQ(large.framesPerBucket(), 2500);
    // A length of 0 is treated as 1, so there is still a bucket to write to. The three samples
    // below all land in it.
    for (std::int64_t frames : {0, 1}) {
        WaveformBuilder tiny{SampleFrames(frames)};
        EXPECT_EQ(tiny.peaks().size(), 1u);
        EXPECT_EQ(tiny.totalFrames(), SampleFrames(1));
        tiny.add(std::vector<float>{0.25f, -0.5f, 0.1f});
        EXPECT_EQ(tiny.peaks(), std::vector<float>{0.5f});
    }
}

TEST(WaveformBuilder, PeaksAreAbsoluteLimitedToOneAndLateFramesFallIntoTheLastBucket) {
    WaveformBuilder b(SampleFrames(4), 2);
    b.add(std::vector<float>{0.1f, -1.5f});
    // The position carries over between calls: this is frame 2, the first of the second bucket.
    b.add(std::vector<float>{-0.2f});
    b.add(std::vector<float>{0.3f, 0.9f, -0.4f});  // two past the end
    EXPECT_EQ(b.peaks(), (std::vector<float>{1.0f, 0.9f}));
    b.add({});
    auto w = b.waveform(8);
    // The duration follows the declared length, 4 frames at 8 a second, although six were added.
    EXPECT_EQ(w.duration, Seconds(0.5));
}

TEST(Waveform, JSONNeedsPeaksAndDuration) {
    Waveform w{{0.0f, 0.25f, 1.0f, 0.1f}, Seconds(2.5)};
    EXPECT_EQ(Waveform::fromJSON(w.toJSON()), w);
    for (const char* bad :
         {R"({"peaks":[0.1]})", R"({"duration":1})", R"({"peaks":[0.1,"x"],"duration":1})",
          R"({"peaks":[],"duration":"1"})"})
        EXPECT_THROW(Waveform::fromJSON(JSONValue::parse(bad)), DecodingError) << bad;
}

TEST(WaveColumns, BlockSummaryUsesTheShortestChannel) {
    std::vector<float> a(1000, 0.0f), b(900, 0.0f);
    a[899] = 0.7f;
    a[950] = 5.0f;  // beyond the shortest channel
    b[800] = -0.6f;
    WaveColumns columns({a, b});
    EXPECT_EQ(columns.frames(), 900);
    // The fourth block holds frame 800 of one channel and frame 899 of the other, so its low and
    // high come from different channels.
    ASSERT_EQ(columns.blockLow().size(), 4u);
    EXPECT_EQ(columns.blockLow()[3], -0.6f);
    EXPECT_EQ(columns.blockHigh()[3], 0.7f);
    EXPECT_TRUE(WaveColumns({}).blockLow().empty());
    // Without channels the requested columns still exist and are zero.
    EXPECT_EQ(WaveColumns({}).columns(3, 0, 10).lows, std::vector<float>(3, 0.0f));
}

TEST(WaveColumns, WideColumnsFromTheSummaryEqualAFullScan) {
    std::mt19937 random(11);
    std::uniform_real_distribution<float> sample(-1, 1);
    std::vector<float> left(1000000), right(1000000);
    for (auto& s : left)
        s = sample(random) * 0.5f;
    for (auto& s : right)
        s = sample(random) * 0.5f;
    // The noise stays within 0.5, so these two spikes must be the extremes of columns 12 and 77. A
    // summary that missed a single sample would show up here.
    left[123457] = 0.99f;
    right[777777] = -0.98f;
    WaveColumns columns({left, right});
    auto wide = columns.columns(100, 0, 1000000);
    for (std::size_t i = 0; i < 100; ++i) {
        // Starting from the opposite ends of the range lets the first sample replace both.
        float low = 1, high = -1;
        for (std::size_t f = i * 10000; f < (i + 1) * 10000; ++f) {
            low = std::min({low, left[f], right[f]});
            high = std::max({high, left[f], right[f]});
        }
        EXPECT_EQ(wide.lows[i], low) << i;
        EXPECT_EQ(wide.highs[i], high) << i;
    }
    // Unaligned wide columns and narrow ones too.
    auto odd = columns.columns(7, 1234.5, 98765.25);
    auto narrow = columns.columns(50, 1000, 1500);
    EXPECT_EQ(odd.lows.size(), 7u);
    // 500 frames over 50 columns is 10 each, so column 0 covers frames 1000 to 1009, and its high
    // is the larger of both channels.
    EXPECT_EQ(narrow.highs[0],
              std::max(*std::max_element(left.begin() + 1000, left.begin() + 1010),
                       *std::max_element(right.begin() + 1000, right.begin() + 1010)));
}

TEST(WaveColumns, ColumnsPastTheEndStayZero) {
    WaveColumns columns({std::vector<float>(100, 0.5f)});
    auto c = columns.columns(4, 0, 200);
    // Each column spans 50 frames, so the 100 samples fill the first two only.
    EXPECT_EQ(c.highs, (std::vector<float>{0.5f, 0.5f, 0.0f, 0.0f}));
    EXPECT_TRUE(columns.columns(0, 0, 100).lows.empty());
    // A negative column count gives an empty result, like zero, and must not reach a vector size.
    EXPECT_TRUE(columns.columns(-2, 0, 100).highs.empty());
}
