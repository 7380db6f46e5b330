/*
 * Follows the metronome from settings to audio: the class of a tick, its length in frames, the
 * sounds for it, and a whole bar put together from them. Most expected counts rest on 48000 Hz,
 * where a beat at 120 bpm lasts 24000 frames. The bar test uses the click sound, whose samples
 * follow a formula and so agree between separate calls, unlike the wood's noise.
 */
#include <gtest/gtest.h>

#include "core/render/ClickBar.h"
#include "core/render/ClickPattern.h"
#include "core/render/ClickSounds.h"

using namespace cadrillo;

using Kind = ClickPattern::Kind;

TEST(ClickPattern, ClassesEveryTickOfTheBar) {
    struct Case {
        Subdivision subdivision;
        std::vector<BeatAccent> accents;
        std::vector<ClickPattern::Tick> ticks;  // from tick 0
    };
    // A tick is its kind, a beat index and whether it falls on a beat. Without accents the first
    // beat is accented, and tick 4 of a plain 4/4 bar wraps round to it. A muted beat also
    // silences its subdivisions, which keep the beat's index, while sounding subdivisions carry 0.
    // Beats past the end of a short accent list are normal.
    const Case cases[] = {
        {Subdivision::none,
         {},
         {{Kind::accent, 0, true},
          {Kind::beat, 1, true},
          {Kind::beat, 2, true},
          {Kind::beat, 3, true},
          {Kind::accent, 0, true}}},
        {Subdivision::sixteenths,
         {},
         {{Kind::accent, 0, true},
          {Kind::subdivision, 0, false},
          {Kind::subdivision, 0, false},
          {Kind::subdivision, 0, false},
          {Kind::beat, 1, true}}},
        {Subdivision::eighths,
         {BeatAccent::accent, BeatAccent::mute, BeatAccent::normal, BeatAccent::normal},
         {{Kind::accent, 0, true},
          {Kind::subdivision, 0, false},
          {Kind::silent, 1, true},
          {Kind::silent, 1, false},
          {Kind::beat, 2, true}}},
        {Subdivision::none,
         {BeatAccent::normal, BeatAccent::accent},
         {{Kind::beat, 0, true}, {Kind::accent, 1, true}, {Kind::beat, 2, true}}},
    };
    for (const auto& c : cases) {
        MetronomeSettings s;
        s.subdivision = c.subdivision;
        s.accents = c.accents;
        const ClickPattern pattern(s);
        for (std::size_t i = 0; i < c.ticks.size(); ++i)
            EXPECT_EQ(pattern.tick(static_cast<std::int64_t>(i)), c.ticks[i])
                << static_cast<int>(c.subdivision) << " tick " << i;
    }
}

TEST(ClickPattern, HoldsClampedSettingsAndCountsFramesPerTick) {
    MetronomeSettings s;
    s.bpm = MeterBPM(1000);
    s.timeSignature = {0, 4};
    const ClickPattern pattern(s);
    // The pattern keeps its own clamped copy: 1000 bpm becomes 400, and a signature with no beats
    // becomes 4/4.
    EXPECT_EQ(pattern.settings.bpm, MeterBPM(400));
    EXPECT_EQ(pattern.settings.timeSignature, TimeSignature::fourFour);
    // 48000 * 60 / 400 = 7200 frames a beat, with one tick to the beat.
    EXPECT_EQ(pattern.framesPerTick(48000), 7200);
    EXPECT_EQ(ClickPattern(MetronomeSettings{}).framesPerTick(48000), 24000);
    s.bpm = MeterBPM(120);
    s.subdivision = Subdivision::triplets;
    // A beat of 24000 frames split in three.
    EXPECT_EQ(ClickPattern(s).framesPerTick(48000), 8000);
    // The tick would last less than one frame and comes out as 0, so a caller that divides by it
    // or steps by it must guard against that.
    EXPECT_EQ(ClickPattern(s).framesPerTick(0.1), 0);  // no lower bound here
}

