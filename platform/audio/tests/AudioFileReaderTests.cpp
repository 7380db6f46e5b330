// The same sox-made tone stored as WAV, AIFF, CAF (24-bit), MP3 and M4A, read by our
// readers and compared with what sox and ffmpeg decode from the same files.

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "core/analysis/AudioFileError.h"
#include "core/analysis/AudioFileOpening.h"
#include "core/testing/TempDir.h"
#include "platform/audio/tests/AudioTestSupport.h"

using namespace cadrillo;
using namespace cadrillo::testsupport;

namespace {

class AudioFiles : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        folder_ = std::make_unique<TempDir>();
        const auto base = path("tone24.wav");
        // Left 440 Hz, right 660 Hz, 1.5 s at 44.1 kHz.
        mustRun("sox -n -r 44100 -c 2 -b 24 -e signed-integer " + quoted(base) +
                " synth 1.5 sine 440 sine 660 gain -6");
        mustRun("sox " + quoted(base) + " -b 16 " + quoted(path("tone.wav")));
        mustRun("sox " + quoted(path("tone.wav")) + " " + quoted(path("tone.aiff")));
        mustRun("sox " + quoted(base) + " -b 24 " + quoted(path("tone.caf")));
        mustRun("sox " + quoted(base) + " -C 192 " + quoted(path("tone.mp3")));
        mustRun("ffmpeg -loglevel error -y -i " + quoted(base) + " -c:a aac -b:a 192k " +
                quoted(path("tone.m4a")));
    }
    static void TearDownTestSuite() { folder_.reset(); }

    static std::filesystem::path path(const std::string& name) { return folder_->path() / name; }

    // Interleaved float samples as a tool decodes them.
    static std::vector<float> soxDecode(const std::filesystem::path& file) {
        return floatsFrom(mustRun("sox " + quoted(file) + " -t f32 -"));
    }
    static std::vector<float> ffmpegDecode(const std::filesystem::path& file) {
        return floatsFrom(mustRun("ffmpeg -loglevel error -i " + quoted(file) + " -f f32le -"));
    }

    static std::unique_ptr<TempDir> folder_;
};

std::unique_ptr<TempDir> AudioFiles::folder_;

struct Difference {
    double largest = 0;
    double rms = 0;
};

// Our planar decode, from frame `lag` on, against interleaved reference samples, over
// the frames both have.
Difference compare(const DecodedAudio& ours, const std::vector<float>& reference,
                   std::size_t lag = 0) {
    const std::size_t channels = ours.channels.size();
    const std::size_t frames = std::min(ours.frames() - lag, reference.size() / channels);
    Difference d;
    double sum = 0;
    for (std::size_t f = 0; f < frames; ++f)
        for (std::size_t c = 0; c < channels; ++c) {
            double e = ours.channels[c][f + lag] - reference[f * channels + c];
            d.largest = std::max(d.largest, std::fabs(e));
            sum += e * e;
        }
    d.rms = std::sqrt(sum / static_cast<double>(frames * channels));
    return d;
}

// The signal-to-noise ratio in dB of our decode against the original over 4096 frames
// from its middle, at the encoder delay (up to about two thousand frames) that fits best.
double bestSNR(const DecodedAudio& ours, const std::vector<float>& original) {
    constexpr std::size_t from = 30000, span = 4096;
    double signal = 0;
    for (std::size_t i = 2 * from; i < 2 * (from + span); ++i)
        signal += double(original[i]) * original[i];
    double best = 1e300;
    for (std::size_t lag = 0; lag <= 2500; ++lag) {
        double noise = 0;
        for (std::size_t f = from; f < from + span; ++f)
            for (std::size_t c = 0; c < 2; ++c) {
                double e = ours.channels[c][f + lag] - original[2 * f + c];
                noise += e * e;
            }
        best = std::min(best, noise);
    }
    return 10 * std::log10(signal / best);
}

}  // namespace

