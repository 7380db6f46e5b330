/*
 * Renders click audio in buffers and checks the samples, the transport position and the values
 * published through the shared beat signal. The fixture owns one signal and one renderer, which
 * starts out stopped. Settings, restarts and an armed downbeat take hold in a later render call,
 * so the tests make a request, render, and only then read the result; a render of no frames is
 * enough to apply settings or a restart. The expected numbers rest on 48000 frames a second: at
 * 120 bpm in 4/4 a beat is 24000 frames and a bar 96000.
 */
#include <gtest/gtest.h>

#include <bit>
#include <cmath>

#include "core/render/ClickBar.h"
#include "core/render/ClickRenderer.h"

using namespace cadrillo;

namespace {

constexpr double rate = 48000;

class ClickRendererTest : public ::testing::Test {
  protected:
    // Declared before the renderer because members are built in order of declaration and the
    // renderer takes the signal in its constructor.
    std::shared_ptr<BeatSignal> signal = std::make_shared<BeatSignal>();
    ClickRenderer renderer{signal, rate};

    // Renders `frames` in buffers of `block` into two channels that must agree.
    std::vector<float> run(std::int64_t frames, std::int64_t block = 512,
                           HostTime host = HostTime(1000)) {
        std::vector<float> left(static_cast<std::size_t>(frames)), right(left.size());
        std::int64_t at = 0;
        // A do-while, so that run(0) still makes one render call with an empty buffer; several
        // tests use that to apply pending requests without moving the position.
        do {
            const auto n = std::min(block, frames - at);
            // The null entry is a channel without memory: the renderer has to skip it and still
            // fill the one after it.
            float* buffers[] = {left.data() + at, nullptr, right.data() + at};
            // Each block of one run gets the same host time, so the tests that check a downbeat's
            // host time render a single block.
            renderer.render(SampleFrames(n), buffers, host);
            at += n;
        } while (at < frames);
        EXPECT_EQ(left, right);
        return left;
    }

    void play(const MetronomeSettings& settings) {
        renderer.setSettings(settings);
        renderer.setPlaying(true);
    }
};

// Fields not set here keep their defaults, among them the volume behind the 0.8 gain expected
// below.
MetronomeSettings settings(std::int64_t bpm, TimeSignature meter = {4, 4},
                           Subdivision subdivision = Subdivision::none) {
    MetronomeSettings s;
    s.bpm = MeterBPM(bpm);
    s.timeSignature = meter;
    s.subdivision = subdivision;
    return s;
}

}  // namespace

TEST_F(ClickRendererTest, TicksOnTheBeatsAt120) {
    play(settings(120));
    const auto out = run(96000 + 10);
    EXPECT_EQ(renderer.framesPerTick(), 24000);
    const auto& sounds = renderer.sounds();
    // Frame 1919 is the last of the default accent, which lasts 1920 frames or 40 ms; frame 1920
    // must already be silent.
    for (std::size_t k : {1u, 100u, 1919u}) {
        EXPECT_EQ(out[k], 0.8f * sounds.accent[k]);
        EXPECT_EQ(out[24000 + k], 0.8f * sounds.beat[k]);
        EXPECT_EQ(out[72000 + k], 0.8f * sounds.beat[k]);
    }
    EXPECT_EQ(out[1920], 0.0f);
    EXPECT_EQ(out[96000 + 5], 0.8f * sounds.accent[5]);
    // Ticks fall at 0, 24000, 48000, 72000 and 96000, so the serial has counted five while the
    // beat index has wrapped to 0 in the second bar.
    EXPECT_EQ(signal->serial.load(), 5);
    EXPECT_EQ(signal->beat.load(), 0);
    EXPECT_DOUBLE_EQ(signal->quarter().value(), 4 + 10.0 / 24000);
}

TEST_F(ClickRendererTest, SubdivisionsTickBetweenBeatsWithoutCountingThem) {
    play(settings(120, {4, 4}, Subdivision::sixteenths));
    const auto out = run(48000);
    // Sixteenths split the 24000-frame beat in four. Of the eight ticks in 48000 frames only those
    // at 0 and 24000 are beats, hence a serial of 2.
    EXPECT_EQ(renderer.framesPerTick(), 6000);
    EXPECT_EQ(out[6005], 0.8f * renderer.sounds().subdivision[5]);
    EXPECT_EQ(out[24005], 0.8f * renderer.sounds().beat[5]);
    EXPECT_EQ(signal->serial.load(), 2);
    EXPECT_EQ(signal->beat.load(), 1);
}

