/*
 * Plays notes on small banks built in memory and compares the rendered frames and voice state with
 * figures worked out by hand. A test wraps zones and samples in a bank, gives it to a sampler,
 * starts notes and then renders. Rendering moves the sampler's clock on, and later note offsets
 * count from that clock, so the order and length of the render calls decide the absolute frames
 * expected. A few tests skip rendering and look at the bank's index, the zone picker or the level
 * and pitch formulas directly.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "core/render/SampleBank.h"
#include "core/render/SamplerMath.h"
#include "core/render/SoundSampler.h"
#include "core/render/ZonePicker.h"

using namespace cadrillo;

namespace {

// Shared by the samples and most samplers here, so a note on its zone's root key reads one sample
// frame per output frame, and 0.01 s is a round 480 frames.
constexpr double rate = 48000;

std::vector<float> constant(std::size_t frames, float value) {
    return std::vector<float>(frames, value);
}

// A bank of the given zones over samples that each hold one level, so a voice's output
// is its envelope times its level.
std::shared_ptr<SampleBank> bankOf(std::vector<SoundZone> zones,
                                   std::vector<std::vector<std::vector<float>>> channels,
                                   double gain = 1) {
    // Lengths are read from the channels before the return line moves them away. A sample without
    // channels gets length 0 instead of a read from an empty list.
    SoundMeta meta;
    meta.zones = std::move(zones);
    meta.gain = gain;
    std::vector<double> rates(channels.size(), rate);
    for (std::size_t i = 0; i < channels.size(); ++i)
        meta.samples.push_back(
            {0, static_cast<std::int64_t>(channels[i].empty() ? 0 : channels[i][0].size()), rate});
    return std::make_shared<SampleBank>(std::move(meta), std::move(channels), std::move(rates));
}

struct Out {
    std::vector<float> left, right;
};

Out render(SoundSampler& s, std::int64_t frames) {
    Out out{std::vector<float>(static_cast<std::size_t>(frames)),
            std::vector<float>(static_cast<std::size_t>(frames))};
    s.render(out.left.data(), out.right.data(), SampleFrames(frames));
    return out;
}

std::vector<std::int64_t> sampleIndices(const SoundSampler& s) {
    std::vector<std::int64_t> out;
    for (const auto& v : s.voices())
        out.push_back(v.sample);
    return out;
}

}  // namespace

TEST(SoundSampler, FadesFollowTheOutputRate) {
    // Both fades last 0.04 s: 0.04 * 48000 = 1920 and 0.04 * 44100 = 1764 frames. The factor per
    // frame is exp(-6 / 1920), so a whole fade ends near e^-6, about 0.0025 of the level.
    auto bank = bankOf({}, {});
    SoundSampler at48(bank, 48000), at44(bank, 44100);
    EXPECT_EQ(at48.fadeFrames(), 1920);
    EXPECT_DOUBLE_EQ(at48.fadeK(), std::exp(-0.003125));
    EXPECT_EQ(at44.fadeFrames(), 1764);
}

TEST(SampleBank, IndexesZonesByKeyAndGroup) {
    std::vector<SoundZone> zones{
        SoundZone(60, 62, 0, 127, 0, 60),
        SoundZone(61, 61, 0, 127, 0, 60, false, std::nullopt, "b"),
        SoundZone(50, 40, 0, 127, 0, 60),  // reversed: no key
        SoundZone(61, 200, 0, 127, 0, 60, false, std::nullopt, "a"),
        SoundZone(61, 61, 0, 127, 0, 60, false, std::nullopt, "b"),
        SoundZone(130, 140, 0, 127, 0, 60, false, std::nullopt, "c"),
    };
    const auto bank = bankOf(zones, {{constant(4, 1)}});
    // Groups are numbered by first appearance, not by name: b is 0, a is 1, c is 2. The c zone
    // still counts, although its keys 130 to 140 lie beyond the last MIDI key, 127.
    EXPECT_EQ(bank->groupCount(), 3u);
    const auto& key61 = bank->zones(61);
    EXPECT_EQ(key61.plain, std::vector<std::size_t>{0});
    ASSERT_EQ(key61.groups.size(), 2u);
    EXPECT_EQ(key61.groups[0].id, 0);
    EXPECT_EQ(key61.groups[0].zones, (std::vector<std::size_t>{1, 4}));
    EXPECT_EQ(key61.groups[1].id, 1);
    EXPECT_EQ(bank->zones(127).groups.size(), 1u);
    EXPECT_TRUE(bank->zones(45).plain.empty());
}

TEST(SoundSampler, RoundRobinTakesTurnsAcrossKeys) {
    std::vector<SoundZone> zones;
    for (int i = 0; i < 3; ++i)
        zones.push_back(SoundZone(60, 62, 0, i == 2 ? 64 : 127, i, 60, false, std::nullopt, "rr"));
    zones.push_back(SoundZone(70, 70, 0, 127, 3, 70, false, std::nullopt, "solo"));
    const auto bank =
        bankOf(zones, {{constant(10, 1)}, {constant(10, 1)}, {constant(10, 1)}, {constant(10, 1)}});
    SoundSampler s(bank, rate);
    // The turn belongs to the group, not the key, so three different keys step through samples 0,
    // 1 and 2 and the fourth note wraps to 0. Nothing is rendered in between, which keeps the
    // voices in the list.
    for (std::uint8_t key : {60, 61, 62, 60})
        s.noteOn(key, 50, SampleFrames(0), SampleFrames(100), 1, 0, 0);
    EXPECT_EQ(sampleIndices(s), (std::vector<std::int64_t>{0, 1, 2, 0}));
    // Loud notes do not match the third zone: the cycle runs over the two that do.
    s.noteOn(60, 100, SampleFrames(0), SampleFrames(100), 1, 0, 0);
    s.noteOn(60, 100, SampleFrames(0), SampleFrames(100), 1, 0, 0);
    // The fourth note left the turn at 0. With two candidates the next is (0 + 1) mod 2 = 1, then
    // (1 + 1) mod 2 = 0: sample 1 at index 4, sample 0 last.
    EXPECT_EQ(sampleIndices(s).back(), 0);
    EXPECT_EQ(sampleIndices(s)[4], 1);
    s.noteOn(70, 100, SampleFrames(0), SampleFrames(100), 1, 0, 0);
    s.noteOn(70, 100, SampleFrames(0), SampleFrames(100), 1, 0, 0);
    // Indexed by group number; solo is 1. With a single candidate the turn stays at (0 + 1) mod 1
    // = 0.
    EXPECT_EQ(s.turns()[1], 0);
    EXPECT_EQ(sampleIndices(s).back(), 3);
}

TEST(SoundSampler, ExclusiveGroupsChokeOtherNotesOnly) {
    std::vector<SoundZone> zones{SoundZone(42, 42, 0, 127, 0, 42, false, 1),
                                 SoundZone(42, 42, 0, 127, 1, 42, false, 1),
                                 SoundZone(46, 46, 0, 127, 0, 46, false, 1)};
    const auto bank = bankOf(zones, {{constant(48000, 1)}, {constant(48000, 1)}});
    SoundSampler s(bank, rate);
    s.noteOn(42, 127, SampleFrames(0), SampleFrames(24000), 1, 0, 0);
    ASSERT_EQ(s.voices().size(), 2u);
    // Key 42 matches two zones of the same exclusive group. As layers of one note they must not
    // choke each other, or the sound would cut itself off at its start.
    EXPECT_FALSE(s.voices()[0].fadeAt || s.voices()[1].fadeAt);
    render(s, 64);
    // The clock stands at 64, so offset 100 means frame 164. The choke begins there, when the new
    // note is heard, not at the call, and the old voices end one fade later, at 2084.
    s.noteOn(46, 127, SampleFrames(100), SampleFrames(24000), 1, 0, 0);
    EXPECT_EQ(s.voices()[0].fadeAt, 164);
    EXPECT_EQ(s.voices()[1].fadeAt, 164);
    EXPECT_EQ(s.voices()[0].end, 164 + 1920);
    EXPECT_FALSE(s.voices()[2].fadeAt);
    // A key without zones still counts as a note.
    const auto batches = s.batches();
    s.noteOn(10, 127, SampleFrames(0), SampleFrames(10), 1, 0, 0);
    EXPECT_EQ(s.batches(), batches + 1);
    s.noteOn(200, 127, SampleFrames(0), SampleFrames(10), 1, 0, 0);
    EXPECT_EQ(s.batches(), batches + 1);
}

TEST(SoundSampler, StealsFromTheOldestAndKeepsAtMost96) {
    const auto bank = bankOf({SoundZone(0, 127, 0, 127, 0, 60)}, {{constant(480000, 0.01f)}});
    SoundSampler s(bank, rate);
    // Moves the clock off zero, so that a fade starting now, at 10, differs from one starting at
    // frame 0 or at the 49th note's frame 15.
    render(s, 10);
    for (int i = 0; i < 48; ++i)
        s.noteOn(60, 100, SampleFrames(i), SampleFrames(480000), 1, 0, 0);
    // The limit of 48 applies to voices that are not fading. Stolen voices leave this count at
    // once but stay in the list until their fade has run out, so the list can grow to 96.
    EXPECT_EQ(s.soundingCount(), 48u);
    s.noteOn(60, 100, SampleFrames(5), SampleFrames(480000), 1, 0, 0);  // the 49th
    EXPECT_EQ(s.soundingCount(), 48u);
    EXPECT_EQ(s.voices()[0].fadeAt, 10);  // faded from now, not from the new note's start
    EXPECT_FALSE(s.voices()[1].fadeAt);
    for (int i = 0; i < 47; ++i)
        s.noteOn(60, 100, SampleFrames(0), SampleFrames(480000), 1, 0, 0);
    EXPECT_EQ(s.voices().size(), 96u);
    s.noteOn(60, 100, SampleFrames(0), SampleFrames(480000), 1, 0, 0);
    EXPECT_EQ(s.voices().size(), 96u);
    // Batches count from 1, so batch 2 at the front means that batch 1 is gone. The same note also
    // stole one more voice, which keeps 48 sounding.
    EXPECT_EQ(s.voices()[0].batch, 2);  // the first was dropped
    EXPECT_EQ(s.soundingCount(), 48u);
}

TEST(SoundSampler, EnvelopesAttackHoldDecayAndRelease) {
    SoundZone zone(0, 127, 0, 127, 0, 60);
    zone.attack = 0.01;  // 480 frames
    zone.hold = 0.005;   // 240 frames
    zone.decay = 0.1;
    zone.sustain = 0.5;
    zone.release = 0.05;
    const auto bank = bankOf({zone}, {{constant(48000, 1)}});
    SoundSampler s(bank, rate);
    s.noteOn(60, 127, SampleFrames(0), SampleFrames(4800), 1, 0, 0);
    const auto out = render(s, 6000);
    // The attack is linear, so frame 240 of 480 gives 0.5. The hold then keeps 1 from frame 480 up
    // to 720, and frame 600 lies inside it.
    EXPECT_FLOAT_EQ(out.left[240], 0.5f);
    EXPECT_FLOAT_EQ(out.left[600], 1.0f);
    // The decay time is how long the gap to the sustain level takes to shrink to a thousandth:
    // over 4800 frames the factor multiplies up to exp(-ln 1000) = 1/1000. Frame 720, the first
    // after the hold, already has one step applied.
    const double decayK = std::exp(-1 / (rate * 0.1 / SamplerMath::ln1000));
    EXPECT_NEAR(out.left[720], 0.5 + 0.5 * decayK, 1e-6);
    EXPECT_NEAR(out.left[4799], 0.5, 0.01);
    const double releaseK = std::exp(-1 / (rate * 0.05 / SamplerMath::ln1000));
    // The ratio of two neighbouring frames tests the release factor alone, however far the decay
    // had come. Frame 4800 is the first past the note's length.
    EXPECT_NEAR(out.left[4800] / out.left[4799], releaseK, 1e-5);
    EXPECT_EQ(out.right, out.left);  // a mono sample at the centre plays on both sides
    // The release adds 2400 frames, so the voice ends at 7200. It must survive the first 6000, and
    // the next 1201 pass its end by one.
    EXPECT_EQ(s.voices().size(), 1u);
    render(s, 1201);
    EXPECT_TRUE(s.voices().empty());  // ended 0.05 s after the note

    // A note shorter than the attack releases from the level it reached.
    s.noteOn(60, 127, SampleFrames(0), SampleFrames(240), 1, 0, 0);
    const auto shortNote = render(s, 480);
    // Frame 239 is the last inside the note. The release multiplies the level found there, not the
    // peak or the sustain, so the output does not jump.
    EXPECT_NEAR(shortNote.left[239], 239.0 / 480, 1e-6);
    EXPECT_NEAR(shortNote.left[240], 239.0 / 480 * releaseK, 1e-6);
    // A zero-length note is silent.
    SoundSampler fresh(bank, rate);
    fresh.noteOn(60, 127, SampleFrames(0), SampleFrames(0), 1, 0, 0);
    const auto silent = render(fresh, 480);
    EXPECT_TRUE(
        std::all_of(silent.left.begin(), silent.left.end(), [](float x) { return x == 0; }));
}

TEST(SoundSampler, LongReleasesAreCutAfterEightSeconds) {
    SoundZone zone(0, 127, 0, 127, 0, 60);
    zone.release = 20;
    const auto bank = bankOf({zone}, {{constant(10, 1)}});
    SoundSampler s(bank, rate);
    s.noteOn(60, 127, SampleFrames(3), SampleFrames(1000), 1, 0, 0);
    // The full release would add 20 * 48000 = 960000 frames; the limit makes that 384000. The end
    // is fixed at noteOn, and the sample's mere 10 frames do not shorten it.
    EXPECT_EQ(s.voices()[0].end, 3 + 1000 + 8 * 48000);
}

TEST(SoundSampler, ADampedOneShotDiesAfterAQuarterSecond) {
    SoundZone zone(0, 127, 0, 127, 0, 60, true);
    const auto bank = bankOf({zone}, {{constant(96000, 1)}});
    const auto d = SamplerMath::damping(1);
    EXPECT_DOUBLE_EQ(d.seconds, 0.03);
    EXPECT_DOUBLE_EQ(d.cutoffHz, 2500);
    SoundSampler s(bank, rate);
    s.noteOn(60, 127, SampleFrames(0), SampleFrames(10), 1, 1,
             0);                          // the note's length does not matter
    // This is 720 frames at full level plus seven time constants of 0.03 s: 720 + 7 * 1440 =
    // 10800. The level has then fallen to about e^-7, or 0.0009, so the final cut is small.
    EXPECT_EQ(s.voices()[0].end, 10800);  // 0.225 s
    ASSERT_TRUE(s.voices()[0].filter);
    const auto out = render(s, 12000);
    EXPECT_NEAR(out.left[719], 1.0, 1e-3);  // the low-pass has settled on the constant
    EXPECT_NEAR(out.left[720 + 1440] / out.left[720], std::exp(-1.0), 1e-3);
    EXPECT_NE(out.left[10799], 0.0f);
    EXPECT_EQ(out.left[10800], 0.0f);
    EXPECT_TRUE(s.voices().empty());

    // Undamped, it plays to the end of its sample whatever the note's length.
    s.noteOn(60, 127, SampleFrames(0), SampleFrames(10), 1, 0, 0);
    // The largest value stands for no fixed end; the voice goes when its reading position runs out
    // of sample.
    EXPECT_EQ(s.voices()[0].end, std::numeric_limits<std::int64_t>::max());
    const auto whole = render(s, 96000);
    EXPECT_EQ(whole.left[95998], 1.0f);
    EXPECT_EQ(whole.left[95999], 0.0f);  // heard only as the partner of the frame before
    EXPECT_TRUE(s.voices().empty());
}

TEST(SoundSampler, LoopsWrapKeepingTheFraction) {
    SoundZone zone(0, 127, 0, 127, 0, 60);
    // The voice keeps its loop points relative to this start: 1050 - 1000 = 50 and 1090 - 1000 =
    // 90, which fit the 100 frames in the bank.
    zone.start = 1000;
    zone.loopStart = 1050;
    zone.loopEnd = 1090;
    zone.loop = true;
    zone.tune = 1200 * std::log2(1.5);  // step 1.5
    const auto bank = bankOf({zone}, {{constant(100, 1)}});
    SoundSampler s(bank, rate);
    s.noteOn(60, 127, SampleFrames(0), SampleFrames(48000), 1, 0, 0);
    ASSERT_TRUE(s.voices()[0].loop);
    EXPECT_EQ(*s.voices()[0].loop, (std::pair<double, double>{50, 90}));
    render(s, 60);
    // Sixty steps of 1.5 reach 90. The loop's end counts as outside, so the position drops by the
    // loop length to 90 - 40 = 50. Seven more steps add 10.5.
    EXPECT_NEAR(s.voices()[0].pos, 50, 1e-9);
    render(s, 7);
    EXPECT_NEAR(s.voices()[0].pos, 60.5, 1e-9);
    const auto later = render(s, 48000);
    EXPECT_EQ(later.left[47000], 1.0f);  // still sounding
}

TEST(SoundSampler, PansMonoAndStereoSamples) {
    const auto bank = bankOf({SoundZone(60, 60, 0, 127, 0, 60), SoundZone(61, 61, 0, 127, 1, 61)},
                             {{constant(100, 0.25f), constant(100, 0.5f)}, {constant(100, 1)}});
    struct Case {
        std::uint8_t key;
        double pan;
        float left, right;
    };
    // Off centre, a mono sample follows an equal-power curve with the angle (pan + 1) * pi / 4.
    // Pan 0.5 gives 3 pi / 8, with the cosine on the left and the sine on the right.
    const float c38 = static_cast<float>(std::cos(3 * std::numbers::pi / 8));
    const float s38 = static_cast<float>(std::sin(3 * std::numbers::pi / 8));
    const float h = static_cast<float>(std::cos(std::numbers::pi / 4));
    // A stereo sample at an extreme folds both channels into one side, 0.25 + 0.5 = 0.75. Mono at
    // exactly 0 plays at full level on both sides, while 0.001 already uses the curve and gives
    // about 0.707. A pan of -3 acts as -1.
    for (const auto& c :
         {Case{60, -1, 0.75f, 0}, Case{60, 1, 0, 0.75f}, Case{60, 0, 0.25f, 0.5f},
          Case{61, 0.5, c38, s38}, Case{61, 0, 1, 1}, Case{61, 0.001, h, h}, Case{61, -3, 1, 0}}) {
        SoundSampler s(bank, rate);
        s.noteOn(c.key, 127, SampleFrames(0), SampleFrames(50), 1, 0, c.pan);
        const auto out = render(s, 10);
        EXPECT_NEAR(out.left[5], c.left, 2e-3) << int(c.key) << " " << c.pan;
        EXPECT_NEAR(out.right[5], c.right, 2e-3) << int(c.key) << " " << c.pan;
    }
}

TEST(SoundSampler, LevelsFollowVelocityGainAndAttenuation) {
    SoundZone plain(60, 60, 0, 127, 0, 60);
    plain.attenuation = 6;
    SoundZone layered(61, 61, 0, 100, 0, 61, false, std::nullopt, std::nullopt, true);
    const auto bank = bankOf({plain, layered}, {{constant(100, 1)}}, 0.5);
    SoundSampler s(bank, rate);
    s.noteOn(60, 64, SampleFrames(0), SampleFrames(50), 2, 0, 0);
    s.noteOn(61, 50, SampleFrames(0), SampleFrames(50), 1, 0, 0);
    s.noteOn(61, 0, SampleFrames(0), SampleFrames(50), 1, 0,
             0);  // velocity 0 is an ordinary, silent note
    EXPECT_DOUBLE_EQ(s.voices()[0].peak,
                     0.5 * 2 * (64.0 / 127) * (64.0 / 127) * std::pow(10.0, -0.3));
    // Without the bank's gain of 0.5, a velocity factor of 0.5 remains: 50 over the zone's top
    // velocity 100, not squared. The plain zone above squares velocity over 127 and also loses 6
    // dB, a factor of 10^(-6/20).
    EXPECT_DOUBLE_EQ(s.voices()[1].peak, 0.25);
    EXPECT_EQ(s.voices()[2].peak, 0);
    EXPECT_DOUBLE_EQ(SamplerMath::velocityCurve(127, 0, true), 1);
    EXPECT_DOUBLE_EQ(SamplerMath::pitchRatio(72, 60, 0), 2);
    EXPECT_DOUBLE_EQ(SamplerMath::pitchRatio(60, 60, -1200), 0.5);
}

TEST(SoundSampler, ScheduledVoicesWaitAndCanBeSilencedOrDropped) {
    const auto bank = bankOf({SoundZone(0, 127, 0, 127, 0, 60)}, {{constant(1000, 1)}, {}});
    SoundSampler s(bank, rate);
    s.noteOn(60, 127, SampleFrames(300), SampleFrames(100), 1, 0, 0);
    auto out = render(s, 256);
    EXPECT_TRUE(std::all_of(out.left.begin(), out.left.end(), [](float x) { return x == 0; }));
    EXPECT_EQ(s.voices().size(), 1u);
    // The fade comes at frame 256, before the voice's start at 300. The voice must not come in
    // late at a reduced level, so the next render stays silent and removes it.
    s.fadeAll();
    EXPECT_EQ(s.soundingCount(), 0u);
    out = render(s, 256);
    EXPECT_TRUE(std::all_of(out.left.begin(), out.left.end(), [](float x) { return x == 0; }));
    EXPECT_TRUE(s.voices().empty());

    s.noteOn(60, 127, SampleFrames(10), SampleFrames(100), 1, 0, 0);
    s.noteOn(60, 127, SampleFrames(300), SampleFrames(100), 1, 0, 0);
    // The clock is at 512, so the cutoff is 768: the note at 522 stays and the one at 812 goes.
    // Dropping does not move the clock.
    s.dropScheduled(SampleFrames(256));
    EXPECT_EQ(s.voices().size(), 1u);
    EXPECT_EQ(s.voices()[0].start, 512 + 10);
    EXPECT_EQ(s.now(), SampleFrames(512));
}

TEST(SoundSampler, FadeAllFadesOverFortyMilliseconds) {
    const auto bank = bankOf({SoundZone(0, 127, 0, 127, 0, 60)}, {{constant(48000, 1)}});
    SoundSampler s(bank, rate);
    s.noteOn(60, 127, SampleFrames(0), SampleFrames(48000), 1, 0, 0);
    render(s, 100);
    s.fadeAll();
    const auto out = render(s, 2000);
    // The first frame after the call already has one fade step applied, the second two. Frame 1919
    // is the last one heard, at about 0.0025.
    EXPECT_FLOAT_EQ(out.left[0], static_cast<float>(s.fadeK()));
    EXPECT_NEAR(out.left[1], s.fadeK() * s.fadeK(), 1e-6);
    EXPECT_NE(out.left[1919], 0.0f);
    EXPECT_EQ(out.left[1920], 0.0f);
    EXPECT_TRUE(s.voices().empty());
}

TEST(SoundSampler, ZonesWithoutSamplesStartNothing) {
    // Four reasons to start nothing: sample 5 is past the end, -1 is before the beginning, sample
    // 1 has a channel without frames, and the last zone stops at velocity 10.
    const auto bank = bankOf({SoundZone(0, 127, 0, 127, 5, 60), SoundZone(0, 127, 0, 127, -1, 60),
                              SoundZone(0, 127, 0, 127, 1, 60), SoundZone(0, 127, 0, 10, 0, 60)},
                             {{constant(10, 1)}, {{}}});
    SoundSampler s(bank, rate);
    s.noteOn(60, 100, SampleFrames(0), SampleFrames(10), 1, 0, 0);
    EXPECT_TRUE(s.voices().empty());
}

TEST(SoundSampler, BufferSizeDoesNotChangeTheSound) {
    // Looped stereo samples with envelopes, an exclusive pair, a damped one-shot and a
    // round-robin group, at most 48 voices at once.
    std::vector<float> l(2000), r(2000);
    for (std::size_t i = 0; i < l.size(); ++i) {
        l[i] = static_cast<float>(std::sin(0.05 * static_cast<double>(i)));
        r[i] = static_cast<float>(std::cos(0.031 * static_cast<double>(i)));
    }
    SoundZone looped(0, 59, 0, 127, 0, 48);
    looped.loop = true;
    looped.loopStart = 500;
    looped.loopEnd = 1900;
    looped.attack = 0.003;
    looped.decay = 0.2;
    looped.sustain = 0.6;
    looped.release = 0.05;
    looped.tune = 13;
    SoundZone hat(60, 60, 0, 127, 1, 62, true, 4);
    SoundZone open(61, 61, 0, 127, 1, 58, false, 4);
    open.release = 0.1;
    SoundZone rr1(62, 70, 0, 127, 0, 65, false, std::nullopt, "rr");
    SoundZone rr2(62, 70, 0, 127, 1, 66, false, std::nullopt, "rr");
    rr1.pan = 0.3;
    const auto bank = bankOf({looped, hat, open, rr1, rr2}, {{l, r}, {l}});

    struct Note {
        std::int64_t frame;
        std::uint8_t key, velocity;
        std::int64_t length;
        double dampen, pan;
    };
    std::vector<Note> notes;
    for (int i = 0; i < 40; ++i)
        notes.push_back({i * 337, static_cast<std::uint8_t>(30 + (i * 7) % 41),
                         static_cast<std::uint8_t>(40 + i * 2), 1500 + i * 100,
                         i % 3 == 0 ? 0.5 : 0.0, (i % 5 - 2) * 0.4});
    const std::int64_t total = 20000;
    auto play = [&](std::int64_t block) {
        SoundSampler s(bank, rate);
        Out out{std::vector<float>(total), std::vector<float>(total)};
        for (std::int64_t at = 0; at < total; at += block) {
            const auto n = std::min(block, total - at);
            // The range includes the block's first frame and leaves out its end, so a note on a
            // border goes to exactly one block, with its offset counted from there.
            for (const auto& note : notes)
                if (note.frame >= at && note.frame < at + n)
                    s.noteOn(note.key, note.velocity, SampleFrames(note.frame - at),
                             SampleFrames(note.length), 0.8, note.dampen, note.pan);
            s.render(out.left.data() + at, out.right.data() + at, SampleFrames(n));
        }
        // A key here starts one voice, so 40 notes stay below 48 and nothing is stolen. Stealing
        // would spoil the comparison, because a stolen voice fades from the current clock, which
        // depends on the block size.
        EXPECT_LE(s.voices().size(), 48u);
        return out;
    };
    const auto whole = play(total);
    // Two silent outputs would also be equal, so the reference must contain sound.
    EXPECT_GT(*std::max_element(whole.left.begin(), whole.left.end()), 0.1f);
    for (std::int64_t block : {1, 7, 256, 4096}) {
        const auto parts = play(block);
        EXPECT_EQ(parts.left, whole.left) << block;
        EXPECT_EQ(parts.right, whole.right) << block;
    }
}

TEST(ZonePicker, PlainZonesThenOnePerGroupInTurn) {
    SoundMeta meta;
    meta.zones = {SoundZone(60, 60, 0, 127, 0, 60, false, std::nullopt, "g"),
                  SoundZone(60, 60, 0, 127, 1, 60),
                  SoundZone(60, 60, 0, 127, 2, 60, false, std::nullopt, "g", true),
                  SoundZone(60, 60, 0, 50, 3, 60, false, std::nullopt, "g"),
                  SoundZone(60, 61, 0, 127, 4, 60, false, std::nullopt, "h")};
    ZonePicker picker;
    auto samples = [&](std::uint8_t key, std::uint8_t velocity) {
        std::vector<std::int64_t> out;
        for (const auto& z : picker.pick(meta, key, velocity))
            out.push_back(z.sample);
        return out;
    };
    // The plain zone comes first although it is second in the list, then one zone of g and one of
    // h. At velocity 100, g offers samples 0 and 2 and takes them in turn.
    EXPECT_EQ(samples(60, 100), (std::vector<std::int64_t>{1, 0, 4}));
    EXPECT_EQ(samples(60, 100), (std::vector<std::int64_t>{1, 2, 4}));
    EXPECT_EQ(samples(60, 40), (std::vector<std::int64_t>{1, 3, 4}));  // (1 + 1) mod 3
    EXPECT_EQ(samples(61, 40), (std::vector<std::int64_t>{4}));
    EXPECT_EQ(samples(62, 40), (std::vector<std::int64_t>{}));
    // Key 61 does not match g, so g keeps the turn left by the velocity 40 note on key 60.
    EXPECT_EQ(picker.turns().at("g"), 2);
    EXPECT_EQ(picker.turns().at("h"), 0);
}
