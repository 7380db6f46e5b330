// A render path that allocates or frees fails here (see CountedAllocations.h).

#include <gtest/gtest.h>

#include "core/render/ChannelEQ.h"
#include "core/render/ChannelStripProcessor.h"
#include "core/render/ClickRenderer.h"
#include "core/render/DrumPunch.h"
#include "core/render/MIDISampler.h"
#include "core/render/MasterLimiter.h"
#include "core/render/PartLoop.h"
#include "core/render/PartPlayback.h"
#include "core/render/PendingSlot.h"
#include "core/render/SampleBank.h"
#include "core/render/SoundSampler.h"
#include "core/testing/CountedAllocations.h"
#include "core/testing/LoopedBank.h"
#include "core/testing/RecordingMIDISink.h"

using namespace cadrillo;

// Sets both counters to zero before a test and requires them to be zero after it. Work outside
// renderPath may allocate freely, so the tests prepare their data there and put just the calls
// that belong to the audio callback inside.
class RenderPathAllocation : public ::testing::Test {
  protected:
    void SetUp() override { allocations = frees = 0; }
    void TearDown() override {
        EXPECT_EQ(allocations, 0) << "allocations on the render path";
        EXPECT_EQ(frees, 0) << "frees on the render path";
    }
};

// Proves that the counters react at all; if they stayed at zero, the other tests would pass
// without checking anything. It does not use the fixture, whose TearDown would reject the one
// allocation and one free expected here.
TEST(RenderPathAllocationCounter, CountsWhatItShould) {
    allocations = frees = 0;
    renderPath([] { std::vector<int> v(10); });
    EXPECT_EQ(allocations, 1);
    EXPECT_EQ(frees, 1);
}

TEST_F(RenderPathAllocation, ClickWhileSettingsSoundsAndAccentsChange) {
    ClickRenderer click(std::make_shared<BeatSignal>(), 48000);
    std::vector<float> left(256), right(256);
    float* buffers[] = {left.data(), right.data()};
    click.setPlaying(true);
    const ClickSound sounds[] = {ClickSound::wood, ClickSound::wood, ClickSound::beep,
                                 ClickSound::click};
    for (int buffer = 0; buffer < 400; ++buffer) {
        if (buffer % 10 == 0) {
            MetronomeSettings s;
            s.bpm = MeterBPM(60 + buffer);
            s.sound = sounds[(buffer / 10) % 4];
            s.accents.assign(static_cast<std::size_t>(1 + buffer % 7), BeatAccent::normal);
            s.subdivision = static_cast<Subdivision>((buffer / 10) % 4);
            // Settings own a vector of accents, so they are built and handed over outside the
            // render path. The renderer has to adopt them without freeing the old ones, which
            // releaseHandedBack does later on this side. With a release every 100 buffers, about
            // ten changes must wait in between. On multiples of 30 a second change replaces the
            // first before a render has seen it.
            click.setSettings(s);
            if (buffer % 30 == 0) click.setSettings(s.cyclingAccent(1));
        }
        if (buffer % 37 == 0) click.requestRestart(QuarterNotes(buffer * 0.1));
        if (buffer % 53 == 0) click.arm(1, Seconds(0.25));
        if (buffer % 100 == 99) click.releaseHandedBack();
        click.setQuietAfterDownbeat(buffer > 300);
        renderPath([&] { click.render(SampleFrames(256), buffers, HostTime(1'000'000 + buffer)); });
    }
    // A renderer that stayed silent would pass the counts too, so this shows that beats really
    // went by.
    EXPECT_GT(click.signal().serial.load(), 5);
}

