// The stem separator with a stem model of known output: segment arithmetic, reading takes
// of other rates and channel counts, the files it writes (checked by ffprobe and read
// back), the routing of sources into files, cancelling and answers of the wrong size.

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <limits>
#include <map>
#include <numbers>
#include <sstream>
#include <stdexcept>

#include "core/analysis/StemChunker.h"
#include "core/testing/TempDir.h"
#include "core/testing/ToolRun.h"
#include "platform/audio/SystemAudioFileOpener.h"
#include "platform/audio/tests/AudioTestSupport.h"
#include "platform/audio/tests/WavWriting.h"
#include "platform/ml/StemSeparator.h"
#include "platform/ml/tests/KnownStemModel.h"

using namespace cadrillo;
namespace fs = std::filesystem;

namespace {

using testsupport::KnownStemModel;

// A tone of 220 Hz and its octave per channel, at a level that leaves AAC room.
std::vector<std::vector<float>> tones(std::size_t channels, std::size_t frames, double rate) {
    // Channel c sounds at 220 × (c + 1) Hz, so a stereo take holds 220 and 440 Hz and a
    // four-channel one goes up to 880 Hz.
    std::vector<std::vector<float>> out(channels, std::vector<float>(frames));
    for (std::size_t c = 0; c < channels; ++c)
        for (std::size_t i = 0; i < frames; ++i)
            out[c][i] = static_cast<float>(
                0.3 * std::sin(2 * std::numbers::pi * 220.0 * static_cast<double>(c + 1) *
                               static_cast<double>(i) / rate));
    return out;
}

double rms(const std::vector<float>& samples) {
    double sum = 0;
    for (const float v : samples)
        sum += static_cast<double>(v) * v;
    // The divisor is at least 1, so an empty channel gives 0 instead of zero divided by zero.
    return std::sqrt(sum / static_cast<double>(std::max<std::size_t>(samples.size(), 1)));
}

std::map<std::string, std::string> probe(const fs::path& file) {
    return testsupport::ffprobeFacts(
        file.string(), "stream=codec_name,sample_rate,channels,bit_rate:format=duration");
}

// Fixture for the tests that run a whole separation. GoogleTest builds a new one for each test,
// but calls within one test share the model's run count and the progress list, so a test that
// counts them over several cases resets both.
class StemSeparation : public ::testing::Test {
  protected:
    fs::path take(const std::string& name, std::size_t channels, std::size_t frames,
                  std::uint32_t rate) {
        const auto file = dir / name;
        testsupport::writeFloatWAV(file, tones(channels, frames, rate), rate);
        return file;
    }

    // Writes into the out folder of the temporary directory and appends the reported values to
    // progress without clearing it. The model is handed over as a factory, so its runner is made
    // when the separator asks for it.
    std::vector<std::pair<StemPart, fs::path>> separate(const fs::path& file,
                                                        const std::vector<StemGroup>& groups,
                                                        std::stop_token stop = {}) {
        return StemSeparator::separate(
            file, groups, dir / "out", [this](double p) { progress.push_back(p); },
            [this] { return model.runner(); }, opener, stop);
    }