TEST_F(AudioFiles, EveryFormatDecodesLikeSoxOrFFmpeg) {
    struct Case {
        const char* file;
        bool compressed;
        double largest;  // allowed difference from the tool's decode
    };
    for (const auto& c : std::vector<Case>{{"tone.wav", false, 1e-6},
                                           {"tone.aiff", false, 1e-6},
                                           {"tone.caf", false, 1e-6},
                                           {"tone.mp3", true, 1e-3},
                                           {"tone.m4a", true, 1e-3}}) {
        SCOPED_TRACE(c.file);
        const auto file = path(c.file);
        const auto ours = decodeWithOurReader(file);
        EXPECT_EQ(ours.sampleRate, 44100);
        ASSERT_EQ(ours.channels.size(), 2u);
        const auto reference = c.compressed ? ffmpegDecode(file) : soxDecode(file);
        if (c.compressed) {
            // Without gapless information in the file the codec's delay and padding stay
            // (up to about two MP3 frames); ffmpeg keeps the AAC padding we cut at the
            // stated length.
            EXPECT_NEAR(static_cast<double>(ours.frames()), 66150, 2 * 1152);
            EXPECT_LE(ours.frames(), reference.size() / 2);
        } else {
            EXPECT_EQ(ours.frames(), 66150u);
            EXPECT_EQ(ours.frames(), reference.size() / 2);
        }
        auto d = compare(ours, reference);
        EXPECT_LE(d.largest, c.largest);
        // And the tone itself: left at 440 Hz, right at 660 Hz, at half scale.
        auto original = soxDecode(path("tone24.wav"));
        if (c.compressed)
            EXPECT_GT(bestSNR(ours, original), 25);
        else
            // The 16-bit copies were dithered: within two steps.
            EXPECT_LT(compare(ours, original).largest, 2.0 / 32768);
    }
}

TEST_F(AudioFiles, ReadsInBlocksAndSeeks) {
    SystemAudioFileOpener opener;
    for (const char* name : {"tone.caf", "tone.m4a", "tone.mp3"}) {
        SCOPED_TRACE(name);
        const auto whole = decodeWithOurReader(path(name));
        auto reader = opener.openForReading(path(name));
        EXPECT_EQ(reader->position(), SampleFrames(0));
        AudioBlock small(2, 1000);
        EXPECT_EQ(reader->read(small), 1000u);
        EXPECT_EQ(reader->position(), SampleFrames(1000));
        EXPECT_EQ(small.channel(1)[999], whole.channels[1][999]);
        reader->seek(SampleFrames(40000));
        EXPECT_EQ(reader->read(small), 1000u);
        EXPECT_EQ(std::as_const(small).channel(0)[0], whole.channels[0][40000]);
        reader->seek(SampleFrames(10));  // backwards
        reader->read(small);
        EXPECT_EQ(std::as_const(small).channel(0)[0], whole.channels[0][10]);
        reader->seek(SampleFrames(1'000'000));  // clamped to the end
        EXPECT_EQ(reader->position(), reader->length());
        EXPECT_EQ(reader->read(small), 0u);
        AudioBlock wrong(1, 100);
        reader->seek(SampleFrames(0));
        EXPECT_THROW(reader->read(wrong), AudioFileError);
    }
}

TEST_F(AudioFiles, BrokenAndFakeFilesGiveClearErrors) {
    SystemAudioFileOpener opener;
    writeFile(path("notes.wav"), "These are my lyrics, not audio.\n");
    writeFile(path("notes.m4a"), "These are my lyrics, not audio.\n");
    const auto wav = readFile(path("tone.wav"));
    writeFile(path("header.wav"), wav.substr(0, 30));
    writeFile(path("half.wav"), wav.substr(0, wav.size() / 2));
    const auto m4a = readFile(path("tone.m4a"));
    writeFile(path("half.m4a"), m4a.substr(0, m4a.size() / 2));
    const auto mp3 = readFile(path("tone.mp3"));
    writeFile(path("half.mp3"), mp3.substr(0, mp3.size() / 2));

    for (const char* name : {"notes.wav", "notes.m4a", "header.wav", "half.m4a"}) {
        SCOPED_TRACE(name);
        try {
            decodeWithOurReader(path(name));
            ADD_FAILURE() << "opened";
        } catch (const AudioFileError& e) {
            EXPECT_EQ(e.file(), name);
            EXPECT_GT(std::string(e.what()).size(), 5u) << e.what();
            std::printf("%s: %s\n", name, e.what());
        }
    }
    // A recording cut short reads as far as it goes.
    // 16-bit stereo after a 44-byte header.
    EXPECT_EQ(decodeWithOurReader(path("half.wav")).frames(), (wav.size() / 2 - 44) / 4);
    auto halfMP3 = decodeWithOurReader(path("half.mp3"));
    EXPECT_NEAR(static_cast<double>(halfMP3.frames()), 33075, 2400);

    EXPECT_THROW(opener.openForReading(path("missing.wav")), std::filesystem::filesystem_error);
    EXPECT_THROW(opener.openForReading(folder_->path()), std::filesystem::filesystem_error);
    writeFile(path("empty.wav"), "");
    EXPECT_THROW(AudioFileOpening::open(path("empty.wav"), opener),
                 AudioFileOpening::StillArriving);
}