TEST_F(RenderPathAllocation, SamplerWhileNotesComeAndGo) {
    SoundMeta meta;
    std::vector<std::vector<std::vector<float>>> channels{
        {std::vector<float>(9600, 0.1f), std::vector<float>(9600, -0.1f)},
        {std::vector<float>(4800, 0.2f)}};
    meta.samples = {{0, 9600, 48000}, {0, 4800, 44100}};
    SoundZone looped(0, 59, 0, 127, 0, 48);
    looped.loop = true;
    looped.loopStart = 100;
    looped.loopEnd = 9000;
    looped.attack = 0.01;
    looped.decay = 0.1;
    looped.sustain = 0.5;
    looped.release = 0.2;
    SoundZone hit(60, 127, 0, 127, 1, 60, true, 1);
    SoundZone rr(40, 80, 0, 127, 1, 62, false, std::nullopt, "rr");
    // The same zone is listed twice so that the round-robin group has two candidates to take turns
    // between.
    meta.zones = {looped, hit, rr, rr};
    const auto bank =
        std::make_shared<SampleBank>(meta, channels, std::vector<double>{48000, 44100});
    SoundSampler sampler(bank, 48000);
    std::vector<float> left(256), right(256);
    std::size_t most = 0;
    for (int buffer = 0; buffer < 150; ++buffer) {
        // Starting, fading and dropping notes all happen inside the counted section, because the
        // sampler must do these without allocating as well. Six notes a buffer, lasting 2000
        // frames or more, soon pass the limit of 48 sounding voices.
        renderPath([&] {
            for (int n = 0; n < 6; ++n)
                sampler.noteOn(static_cast<std::uint8_t>(30 + (buffer * 7 + n * 13) % 80),
                               static_cast<std::uint8_t>(20 + buffer % 100), SampleFrames(n * 50),
                               SampleFrames(2000 + buffer * 10), 0.9, buffer % 4 == 0 ? 0.7 : 0.0,
                               (buffer % 9 - 4) * 0.25);
            // Read before rendering, which removes ended voices and would hide the peak.
            most = std::max(most, sampler.voices().size());
            if (buffer % 97 == 0) sampler.fadeAll();
            // The cutoff lies 100 frames ahead, so the notes just placed at offsets 150, 200 and
            // 250 are dropped before they start.
            if (buffer % 41 == 0) sampler.dropScheduled(SampleFrames(100));
            std::fill(left.begin(), left.end(), 0.0f);
            std::fill(right.begin(), right.end(), 0.0f);
            sampler.render(left.data(), right.data(), SampleFrames(256));
        });
    }
    EXPECT_EQ(most, 96u);  // stealing and the limit of 96 were exercised
}

TEST_F(RenderPathAllocation, StripAndLimiterWhileSettingsChange) {
    PendingSlot<StripSettings> waiting;
    ChannelStripProcessor strip(48000);
    MasterLimiter limiter(48000);
    std::vector<float> left(256, 0.5f), right(256, -0.7f);
    bool first = true;
    for (int buffer = 0; buffer < 200; ++buffer) {
        if (buffer % 5 == 0) {
            ChannelEQ eq;
            eq.lowCut = {buffer % 10 == 0, 90};
            eq.mid = {500.0 + buffer, 4, 1};
            eq.highCut = {buffer % 15 == 0, 9000};
            waiting.put(StripSettings{0.2 + buffer * 0.01, eq.stages(), (buffer % 7 - 3) * 0.3});
        }
        renderPath([&] {
            // The settings cross over through the slot: put runs outside the counted section,
            // tryTake inside. Buffer 0 puts the first ones, so the strip has settings before it
            // processes anything. The first update passes false and the later ones true.
            waiting.tryTake([&](StripSettings& s) {
                strip.update(s, !first);
                first = false;
            });
            strip.process(left.data(), right.data(), SampleFrames(256));
            limiter.process(left.data(), right.data(), SampleFrames(256));
        });
        // Refills the left side far above full scale, so that the limiter has something to reduce
        // even at the low strip gains. The right side goes on with its own processed output.
        std::fill(left.begin(), left.end(), 4.0f);
    }
    EXPECT_GT(limiter.reductionDB(), 0);
}

