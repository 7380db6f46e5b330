/*
 * Exercises NoteFinder from a file on disk to the notes it finds. The fixture's tests write or
 * render a WAV into a temporary folder, have readSamples or findNotes open it through the counting
 * opener, and compare samples, notes or the error text with what was written. The opener's count
 * grows over a whole test, so a test that looks at it has to reset it between calls. The
 * readFloats tests need neither file nor model: they hand over arrays in memory.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <limits>
#include <numbers>

#include "core/analysis/NoteModelFrames.h"
#include "core/analysis/NoteScore.h"
#include "core/model/MIDIFile.h"
#include "core/testing/TempDir.h"
#include "platform/audio/SystemAudioFileOpener.h"
#include "platform/audio/tests/AudioTestSupport.h"
#include "platform/audio/tests/WavWriting.h"
#include "platform/ml/NoteFinder.h"
#include "platform/ml/NoteTranscriptionModel.h"
#include "platform/ml/Resampling.h"

using namespace cadrillo;
using namespace cadrillo::testsupport;

namespace {

const auto modelFolder = std::filesystem::path(CADRILLO_SOURCE_DIR) / "resources" /
                         NoteTranscriptionModel::resourceFolder;

// The system's opener, counting the files it opens.
class CountingOpener : public AudioFileOpener {
  public:
    std::unique_ptr<AudioFileReader> openForReading(
        const std::filesystem::path& file) const override {
        // Counted before the system's opener runs, so an attempt that fails counts as well.
        ++opened;
        return system.openForReading(file);
    }
    mutable int opened = 0;
    SystemAudioFileOpener system;
};

std::vector<float> tone(double hertz, std::size_t frames, double rate, float level = 0.5f) {
    std::vector<float> out(frames);
    for (std::size_t i = 0; i < frames; ++i)
        out[i] = level * static_cast<float>(std::sin(2 * std::numbers::pi * hertz * i / rate));
    return out;
}

struct NoteFinderTest : ::testing::Test {
    TempDir dir;
    CountingOpener opener;
};

}  // namespace

TEST_F(NoteFinderTest, AOneSecondFileIsOneWindowOf86Frames) {
    // One second at 44,100 Hz halves to 22,050 samples at the model's rate; 86 frames over them
    // are about 256 samples each. Both channels hold the same tone, so their mean keeps the level
    // of 0.5.
    writeFloatWAV(dir / "a.wav", {tone(440, 44100, 44100), tone(440, 44100, 44100)}, 44100);
    const auto samples = NoteFinder::readSamples(dir / "a.wav", NoteFinder::Channels::mix, opener);
    ASSERT_TRUE(samples);
    EXPECT_EQ(samples->size(), 22050u);
    // The tone survives the conversion at its level.
    float loudest = 0;
    // Some 2,000 samples at either end are left out, where the resampling filter meets the tone's
    // abrupt start and stop.
    for (std::size_t i = 2000; i < 20000; ++i)
        loudest = std::max(loudest, std::abs((*samples)[i]));
    EXPECT_NEAR(loudest, 0.5f, 0.01f);
    NoteTranscriptionModel model(modelFolder);
    EXPECT_EQ(NoteModelFrames::transcribe(*samples, model).frames.count, 86);
}

TEST_F(NoteFinderTest, FilesWithoutFramesOrAudioAreUnreadableByName) {
    writeFloatWAV(dir / "empty.wav", {std::vector<float>{}}, 44100);
    std::ofstream(dir / "text.wav") << "not audio";
    for (const auto* name : {"empty.wav", "text.wav", "gone.wav"}) {
        try {
            NoteFinder::readSamples(dir / name, NoteFinder::Channels::mix, opener);
            ADD_FAILURE() << name;
        } catch (const NoteFinder::Unreadable& e) {
            // The text names the file alone, without its folder, although readSamples is given the
            // whole path.
            EXPECT_EQ(std::string(e.what()), "“" + std::string(name) +
                                                 "” couldn't be read. If it's still downloading, "
                                                 "wait for it and try again.");
        }
    }
}

TEST_F(NoteFinderTest, SidesNeedTwoChannelsThatDifferEnough) {
    const auto a = tone(300, 22050, 22050), b = tone(500, 22050, 22050, 0.05f);
    // The side of this pair is (a - nearlyA) / 2 = -0.1 b, a tone of level 0.005 beside a mid near
    // 0.5: about 0.01 % of the energy, so the file is treated as having no sides.
    std::vector<float> nearlyA(a);
    for (std::size_t i = 0; i < a.size(); ++i)
        nearlyA[i] = a[i] + 0.2f * b[i];  // side energy well under 5 % of mid
    // The files are at the model's rate already, so sample 1000 as read can be held against
    // a[1000] and b[1000].
    writeFloatWAV(dir / "mono.wav", {a}, 22050);
    writeFloatWAV(dir / "same.wav", {a, nearlyA}, 22050);
    // Tones of 300 and 500 Hz don't correlate over a whole second, so mid and side carry equal
    // energy here, far over the limit.
    writeFloatWAV(dir / "wide.wav", {a, b}, 22050);
    using NoteFinder::Channels;
    EXPECT_FALSE(NoteFinder::readSamples(dir / "mono.wav", Channels::sides, opener));
    EXPECT_FALSE(NoteFinder::readSamples(dir / "same.wav", Channels::sides, opener));
    const auto sides = NoteFinder::readSamples(dir / "wide.wav", Channels::sides, opener);
    ASSERT_TRUE(sides);
    EXPECT_NEAR((*sides)[1000], (a[1000] - b[1000]) * 0.5f, 1e-3f);
    const auto mix = NoteFinder::readSamples(dir / "wide.wav", Channels::mix, opener);
    EXPECT_NEAR((*mix)[1000], (a[1000] + b[1000]) * 0.5f, 1e-3f);
}

TEST_F(NoteFinderTest, BassAndGuitarReadTheFileTwiceOthersOnce) {
    writeFloatWAV(dir / "low.wav", {tone(82.4, 44100, 44100)}, 44100);
    struct Case {
        NoteSource source;
        int reads;
    };
    for (const auto& c :
         {Case{NoteSource::ofStem(StemPart::bass), 2},
          Case{NoteSource::ofStem(StemPart::guitar), 2},
          Case{NoteSource::ofStem(StemPart::vocals), 1}, Case{NoteSource::whole(), 1}}) {
        // The four cases share the fixture's opener, so each starts its count from zero.
        opener.opened = 0;
        std::vector<double> progress;
        const auto notes = NoteFinder::findNotes(dir / "low.wav", c.source, modelFolder, opener, {},
                                                 [&](double p) { progress.push_back(p); });
        EXPECT_EQ(opener.opened, c.reads) << c.source.text();
        EXPECT_EQ(progress, std::vector<double>{1.0});
        for (std::size_t i = 1; i < notes.size(); ++i)
            EXPECT_LE(notes[i - 1].startFrame, notes[i].startFrame);
    }
}

TEST_F(NoteFinderTest, APianoClipFromFluidSynthMeetsTheOnsetFloor) {
    // A melody ending on a chord, a note every 0.3 s; at 60 quarters a minute a quarter
    // is a second.
    const int written[][3] = {{60, 0, 0},  {64, 1, 0},  {67, 2, 0},  {72, 3, 2},
                              {71, 5, 0},  {69, 6, 0},  {67, 7, 2},  {65, 9, 0},
                              {64, 10, 0}, {62, 11, 0}, {60, 12, 4}, {55, 12, 4}};
    MIDIFile::Track piano;
    std::vector<TimedPitch> truth;
    // Each row is pitch, step and extra length in tenths of a second. {72, 3, 2} starts at 0.25 +
    // 0.9 = 1.15 s and lasts 0.45 s, to 1.6 s, before the next note at step 5, 1.75 s.
    for (const auto& [pitch, step, held] : written) {
        const double start = 0.25 + step * 0.3, length = 0.25 + held * 0.1;
        piano.notes.emplace_back(static_cast<std::uint8_t>(pitch), QuarterNotes(start),
                                 QuarterNotes(length), 90);
        truth.push_back({Seconds(start), Seconds(start + length), pitch});
    }
    const auto bytes =
        MIDIFile(960, QuarterTempo(60.0), TimeSignature::fourFour, {piano}).encoded();
    const auto wav = dir / "piano.wav";
    renderWithFluidSynth(std::string(bytes.begin(), bytes.end()), wav);
    std::vector<TimedPitch> found;
    for (const auto& n : NoteFinder::findNotes(wav, NoteSource::whole(), modelFolder, opener))
        found.push_back({n.startTime(), n.endTime(), n.pitch});
    // The tolerance is 50 ms. The F-measure joins precision and recall: with 12 notes written and
    // 12 found, ten matches give 0.83 and pass, nine give 0.75 and fail.
    const auto score = NoteScore::score(found, truth, Seconds(0.05));
    EXPECT_GE(score.fMeasure, 0.8)
        << "precision " << score.precision << ", recall " << score.recall;
}

// A take that ends in silence, as FluidSynth renders a song and a bounce leaves it: two bars
// of a lead over a bass from one second in, all quiet from 5.5 s to the end at 7.9 s. The
// last window holds nothing but the render's faint noise, which the model, scaling each
// window to its own range, once read as a short bass note.
TEST_F(NoteFinderTest, ATakeEndingInSilenceHasNoNoteAfterItsMusic) {
    MIDIFile::Track lead{std::nullopt, 0, 0, {}, {}};
    MIDIFile::Track bass{std::nullopt, 1, 33, {}, {}};
    const int leadPitches[] = {72, 74, 76, 77, 79, 77, 76, 74};
    // At 120 BPM a quarter is half a second: the lead starts at 1 s, and its last note runs from
    // 4.5 s to 4.95 s, just after the last bass note ends at 4.9 s.
    for (int i = 0; i < 8; ++i)
        lead.notes.emplace_back(static_cast<std::uint8_t>(leadPitches[i]), QuarterNotes(2 + i),
                                QuarterNotes(0.9), 100);
    const int bassPitches[] = {36, 43, 41, 43};
    for (int i = 0; i < 4; ++i)
        bass.notes.emplace_back(static_cast<std::uint8_t>(bassPitches[i]), QuarterNotes(2 + 2 * i),
                                QuarterNotes(1.8), 110);
    const auto bytes =
        MIDIFile(960, QuarterTempo(120.0), TimeSignature::fourFour, {lead, bass}).encoded();
    const auto wav = dir / "take.wav";
    renderWithFluidSynth(std::string(bytes.begin(), bytes.end()), wav);
    const auto samples = NoteFinder::readSamples(wav, NoteFinder::Channels::mix, opener);
    ASSERT_TRUE(samples);
    ASSERT_GT(samples->size(), 7 * 22050u) << "the render's quiet end holds a whole window";

    const auto found = NoteFinder::findNotes(wav, NoteSource::whole(), modelFolder, opener);
    // Without a note the loop below would have nothing to check and would pass.
    ASSERT_FALSE(found.empty());
    // The last written note ends at 4.95 s, so this limit leaves 0.55 s for its sound to die away.
    for (const auto& n : found)
        EXPECT_LT(n.endTime().value(), 5.5)
            << "pitch " << n.pitch << " at " << n.startTime().value();
}

TEST(NoteFinderFloats, FlattensStridedFloat32AndFloat16ArraysInsideTheirData) {
    // A [2, 3, 2] array stored with padded rows: strides 8, 2, 1 in 16 elements.
    std::vector<float> padded(16, -1.0f);
    // Padding keeps -1, which is not among the values 0 to 11, so an element taken from it would
    // show in the comparison.
    std::vector<std::uint16_t> halves(16, 0xBC00);  // -1 in half precision
    std::vector<float> expected;
    for (int a = 0; a < 2; ++a)
        for (int b = 0; b < 3; ++b)
            for (int c = 0; c < 2; ++c) {
                const int value = a * 6 + b * 2 + c;
                padded[static_cast<std::size_t>(a * 8 + b * 2 + c)] = static_cast<float>(value);
                // Whole numbers up to 2048 are exact in half precision.
                const std::uint16_t bits =
                    value == 0
                        ? 0
                        : static_cast<std::uint16_t>(
                              ((15 + static_cast<int>(std::floor(std::log2(value)))) << 10) |
                              ((value << 10 >> static_cast<int>(std::floor(std::log2(value)))) &
                               0x3FF));
                // The half is put together by hand: exponent 15 + floor(log2(value)), then the
                // value shifted until its leading one sits at bit 10, where the mask drops it. For
                // 5 the exponent field is 17 and the fraction 5 << 10 >> 2 = 1280, masked to 256,
                // which gives 0x4500. Zero has no leading one and no logarithm, so it is set
                // apart.
                halves[static_cast<std::size_t>(a * 8 + b * 2 + c)] = bits;
                expected.push_back(static_cast<float>(value));
            }
    const std::int64_t shape[] = {2, 3, 2};
    // Strides count elements, not bytes, so the same ones serve both element types.
    const std::int64_t strides[] = {8, 2, 1};
    EXPECT_EQ(NoteFinder::readFloats(shape, strides, padded.data(), padded.size(),
                                     NoteFinder::ElementType::float32),
              expected);
    EXPECT_EQ(NoteFinder::readFloats(shape, strides, halves.data(), halves.size(),
                                     NoteFinder::ElementType::float16),
              expected);
    // Column-major rows: the second-to-last dimension varies fastest either way.
    const std::int64_t transposed[] = {2, 4, 1};
    // The output stays in row-major order: t[2] is element (0, 1, 0), which these strides find at
    // 1 * 4 = 4. With the strides used before, it would lie at 2.
    const auto t = NoteFinder::readFloats(shape, transposed, padded.data(), padded.size(),
                                          NoteFinder::ElementType::float32);
    EXPECT_EQ(t[2], padded[4]);
    // Rows that would read past the data stay zero.
    const std::int64_t far[] = {8, 6, 1};
    const auto clipped = NoteFinder::readFloats(shape, far, padded.data(), padded.size(),
                                                NoteFinder::ElementType::float32);
    EXPECT_EQ(clipped[0], padded[0]);
    // Element 10 is (1, 2, 0), at 8 + 2 * 6 = 20, past the 16 stored values.
    EXPECT_EQ(clipped[10], 0.0f);
    const float one[] = {7, 8, 9};
    const std::int64_t flatShape[] = {3}, flatStride[] = {1};
    EXPECT_EQ(
        NoteFinder::readFloats(flatShape, flatStride, one, 3, NoteFinder::ElementType::float32),
        (std::vector<float>{7, 8, 9}));
}

TEST(NoteFinderFloats, WidensEveryKindOfHalfPrecisionValue) {
    struct Case {
        std::uint16_t bits;
        float value;
    };
    // Each finite half-precision value fits a float exactly, so the results are compared for
    // equality. 0x3555 has exponent field 13 and fraction 341: 2^(13 - 15) * (1 + 341 / 1024) =
    // 0.333251953125.
    const Case cases[] = {
        {0x3C00, 1.0f},
        {0xC000, -2.0f},
        {0x3555, 0.333251953125f},
        {0x7BFF, 65504.0f},
        {0x0400, 6.103515625e-5f},         // the smallest normal
        {0x0001, 5.9604644775390625e-8f},  // the smallest subnormal
        {0x83FF, -6.097555160522461e-5f},  // the largest subnormal, negative
        {0x7C00, std::numeric_limits<float>::infinity()},
        {0xFC00, -std::numeric_limits<float>::infinity()},
    };
    std::vector<std::uint16_t> halves;
    for (const auto& c : cases)
        halves.push_back(c.bits);
    // Negative zero and NaN are kept out of the table, since == can't tell -0 from 0 and NaN
    // equals nothing. They go last, in this order, because the checks below find them by position.
    halves.push_back(0x8000);
    halves.push_back(0x7E00);
    const std::int64_t shape[] = {static_cast<std::int64_t>(halves.size())}, stride[] = {1};
    const auto floats = NoteFinder::readFloats(shape, stride, halves.data(), halves.size(),
                                               NoteFinder::ElementType::float16);
    ASSERT_EQ(floats.size(), halves.size());
    for (std::size_t i = 0; i < std::size(cases); ++i)
        EXPECT_EQ(floats[i], cases[i].value) << std::hex << cases[i].bits;
    EXPECT_TRUE(std::signbit(floats[std::size(cases)])) << "negative zero";
    EXPECT_EQ(floats[std::size(cases)], 0.0f);
    EXPECT_TRUE(std::isnan(floats.back()));
}

TEST_F(NoteFinderTest, ReadingInOnePassGivesWhatDecodingWholeThenResamplingGives) {
    // The take is mixed and resampled block by block as it is decoded; the same samples
    // decoded whole, mixed and resampled in one call are the reference. Lengths cross the
    // reader's 65,536-frame blocks.
    struct Case {
        std::uint32_t rate;
        std::size_t channels;
        NoteFinder::Channels mode;
    };
    using NoteFinder::Channels;
    // The cases cover halving the rate, the uneven step from 48,000 to 22,050 Hz (147 / 320), a
    // mean of three channels, a single channel and the difference of two.
    for (const auto& c : std::vector<Case>{{44100, 2, Channels::mix},
                                           {48000, 3, Channels::mix},
                                           {44100, 1, Channels::mix},
                                           {44100, 2, Channels::sides}}) {
        SCOPED_TRACE(testing::Message() << c.rate << " Hz, " << c.channels << " channels");
        // 197,842 frames: three full blocks and a short one of 1,234, so the end of the input is
        // compared too.
        const std::size_t frames = 3 * 65536 + 1234;
        std::vector<std::vector<float>> channels;
        // The channels get 113, 223 and 333 Hz at levels 0.3, 0.15 and 0.1: a dropped channel
        // would change the result, and the first two differ enough for sides to be returned.
        for (std::size_t k = 0; k < c.channels; ++k)
            channels.push_back(tone(110.0 * static_cast<double>(k + 1) + 3, frames, c.rate,
                                    0.3f / static_cast<float>(k + 1)));
        const auto file = dir / "take.wav";
        writeFloatWAV(file, channels, c.rate);

        const auto decoded = decodeWithOurReader(file);
        std::vector<float> one(decoded.channels[0].size());
        for (std::size_t i = 0; i < one.size(); ++i) {
            if (c.mode == Channels::sides) {
                one[i] = (decoded.channels[0][i] - decoded.channels[1][i]) * 0.5f;
            } else {
                float sum = 0;
                for (const auto& channel : decoded.channels)
                    sum += channel[i];
                one[i] = sum / static_cast<float>(decoded.channels.size());
            }
        }
        // A list of channels goes in and comes out; with one channel given, [0] is the whole
        // result.
        const auto reference = Resampling::convert({one}, c.rate, NoteFinder::modelRate, 1)[0];
        const auto read = NoteFinder::readSamples(file, c.mode, opener);
        ASSERT_TRUE(read);
        ASSERT_EQ(read->size(), reference.size());
        float worst = 0;
        for (std::size_t i = 0; i < reference.size(); ++i)
            worst = std::max(worst, std::fabs((*read)[i] - reference[i]));
        // The converter's own filter is the same; only where its input is cut into calls may
        // rounding differ, far below the 16-bit step of a recorded take (3e-5).
        EXPECT_LE(worst, 1e-6f);
    }
}
