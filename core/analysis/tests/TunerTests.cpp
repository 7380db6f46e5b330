/*
 * Covers the tuner from samples to display. PitchDetector lowers the sample rate and finds a
 * frequency, TunerReading turns that into a note and cents, and TunerSmoother steadies successive
 * readings. TunerListener joins these steps and is tested last.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <vector>

#include "core/analysis/PitchDetector.h"
#include "core/analysis/TunerListener.h"

using namespace cadrillo;

namespace {

std::vector<float> sine(double frequency, double rate, std::size_t count, float amplitude = 0.5f) {
    std::vector<float> out(count);
    for (std::size_t i = 0; i < count; ++i)
        out[i] =
            amplitude * static_cast<float>(std::sin(2 * std::numbers::pi * frequency * i / rate));
    return out;
}

TunerReading at(double frequency) {
    return TunerReading(frequency, 440);
}

}  // namespace

TEST(PitchDetector, DecimatesToAtMost24kHz) {
    std::vector<float> samples{1, 2, 3, 4, 5, 6, 7, 8, 9};
    auto same = PitchDetector::decimate(samples, 44100);
    // 44100 is less than twice 24000, so no whole factor applies and the samples pass through
    // unchanged.
    EXPECT_EQ(same.samples, samples);
    EXPECT_EQ(same.sampleRate, 44100);
    // 96000 is four times 24000, so each group of four is averaged: 1 to 4 give 2.5 and 5 to 8
    // give 6.5. The ninth sample has no full group and is dropped.
    auto quarter = PitchDetector::decimate(samples, 96000);
    EXPECT_EQ(quarter.samples, (std::vector<float>{2.5f, 6.5f}));
    EXPECT_EQ(quarter.sampleRate, 24000);
    EXPECT_EQ(PitchDetector::decimate(std::vector<float>{1, 2, 3}, 48000).samples.size(), 1u);
    auto tooFew = PitchDetector::decimate(std::vector<float>{1}, 96000);
    EXPECT_TRUE(tooFew.samples.empty());
    // The lower rate is reported even when no sample is left.
    EXPECT_EQ(tooFew.sampleRate, 24000);
}

TEST(PitchDetector, FindsSinesAndRefusesSilenceAndShortBlocks) {
    auto decimated = PitchDetector::decimate(sine(440, 48000, 9600), 48000);
    auto found = PitchDetector::detect(decimated.samples, decimated.sampleRate);
    ASSERT_TRUE(found);
    // The expected value includes the detector's small bias: 0.03 Hz is about 0.1 cent.
    EXPECT_NEAR(found->frequency, 440.03, 0.05);
    EXPECT_GT(found->confidence, 0.95);

    auto high = PitchDetector::detect(sine(1400, 24000, 4800), 24000);
    ASSERT_TRUE(high);
    // A period at 1400 Hz is only 17.1 samples. Whole lags of 17 and 18 would give 1412 and 1333
    // Hz, so this accuracy needs a position between lags.
    EXPECT_NEAR(high->frequency, 1402, 2);

    EXPECT_FALSE(PitchDetector::detect(std::vector<float>(9600, 0.0f), 24000));
    // A clear pitch at a tiny amplitude is refused like silence.
    EXPECT_FALSE(PitchDetector::detect(sine(440, 24000, 9600, 1e-5f), 24000));
    EXPECT_FALSE(PitchDetector::detect(sine(440, 24000, 900), 24000));  // needs 901
    EXPECT_TRUE(PitchDetector::detect(sine(440, 24000, 904), 24000));
    EXPECT_FALSE(PitchDetector::detect(sine(440, 24000, 9600), 30));
}

TEST(TunerReading, NotesCentsNamesAndOctaves) {
    EXPECT_EQ(at(440).note, 69);
    EXPECT_EQ(at(440).cents, 0);
    EXPECT_EQ(at(452).note, 69);
    EXPECT_NEAR(at(452).cents, 46.6, 0.05);
    // 453.1 Hz is 50.8 cents above A, past the halfway point, so it reads as the next note, 49.2
    // cents flat.
    EXPECT_EQ(at(453.1).note, 70);
    EXPECT_NEAR(at(453.1).cents, -49.2, 0.05);
    EXPECT_EQ(TunerReading(415, 415).note, 69);
    // Negative notes must round downwards: -1 is the B below note 0 and lies in octave -2, where
    // plain integer division would give the wrong octave.
    EXPECT_EQ(TunerReading::noteName(-1), "B");
    EXPECT_EQ(TunerReading::noteName(61), "C♯");
    EXPECT_EQ(TunerReading::octave(59), 3);
    EXPECT_EQ(TunerReading::octave(60), 4);
    EXPECT_EQ(TunerReading::octave(-1), -2);
    EXPECT_TRUE(TunerReading::inTune(-3));
    EXPECT_FALSE(TunerReading::inTune(3.01));
}

TEST(TunerSmoother, ShowsTheMedianAndHoldsThroughShortDropouts) {
    TunerSmoother s;
    EXPECT_EQ(s.add(at(440), 0.1f)->frequency, 440);
    EXPECT_EQ(s.add(at(445), 0.1f)->frequency, 445);  // of two, the upper
    EXPECT_EQ(s.add(at(438), 0.1f)->frequency, 440);
    // Eight misses in a row keep the last value; the ninth clears it together with the history.
    for (int miss = 0; miss < 8; ++miss)
        EXPECT_EQ(s.add(std::nullopt, 0.0f)->frequency, 440) << miss;
    EXPECT_FALSE(s.add(std::nullopt, 0.0f));
    EXPECT_TRUE(s.recent.empty());
    EXPECT_FALSE(s.shown);
    // A reading below the level gate is a miss.
    EXPECT_FALSE(s.add(at(440), 0.002f));
    // The count runs on after the clearing: eight held misses, the ninth, and this quiet reading.
    EXPECT_EQ(s.misses, 10);
    // Only the last five readings count.
    for (double f : {400.0, 401.0, 402.0, 500.0, 501.0, 502.0})
        s.add(at(f), 0.1f);
    EXPECT_EQ(s.recent.size(), 5u);
    // 400 has dropped out, and the middle of 401, 402, 500, 501 and 502 is 500.
    EXPECT_EQ(s.shown->frequency, 500);
}

TEST(TunerListener, LevelCountsMissingSamplesAsSilence) {
    auto heard = TunerListener::reading(std::vector<float>(1024, 1.0f), 48000, 440);
    // The level is taken over 2048 samples. Half of them are missing and count as zero, so the
    // mean square is 0.5.
    EXPECT_NEAR(heard.level, std::sqrt(0.5), 1e-6);
    EXPECT_FALSE(heard.reading);
    TunerListener listener;
    auto shown = listener.listen(sine(220, 48000, 9600), 48000, 440);
    ASSERT_TRUE(shown);
    EXPECT_EQ(shown->note, 57);
    listener.reset();
    EXPECT_FALSE(listener.smoother.shown);
    // After a reset a miss has no earlier value to hold.
    EXPECT_FALSE(listener.add(std::nullopt, 0));
}
