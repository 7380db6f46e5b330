/*
 * Sends raw MIDI bytes to a sampler and judges the result by the rendered audio and by the voices
 * still alive. Messages carry a frame offset counted from the start of the next render, so events
 * can be queued first and heard later. The test bank is built so that pitch and release are easy
 * to measure: a looped sine for held notes and a one-shot for notes that ignore their release.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "core/render/MIDISampler.h"
#include "core/testing/LoopedBank.h"

using namespace cadrillo;

namespace {

constexpr double rate = 48000;
using Bytes = std::vector<std::uint8_t>;

// One looped 1 kHz sine rooted at key 60 with a short release, and a one-shot at 72.
std::shared_ptr<const SampleBank> bank() {
    // At 48 samples a cycle this is exactly 1000 whole cycles, so the end of the sine runs on into
    // its beginning without a step.
    std::vector<float> sine(48000);
    for (std::size_t i = 0; i < sine.size(); ++i)
        sine[i] = static_cast<float>(std::sin(2 * std::numbers::pi * 1000 * i / rate));
    // Keys up to 71 play the looped sine, and the extra zone takes over from 72.
    return loopedBank(sine, 71, {SoundZone(72, 127, 0, 127, 0, 72, true)});
}

class MIDISamplerTest : public ::testing::Test {
  protected:
    MIDISampler sampler{bank(), rate, 0};

    void send(std::int64_t offset, Bytes bytes) {
        sampler.send(SampleFrames(offset), bytes.data(), bytes.size());
    }
    // Renders `frames` and returns the left and right channels.
    std::pair<std::vector<float>, std::vector<float>> run(std::int64_t frames) {
        std::vector<float> left(static_cast<std::size_t>(frames)), right(left.size());
        sampler.render(left.data(), right.data(), SampleFrames(frames));
        return {left, right};
    }
    static double peak(const std::vector<float>& v, std::size_t from = 0,
                       std::size_t to = SIZE_MAX) {
        double p = 0;
        for (std::size_t i = from; i < std::min(to, v.size()); ++i)
            p = std::max(p, std::abs(static_cast<double>(v[i])));
        return p;
    }
    // Counts sign changes. A sine has two per cycle, so half the count over one second of audio is
    // its frequency in hertz.
    static int crossings(const std::vector<float>& v) {
        int n = 0;
        for (std::size_t i = 1; i < v.size(); ++i)
            n += (v[i - 1] < 0) != (v[i] < 0);
        return n;
    }
};

}  // namespace

TEST_F(MIDISamplerTest, NotesStartAtTheirFrameEvenBuffersAhead) {
    send(700, {0x90, 60, 100});  // in the second buffer of 512
    const auto [a, ignored] = run(512);
    EXPECT_EQ(peak(a), 0);
    const auto [b, ignored2] = run(512);
    EXPECT_EQ(peak(b, 0, 700 - 512), 0);
    // The 20 frames give the note time to rise; before frame 188 of this buffer the output must be
    // exactly zero.
    EXPECT_GT(peak(b, 700 - 512 + 20), 0.1);
}

TEST_F(MIDISamplerTest, NoteOffReleasesAndOneShotsRingOn) {
    send(0, {0x90, 60, 100});
    send(0, {0x90, 72, 100});
    send(100, {0x80, 60, 0});
    // A note-on with velocity 0 is a note-off in MIDI. The one-shot ignores it, so after 2000
    // frames only key 72 is left.
    send(100, {0x90, 72, 0});
    run(2000);
    ASSERT_EQ(sampler.voices().voices().size(), 1u);
    EXPECT_EQ(sampler.voices().voices()[0].key, 72);
}

TEST_F(MIDISamplerTest, SustainHoldsReleasedKeysUntilThePedalLifts) {
    send(0, {0xB0, 64, 127});
    send(0, {0x90, 60, 100});
    // The key is up but the pedal is down, so the voice outlives the 4800 frames and ends only
    // after the pedal message below.
    send(10, {0x80, 60, 0});
    run(4800);
    EXPECT_EQ(sampler.voices().voices().size(), 1u);
    send(0, {0xB0, 64, 0});
    run(4800);
    EXPECT_TRUE(sampler.voices().voices().empty());
}

TEST_F(MIDISamplerTest, TheResetSequenceSilencesEverythingHeld) {
    send(0, {0xB0, 64, 127});
    send(0, {0x90, 60, 100});
    send(0, {0x90, 62, 100});
    send(10, {0x80, 62, 0});
    // Pedal up, reset all controllers and all notes off. Key 62 is already released and held by
    // the pedal alone, while 60 is still pressed, so the sequence has to end both kinds.
    for (const Bytes& m : {Bytes{0xB0, 0x40, 0}, Bytes{0xB0, 0x79, 0}, Bytes{0xB0, 0x7B, 0}})
        send(100, m);
    run(4800);
    EXPECT_TRUE(sampler.voices().voices().empty());
}

TEST_F(MIDISamplerTest, ChannelControllersShapeTheOutput) {
    struct Case {
        const char* name;
        Bytes message;
        double left, right;  // peaks relative to no controller
    };
    // Volume and expression follow a square law, relative to starting values of 100 and 127:
    // volume 127 gives (127 / 100)² = 1.61 times the plain peak. Panning takes one side away and
    // leaves the other at its centre level.
    const Case cases[] = {
        {"volume 0", {0xB0, 7, 0}, 0, 0},
        {"volume 127", {0xB0, 7, 127}, 127.0 * 127 / (100.0 * 100), 127.0 * 127 / (100.0 * 100)},
        {"expression half", {0xB0, 11, 64}, 64.0 * 64 / (127.0 * 127), 64.0 * 64 / (127.0 * 127)},
        {"pan hard left", {0xB0, 10, 1}, 1, 0},
        {"pan hard right", {0xB0, 10, 127}, 0, 1},
        {"modulation ignored", {0xB0, 1, 127}, 1, 1},
        {"program change ignored", {0xC0, 40}, 1, 1},
        {"aftertouch ignored", {0xD0, 90}, 1, 1},
    };
    const auto level = [&](const Bytes* controller) {
        // A new sampler for each case, so no controller carries over into the next.
        MIDISampler fresh(bank(), rate, 0);
        if (controller) fresh.send(SampleFrames(0), controller->data(), controller->size());
        const Bytes on = {0x90, 60, 100};
        fresh.send(SampleFrames(0), on.data(), 3);
        std::vector<float> l(4800), r(4800);
        fresh.render(l.data(), r.data(), SampleFrames(4800));
        return std::pair{peak(l), peak(r)};
    };
    const auto plain = level(nullptr);
    // Guards the divisions below: a silent reference would make the ratios meaningless.
    ASSERT_GT(plain.first, 0.05);
    for (const auto& c : cases) {
        const auto got = level(&c.message);
        EXPECT_NEAR(got.first / plain.first, c.left, 0.01) << c.name;
        EXPECT_NEAR(got.second / plain.second, c.right, 0.01) << c.name;
    }
}

TEST_F(MIDISamplerTest, GainInDecibelsScalesEverything) {
    // 20 * log10(2) is about 6.02 dB, which doubles the amplitude.
    MIDISampler louder(bank(), rate, 20 * std::log10(2.0));
    const Bytes on = {0x90, 60, 100};
    for (auto* s : {&sampler, &louder})
        s->send(SampleFrames(0), on.data(), 3);
    std::vector<float> a(4800), b(4800), c(4800), d(4800);
    sampler.render(a.data(), b.data(), SampleFrames(4800));
    louder.render(c.data(), d.data(), SampleFrames(4800));
    EXPECT_NEAR(peak(c) / peak(a), 2, 0.001);
}

TEST_F(MIDISamplerTest, PitchBendBendsTwoSemitonesEitherWayAndResets) {
    struct Case {
        Bytes bend;
        double hertz;
    };
    // Bend is a 14-bit value, low seven bits first, centred on 8192. The highest is 16383, only
    // 8191 above the centre and so just short of two semitones, about 1122.4 Hz; the lowest is a
    // full 8192 below, about 890.9 Hz.
    for (const auto& c :
         {Case{{0xE0, 0x7F, 0x7F}, 1000 * std::exp2(2.0 / 12 * 8191 / 8192)},
          Case{{0xE0, 0, 0}, 1000 * std::exp2(-2.0 / 12)}, Case{{0xE0, 0, 0x40}, 1000}}) {
        MIDISampler s(bank(), rate, 0);
        const Bytes on = {0x90, 60, 100};
        s.send(SampleFrames(0), c.bend.data(), 3);
        s.send(SampleFrames(0), on.data(), 3);
        std::vector<float> l(48000), r(48000);
        s.render(l.data(), r.data(), SampleFrames(48000));
        EXPECT_NEAR(crossings(l) / 2.0, c.hertz, 2) << c.hertz;
    }
    send(0, {0xE0, 0x7F, 0x7F});
    // Resetting the controllers must also centre the bend, so the note after it sounds at 1000 Hz
    // again.
    send(0, {0xB0, 121, 0});
    send(0, {0x90, 60, 100});
    const auto [l, r] = run(48000);
    EXPECT_NEAR(crossings(l) / 2.0, 1000, 2);
}