TEST_F(ClickRendererTest, AMutedBeatIsSilentButStillCounts) {
    auto s = settings(120, {4, 4}, Subdivision::eighths);
    s.accents = {BeatAccent::accent, BeatAccent::mute, BeatAccent::normal, BeatAccent::normal};
    play(s);
    const auto out = run(48000);
    // The silence covers the eighth at 36000 as well as the beat at 24000: a subdivision is muted
    // along with the beat it belongs to.
    EXPECT_TRUE(std::all_of(out.begin() + 24000, out.end(), [](float x) { return x == 0; }));
    EXPECT_NE(out[12005], 0.0f);
    EXPECT_EQ(signal->serial.load(), 2);
    EXPECT_EQ(signal->beat.load(), 1);
}

TEST_F(ClickRendererTest, SixEightEighthsAdvanceOneQuarterASecond) {
    play(settings(120, {6, 8}, Subdivision::eighths));
    run(48000);
    // The tempo counts the meter's own beat, here an eighth of 24000 frames. Its subdivision is
    // therefore 12000 frames, and a quarter takes two beats, or 48000.
    EXPECT_EQ(renderer.framesPerTick(), 12000);
    EXPECT_EQ(renderer.framesPerQuarter(), 48000);
    EXPECT_DOUBLE_EQ(renderer.currentQuarter().value(), 1.0);
    EXPECT_EQ(signal->serial.load(), 2);
}

TEST_F(ClickRendererTest, ATempoChangeKeepsThePosition) {
    play(settings(120));
    run(84000);  // 3.5 quarters
    renderer.setSettings(settings(60));
    run(0);
    // The position is kept in quarters, not frames. 3.5 quarters is half way through tick 3, and
    // half of the new 48000-frame tick is 24000.
    EXPECT_DOUBLE_EQ(renderer.currentQuarter().value(), 3.5);
    EXPECT_EQ(renderer.tickIndex(), 3);
    EXPECT_EQ(renderer.frameInTick(), 24000);
    EXPECT_EQ(renderer.framesPerTick(), 48000);
}

TEST_F(ClickRendererTest, RestartsLandOnTicks) {
    renderer.setSettings(settings(120));
    // A position before the start is taken as 0, and so is the NaN at the end of this test.
    renderer.requestRestart(QuarterNotes(-2));
    run(0);
    EXPECT_EQ(renderer.currentQuarter().value(), 0);
    // Just short of 3: in frames this rounds to 72000, so it must give tick 3 at frame 0 and not
    // the last frame of tick 2.
    renderer.requestRestart(QuarterNotes(2.9999999999));
    run(0);  // stopped: the restart still applies
    EXPECT_EQ(renderer.tickIndex(), 3);
    EXPECT_EQ(renderer.frameInTick(), 0);
    // A restart between ticks keeps its remainder: a quarter of a 24000-frame tick is 6000 frames.
    renderer.requestRestart(QuarterNotes(1.25));
    run(0);
    EXPECT_EQ(renderer.tickIndex(), 1);
    EXPECT_EQ(renderer.frameInTick(), 6000);
    renderer.requestRestart(QuarterNotes(std::nan("")));
    run(0);
    EXPECT_EQ(renderer.currentQuarter().value(), 0);
}

