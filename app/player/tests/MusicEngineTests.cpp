/*
 * Loads small generated files into an offline engine, pulls rendered frames from it and compares
 * samples, position and state with values worked out by hand. Silence serves where only lengths
 * matter, ramps where single frames are matched, and sines where pitch or the end of playing is
 * tested. Sound begins 50 ms after play(), so frame 2400 of a pull at 48 kHz is the first of the
 * music. Ends are reported through main thread events, so tests that wait for one, or for its
 * absence, run those events with runUntil().
 */
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "app/player/MusicEngine.h"
#include "app/testing/MainThreadEvents.h"
#include "platform/audio/AudioEngine.h"
#include "platform/audio/AudioMixerNode.h"
#include "platform/audio/TimePitchNode.h"
#include "platform/audio/tests/EngineFixture.h"

namespace cadrillo {
namespace {

using namespace testsupport;

constexpr double rate = 48000;
const HostTime origin(5'000'000'000ULL);

std::vector<float> sine(double seconds, double frequency, double sampleRate = rate) {
    std::vector<float> out(static_cast<std::size_t>(seconds * sampleRate));
    // Peaks at 0.5, far above the 0.05 that listen() takes for sound.
    for (std::size_t i = 0; i < out.size(); ++i)
        out[i] = static_cast<float>(
            0.5 * std::sin(2 * std::numbers::pi * frequency * static_cast<double>(i) / sampleRate));
    return out;
}

struct Engine : ::testing::Test {
    TempDir dir;
    std::unique_ptr<MusicEngine> engine = MusicEngine::offline([] { return origin; });
    int ended = 0;

    void SetUp() override {
        engine->onEnd = [this] { ++ended; };
    }
    std::filesystem::path wav(const std::string& name, std::vector<float> samples,
                              std::uint32_t sampleRate = 48000) {
        const auto file = dir / name;
        writeFloatWAV(file, {samples}, sampleRate);
        return file;
    }
    // Silence of the length, at a low rate so long files stay small.
    std::filesystem::path silence(const std::string& name, double seconds) {
        // 60 s takes 60000 samples this way, against 2880000 at 48 kHz.
        return wav(name, std::vector<float>(static_cast<std::size_t>(seconds * 1000)), 1000);
    }
    // `from` is counted from the clock's fixed origin, so 0 is the moment at which play() was
    // called.
    Rendered pull(double seconds, double from = 0) {
        return renderFrames(engine->engine(), static_cast<std::size_t>(seconds * rate),
                            HostTime(origin.value() + toHostTime(Seconds(from)).value()), 512);
    }
};

TEST_F(Engine, TheMixLastsAsLongAsItsLongestSourceFromItsStart) {
    // The seconds given with a file are skipped at its beginning: a leaves 60 - 0.2 = 59.8 s and b
    // 61 - 0.5 = 60.5 s, and the longer one counts.
    engine->load(
        {{silence("a.wav", 60), Seconds(0.2), 1}, {silence("b.wav", 61), Seconds(0.5), 1}});
    EXPECT_DOUBLE_EQ(engine->duration().value(), 60.5);
    EXPECT_EQ(engine->currentTime(), Seconds(0));
    EXPECT_FALSE(engine->isPlaying());
}

TEST_F(Engine, AFirstSourceThatDoesNotOpenFailsTheLoadALaterOneIsLeftOut) {
    engine->load({{silence("a.wav", 60), Seconds(0), 1}});
    EXPECT_THROW(engine->load({{dir / "gone.wav", Seconds(0), 1}}), std::exception);
    // The failed load left the earlier mix in place, so its 60 s still stand.
    EXPECT_DOUBLE_EQ(engine->duration().value(), 60);
    engine->load({{silence("b.wav", 10), Seconds(0), 1}, {dir / "gone.wav", Seconds(0), 1}});
    EXPECT_EQ(engine->trackCount(), 1u);
}

TEST_F(Engine, SeeksStayInsideTheMix) {
    engine->seek(Seconds(5));
    EXPECT_EQ(engine->currentTime(), Seconds(0)) << "an empty engine";
    engine->load({{silence("a.wav", 120), Seconds(0), 1}});
    struct Case {
        double to, at;
    };
    // 1000 is past the 120 s mix and is held 0.05 s before its end, -3 is raised to 0, and 42 is
    // kept.
    for (const Case c : {Case{1000, 119.95}, Case{-3, 0}, Case{42, 42}}) {
        engine->seek(Seconds(c.to));
        EXPECT_NEAR(engine->currentTime().value(), c.at, 1e-9) << c.to;
        EXPECT_FALSE(engine->isPlaying());
    }
}

TEST_F(Engine, ASourceBeginningAfterTheScheduledSecondStartsThatMuchLaterSampleExact) {
    const auto ramp = frameRamp(3 * 48000);
    const auto a = wav("a.wav", ramp), b = wav("b.wav", ramp);
    engine->load({{a, Seconds(0), 1}, {b, Seconds(-1.5), 1}});
    // A negative start delays a file: b begins at 1.5 s and lasts 3 s, so it ends at 4.5 s, after
    // a.
    EXPECT_DOUBLE_EQ(engine->duration().value(), 4.5);

    // At second 1, b's file begins 0.5 s into the mix.
    engine->play(Seconds(1));
    auto out = pull(1.0);
    const std::size_t start = 2400;  // the common start, 50 ms after play
    // For the first half second a plays alone, from its frame 48000, which is second 1.
    for (std::size_t k = 0; k < 24000; ++k)
        ASSERT_EQ(out.left[start + k], ramp[48000 + k]) << k;
    // Here b comes in with its frame 0 while a has reached 48000 + 24000 = 72000. Being one frame
    // out would break the sums.
    for (std::size_t k = 0; k < 1000; ++k)
        ASSERT_EQ(out.left[start + 24000 + k], ramp[72000 + k] + ramp[k]) << k;

    // At second 2 it plays at once, from its frame at 0.5 s.
    engine->play(Seconds(2));
    out = pull(0.2);
    // At second 2, a is at frame 96000 and b at (2 - 1.5) * 48000 = 24000.
    for (std::size_t k = 0; k < 1000; ++k)
        ASSERT_EQ(out.left[start + k], ramp[96000 + k] + ramp[24000 + k]) << k;
}

TEST_F(Engine, ASourceShorterThanTheScheduledSecondDoesNotHoldUpTheEnd) {
    engine->load({{wav("long.wav", sine(1.0, 440)), Seconds(0), 1},
                  {wav("short.wav", sine(0.2, 440)), Seconds(0), 1}});
    engine->play(Seconds(0.5));
    // The short file is over at 0.2 s, before the start at 0.5 s, so only the long one is waited
    // for.
    EXPECT_EQ(engine->unfinished(), 1);
    pull(0.7);
    ASSERT_TRUE(runUntil([&] { return ended == 1; }, std::chrono::seconds(20)));
    EXPECT_FALSE(engine->isPlaying());
    EXPECT_EQ(engine->currentTime(), engine->duration());
    EXPECT_EQ(engine->pausedTime(), engine->duration());
}

TEST_F(Engine, CompletionsOfAnEarlierSchedulingEndNothing) {
    engine->load({{wav("a.wav", sine(0.3, 440)), Seconds(0), 1}});
    engine->play(Seconds(0));
    const auto first = engine->generation();
    pull(0.5);  // played out: its completion is on its way
    // Seeking while playing schedules the music again under a new generation, which makes the
    // completion of the first one out of date.
    engine->seek(Seconds(0.1));
    EXPECT_GT(engine->generation(), first);
    // The old completion is also delivered by hand, so the result does not hang on when the real
    // one arrives.
    engine->segmentFinished(first);
    // The condition never holds, so this runs events for the full 300 ms and gives a late
    // completion time to do harm.
    runUntil([] { return false; }, std::chrono::milliseconds(300));
    EXPECT_EQ(ended, 0);
    EXPECT_TRUE(engine->isPlaying());
    EXPECT_EQ(engine->unfinished(), 1);
}

TEST_F(Engine, PausingFreezesThePositionAndPlayResumesFromIt) {
    engine->load({{wav("a.wav", sine(2.0, 440)), Seconds(0), 1}});
    engine->play(Seconds(0.5));
    pull(0.55);  // 50 ms of waiting, then half a second of music
    // 0.5 s plus the 0.5 s of music heard makes 1.0. The tolerance is just over 512 frames, which
    // last 10.7 ms.
    EXPECT_NEAR(engine->currentTime().value(), 1.0, 0.011);
    engine->pause();
    const auto paused = engine->currentTime();
    EXPECT_NEAR(paused.value(), 1.0, 0.011);
    pull(0.2);
    EXPECT_EQ(engine->currentTime(), paused);
    EXPECT_FALSE(engine->engine().isRunning());
}

TEST_F(Engine, SemitonesClampToAnOctaveAndOnlyRateOneAtZeroCentsBypasses) {
    struct Case {
        int semitones;
        float cents;
    };
    // 15 is held at 12 semitones and -20 at -12, with 100 cents to each. Zero comes last because
    // the bypass check below relies on it.
    for (const Case c : {Case{15, 1200}, Case{-20, -1200}, Case{1, 100}, Case{0, 0}}) {
        engine->setSemitones(c.semitones);
        EXPECT_EQ(engine->timePitch().pitchCents(), c.cents);
    }
    EXPECT_TRUE(engine->timePitch().isBypassed());
    engine->setSemitones(1);
    EXPECT_FALSE(engine->timePitch().isBypassed());
    engine->setSemitones(0);
    // 2.0 is held at 1.5. The pitch is back at zero, so here the rate alone turns the bypass off.
    engine->timePitch().setRate(2.0f);
    EXPECT_EQ(engine->timePitch().rate(), 1.5f);
    EXPECT_FALSE(engine->timePitch().isBypassed());
}

// The sounding span of a rendered take and its fundamental, from its zero crossings.
struct Heard {
    double seconds = 0;
    double frequency = 0;
};

// Sound runs from the first to the last sample beyond 0.05 in size; a take without any gives zeros
// for both values.
Heard listen(const std::vector<float>& samples) {
    std::size_t first = 0, last = 0;
    bool any = false;
    for (std::size_t i = 0; i < samples.size(); ++i)
        if (std::fabs(samples[i]) > 0.05f) {
            if (!any) first = i;
            any = true;
            last = i;
        }
    Heard heard;
    if (!any) return heard;
    heard.seconds = static_cast<double>(last - first) / rate;
    // The strongest frequency of the steady middle, Hann-windowed, found by narrowing a
    // search of the spectrum's magnitude.
    const std::size_t from = first + (last - first) / 4, to = last - (last - first) / 4;
    const std::size_t n = to - from;
    // Correlates with a cosine and a sine together, so the result does not depend on the phase at
    // which the span was cut. Unlike the bins of an FFT, the frequency can be any value.
    const auto magnitude = [&](double frequency) {
        double re = 0, im = 0;
        for (std::size_t i = 0; i < n; ++i) {
            // The window fades both ends to zero, so cycles cut off at the edges do not blur the
            // peak.
            const double window = 0.5 - 0.5 * std::cos(2 * std::numbers::pi * i / (n - 1));
            const double phase = 2 * std::numbers::pi * frequency * static_cast<double>(i) / rate;
            re += window * samples[from + i] * std::cos(phase);
            im -= window * samples[from + i] * std::sin(phase);
        }
        return std::hypot(re, im);
    };
    // Both expected tones, 440 and 493.88 Hz, lie in this range; a tone outside it could not be
    // found.
    double low = 400, high = 540;
    double best = low;
    for (double step = 1.0; step > 0.001; step /= 10) {
        double bestMagnitude = -1;
        for (double f = low; f <= high; f += step)
            if (const double m = magnitude(f); m > bestMagnitude) {
                bestMagnitude = m;
                best = f;
            }
        // The next round looks one step to either side in steps a tenth as large: first 1 Hz steps
        // from 400 to 540, then 0.1 Hz steps within 1 Hz of the best.
        low = best - step;
        high = best + step;
    }
    heard.frequency = best;
    return heard;
}

// An octave is 1200 cents and a match is 0; the 3 cents allowed below are about 0.76 Hz at 440 Hz.
double cents(double frequency, double target) {
    return 1200 * std::log2(frequency / target);
}

TEST_F(Engine, SpeedAndKeyChangeTheTakeAsAsked) {
    const auto take = wav("take.wav", sine(4.0, 440));
    struct Case {
        double speed;
        int semitones;
        double seconds, frequency;
    };
    // Speed changes only the length, 4 / 0.8 = 5 s, and semitones only the pitch, 440 * 2^(2/12) =
    // 493.88 Hz. The last case shows that the two do not disturb each other.
    const Case cases[] = {
        {0.8, 0, 5.0, 440.0},
        {1.0, 2, 4.0, 493.88},
        {0.8, 2, 5.0, 493.88},
    };
    for (const Case& c : cases) {
        engine->load({{take, Seconds(0), 1}});
        engine->timePitch().setRate(static_cast<float>(c.speed));
        engine->setSemitones(c.semitones);
        engine->play(Seconds(0));
        // Long enough for the longest case, 5 s of sound after the 50 ms wait.
        const auto out = pull(5.6);
        const Heard heard = listen(out.left);
        EXPECT_NEAR(heard.seconds, c.seconds, 0.02) << c.speed << " " << c.semitones;
        EXPECT_NEAR(cents(heard.frequency, c.frequency), 0, 3)
            << c.speed << " " << c.semitones << ": " << heard.frequency << " Hz";
    }
}

TEST_F(Engine, RateOneAtZeroCentsGivesTheFileUnchanged) {
    const auto samples = sine(1.0, 440);
    engine->load({{wav("take.wav", samples), Seconds(0), 1}});
    // Leaving rate 1 and coming back shows that the exact output returns after a change and is not
    // just the initial state.
    engine->timePitch().setRate(0.8f);
    engine->timePitch().setRate(1.0f);
    engine->play(Seconds(0));
    const auto out = pull(1.2);
    for (std::size_t i = 0; i < samples.size(); ++i)
        ASSERT_EQ(out.left[2400 + i], samples[i]) << i;
    // The 50 ms before the common start must be exact silence as well.
    for (std::size_t i = 0; i < 2400; ++i)
        ASSERT_EQ(out.left[i], 0.0f) << i;
}

}  // namespace
}  // namespace cadrillo