TEST_F(RenderPathAllocation, DrumPunchAndLoopQueries) {
    DrumPunchState punch;
    const PartLoop loop({{60, QuarterNotes(0), QuarterNotes(1), 100},
                         {64, QuarterNotes(0.5), QuarterNotes(1), 90},
                         {67, QuarterNotes(1.75), QuarterNotes(3), 80},
                         {60, QuarterNotes(2), QuarterNotes(0.5), 70}},
                        QuarterNotes(4),
                        {{ControllerKind::cc(7), QuarterNotes(1), 100},
                         {ControllerKind::pitchBend(), QuarterNotes(3), 9000}});
    // At 120 BPM and 48000 Hz a quarter note is 24000 frames, so this is the length of one
    // 256-frame buffer in quarters.
    const QuarterNotes window = QuarterNotes(256.0 / 24000);
    std::vector<PartEvent> notes;
    // Space for the fullest possible window is reserved up front; the queries then fill the
    // vectors inside the counted section without making them grow.
    notes.reserve(loop.noteEventCapacity(window));
    std::vector<PartControlEvent> controls;
    controls.reserve(loop.controlEventCapacity(window));
    std::vector<float> left(256, 0.3f), right(256, 0.3f);
    std::size_t found = 0;
    for (int buffer = 0; buffer < 2000; ++buffer) {
        renderPath([&] {
            const QuarterNotes from = window * static_cast<double>(buffer);
            found += loop.noteEvents(from, from + window, notes);
            found += loop.controlEvents(from, from + window, controls);
            for (const auto& e : notes)
                punch.noteIntensity(
                    e.velocity % 101,
                    SampleFrames(static_cast<std::int64_t>((e.quarter - from).value() * 24000)));
            punch.process(left.data(), right.data(), SampleFrames(256));
        });
    }
    // 2000 buffers cover about 21.3 quarters, or 5.3 passes of the loop. Note starts and controls
    // alone would give 33 events, so passing 40 needs the note ends too.
    EXPECT_GT(found, 40u);
}

TEST_F(RenderPathAllocation, PartPlaybackAndSamplersWhileSchedulesChangeAndTheTransportJumps) {
    const auto bank = loopedBank(std::vector<float>(9600, 0.1f));
    auto pianoSampler = std::make_shared<MIDISampler>(bank, 48000, -4.5);
    auto bassSampler = std::make_shared<MIDISampler>(bank, 48000, 4.8);
    auto recorderSink = std::make_shared<RecordingMIDISink>();
    MIDISampler &piano = *pianoSampler, &bass = *bassSampler;
    RecordingMIDISink& recorder = *recorderSink;
    ClickRenderer click(std::make_shared<BeatSignal>(), 48000);
    click.setPlaying(true);
    PartPlayback playback;
    // The loop is a quarter of a beat long and one note lasts 2 beats, so notes from many passes
    // overlap and their ends mix with new starts. This crowds far more events into a buffer than
    // the sparse loop does.
    const PartLoop dense({{60, QuarterNotes(0), QuarterNotes(0.1), 100},
                          {64, QuarterNotes(0.05), QuarterNotes(0.3), 90},
                          {67, QuarterNotes(0.125), QuarterNotes(2), 80},
                          {60, QuarterNotes(0.2), QuarterNotes(0.5), 70}},
                         QuarterNotes(0.25),
                         {{ControllerKind::cc(64), QuarterNotes(0.1), 127},
                          {ControllerKind::pitchBend(), QuarterNotes(0.15), 9000},
                          {ControllerKind::cc(64), QuarterNotes(0.2), 0}});
    const PartLoop sparse({{40, QuarterNotes(0), QuarterNotes(4), 100}}, QuarterNotes(4));
    const auto window = PartPlayback::longestWindow(48000, SampleFrames(256));
    std::vector<float> left(256), right(256);
    float* buffers[] = {left.data(), right.data()};
    // A MIDI note-on for key 72 at velocity 90, sent straight to the piano beside what the
    // schedules play.
    const std::uint8_t key[] = {0x90, 72, 90};
    for (int buffer = 0; buffer < 600; ++buffer) {
        if (buffer % 50 == 0) {
            PartPlayback::Schedule s;
            s.voices.emplace_back(
                buffer % 100 ? std::shared_ptr<MIDISink>(pianoSampler) : bassSampler, dense,
                window);
            s.voices.emplace_back(recorderSink, sparse, window);
            s.origin = QuarterNotes(buffer % 3);
            if (buffer % 150 == 0) s.startAt = QuarterNotes(1.5);
            playback.setSchedule(std::move(s));
        }
        if (buffer % 50 == 25) playback.releaseHandedBack();
        // An empty schedule stops the parts in the middle of play. At buffer 300 it also replaces
        // the schedule set a few lines above, before a render has taken that one over.
        if (buffer % 120 == 60) playback.setSchedule({});
        // Alternates between a jump to quarter 16 and one back to 0.5, so that playback has to
        // cope with the position moving both ways.
        if (buffer % 70 == 35) click.requestRestart(QuarterNotes(buffer % 140 == 35 ? 16 : 0.5));
        renderPath([&] {
            if (buffer % 30 == 0) piano.send(SampleFrames(0), key, 3);
            // The order matters: the click moves the transport on, playback reads the position
            // from it and sends the notes for this buffer, and the samplers render last so that
            // those notes sound in the same buffer.
            click.render(SampleFrames(256), buffers, HostTime(1000));
            playback.render(SampleFrames(256), click);
            std::fill(left.begin(), left.end(), 0.0f);
            std::fill(right.begin(), right.end(), 0.0f);
            piano.render(left.data(), right.data(), SampleFrames(256));
            bass.render(left.data(), right.data(), SampleFrames(256));
        });
    }
    EXPECT_GT(recorder.messages.size(), 10u);
    // The direct note-ons make up 20 of these, one every 30 buffers, so a higher count proves that
    // scheduled notes arrived too.
    EXPECT_GT(piano.voices().batches(), 20);
}

