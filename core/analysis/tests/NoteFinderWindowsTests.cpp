/*
 * Checks the path from audio samples to model frames: windows cuts padded, overlapping pieces, a
 * model answers each one, and stitch joins the middle frames of the answers.
 * NoteModelFrames::transcribe runs that whole path, so its tests use fake models that record their
 * input, ask for a stop or answer in the wrong size. The clock that turns frames into seconds and
 * back is tested alone, since it does not advance evenly.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <numeric>
#include <stop_token>
#include <vector>

#include "core/analysis/NoteFinderWindows.h"
#include "core/analysis/NoteModelFrames.h"

using namespace cadrillo;
namespace W = NoteFinderWindows;

namespace {

// Frame f of window w holds w * 1000 + f in every column, so a joined sequence shows
// which window and frame each of its frames came from.
std::vector<float> labelledOutput(int window, std::int64_t width) {
    std::vector<float> out(static_cast<std::size_t>(W::framesPerWindow * width));
    // Values are stored frame by frame, with all columns of a frame together. Frame numbers stay
    // below 1000, so labels of different windows cannot collide.
    for (std::int64_t f = 0; f < W::framesPerWindow; ++f)
        for (std::int64_t c = 0; c < width; ++c)
            out[static_cast<std::size_t>(f * width + c)] = static_cast<float>(window * 1000 + f);
    return out;
}

// Answers every window with labelled outputs, remembering what it was given.
class LabellingModel : public NoteModelRunner {
  public:
    NoteModelOutput run(std::span<const float> window) override {
        // The samples are copied because a span does not own them. Storing comes before numbering,
        // so the first window gets label 0.
        windows.emplace_back(window.begin(), window.end());
        const int w = static_cast<int>(windows.size()) - 1;
        return {labelledOutput(w, 88), labelledOutput(w, 88), labelledOutput(w, 264)};
    }
    std::vector<std::vector<float>> windows;
};

}  // namespace

TEST(NoteFinderWindows, CutsPaddedAudioIntoWholeWindows) {
    struct Case {
        std::size_t samples;
        std::size_t windows;
        std::int64_t frames;
    };
    // The window count is the samples plus 3840 of padding, divided by the hop of 36164 and
    // rounded up: 32324 samples fill exactly one hop, and one more needs a second window. Frames
    // come at 86 a second, so 10 s give 860.
    for (auto c : {Case{0, 1, 0}, Case{22050, 1, 86}, Case{32324, 1, 126}, Case{32325, 2, 126},
                   Case{220500, 7, 860}}) {
        std::vector<float> samples(c.samples);
        // Sample i holds i + 1, never 0, so a zero in a window can only be padding.
        std::iota(samples.begin(), samples.end(), 1.0f);
        const auto windows = W::windows(samples);
        ASSERT_EQ(windows.size(), c.windows) << c.samples;
        for (std::size_t w = 0; w < windows.size(); ++w) {
            ASSERT_EQ(windows[w].size(), 43844u);
            // Window position p holds audio sample w * hop + p - 3840, zero outside.
            for (std::size_t p = 0; p < windows[w].size(); p += 997) {
                // The casts keep the sum signed, as it is negative in the leading padding:
                // position 0 of window 0 is sample -3840. Position 0 of window 1 is sample 32324.
                const auto i = static_cast<std::int64_t>(w) * W::hopSamples +
                               static_cast<std::int64_t>(p) - 3840;
                const float expected =
                    i >= 0 && i < static_cast<std::int64_t>(c.samples) ? float(i + 1) : 0.0f;
                ASSERT_EQ(windows[w][p], expected) << c.samples << " " << w << " " << p;
            }
        }
        EXPECT_EQ(W::frameCount(static_cast<std::int64_t>(c.samples)), c.frames);
    }
    EXPECT_EQ(W::hopSamples, 36164);
}

// Five seconds: a loud first second, then noise of the level given; the last window
// (from 4.95 s on) holds the noise alone.
TEST(NoteFinderWindows, AWindowOfNothingButFaintNoiseIsGivenAsSilence) {
    struct Case {
        float noise;
        bool lastKept;
    };
    // The limit lies above 0.0009, and 0.001 itself is already kept.
    for (const Case c : {Case{3e-5f, false}, Case{0.0009f, false}, Case{0.001f, true}}) {
        SCOPED_TRACE(c.noise);
        std::vector<float> samples(5 * 22050);
        // The sign alternates, so every noise sample has the same magnitude, c.noise.
        for (std::size_t i = 0; i < samples.size(); ++i)
            samples[i] = i < 22050 ? 0.5f : (i % 2 ? c.noise : -c.noise);
        const auto windows = W::windows(samples);
        ASSERT_EQ(windows.size(), 4u);
        EXPECT_EQ(windows[0][3840], 0.5f) << "music is given as it is";
        // This position is audio sample 40003, well after the loud second. The sign is taken from
        // the value itself, so only the magnitude is checked; a silenced 0 would still fail.
        EXPECT_EQ(windows[0][43843], windows[0][43843] > 0 ? c.noise : -c.noise)
            << "and so is the noise of a window with music";
        const auto& last = windows.back();
        // One nonzero sample is enough, because even a kept last window ends in zero padding.
        const bool kept = std::any_of(last.begin(), last.end(), [](float x) { return x != 0; });
        EXPECT_EQ(kept, c.lastKept);
    }
}

TEST(NoteFinderWindows, StitchKeepsTheMiddleFramesOfEveryWindow) {
    std::vector<std::vector<float>> outputs;
    for (int w = 0; w < 7; ++w)
        outputs.push_back(labelledOutput(w, 3));
    const auto joined = W::stitch(outputs, 3, 220500);
    ASSERT_EQ(joined.size(), 860u * 3);  // of 7 x 142 = 994 frames available
    for (std::size_t f = 0; f < 860; ++f) {
        // Each window gives its frames 15 to 156, which is 142 of them. Joined frame 142 is thus
        // frame 15 of window 1, label 1015. The division must stay in whole numbers to give the
        // window.
        const auto expected = static_cast<float>((f / 142) * 1000 + 15 + f % 142);
        ASSERT_EQ(joined[f * 3], expected) << f;
        ASSERT_EQ(joined[f * 3 + 2], expected) << f;
    }

    // Audio of no samples still makes one window, but none of its frames are kept.
    EXPECT_TRUE(W::stitch(std::vector<std::vector<float>>{labelledOutput(0, 88)}, 88, 0).empty());
    EXPECT_EQ(W::stitch(std::vector<std::vector<float>>{labelledOutput(0, 88)}, 88, 22050).size(),
              86u * 88);
    // Outputs of only the 157 frames stitching reads are enough.
    std::vector<float> short157(157 * 2, 1.0f);
    // A million samples would make 3900 frames, but one window supplies only 142; the smaller
    // count wins.
    EXPECT_EQ(W::stitch(std::vector<std::vector<float>>{short157}, 2, 1'000'000).size(), 142u * 2);
}

TEST(NoteFinderWindows, FrameClockFallsBackOncePerBlockOf172Frames) {
    EXPECT_EQ(W::time(0), Seconds(0));
    EXPECT_DOUBLE_EQ(W::time(1).value(), 0.011609977324263039);
    EXPECT_DOUBLE_EQ(W::time(171).value(), 1.9853061224489796);
    // Frame 172 comes only 0.0013 s after frame 171 instead of 0.0116 s, as each new block takes
    // about 0.0103 s off.
    EXPECT_DOUBLE_EQ(W::time(172).value(), 1.986590022675737);
    EXPECT_DOUBLE_EQ(W::time(344).value(), 3.973180045351474);
    // The correction must stay smaller than one frame, or time would run backwards at a block's
    // edge and W::frame would have no single answer.
    for (std::int64_t f = 1; f < 3000; ++f)
        ASSERT_LT(W::time(f - 1), W::time(f)) << f;
}

TEST(NoteFinderWindows, FrameAtATimeIsTheLastFrameNotAfterIt) {
    EXPECT_EQ(W::frame(Seconds(0.5)), 43);
    EXPECT_EQ(W::frame(Seconds(-0.5)), 0);
    // Such a value does not fit a 64-bit integer, so it has to be limited before it is converted.
    EXPECT_EQ(W::frame(Seconds(-1e300)), 0);
    EXPECT_EQ(W::frame(Seconds(0)), 0);
    EXPECT_EQ(W::frame(Seconds(0.011)), 0);
    for (std::int64_t f = 1; f < 2000; ++f) {
        ASSERT_EQ(W::frame(W::time(f)), f) << f;
        // The greatest double below a frame's time must still give the frame before, so W::frame
        // has no room for a tolerance. The loop starts at 1 because frame 0 has none before it.
        ASSERT_EQ(W::frame(Seconds(std::nextafter(W::time(f).value(), 0.0))), f - 1) << f;
    }
    // Far along a take the estimate overshoots by many blocks' corrections.
    EXPECT_EQ(W::frame(W::time(1'000'000)), 1'000'000);
}

TEST(NoteModelFrames, RunsEveryWindowInOrderAndJoinsTheOutputs) {
    LabellingModel model;
    std::vector<float> samples(220500, 0.5f);
    std::vector<double> reported;
    const auto frames = NoteModelFrames::transcribe(samples, model, {},
                                                    [&](double done) { reported.push_back(done); });
    ASSERT_EQ(model.windows.size(), 7u);
    // Window 1 starts at sample 32324, past the padding, so its first value is already audio.
    EXPECT_EQ(model.windows[1][0], 0.5f);
    EXPECT_EQ(frames.frames.count, 860);
    EXPECT_EQ(frames.frames.notes.size(), 860u * 88);
    EXPECT_EQ(frames.frames.onsets.size(), 860u * 88);
    EXPECT_EQ(frames.contours.size(), 860u * 264);
    EXPECT_EQ(frames.contours[142 * 264], 1015.0f);
    ASSERT_EQ(reported.size(), 7u);
    EXPECT_DOUBLE_EQ(reported.back(), 1.0);
}

TEST(NoteModelFrames, StopsBeforeTheNextWindowWhenCancelled) {
    // Stopped while the second or the third window runs.
    for (const std::size_t stopIn : {2u, 3u}) {
        std::stop_source stop;
        struct StoppingModel : LabellingModel {
            std::stop_source* stop = nullptr;
            std::size_t stopIn = 0;
            NoteModelOutput run(std::span<const float> window) override {
                auto out = LabellingModel::run(window);
                // The base run has already stored this window, so the size counts the one now
                // running. The run still returns normally; the stop takes effect only before the
                // next window.
                if (windows.size() == stopIn) stop->request_stop();
                return out;
            }
        } model;
        // A local struct cannot use the test's own variables, so they are handed over through its
        // members.
        model.stop = &stop;
        model.stopIn = stopIn;
        std::vector<float> samples(220500);
        EXPECT_THROW(NoteModelFrames::transcribe(samples, model, stop.get_token()), Cancelled);
        // The audio is all zeros, yet its windows still reach the model.
        EXPECT_EQ(model.windows.size(), stopIn);
    }
}

TEST(NoteModelFrames, RefusesOutputsOfAnotherSize) {
    struct WrongModel : NoteModelRunner {
        NoteModelOutput output;
        NoteModelOutput run(std::span<const float>) override { return output; }
    } model;
    const auto output = [](std::size_t frames, std::size_t contourBins) {
        return NoteModelOutput{std::vector<float>(frames * 88), std::vector<float>(frames * 88),
                               std::vector<float>(frames * contourBins)};
    };
    // A contour bin short, and a frame short in every output.
    for (const auto& wrong : {output(172, 263), output(171, 264)}) {
        model.output = wrong;
        std::vector<float> samples(1000);
        try {
            NoteModelFrames::transcribe(samples, model);
            // Without this the test would pass silently if nothing were thrown.
            ADD_FAILURE() << wrong.notes.size();
        } catch (const NoteModelBadOutput& e) {
            EXPECT_STREQ(e.what(), "The note finder gave an unexpected answer.");
        }
    }
}