TEST_F(ClickRendererTest, AnArmedBarCountsInFromTheFirstPlayingBuffer) {
    renderer.setSettings(settings(120));
    renderer.requestRestart(QuarterNotes(0));
    renderer.arm(1, Seconds(0));
    // Zero means that no downbeat time has been published yet. Arming alone does not set it; it
    // takes a buffer rendered while playing.
    EXPECT_EQ(signal->downbeatHostTime.load(), 0u);
    run(512, 512, HostTime(5'000'000'000));  // not playing: the arm waits
    EXPECT_EQ(signal->downbeatHostTime.load(), 0u);
    renderer.setPlaying(true);
    run(512, 512, HostTime(7'000'000'000));
    // One bar of count-in is four beats of half a second, so the downbeat comes 2 s, in
    // nanoseconds, after the host time of the first playing buffer.
    EXPECT_EQ(signal->downbeatHostTime.load(), 7'000'000'000u + 2'000'000'000u);
    EXPECT_EQ(signal->downbeatQuarter().value(), 4.0);
}

TEST_F(ClickRendererTest, ALeadPicksTheFirstBarLineFarEnoughAhead) {
    play(settings(120));
    run(10);
    // With no count-in bars the downbeat is the next bar line at least the lead away; 0.25 s is
    // 12000 frames.
    renderer.arm(0, Seconds(0.25));
    run(512, 512, HostTime(1'000'000'000));
    // 10 frames after a bar line: the next bar line, 95990 frames on.
    EXPECT_DOUBLE_EQ(signal->downbeatQuarter().value(), 4.0);
    EXPECT_EQ(signal->downbeatHostTime.load(), 1'000'000'000u + 1'999'791'667u);

    // Here the bar line at quarter 4 is only 100 frames off, less than the 12000 of the lead, so
    // the choice moves on to quarter 8.
    renderer.requestRestart(QuarterNotes(4 - 100.0 / 24000));  // 100 frames before a bar line
    renderer.arm(0, Seconds(0.25));
    run(512, 512, HostTime(1'000'000'000));
    EXPECT_DOUBLE_EQ(signal->downbeatQuarter().value(), 8.0);
    renderer.disarm();
    run(512);
    EXPECT_DOUBLE_EQ(signal->downbeatQuarter().value(), 8.0);  // the signal keeps its values
}

TEST_F(ClickRendererTest, QuietAfterDownbeatSilencesFromTheBufferThatReachesIt) {
    play(settings(120));
    renderer.requestRestart(QuarterNotes(0));
    renderer.arm(2, Seconds(0));
    renderer.setQuietAfterDownbeat(true);
    // Two bars of count-in put the downbeat at frame 192000, which is exactly 40 blocks of 4800. A
    // buffer therefore begins on it and the silence can be checked from that very frame.
    const auto out = run(8 * 24000 + 48000, 4800);
    EXPECT_EQ(signal->downbeatQuarter().value(), 8.0);
    EXPECT_NE(out[4 * 24000 + 5], 0.0f);  // the count-in sounds
    EXPECT_NE(out[7 * 24000 + 5], 0.0f);
    EXPECT_TRUE(std::all_of(out.begin() + 8 * 24000, out.end(), [](float x) { return x == 0; }));
    // Eight beats of count-in and two silent ones: going quiet stops neither the transport nor the
    // beat count.
    EXPECT_EQ(signal->serial.load(), 10);
    EXPECT_TRUE(renderer.playing());
    renderer.setQuietAfterDownbeat(false);
    // The position is now 240000, exactly on beat 10, so the next click should start at the first
    // frame.
    EXPECT_NE(run(24000)[5], 0.0f);
}

TEST_F(ClickRendererTest, AnInaudibleClickKeepsTheTransport) {
    play(settings(120));
    renderer.setAudible(false);
    const auto out = run(48000);
    EXPECT_TRUE(std::all_of(out.begin(), out.end(), [](float x) { return x == 0; }));
    EXPECT_EQ(signal->serial.load(), 2);
    EXPECT_DOUBLE_EQ(renderer.currentQuarter().value(), 2.0);
}

TEST_F(ClickRendererTest, SettingsCrossOnceClampedAndOnlyTheLatest) {
    renderer.setSettings(settings(90));
    // Replaces the 90 bpm settings before a render has taken them. The tempo is then limited to
    // 400, and 5/3, which is no valid meter, falls back to 4/4.
    auto s = settings(1000, {5, 3});
    renderer.setSettings(s);
    run(0);
    EXPECT_EQ(renderer.pattern().settings.bpm, MeterBPM(400));
    EXPECT_EQ(renderer.pattern().settings.timeSignature, TimeSignature::fourFour);
    renderer.releaseHandedBack();
}

TEST_F(ClickRendererTest, OnlyANewSoundRemakesTheSounds) {
    auto s = settings(120);
    s.sound = ClickSound::wood;
    renderer.setSettings(s);
    run(0);
    // A copy, because the renderer's own sounds change below. Wood contains random noise, so equal
    // samples prove that the sound was not made again.
    const auto wood = renderer.sounds();
    EXPECT_EQ(wood.accent.size(), 1440u);
    s.volume = 0.3;
    renderer.setSettings(s);
    run(0);
    EXPECT_EQ(renderer.sounds(), wood);  // the same draw of noise
    EXPECT_EQ(renderer.gain(), 0.3f);
    s.muted = true;
    renderer.setSettings(s);
    run(0);
    EXPECT_EQ(renderer.gain(), 0.0f);

    // A new sound followed by another change before the render thread takes either.
    s.sound = ClickSound::beep;
    // The volume change overtakes the beep before it is taken, so the later settings have to bring
    // the new sounds along; otherwise the wood would play on.
    renderer.setSettings(s);
    s.volume = 0.5;
    renderer.setSettings(s);
    run(0);
    EXPECT_EQ(renderer.sounds().accent.size(), 1680u);
    s.sound = ClickSound::click;
    renderer.setSettings(s);
    s.sound = ClickSound::wood;
    renderer.setSettings(s);
    run(0);
    EXPECT_EQ(renderer.sounds().accent.size(), 1440u);
    EXPECT_NE(renderer.sounds(), wood);  // made anew
}

TEST_F(ClickRendererTest, ANewSoundMidTickWaitsForTheNextTick) {
    auto s = settings(120);
    play(s);
    run(100);
    // Copied before the change, since a reference would show the new sounds once they are taken.
    const ClickSounds before = renderer.sounds();
    s.sound = ClickSound::wood;
    renderer.setSettings(s);
    // The render starts at frame 100 of the tick, so accent frame k + 100 is at index k, and the
    // next tick begins at index 23900.
    const auto rest = run(24000 - 100 + 10);
    // The tick that was sounding ends in its own sound ...
    for (std::size_t k : {0u, 1u, 500u, 1819u})
        EXPECT_EQ(rest[k], 0.8f * before.accent[k + 100]) << k;
    // ... and the next begins in the new one.
    const ClickSounds& after = renderer.sounds();
    EXPECT_NE(after, before);
    EXPECT_EQ(after.accent.size(), 1440u);
    for (std::size_t k : {0u, 5u, 9u})
        EXPECT_EQ(rest[23900 + k], 0.8f * after.beat[k]) << k;
    renderer.releaseHandedBack();
}

TEST_F(ClickRendererTest, AnEmptyBufferStillAppliesEverything) {
    renderer.setSettings(settings(60));
    renderer.requestRestart(QuarterNotes(2));
    // No frames and no channels at all: settings and restart still have to be taken and the
    // position published.
    renderer.render(SampleFrames(0), {}, HostTime(1));
    EXPECT_EQ(renderer.framesPerTick(), 48000);
    EXPECT_EQ(signal->quarter().value(), 2.0);
}

TEST_F(ClickRendererTest, StoppedRendersSilenceAndHoldsThePosition) {
    renderer.requestRestart(QuarterNotes(1));
    const auto out = run(4800);
    EXPECT_TRUE(std::all_of(out.begin(), out.end(), [](float x) { return x == 0; }));
    EXPECT_EQ(signal->quarter().value(), 1.0);
    EXPECT_EQ(signal->serial.load(), 0);
}

TEST(ClickRendererBuffers, BufferSizeDoesNotChangeTheClickAndItEqualsTheOfflineBar) {
    for (auto subdivision : {Subdivision::none, Subdivision::triplets}) {
        // At 133 bpm a beat is about 21654.14 frames, so ticks do not fall on whole frames and a
        // rounding that depended on the buffer size would show. The default sound stays, because
        // wood draws new noise each time it is made.
        auto s = settings(133, {3, 4}, subdivision);
        s.accents = {BeatAccent::accent, BeatAccent::normal, BeatAccent::mute};
        s.volume = 0.7;
        auto render = [&](std::int64_t block, std::int64_t frames) {
            ClickRenderer r(std::make_shared<BeatSignal>(), rate);
            r.setSettings(s);
            r.setPlaying(true);
            std::vector<float> out(static_cast<std::size_t>(frames));
            for (std::int64_t at = 0; at < frames; at += block) {
                float* buffers[] = {out.data() + at};
                r.render(SampleFrames(std::min(block, frames - at)), buffers, HostTime(1));
            }
            return out;
        };
        const auto bar = ClickBar::render(s, rate);
        const auto frames = static_cast<std::int64_t>(bar.samples.size());
        const auto whole = render(frames, frames);
        // Blocks of 1 and 7 frames split each click over many calls, while 4096 can hold the end
        // of one click and the start of another. The samples must match exactly, whereas the
        // offline bar is allowed a tiny difference.
        for (std::int64_t block : {1, 7, 256, 4096})
            EXPECT_EQ(render(block, frames), whole) << block;
        for (std::size_t k = 0; k < bar.samples.size(); ++k)
            ASSERT_NEAR(whole[k], bar.samples[k], 1e-7) << k;
    }
}
