/*
 * Has sox write real audio files, reads them back through the libsndfile reader and compares
 * rates, channel counts, lengths and sample values with what was asked for. The last test goes
 * further: a JSON description names the audio, the loader cuts it into samples, and a sampler
 * plays one of them. Each test works in a temporary folder of its own.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <numbers>

#include "core/render/SampleBank.h"
#include "core/render/SampleData.h"
#include "core/render/SoundSampler.h"
#include "core/testing/TempDir.h"
#include "platform/audio/SndfileSampleFileReader.h"

using namespace cadrillo;
using testsupport::TempDir;
using testsupport::writeFile;

namespace {

// Makes an audio file with sox, as another program would.
void soxMake(const std::filesystem::path& file, const std::string& format,
             const std::string& effects) {
    // `-n` means no input file, so the sound comes from the synth effect alone. The single quotes
    // keep a path with spaces in one piece.
    const std::string command =
        "sox -n " + format + " '" + file.string() + "' " + effects + " 2>/dev/null";
    // A fatal assertion leaves only this helper; the calling test carries on and then fails at its
    // read as well.
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
}

}  // namespace

TEST(SndfileSampleFileReader, ReadsChannelsAsFloats) {
    TempDir dir;
    soxMake(dir / "tone.wav", "-r 48000 -c 2 -b 24 -e signed-integer",
            "synth 0.1 sine 440 sine 880 vol 0.5");
    const auto contents = SndfileSampleFileReader().read(dir / "tone.wav");
    EXPECT_EQ(contents.rate, 48000);
    ASSERT_EQ(contents.channels.size(), 2u);
    EXPECT_EQ(contents.frames(), 4800u);
    EXPECT_EQ(contents.channels[1].size(), 4800u);
    // Each channel has its own frequency, so swapped or mixed channels would miss these values.
    // The sines start at phase zero, which makes frame i simply time i / 48000.
    for (std::size_t i : {10u, 1000u, 4000u}) {
        const double t = static_cast<double>(i) / 48000;
        EXPECT_NEAR(contents.channels[0][i], 0.5 * std::sin(2 * std::numbers::pi * 440 * t), 1e-3)
            << i;
        EXPECT_NEAR(contents.channels[1][i], 0.5 * std::sin(2 * std::numbers::pi * 880 * t), 1e-3)
            << i;
    }

    soxMake(dir / "mono.aiff", "-r 22050 -c 1 -b 16", "synth 0.01 square 100 vol 0.25");
    const auto mono = SndfileSampleFileReader().read(dir / "mono.aiff");
    EXPECT_EQ(mono.rate, 22050);
    EXPECT_EQ(mono.channels.size(), 1u);
    // 0.01 s at 22050 Hz is 220.5 frames; the half frame is dropped.
    EXPECT_EQ(mono.frames(), 220u);
}

TEST(SndfileSampleFileReader, RefusesWhatIsNotAudio) {
    TempDir dir;
    writeFile(dir / "fake.wav", "RIFF but not really");
    EXPECT_THROW(SndfileSampleFileReader().read(dir / "fake.wav"), std::runtime_error);
    EXPECT_THROW(SndfileSampleFileReader().read(dir / "absent.wav"), std::runtime_error);
}

TEST(SndfileSampleFileReader, LoadsAnInstrumentWhoseDescriptionNamesItsAudio) {
    TempDir dir;
    // A stereo file at 48 kHz whose spans count at 44.1 kHz.
    soxMake(dir / "kit.wav", "-r 48000 -c 2 -b 16", "synth 0.5 sine 200 sine 300 vol 0.5");
    // Spans are scaled from their own rate to the file's: 4410 at 44100 is 0.1 s, or 4800 frames
    // at 48000, and 11025 is 0.25 s, or frame 12000. The end at 99999 lies beyond the file's 24000
    // frames.
    writeFile(dir / "standardKit.json", R"({"audio":"kit.wav","samples":[
        {"start":0,"end":4410,"rate":44100},{"start":11025,"end":99999,"rate":44100}],
        "zones":[{"keyLo":36,"keyHi":36,"sample":0,"root":36,"oneShot":true},
                 {"keyLo":38,"keyHi":38,"sample":1,"root":38,"oneShot":true}]})");
    const SndfileSampleFileReader reader;
    auto sound = LoadedSound::load(dir.path(), InstrumentPreset::standardKit, reader);
    ASSERT_EQ(sound.data.channels.size(), 2u);
    // The first index picks the sample, the second the channel, the third the frame.
    EXPECT_EQ(sound.data.channels[0].size(), 2u);
    EXPECT_EQ(sound.data.channels[0][0].size(), 4800u);
    EXPECT_EQ(sound.data.channels[1][0].size(), 24000u - 12000u);  // cut at the file's end
    EXPECT_DOUBLE_EQ(sound.data.rates[0], 48000);

    // It plays: the kick's first frames come out as read, stereo, at the file's own rate.
    const auto expected = sound.data.channels[0];
    SoundSampler sampler(std::make_shared<SampleBank>(std::move(sound)), 48000);
    // Key 36 is the zone's root and the sampler runs at the file's rate, so no pitch or rate
    // change alters the frames.
    sampler.noteOn(36, 127, SampleFrames(0), SampleFrames(100), 1, 0, 0);
    std::vector<float> left(64), right(64);
    sampler.render(left.data(), right.data(), SampleFrames(64));
    // Frame 20 is compared because a sine's frame 0 is zero and would match silence too.
    EXPECT_FLOAT_EQ(left[20], expected[0][20]);
    EXPECT_FLOAT_EQ(right[20], expected[1][20]);

    // The description stays valid and only the audio is spoilt, so the failure must come from
    // reading the audio file.
    writeFile(dir / "kit.wav", "broken");
    try {
        LoadedSound::load(dir.path(), InstrumentPreset::standardKit, reader);
        ADD_FAILURE();
    } catch (const SoundLoadError& e) {
        EXPECT_EQ(e.kind(), SoundLoadError::Kind::unreadable);
        EXPECT_STREQ(e.what(), "Couldn't read the Standard Kit sound.");
    }
}