TEST(ClickSounds, MakesThreeShortSoundsPerSound) {
    std::mt19937_64 random(7);
    struct Case {
        ClickSound sound;
        std::size_t length;  // at 48000 Hz
        double accentHz;
    };
    // At this rate the lengths are 40, 30 and 35 ms.
    for (const auto& c : {Case{ClickSound::click, 1920, 2000}, Case{ClickSound::wood, 1440, 1100},
                          Case{ClickSound::beep, 1680, 1200}}) {
        const auto sounds = ClickSounds::make(c.sound, 48000, random);
        EXPECT_EQ(sounds.accent.size(), c.length);
        EXPECT_EQ(sounds.beat.size(), c.length);
        EXPECT_EQ(sounds.subdivision.size(), c.length);
        // The beat and subdivision are the accent's gains 0.75 and 0.4 below it.
        float accentPeak = 0, subdivisionPeak = 0;
        for (std::size_t k = 0; k < c.length; ++k) {
            accentPeak = std::max(accentPeak, std::fabs(sounds.accent[k]));
            subdivisionPeak = std::max(subdivisionPeak, std::fabs(sounds.subdivision[k]));
        }
        EXPECT_LE(accentPeak, 1.0f);
        // The accent stays within 1, so a gain of 0.4 keeps this peak at about 0.4 or less. The
        // bound leaves a little room.
        EXPECT_LT(subdivisionPeak, 0.41f);
    }
    const auto click = ClickSounds::make(ClickSound::click, 48000, random);
    const double t = 10.0 / 48000;
    // The click is a sine that decays with a time constant of 8 ms. The beat uses the same decay
    // with a lower pitch and the gain 0.75.
    EXPECT_NEAR(click.accent[10], std::sin(2 * M_PI * 2000 * t) * std::exp(-t / 0.008), 1e-7);
    EXPECT_NEAR(click.beat[10], 0.75 * std::sin(2 * M_PI * 1500 * t) * std::exp(-t / 0.008), 1e-7);
    const auto beep = ClickSounds::make(ClickSound::beep, 48000, random);
    EXPECT_EQ(beep.accent[0], 0.0f);  // the ramp starts at 0
    // Sample 144 is 3 ms in, where the ramp has ended and the tone has its full amplitude of 0.6.
    EXPECT_NEAR(beep.accent[144], 0.6 * std::sin(2 * M_PI * 1200 * 0.003), 1e-6);
    // The wood's noise is the generator's: the same seed gives the same sound.
    std::mt19937_64 a(3), b(3);
    // Two generators are needed, because making a sound advances the one it is given.
    EXPECT_EQ(ClickSounds::make(ClickSound::wood, 48000, a),
              ClickSounds::make(ClickSound::wood, 48000, b));
    // Without a generator passed in, two calls do not repeat the same noise.
    EXPECT_NE(ClickSounds::make(ClickSound::wood, 48000),
              ClickSounds::make(ClickSound::wood, 48000));
}

TEST(ClickBar, RendersOneBarWithItsTicks) {
    MetronomeSettings s;
    auto bar = ClickBar::render(s, 48000);
    // Four beats of 24000 frames.
    ASSERT_EQ(bar.samples.size(), 96000u);
    EXPECT_EQ(bar.ticks, (std::vector<ClickBar::Tick>{{0, Kind::accent, 0},
                                                      {24000, Kind::beat, 1},
                                                      {48000, Kind::beat, 2},
                                                      {72000, Kind::beat, 3}}));
    const auto sounds = ClickSounds::make(ClickSound::click, 48000);
    // A few samples in, because the click's first sample is the sine of 0 and would match at any
    // gain.
    EXPECT_FLOAT_EQ(bar.samples[5], sounds.accent[5] * 0.8f);
    EXPECT_FLOAT_EQ(bar.samples[24005], sounds.beat[5] * 0.8f);
    // The click lasts 1920 frames, so this is the first sample after it.
    EXPECT_EQ(bar.samples[1920], 0.0f);

    // Muting silences the samples but leaves the ticks, so whatever follows the beat still has its
    // positions.
    s.muted = true;
    auto muted = ClickBar::render(s, 48000);
    EXPECT_EQ(muted.ticks, bar.ticks);
    EXPECT_TRUE(
        std::all_of(muted.samples.begin(), muted.samples.end(), [](float x) { return x == 0; }));

    // A sound longer than a tick is cut at the next one: 400 bpm sixteenths last 1800 frames.
    s.muted = false;
    s.bpm = MeterBPM(400);
    s.subdivision = Subdivision::sixteenths;
    s.timeSignature = {1, 4};
    auto fast = ClickBar::render(s, 48000);
    // A bar of one beat: 48000 * 60 / 400 = 7200 frames, or four ticks of 1800.
    EXPECT_EQ(fast.samples.size(), 7200u);
    EXPECT_FLOAT_EQ(fast.samples[1799], sounds.accent[1799] * 0.8f);
    // The accent has 1920 samples and would run 120 past the tick. Only the subdivision is heard
    // here, so the sounds are not mixed.
    EXPECT_FLOAT_EQ(fast.samples[1801], sounds.subdivision[1] * 0.8f);
}
