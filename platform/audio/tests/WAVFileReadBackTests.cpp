// The WAV writer's files as sox and libsndfile read them.

#include <gtest/gtest.h>

#include <cmath>
#include <sstream>

#include "core/analysis/WAVFile.h"
#include "core/testing/TempDir.h"
#include "platform/audio/SndfileAudioFileReader.h"
#include "platform/audio/tests/AudioTestSupport.h"

using namespace cadrillo;
using namespace cadrillo::testsupport;

// Encodes a generated signal in three combinations of channels, rate and bit depth, writes it to a
// temporary file and checks it through two independent decoders. The header fields are compared
// first, then the sample values, which may differ by one and a half quantisation steps.
TEST(WAVFileReadBack, SoxAndLibsndfileReadTheSameFrames) {
    struct Case {
        std::int64_t channels, rate, bits;
    };
    for (const auto& c : {Case{1, 22050, 16}, Case{2, 44100, 24}, Case{2, 48000, 16}}) {
        const std::size_t frames = 1000;
        // Samples are interleaved: frame f of channel ch sits at f * channels + ch.
        std::vector<float> samples(frames * static_cast<std::size_t>(c.channels));
        for (std::size_t i = 0; i < samples.size(); ++i)
            samples[i] = 0.9f * static_cast<float>(std::sin(0.01 * static_cast<double>(i)));
        // Both ends of the range are covered. With steps of 1/32768, 16 bits reach only
        // 32767/32768 at the top, so +1.0 comes back one step low, within the tolerance.
        samples[0] = 1.0f;
        samples[1] = -1.0f;
        const auto bytes = WAVFile::encode(samples, c.channels, c.rate, c.bits);
        TempDir dir;
        const auto file = dir.path() / "take.wav";
        writeFile(file, std::string(bytes.begin(), bytes.end()));

        auto soxi = [&](const char* flag) {
            return mustRun("soxi " + std::string(flag) + " " + quoted(file));
        };
        // The count is per channel, so stereo also gives 1000, not 2000.
        EXPECT_EQ(std::stoll(soxi("-s")), static_cast<long long>(frames));
        EXPECT_EQ(std::stoll(soxi("-c")), c.channels);
        EXPECT_EQ(std::stoll(soxi("-r")), c.rate);
        EXPECT_EQ(std::stoll(soxi("-b")), c.bits);

        const auto decoded = decodeWithOurReader(file);  // libsndfile for WAV
        // The sizes are asserted before the loops, which index by them.
        ASSERT_EQ(decoded.frames(), frames);
        ASSERT_EQ(decoded.channels.size(), static_cast<std::size_t>(c.channels));
        EXPECT_EQ(decoded.sampleRate, static_cast<double>(c.rate));
        const double step = c.bits == 24 ? 1.0 / 8388608 : 1.0 / 32768;
        for (std::size_t f = 0; f < frames; ++f)
            for (std::size_t ch = 0; ch < decoded.channels.size(); ++ch)
                ASSERT_NEAR(decoded.channels[ch][f], samples[f * decoded.channels.size() + ch], 1.5 * step)
                    << f << " " << ch;

        // sox decodes the same sample values.
        const auto raw = floatsFrom(mustRun("sox " + quoted(file) + " -t f32 -e floating-point -"));
        // The raw output is interleaved like the input, so the two compare index by index.
        ASSERT_EQ(raw.size(), samples.size());
        for (std::size_t i = 0; i < raw.size(); ++i)
            ASSERT_NEAR(raw[i], samples[i], 1.5 * step) << i;
    }
}
