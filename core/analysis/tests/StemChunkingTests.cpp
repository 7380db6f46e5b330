/*
 * Checks how a long signal is cut into overlapping segments, weighted and added together again,
 * and the short-time Fourier transform used on such segments. The chunker hands out a fixed-length
 * chunk for each start, add puts the weighted model output back into a channel, and finish evens
 * out the summed weights. The spectrogram is a const object that several threads may use at once,
 * and its forward and inverse are tested as a pair. Most expected numbers follow from a segment of
 * 343,980 samples, a step of 257,985 and a transform of 4096 samples moved on by 1024.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <thread>
#include <vector>

#include "core/analysis/StemChunker.h"
#include "core/analysis/StemShortTimeFourier.h"

using namespace cadrillo;

TEST(StemChunker, WeightsRiseToOneAndFallWithoutReachingZero) {
    const auto& w = StemChunker::weights();
    ASSERT_EQ(w.size(), 343980u);
    // The rise takes half a segment, 171,990 samples, and starts at 1 / 171990 instead of 0. No
    // weight is 0, so every sample's total can be divided by.
    EXPECT_EQ(w[0], static_cast<float>(1.0 / 171990));
    EXPECT_EQ(w[171989], 1.0f);
    EXPECT_EQ(w[171990], 1.0f);
    EXPECT_EQ(w.back(), static_cast<float>(1.0 / 171990));
    // The same object comes back each time, so the table is not copied per call.
    EXPECT_EQ(&w, &StemChunker::weights());
}

TEST(StemChunker, SegmentsOfATakeAndTheirCentring) {
    EXPECT_TRUE(StemChunker(0).starts().empty());
    // Segments start at every step below the length, so a signal of exactly one segment
    // gets a second, short one from 257,985 on.
    const StemChunker one(343980);
    EXPECT_EQ(one.starts(), (std::vector<std::int64_t>{0, 257985}));
    // Totals hold the sum of the weights over each sample: up to 257,984 the first segment alone,
    // from 257,985 on both.
    EXPECT_EQ(one.totals()[257984], StemChunker::weights()[257984]);
    EXPECT_EQ(one.totals()[257985], StemChunker::weights()[257985] + StemChunker::weights()[0]);
    const StemChunker shorter(257985);
    // A second segment would start at 257,985, which is not below the length, so one is enough.
    EXPECT_EQ(shorter.starts(), std::vector<std::int64_t>{0});

    const StemChunker two(500000);
    EXPECT_EQ(two.starts(), (std::vector<std::int64_t>{0, 257985}));
    std::vector<float> samples(500000);
    for (std::size_t i = 0; i < samples.size(); ++i)
        samples[i] = static_cast<float>(i + 1);
    // The short last segment: 50,982 samples from before its start, its 242,015 own,
    // then 50,983 zeros.
    const auto last = two.chunk(samples, 257985);
    // The segment has 500,000 - 257,985 = 242,015 samples of its own, so 101,965 are missing. Half
    // of that, rounded down, goes in front. The ramp i + 1 makes each value tell its position, and
    // floats hold whole numbers of this size exactly.
    ASSERT_EQ(last.size(), 343980u);
    EXPECT_EQ(last[0], static_cast<float>(257985 - 50982 + 1));
    EXPECT_EQ(last[50982], 257986.0f);
    EXPECT_EQ(last[50982 + 242014], 500000.0f);
    EXPECT_EQ(last[50982 + 242015], 0.0f);
    EXPECT_EQ(last.back(), 0.0f);
    // add reads the model output from that same offset.
    std::vector<float> output(343980, 0.0f);
    output[50982] = 2.0f;
    std::vector<float> channel(500000, 0.0f);
    two.add(output, 257985, channel);
    // The weight counts from the segment's start, not from the start of the padded output, so the
    // first own sample gets weight 0 of the table.
    EXPECT_EQ(channel[257985], 2.0f * StemChunker::weights()[0]);

    // A short signal sits in the middle, zeros on both sides.
    const StemChunker short1000(1000);
    // The padding in front is (343,980 - 1,000) / 2 = 171,490 zeros.
    const auto centred = short1000.chunk(std::vector<float>(1000, 1.0f), 0);
    EXPECT_EQ(centred[171489], 0.0f);
    EXPECT_EQ(centred[171490], 1.0f);
    EXPECT_EQ(centred[172489], 1.0f);
    EXPECT_EQ(centred[172490], 0.0f);
    EXPECT_EQ(short1000.totals(), std::vector<float>(StemChunker::weights().begin(),
                                                     StemChunker::weights().begin() + 1000));

    // The signal must have the length the chunker was made for, and a start must lie below that
    // length.
    EXPECT_THROW(two.chunk(std::vector<float>(10), 0), std::invalid_argument);
    EXPECT_THROW(two.chunk(samples, 500000), std::invalid_argument);
}

TEST(StemChunker, AConstantOutputFinishesAsExactlyOne) {
    const StemChunker chunker(700000);
    std::vector<float> channel(700000, 0.0f);
    const std::vector<float> ones(343980, 1.0f);
    // The starts are 0, 257,985 and 515,970. With an output of ones the channel collects just the
    // weights, which finish has to bring back to exactly 1.
    for (auto s : chunker.starts())
        chunker.add(ones, s, channel);
    chunker.finish(channel);
    for (std::size_t i = 0; i < channel.size(); i += 1009)
        ASSERT_EQ(channel[i], 1.0f) << i;
    // The stride of 1009 last lands on 699,237, so the final sample needs its own check.
    ASSERT_EQ(channel.back(), 1.0f);
}

TEST(StemSpectrogram, ForwardThenInverseRestoresTheMiddle) {
    const StemSpectrogram spectrogram;
    EXPECT_EQ(spectrogram.window()[0], 0.0f);
    EXPECT_NEAR(spectrogram.window()[2048], 1.0f, 1e-6);
    // Nothing near the Nyquist frequency, whose bin the inverse leaves out.
    std::vector<float> samples(40000);
    for (std::size_t i = 0; i < samples.size(); ++i) {
        const double t = static_cast<double>(i) / 44100.0;
        // The sweep's momentary frequency is 100 + 6000 t, which reaches about 5,540 Hz at the
        // end. The constant 0.1 keeps the first sample away from 0, as the ratio below divides by
        // it.
        samples[i] =
            static_cast<float>(0.1 + 0.3 * std::sin(2 * std::numbers::pi * 440 * t) +
                               0.2 * std::sin(2 * std::numbers::pi * (100 + 3000 * t) * t));
    }
    const auto spectrum = spectrogram.forward(samples);
    EXPECT_EQ(spectrum.frames, 40);  // ceil(40000 / 1024)
    EXPECT_EQ(spectrum.real.size(), 2048u * 40);
    const auto back = spectrogram.inverse(spectrum.real, spectrum.imag, spectrum.frames, 40000);
    ASSERT_EQ(back.size(), 40000u);
    // Only samples 1,536 to 39,423 are compared, since the ends lack some of the overlapping
    // frames.
    for (std::size_t i = 1536; i < 40 * 1024 - 1536; ++i)
        ASSERT_NEAR(back[i], samples[i], 1e-4) << i;
    // The empty frame positions at the ends scale the first sample down to about half.
    EXPECT_NEAR(back[0] / samples[0], 0.5, 0.05);

    // A 440 Hz tone lands in bin 440 / 44100 x 4096 ≈ 40.9, orthonormally scaled.
    std::vector<float> tone(4096 * 4);
    for (std::size_t i = 0; i < tone.size(); ++i)
        tone[i] = static_cast<float>(std::sin(2 * std::numbers::pi * 440 * i / 44100.0));
    const auto toneSpectrum = spectrogram.forward(tone);
    auto magnitude = [&](std::int64_t bin) {
        // Values are stored bin by bin, with all frames of one bin side by side. Frame 8 of 16
        // lies in the middle, away from the ends.
        const auto k = static_cast<std::size_t>(bin * toneSpectrum.frames + 8);
        return std::hypot(toneSpectrum.real[k], toneSpectrum.imag[k]);
    };
    EXPECT_GT(magnitude(41), 10 * magnitude(60));
    EXPECT_THROW(spectrogram.forward(std::vector<float>(2559)), std::invalid_argument);
    // The length asked for is more than 40 frames can supply.
    EXPECT_THROW(spectrogram.inverse(spectrum.real, spectrum.imag, 40, 40 * 1024 + 3585),
                 std::invalid_argument);
}

TEST(StemSpectrogram, AWholeSegmentHas336Frames) {
    const StemSpectrogram spectrogram;
    const auto spectrum = spectrogram.forward(std::vector<float>(343980, 0.25f));
    // 343,980 / 1024 = 335.9 rounds up to 336, and 336 x 2048 bins make 688,128 values.
    EXPECT_EQ(spectrum.frames, 336);
    EXPECT_EQ(spectrum.real.size(), 688128u);
    EXPECT_EQ(spectrum.imag.size(), 688128u);
}

TEST(StemSpectrogram, ThreadsSharingOneGiveExactlyWhatItGivesOnOne) {
    // The separator runs a segment's transforms side by side on one object; a buffer
    // shared between them would mix one transform's frames into another's.
    const StemSpectrogram spectrogram;
    constexpr int signals = 8;
    std::vector<std::vector<float>> inputs(signals);
    // Each signal sweeps at its own speed, so a frame from another one would show. The product
    // starts with a double, so i * i is not computed as an int.
    for (int s = 0; s < signals; ++s)
        for (int i = 0; i < 40000; ++i)
            inputs[s].push_back(static_cast<float>(std::sin(0.001 * (s + 1) * i * i / 400.0)));
    std::vector<StemSpectrogram::Spectrum> alone;
    std::vector<std::vector<float>> backAlone;
    for (const auto& in : inputs) {
        alone.push_back(spectrogram.forward(in));
        backAlone.push_back(
            spectrogram.inverse(alone.back().real, alone.back().imag, alone.back().frames, 40000));
    }
    for (int round = 0; round < 3; ++round) {
        std::vector<StemSpectrogram::Spectrum> together(signals);
        std::vector<std::vector<float>> back(signals);
        std::vector<std::thread> threads;
        for (int s = 0; s < signals; ++s)
            threads.emplace_back([&, s] {
                together[s] = spectrogram.forward(inputs[s]);
                // The inverse reads the spectra made earlier on one thread, so a fault in the
                // forward transform cannot pass for one in the inverse.
                back[s] = spectrogram.inverse(alone[s].real, alone[s].imag, alone[s].frames, 40000);
            });
        for (auto& t : threads)
            t.join();
        for (int s = 0; s < signals; ++s) {
            SCOPED_TRACE(s);
            EXPECT_EQ(together[s].real, alone[s].real);
            EXPECT_EQ(together[s].imag, alone[s].imag);
            EXPECT_EQ(back[s], backAlone[s]);
        }
    }
}