    testsupport::TempDir dir;
    KnownStemModel model;
    SystemAudioFileOpener opener;
    std::vector<double> progress;
    const std::vector<StemGroup> threeStems = {{StemPart::drums, {StemPart::drums}},
                                               {StemPart::bass, {StemPart::bass}},
                                               {StemPart::other, {StemPart::other}}};
};

TEST_F(StemSeparation, TakesOfAnyRateAndChannelCountGiveStereoStemsAt44100OfTheTakesLength) {
    struct Case {
        std::string name;
        std::size_t channels;
        std::uint32_t rate;
        double seconds;
    };
    for (const auto& c : std::vector<Case>{{"three-seconds.wav", 2, 44100, 3.0},
                                           {"mono.wav", 1, 44100, 3.0},
                                           {"high-rate.wav", 2, 48000, 3.0},
                                           {"four-channels.wav", 4, 44100, 2.0}}) {
        SCOPED_TRACE(c.name);
        model.runs = 0;
        progress.clear();
        // The folder is cleared so that a stem left by the case before cannot stand in for one
        // this case failed to write.
        fs::remove_all(dir / "out");
        const auto frames = static_cast<std::size_t>(c.seconds * c.rate);
        const auto written = separate(take(c.name, c.channels, frames, c.rate), threeStems);
        EXPECT_EQ(model.runs, 1);  // shorter than one segment
        ASSERT_EQ(written.size(), 3u);
        EXPECT_EQ(written[0], std::make_pair(StemPart::drums, dir / "out" / "drums.m4a"));
        EXPECT_EQ(written[2], std::make_pair(StemPart::other, dir / "out" / "other.m4a"));
        // The single segment brings progress to 0.95 and the finished files bring it to 1.0. The
        // whole list is compared, so an extra report in between would fail too.
        EXPECT_EQ(progress, (std::vector<double>{0.95, 1.0}));
        for (const auto& [part, file] : written) {
            const auto facts = probe(file);
            EXPECT_EQ(facts.at("codec_name"), "aac");
            EXPECT_EQ(facts.at("sample_rate"), "44100");
            EXPECT_EQ(facts.at("channels"), "2");
            EXPECT_NEAR(std::stod(facts.at("duration")), c.seconds, 0.03);
            const auto back = testsupport::decodeWithOurReader(file);
            // Lengths are counted at 44100 whatever the take's rate: 144000 frames at 48000 Hz
            // come back as about 132300. AAC codes blocks of 1024 samples, so the length may be
            // off by one block, plus 64 samples of slack.
            EXPECT_NEAR(static_cast<double>(back.frames()), c.seconds * 44100, 1024 + 64);
        }
        const auto drums = testsupport::decodeWithOurReader(written[0].second);
        const auto other = testsupport::decodeWithOurReader(written[2].second);
        // The shares come back as levels: other holds three times the drums' share.
        EXPECT_NEAR(rms(other.channels[0]) / rms(drums.channels[0]), 3.0, 0.15);
        if (c.channels == 1) {
            // Identical input on both sides gives identical channels, up to the encoder.
            double difference = 0;
            for (std::size_t i = 0; i < other.frames(); ++i)
                difference = std::max<double>(
                    difference, std::fabs(other.channels[0][i] - other.channels[1][i]));
            EXPECT_LT(difference, 0.01);
        }
    }
}

// A segment is 343980 frames long and the next begins 257985 frames later. Starts fall at 0,
// 257985, 515970 and so on, as long as they lie inside the take.
TEST_F(StemSeparation, ASegmentStartsEveryThreeQuartersOfASegment) {
    struct Case {
        std::size_t frames;
        int starts;
    };
    // These lengths sit at the edges: 257985 frames end just where a second start would fall, one
    // more frame makes that start count, and 515971 is one frame past twice the step.
    for (const auto& c : std::vector<Case>{{257985, 1}, {257986, 2}, {515971, 3}}) {
        SCOPED_TRACE(c.frames);
        model.runs = 0;
        progress.clear();
        const auto written =
            separate(take("take.wav", 2, c.frames, 44100), {{StemPart::other, {StemPart::other}}});
        EXPECT_EQ(model.runs, c.starts);
        // One report comes per segment and one for the end. The size is asserted first because the
        // next check reads the last entry but one.
        ASSERT_EQ(progress.size(), static_cast<std::size_t>(c.starts) + 1);
        EXPECT_DOUBLE_EQ(progress[progress.size() - 2], 0.95);
        EXPECT_DOUBLE_EQ(progress.back(), 1.0);
        const auto back = testsupport::decodeWithOurReader(written[0].second);
        EXPECT_NEAR(static_cast<double>(back.frames()), static_cast<double>(c.frames), 1024 + 64);
    }
}

TEST_F(StemSeparation, EachSourceGoesToTheFirstGroupThatListsItAndUnlistedOnesAreNeverMade) {
    // Other takes other and piano; a second group listing piano gets nothing of it.
    const auto written = separate(take("take.wav", 2, 44100, 44100),
                                  {{StemPart::vocals, {StemPart::vocals}},
                                   {StemPart::other, {StemPart::other, StemPart::piano}},
                                   {StemPart::piano, {StemPart::piano}}});
    // A group left without sources still gets its file, so three come back.
    ASSERT_EQ(written.size(), 3u);
    EXPECT_EQ(written[0].second.filename(), "vocals.m4a");
    const auto vocals = rms(testsupport::decodeWithOurReader(written[0].second).channels[0]);
    const auto other = rms(testsupport::decodeWithOurReader(written[1].second).channels[0]);
    const auto piano = rms(testsupport::decodeWithOurReader(written[2].second).channels[0]);
    // Both sources carry the same tone in step, so their levels add: 0.15 and 0.28 over the
    // vocals' 0.2 make 2.15. Without the piano the ratio would be 0.75.
    EXPECT_NEAR(other / vocals, (0.15 + 0.28) / 0.2, 0.1);
    EXPECT_LT(piano, 0.01 * vocals);
}

TEST_F(StemSeparation, ATakesOffsetReachesNoStem) {
    // Three seconds hold 660 and 1320 whole cycles of the two tones, so the tones average to zero
    // and a mean found in a stem points to the offset.
    auto channels = tones(2, 3 * 44100, 44100);
    for (auto& channel : channels)
        for (auto& v : channel)
            v += 0.25f;
    testsupport::writeFloatWAV(dir / "offset.wav", channels, 44100);
    for (const auto& [part, file] : separate(dir / "offset.wav", threeStems)) {
        SCOPED_TRACE(enumName(part));
        for (const auto& channel : testsupport::decodeWithOurReader(file).channels) {
            double sum = 0;
            for (const float v : channel)
                sum += v;
            EXPECT_NEAR(sum / static_cast<double>(channel.size()), 0.0, 0.005);
        }
    }
}

TEST_F(StemSeparation, NoGroupsStillMakesTheFolderAndReportsTheEnd) {
    EXPECT_TRUE(separate(take("take.wav", 2, 44100, 44100), {}).empty());
    EXPECT_TRUE(fs::is_directory(dir / "out"));
    // Even with nothing to write the last report is 1.0, so a caller can rely on it as the end.
    EXPECT_EQ(progress.back(), 1.0);
}

TEST_F(StemSeparation, AStopBeforeASegmentOrBeforeTheFilesEndsWithCancelledAndNoFile) {
    const auto file = take("take.wav", 2, 300000, 44100);  // two segments
    {
        std::stop_source stop;
        // The request arrives while the first segment runs. That run finishes, the second does not
        // begin, and the output folder is not there afterwards.
        model.onRun = [&](int run) {
            if (run == 1) stop.request_stop();
        };
        EXPECT_THROW(separate(file, threeStems, stop.get_token()), Cancelled);
        EXPECT_EQ(model.runs, 1);
        EXPECT_FALSE(fs::exists(dir / "out"));
    }
    {
        // Stopped while the first file is written: it stays, the second is never made.
        std::stop_source stop;
        // The hook still refers to the stop source of the block above, which is gone by now, so it
        // must be cleared before the model runs again.
        model.onRun = {};
        const auto stopping = [&](double p) {
            progress.push_back(p);
            // The value 0.95 is reported once the last segment is done. The exact comparison
            // matters: a slightly different value would request no stop, and the expected
            // exception would not come.
            if (p == 0.95) stop.request_stop();
        };
        EXPECT_THROW(StemSeparator::separate(
                         file, threeStems, dir / "late", stopping,
                         [this] { return model.runner(); }, opener, stop.get_token()),
                     Cancelled);
        EXPECT_FALSE(fs::exists(dir / "late" / "drums.m4a"));
    }
}

TEST_F(StemSeparation, AFailureWhileTheFilesAreUnderWayLeavesNoneAndOlderFilesWhole) {
    const auto file = take("take.wav", 2, 600000, 44100);  // three segments
    struct Case {
        std::string name;
        std::function<void(KnownStemModel&)> set;
        std::string error;
    };
    // The first case fails while drums, share 0, is encoded. The second fails in the last of the
    // three segments, which start at 0, 257985 and 515970, so earlier ones have already been
    // processed.
    for (const auto& c : std::vector<Case>{
             // The encoder refuses samples that are not numbers, in the first segment already.
             {"an encoder fails",
              [](KnownStemModel& m) { m.shares[0] = std::numeric_limits<float>::quiet_NaN(); },
              "The file “drums.m4a” couldn't be written (encoding: Invalid argument)."},
             {"the model fails in a later segment",
              [](KnownStemModel& m) {
                  m.onRun = [](int run) {
                      if (run == 3) throw std::runtime_error("the model gave up");
                  };
              },
              "the model gave up"}}) {
        SCOPED_TRACE(c.name);
        const auto folder = dir / "kept";
        fs::remove_all(folder);
        fs::create_directories(folder);
        // The older file has the name of a stem this run is to write. The temporary stream closes
        // at the end of the statement, so its text is written out before the separator starts.
        std::ofstream(folder / "bass.m4a") << "an older split";
        // The case has a model of its own, so a broken share or hook does not carry over to the
        // next.
        KnownStemModel failing;
        c.set(failing);
        try {
            StemSeparator::separate(
                file, threeStems, folder, {}, [&failing] { return failing.runner(); }, opener);
            ADD_FAILURE() << "no failure";
        } catch (const std::exception& error) {
            EXPECT_EQ(std::string(error.what()), c.error);
        }
        std::vector<std::string> left;
        for (const auto& entry : fs::directory_iterator(folder))
            left.push_back(entry.path().filename().string());
        // The whole folder is compared, so a leftover temporary file would show up as well as a
        // finished stem.
        EXPECT_EQ(left, std::vector<std::string>{"bass.m4a"});
        std::ifstream in(folder / "bass.m4a");
        const std::string older(std::istreambuf_iterator<char>(in), {});
        // With EXPECT_TRUE a failure prints a byte count and not the contents of an audio file.
        EXPECT_TRUE(older == "an older split") << "bass.m4a now holds " << older.size() << " bytes";
    }
}

TEST_F(StemSeparation, AnswersAndTakesThatDoNotFitFailWithTheirTexts) {
    const auto file = take("take.wav", 2, 44100, 44100);
    struct Case {
        std::string name;
        std::function<void(KnownStemModel&)> set;
    };
    // An answer of 4127760 wave values fits, 12 times the segment of 343980 frames, so one value
    // either way has to be refused.
    for (const auto& c : std::vector<Case>{
             {"one wave value short", [](KnownStemModel& m) { m.waveValues = 4127759; }},
             {"one wave value over", [](KnownStemModel& m) { m.waveValues = 4127761; }},
             {"five sources of spectrum", [](KnownStemModel& m) { m.spectrogramFactor = 5; }}}) {
        SCOPED_TRACE(c.name);
        KnownStemModel wrong;
        c.set(wrong);
        try {
            StemSeparator::separate(
                file, threeStems, dir / "bad", {}, [&wrong] { return wrong.runner(); }, opener);
            ADD_FAILURE() << "no failure";
        } catch (const StemSeparator::BadOutput& error) {
            EXPECT_STREQ(error.what(), "The part splitter gave an unexpected answer.");
        }
    }

    // The first file has no bytes, the second has bytes that are no audio, and missing.wav is not
    // created at all. The three share one error type and text.
    std::ofstream(dir / "empty.wav").close();
    std::ofstream(dir / "noise.wav") << "not audio at all";
    for (const auto* name : {"empty.wav", "noise.wav", "missing.wav"}) {
        SCOPED_TRACE(name);
        try {
            separate(dir / name, threeStems);
            ADD_FAILURE() << "no failure";
        } catch (const StemSeparator::Unreadable& error) {
            EXPECT_EQ(std::string(error.what()),
                      "“" + std::string(name) +
                          "” couldn't be read. If it's still downloading, wait for it and try "
                          "again.");
        }
    }
}

TEST(StemStatistics, MeanAndDeviationUseTheSampleDivisor) {
    struct Case {
        std::vector<float> values;
        float mean, deviation;
    };
    // The squared distances are divided by n - 1: for 1 to 4 they sum to 5, and the root of 5 / 3
    // is 1.29. A single value would divide by zero, and 0 is expected there.
    for (const auto& c : std::vector<Case>{
             {{1, 2, 3, 4}, 2.5f, 1.2909944f}, {{5}, 5, 0}, {{-2, 2}, 0, 2.8284271f}}) {
        const auto s = StemSeparator::meanAndDeviation(c.values);
        EXPECT_FLOAT_EQ(s.mean, c.mean);
        EXPECT_NEAR(s.deviation, c.deviation, 1e-6);
    }
}

}  // namespace
