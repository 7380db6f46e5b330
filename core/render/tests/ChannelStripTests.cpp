/*
 * Runs samples through the channel strip and the master limiter and compares what comes out with
 * computed levels. The stage test sends one sine through strip() and through the sox program, then
 * measures both results with amplitudeAt(), so the sox command must be installed. The other tests
 * use short buffers and look at samples, coefficients, filter memories or the limiter's reduction.
 * Both processors carry state from call to call, so a case that must start clean makes its own.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <numbers>
#include <random>

#include <fmt/format.h>

#include "core/render/ChannelEQ.h"
#include "core/render/ChannelStripProcessor.h"
#include "core/render/MasterLimiter.h"
#include "core/testing/TempDir.h"

using namespace cadrillo;
using testsupport::TempDir;

namespace {

constexpr double rate = 48000;

std::vector<float> sine(double hz, std::size_t frames, double amplitude) {
    std::vector<float> out(frames);
    for (std::size_t i = 0; i < frames; ++i)
        out[i] = static_cast<float>(
            amplitude * std::sin(2 * std::numbers::pi * hz * static_cast<double>(i) / rate));
    return out;
}

// The amplitude of the component at hz over the last second, where hz makes whole periods.
double amplitudeAt(const std::vector<float>& x, double hz) {
    // The signal must last at least a second, or the unsigned subtraction wraps. With 72000 frames
    // the first 24000 are skipped, which gives a filter half a second to settle.
    const std::size_t n = static_cast<std::size_t>(rate), from = x.size() - n;
    double s = 0, c = 0;
    for (std::size_t i = from; i < x.size(); ++i) {
        const double phase = 2 * std::numbers::pi * hz * static_cast<double>(i) / rate;
        // Correlating with both sine and cosine finds the amplitude whatever phase shift the
        // filter caused.
        s += x[i] * std::sin(phase);
        c += x[i] * std::cos(phase);
    }
    // A sine of amplitude A correlates with itself to A * n / 2, hence the factor 2 / n.
    return 2 * std::hypot(s, c) / static_cast<double>(n);
}

double decibels(double ratio) {
    return 20 * std::log10(ratio);
}

// Runs one mono signal through a strip on both channels, in buffers of 512.
std::vector<float> strip(const std::vector<EQStage>& stages, std::vector<float> x) {
    // Unity gain and centre pan leave the stages as the only thing that changes the signal.
    ChannelStripProcessor p(rate, StripSettings{1, stages, 0});
    auto right = x;
    // Splitting the signal also tests that filter memories carry over between calls. 72000 frames
    // make 140 full buffers and a last one of 320.
    for (std::size_t at = 0; at < x.size(); at += 512) {
        const auto n = std::min<std::size_t>(512, x.size() - at);
        p.process(x.data() + at, right.data() + at, SampleFrames(static_cast<std::int64_t>(n)));
    }
    // Equal input must give equal output, so neither channel may disturb the other's filter
    // memory.
    EXPECT_EQ(x, right);
    return x;
}

// The same signal through sox's filter of the same kind.
std::vector<float> sox(const std::string& effect, const std::vector<float>& x) {
    TempDir dir;
    {
        // The inner block closes the stream, so the data is flushed to disk before sox opens the
        // file.
        std::ofstream in(dir / "in.raw", std::ios::binary);
        in.write(reinterpret_cast<const char*>(x.data()),
                 static_cast<std::streamsize>(x.size() * sizeof(float)));
    }
    const std::string format = "-t raw -r 48000 -e floating-point -b 32 -c 1";
    // Raw 32-bit floats go in and out, and -D turns dithering off, so sox adds no noise or integer
    // rounding of its own.
    const auto command =
        fmt::format("sox -D {} '{}' {} '{}' {} 2>'{}'", format, (dir / "in.raw").string(), format,
                    (dir / "out.raw").string(), effect, (dir / "err.txt").string());
    if (std::system(command.c_str()) != 0) {
        ADD_FAILURE() << command << "\n" << testsupport::readFile(dir / "err.txt");
        // Silence of the input's length keeps amplitudeAt() within bounds. Its level of minus
        // infinity then fails the comparison as well.
        return std::vector<float>(x.size());
    }
    const auto bytes = testsupport::readFile(dir / "out.raw");
    std::vector<float> out(bytes.size() / sizeof(float));
    std::memcpy(out.data(), bytes.data(), out.size() * sizeof(float));
    return out;
}

// Writes a stage in sox's own terms. The q suffix marks a width given as Q, and 1s a shelf slope
// of 1, which is what the shelf stages' last value of 1 is compared against. The shelf effects
// take the gain before the frequency, the others the frequency first.
std::string soxEffect(const EQStage& s) {
    switch (s.kind) {
        case EQStage::Kind::highPass:
            return fmt::format("highpass -2 {} {}q", s.frequency, s.q);
        case EQStage::Kind::lowPass:
            return fmt::format("lowpass -2 {} {}q", s.frequency, s.q);
        case EQStage::Kind::peak:
            return fmt::format("equalizer {} {}q {}", s.frequency, s.q, s.gainDB);
        case EQStage::Kind::lowShelf:
            return fmt::format("bass {} {} 1s", s.gainDB, s.frequency);
        case EQStage::Kind::highShelf:
            return fmt::format("treble {} {} 1s", s.gainDB, s.frequency);
    }
    return {};
}

}  // namespace

// Checks the filters twice: against the response the equaliser predicts, and against an
// independent implementation. Each case turns on a single band and probes below, at and above its
// frequency.
TEST(ChannelStrip, EachStageKindMatchesItsResponseAndSox) {
    struct Case {
        ChannelEQ eq;
        std::vector<double> frequencies;
    };
    std::vector<Case> cases(5);
    cases[0].eq.lowCut = {true, 80};
    cases[0].frequencies = {40, 80, 200};
    cases[1].eq.lowShelf = {100, 9};
    cases[1].frequencies = {30, 100, 1000};
    cases[2].eq.mid = {1000, -7, 2};
    cases[2].frequencies = {500, 1000, 1300};
    cases[3].eq.highShelf = {8000, -6};
    cases[3].frequencies = {1000, 8000, 16000};
    cases[4].eq.highCut = {true, 12000};
    cases[4].frequencies = {6000, 12000, 18000};
    for (const auto& c : cases) {
        const auto stages = c.eq.stages();
        ASSERT_EQ(stages.size(), 1u);
        const auto expected = c.eq.response(c.frequencies, rate);
        for (std::size_t k = 0; k < c.frequencies.size(); ++k) {
            const double hz = c.frequencies[k];
            const auto input = sine(hz, 72000, 0.1);
            // The input is measured the same way as the output, so the ratio does not depend on
            // the chosen amplitude of 0.1.
            const double in = amplitudeAt(input, hz);
            const double ours = decibels(amplitudeAt(strip(stages, input), hz) / in);
            const double theirs = decibels(amplitudeAt(sox(soxEffect(stages[0]), input), hz) / in);
            EXPECT_NEAR(ours, expected[k], 0.05) << soxEffect(stages[0]) << " at " << hz;
            // Sox gets twice the tolerance of the prediction.
            EXPECT_NEAR(ours, theirs, 0.1) << soxEffect(stages[0]) << " at " << hz;
        }
    }
}

TEST(ChannelStrip, NothingToDoLeavesTheSignalAlone) {
    auto x = sine(440, 1000, 0.5);
    auto y = sine(220, 1000, 0.3);
    const auto x0 = x, y0 = y;
    ChannelStripProcessor p(rate);
    p.process(x.data(), y.data(), SampleFrames(1000));
    EXPECT_EQ(x, x0);
    EXPECT_EQ(y, y0);
    ChannelEQ eq;
    eq.mid = {1000, 6, 1};
    ChannelStripProcessor q(rate, StripSettings{0.5, eq.stages(), 0.3});
    // A call with no frames must not touch the samples, the gain or the filter memories, even with
    // settings that would change a signal.
    q.process(x.data(), y.data(), SampleFrames(0));
    EXPECT_EQ(x, x0);
    EXPECT_EQ(q.gain(), 0.5);
    EXPECT_EQ(q.stages()[0].x1, (std::pair<double, double>{0, 0}));
}

TEST(ChannelStrip, PansByMovingTheFarChannelIntoTheNear) {
    struct Case {
        double pan;
        float left, right;
    };
    // Half-way pan is a quarter turn of pi / 4, where sine and cosine are equal, so one value
    // serves for both the part that stays and the part that moves.
    const double h = std::cos(std::numbers::pi / 4);
    // With left 1 and right 0.5, full right gives 1 + 0.5 = 1.5 there and nothing on the left. At
    // pan 0.5 the left keeps 0.707 and the right becomes 0.5 + 0.707. A pan that is not a number
    // acts as centre.
    for (const auto& c : {Case{1, 0, 1.5f}, Case{-1, 1.5f, 0},
                          Case{0.5, static_cast<float>(h), static_cast<float>(0.5 + h)},
                          Case{-0.5, static_cast<float>(1 + 0.5 * h), static_cast<float>(0.5 * h)},
                          Case{std::nan(""), 1, 0.5f}}) {
        ChannelStripProcessor p(rate, StripSettings{1, {}, c.pan});
        float l = 1, r = 0.5f;
        p.process(&l, &r, SampleFrames(1));
        EXPECT_NEAR(l, c.left, 1e-6) << c.pan;
        EXPECT_NEAR(r, c.right, 1e-6) << c.pan;
    }
    // The second entry is the cosine as computed, a tiny value rather than exact zero, because the
    // comparison is exact.
    EXPECT_EQ(PanMatrix::make(0), (PanMatrix{1, std::cos(std::numbers::pi / 2), 0, 1}));
}

TEST(ChannelStrip, UpdatesKeepFilterMemoriesUnlessTheStagesChange) {
    ChannelEQ eq;
    eq.mid = {1000, 6, 1};
    ChannelStripProcessor p(rate, StripSettings{1, eq.stages(), 0});
    auto x = sine(700, 256, 0.5), y = x;
    p.process(x.data(), y.data(), SampleFrames(256));
    // Copied before the update, since what the strip holds is about to change.
    const auto memory = p.stages()[0].y1;
    eq.mid.freq = 1500;
    p.update(StripSettings{1, eq.stages(), 0}, true);
    // Only the frequency moved and the list is still a single peak, so the memory stays while the
    // coefficients are recomputed. Clearing it in mid-signal would risk a click.
    EXPECT_EQ(p.stages()[0].y1, memory);
    EXPECT_EQ(p.stages()[0].c, BiquadCoefficients::make(eq.stages()[0], rate));
    eq.lowShelf = {100, 3};
    p.update(StripSettings{1, eq.stages(), 0}, true);
    ASSERT_EQ(p.stages().size(), 2u);
    // The shelf goes in ahead of the bell, so the list has a new shape and the bell, now second,
    // starts from zero memory.
    EXPECT_EQ(p.stages()[1].y1, (std::pair<double, double>{0, 0}));
    // More stages than the reserved room: the extra ones are not run.
    std::vector<EQStage> many(7, eq.stages()[0]);
    p.update(StripSettings{1, many, 0}, true);
    EXPECT_EQ(p.stages().size(), ChannelStripProcessor::reservedStages);
}

TEST(ChannelStrip, GainGlidesWithATenMillisecondTimeConstant) {
    ChannelStripProcessor p(rate, StripSettings{0, {}, 0});
    // The second argument chooses a glide to the new gain over a jump.
    p.update(StripSettings{1, {}, 0}, true);
    std::vector<float> x(480, 1.0f), y(480, 1.0f);
    p.process(x.data(), y.data(), SampleFrames(480));
    // 480 frames are 10 ms, one time constant, so the gain has covered 1 - 1/e, about 0.632, of
    // the way from 0 to 1.
    EXPECT_NEAR(x[479], 1 - std::exp(-1.0), 1e-6);
    p.update(StripSettings{0.25, {}, 0}, false);
    float l = 1, r = 1;
    p.process(&l, &r, SampleFrames(1));
    // Without the glide the very first sample already has the new gain.
    EXPECT_EQ(l, 0.25f);
}

TEST(ChannelStrip, StageFrequenciesStayBelowHalfTheRate) {
    ChannelEQ eq;
    eq.highCut = {true, 20000};
    const auto stage = eq.stages()[0];
    auto at11024 = stage;
    // Half of 22050 is 11025, and the 20000 Hz stage is expected to be held 1 Hz below it.
    at11024.frequency = 11024;
    EXPECT_EQ(BiquadCoefficients::make(stage, 22050), BiquadCoefficients::make(at11024, 22050));
}

TEST(MasterLimiter, SettlesAFullScaleSignalAtTheFigures) {
    MasterLimiter limiter(rate);
    // A full-scale square wave: its steady peak is 0 dBFS.
    std::vector<float> l(48000), r(48000);
    // The sign flips every 50 frames, so the magnitude is constantly 1 and the level has no
    // ripple.
    for (std::size_t i = 0; i < l.size(); ++i)
        l[i] = r[i] = (i / 50) % 2 ? 1.0f : -1.0f;
    limiter.process(l.data(), r.data(), SampleFrames(48000));
    // One second is long enough for the reduction to settle at its final value.
    EXPECT_NEAR(limiter.reductionDB(), 2.85, 1e-6);
    // 0 dB less 2.85 dB of reduction plus 1.71 dB of make-up gain leaves -1.14 dB.
    EXPECT_NEAR(decibels(std::fabs(l.back())), -1.14, 0.005);
    EXPECT_EQ(l, r);

    // Silence reads as -180 dB and lets the reduction release with its 200 ms constant.
    std::vector<float> zl(9600, 0.0f), zr(9600, 0.0f);
    limiter.process(zl.data(), zr.data(), SampleFrames(9600));
    // 9600 frames are 200 ms, so one time constant leaves 1/e of the reduction, about 1.05 dB.
    EXPECT_NEAR(limiter.reductionDB(), 2.85 * std::exp(-1.0), 1e-3);
    EXPECT_TRUE(std::all_of(zl.begin(), zl.end(), [](float x) { return x == 0; }));

    // -10 dBFS passes with the make-up gain alone.
    MasterLimiter fresh(rate);
    // Ten to the power -0.5 is about 0.316, which is -10 dB as an amplitude.
    const float quiet = static_cast<float>(std::pow(10.0, -0.5));
    std::vector<float> ql(4800, quiet), qr(4800, -quiet);
    fresh.process(ql.data(), qr.data(), SampleFrames(4800));
    EXPECT_EQ(fresh.reductionDB(), 0);
    EXPECT_NEAR(decibels(ql.back() / quiet), 1.71, 1e-6);
    // The channels carry opposite signs, so a level taken from their sum would be zero. The gain
    // must also keep the sign.
    EXPECT_NEAR(qr.back(), -ql.back(), 1e-7);
}

TEST(MasterLimiter, LetsNoSampleOutAboveFullScale) {
    MasterLimiter limiter(rate);
    std::mt19937 random(11);
    std::normal_distribution<float> noise(0, 10);  // about +20 dBFS
    std::vector<float> l(4800), r(4800);
    for (std::size_t i = 0; i < l.size(); ++i) {
        l[i] = noise(random);
        r[i] = noise(random);
    }
    // An infinite sample must not stay in the running state: the reduction has to be finite
    // afterwards.
    l[100] = std::numeric_limits<float>::infinity();
    limiter.process(l.data(), r.data(), SampleFrames(4800));
    for (std::size_t i = 0; i < l.size(); ++i) {
        // A result that is not a number fails here too, because such a comparison is false.
        ASSERT_LE(std::fabs(l[i]), 1.0f) << i;
        ASSERT_LE(std::fabs(r[i]), 1.0f) << i;
    }
    EXPECT_TRUE(std::isfinite(limiter.reductionDB()));
    // After the gain a sample of 0.95 leaves at about 0.946.
    MasterLimiter fresh(rate);
    // Dividing by the make-up gain first means the sample stands at 0.95 once the limiter has
    // applied it.
    float x = static_cast<float>(0.95 / MasterLimiter::makeUpGain), y = 0;
    fresh.process(&x, &y, SampleFrames(1));
    EXPECT_NEAR(x, 0.946, 0.001);
}