TEST_F(RenderPathAllocation, PartPlaybackWhileSoundsSwitchAtBarLinesAndAgainBeforeThem) {
    const auto bank = loopedBank(std::vector<float>(9600, 0.1f));
    std::vector<std::shared_ptr<MIDISampler>> kits;
    for (double gain : {0.0, -3.0, 3.0})
        kits.push_back(std::make_shared<MIDISampler>(bank, 48000, gain));
    ClickRenderer click(std::make_shared<BeatSignal>(), 48000);
    click.setPlaying(true);
    PartPlayback playback;
    const PartLoop beat({{36, QuarterNotes(0), QuarterNotes(0.25), 110},
                         {38, QuarterNotes(1), QuarterNotes(0.25), 100},
                         {42, QuarterNotes(1.5), QuarterNotes(0.25), 80},
                         {38, QuarterNotes(3), QuarterNotes(0.25), 100}},
                        QuarterNotes(4));
    const auto window = PartPlayback::longestWindow(48000, SampleFrames(256));
    std::vector<float> left(256), right(256);
    float* buffers[] = {left.data(), right.data()};
    std::size_t playing = 0;
    std::uint64_t switches = 0;
    // Hands playback a schedule for another kit and names the kit handed over last as the previous
    // one. That kit need not be sounding yet: at buffer 30 it is the second kit, still waiting for
    // its bar line. A switch that is not plain gets a new number and waits for a multiple of 4
    // quarters, which is one bar.
    const auto hand = [&](std::size_t to, bool plain) {
        PartPlayback::Schedule s;
        auto& voice = s.voices.emplace_back(kits[to], beat, window);
        voice.previous = kits[playing];
        if (!plain) {
            s.switchEvery = QuarterNotes(4);
            s.switchNumber = ++switches;
        }
        playback.setSchedule(std::move(s));
        playing = to;
    };
    hand(0, true);
    for (int buffer = 0; buffer < 1200; ++buffer) {
        // A switch every 400 buffers (a bar is 375), the first followed by a second one
        // before its bar line.
        if (buffer % 400 == 10) hand((playing + 1) % kits.size(), false);
        if (buffer == 30) hand((playing + 1) % kits.size(), false);
        if (buffer % 120 == 60) playback.releaseHandedBack();
        // Jumping to quarter 2 leaves half a bar, 187.5 buffers, before the next bar line. That
        // still falls within the 1200 buffers, so the switch handed over at buffer 810 can settle.
        if (buffer == 1000) click.requestRestart(QuarterNotes(2));
        renderPath([&] {
            click.render(SampleFrames(256), buffers, HostTime(1000));
            playback.render(SampleFrames(256), click);
            std::fill(left.begin(), left.end(), 0.0f);
            std::fill(right.begin(), right.end(), 0.0f);
            // All three kits render in every buffer, as one that has been switched away from may
            // still have notes ringing.
            for (const auto& kit : kits)
                kit->render(left.data(), right.data(), SampleFrames(256));
        });
    }
    // Four switches were numbered, and the one replaced before its bar line must count as settled
    // too.
    EXPECT_EQ(playback.switchesSettled(), switches);
    // The first kit, then the third from the first bar line (the second never took over),
    // then the first again.
    EXPECT_GT(kits[0]->voices().batches(), 0);
    EXPECT_GT(kits[2]->voices().batches(), 0);
}
