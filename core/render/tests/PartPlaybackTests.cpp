/*
 * Drives a click transport and PartPlayback buffer by buffer and checks which messages reach
 * recording sinks, and at which frame. Playback works ahead: a call sends the events up to two
 * buffers past its own start, as offsets from that start. Sinks note the number of the call, so
 * call and offset together give an absolute frame that can be compared with a position in
 * quarters. The tests cover replaced schedules, jumps and drifts of the transport, delayed starts,
 * and a change of sink at a bar line.
 */
#include <gtest/gtest.h>

#include <thread>

#include "core/render/ClickRenderer.h"
#include "core/render/PartPlayback.h"
#include "core/testing/RecordingMIDISink.h"

using namespace cadrillo;

namespace {

constexpr double rate = 48000;
constexpr std::int64_t frames = 480;  // 0.02 quarters at 120 BPM
constexpr double perQuarter = 24000;  // frames a quarter at 120 BPM
using Bytes = std::vector<std::uint8_t>;
// Controllers 64, 121 and 123 with value 0: sustain pedal up, reset all controllers, all notes
// off. A replacement or a large jump sends the three in this order, while a switch at a bar line
// sends just the last.
const std::vector<Bytes> resetBytes = {{0xB0, 0x40, 0x00}, {0xB0, 0x79, 0x00}, {0xB0, 0x7B, 0x00}};

// Quarter-note-long notes of pitch 60 + i at the given quarters, in a long loop.
PartLoop loopAt(std::vector<double> quarters, double length = 64) {
    // The pitch tells which entry of the list a message came from. Notes last 0.25 quarters, 6000
    // frames at 120 BPM, so an off follows its on about 12 buffers later.
    std::vector<PartNote> notes;
    for (std::size_t i = 0; i < quarters.size(); ++i)
        notes.emplace_back(static_cast<std::uint8_t>(60 + i), QuarterNotes(quarters[i]),
                           QuarterNotes(0.25), 100);
    return PartLoop(std::move(notes), QuarterNotes(length));
}

class PartPlaybackTest : public ::testing::Test {
  protected:
    ClickRenderer click{std::make_shared<BeatSignal>(), rate};
    PartPlayback playback;
    std::shared_ptr<RecordingMIDISink> firstSink = std::make_shared<RecordingMIDISink>(),
                                       secondSink = std::make_shared<RecordingMIDISink>(),
                                       thirdSink = std::make_shared<RecordingMIDISink>();
    // The references bind to the objects behind the pointers, so they have to be declared after
    // them. Schedules share ownership of the sinks, and the fixture keeps them alive to be read
    // after a schedule is gone.
    RecordingMIDISink &first = *firstSink, &second = *secondSink, &third = *thirdSink;
    std::int64_t calls = 0;
    std::vector<float> left = std::vector<float>(frames), right = left;

    void SetUp() override {
        MetronomeSettings s;
        s.bpm = MeterBPM(120);
        click.setSettings(s);
        click.setPlaying(true);
    }

    // Hands over a whole schedule, replacing the previous one. It takes effect in a later cycle(),
    // when playback renders, not here. longestWindow is given the same rate and buffer size that
    // cycle() renders with.
    void schedule(std::vector<std::pair<std::shared_ptr<MIDISink>, PartLoop>> parts,
                  double origin = 0, std::optional<double> startAt = std::nullopt) {
        PartPlayback::Schedule s;
        for (auto& [sink, loop] : parts)
            s.voices.emplace_back(sink, loop,
                                  PartPlayback::longestWindow(rate, SampleFrames(frames)));
        s.origin = QuarterNotes(origin);
        if (startAt) s.startAt = QuarterNotes(*startAt);
        playback.setSchedule(std::move(s));
    }

    // Plays the given number of buffers. The click renders first because playback reads the
    // transport from it for the same buffer, and the sinks get the call number before anything can
    // be sent.
    void cycle(std::int64_t count = 1) {
        for (std::int64_t i = 0; i < count; ++i) {
            first.call = second.call = third.call = calls;
            float* buffers[] = {left.data(), right.data()};
            click.render(SampleFrames(frames), buffers, HostTime(1000));
            playback.render(SampleFrames(frames), click);
            ++calls;
        }
    }

    // Frames from the transport's start at which each message was sent.
    static std::vector<std::int64_t> heardAt(const RecordingMIDISink& sink, std::uint8_t status) {
        std::vector<std::int64_t> out;
        // An offset may lie beyond the buffer it was sent in: a note at frame 720 sent in call 0
        // has offset 720, which is inside the second buffer.
        for (const auto& m : sink.messages)
            if (m.data[0] == status) out.push_back(m.call * frames + m.offset);
        return out;
    }
};

}  // namespace

// The schedule is taken on although nothing plays: its voice is there, but no window has been
// scheduled.
TEST_F(PartPlaybackTest, StoppedTransportSendsNothing) {
    click.setPlaying(false);
    schedule({{firstSink, loopAt({0, 0.01})}});
    cycle(20);
    EXPECT_TRUE(first.messages.empty());
    EXPECT_FALSE(playback.scheduledThrough());
    EXPECT_EQ(playback.voices().size(), 1u);
}

TEST_F(PartPlaybackTest, EveryEventArrivesOnceAtItsFrame) {
    // The first at the transport's start, others inside and on buffer edges.
    const std::vector<double> quarters = {0, 0.03, 0.04, 0.5, 1.0 + 1.0 / 48000, 2.98};
    schedule({{firstSink, loopAt(quarters)}});
    cycle();
    ASSERT_TRUE(playback.scheduledThrough());
    // One call covers two buffers, 0 to 0.04. The notes at 0 and 0.03 go out, the latter at 0.03 *
    // 24000 = 720, while the one at 0.04 lies on the excluded end and waits for the next call.
    EXPECT_DOUBLE_EQ(playback.scheduledThrough()->value(), 0.04);
    ASSERT_EQ(first.messages.size(), 2u);
    EXPECT_EQ(first.messages[0].offset, 0);
    EXPECT_EQ(first.messages[1].offset, 720);
    cycle(200);
    const auto ons = heardAt(first, 0x90);
    ASSERT_EQ(ons.size(), quarters.size());
    for (std::size_t i = 0; i < quarters.size(); ++i)
        EXPECT_NEAR(static_cast<double>(ons[i]), quarters[i] * perQuarter, 1) << i;
    const auto offs = heardAt(first, 0x80);
    ASSERT_EQ(offs.size(), quarters.size());
    EXPECT_EQ(first.messages.back().bytes(), (Bytes{0x80, 65, 0}));
}

// After three calls the old part is scheduled through 0.08, one buffer past the start of the
// replacing call. A reset two buffers ahead therefore comes after the messages already sent, and
// none of them can sound behind it.
TEST_F(PartPlaybackTest, ReplacementResetsOldVoicesTwoBuffersAhead) {
    schedule({{firstSink, loopAt({0, 0.1, 0.2, 0.3})}});
    cycle(3);
    const auto before = first.messages.size();
    schedule({{secondSink, loopAt({0.06, 0.11, 0.5})}});
    cycle();
    ASSERT_EQ(first.messages.size(), before + 3);
    for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(first.messages[before + i].bytes(), resetBytes[i]);
        EXPECT_EQ(first.messages[before + i].offset, 2 * frames);
    }
    EXPECT_TRUE(second.messages.empty()) << "nothing new in the replacing call";
    EXPECT_FALSE(playback.scheduledThrough());
    cycle(40);
    EXPECT_EQ(first.messages.size(), before + 3);
    // The new part starts with the buffer after the replacement: 0.06 is past.
    const auto ons = heardAt(second, 0x90);
    ASSERT_EQ(ons.size(), 2u);
    // Calls count from 0: three ran before the replacement, call 3 made it, and call 4 starts at
    // 0.08 with a window up to 0.12, which holds the note at 0.11.
    EXPECT_EQ(second.messages.front().call, 4);
    EXPECT_NEAR(static_cast<double>(ons[0]), 0.11 * perQuarter, 1);
    EXPECT_NEAR(static_cast<double>(ons[1]), 0.5 * perQuarter, 1);
}

// After five calls the next buffer would start at 0.1. Going to 0.16 moves it 0.06 quarters, three
// buffers, and playback carries on without a reset. Going to 8 is far beyond four buffers, so the
// notes are cut at offset 0 instead of two buffers ahead.
TEST_F(PartPlaybackTest, JumpsPastFourBuffersResetAtOnceSmallerOnesDoNot) {
    schedule({{firstSink, loopAt({0.2, 8.01})}});
    cycle(5);                                  // through 0.12
    click.requestRestart(QuarterNotes(0.16));  // three buffers off: a drift
    cycle(1);
    for (const auto& m : first.messages)
        EXPECT_NE(m.data[0], 0xB0);
    click.requestRestart(QuarterNotes(8));
    cycle(1);
    std::vector<RecordingMIDISink::Message> resets;
    for (const auto& m : first.messages)
        if (m.data[0] == 0xB0) resets.push_back(m);
    ASSERT_EQ(resets.size(), 3u);
    for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(resets[i].bytes(), resetBytes[i]);
        EXPECT_EQ(resets[i].offset, 0);
        EXPECT_EQ(resets[i].call, 6);
    }
    // The window restarted at the buffer rendered: 8.01 is in it.
    EXPECT_EQ(first.messages.back().bytes(), (Bytes{0x90, 61, 100}));
    // 0.01 quarters after the restart is 240 frames. The on being the last message also shows that
    // the resets went out before it.
    EXPECT_EQ(first.messages.back().offset, 240);
}

// The next buffer would start at 0.06, so 0.12 is three buffers away and counts as a drift.
// Scheduling goes on from 0.08, and the two notes it still finds lie before the buffer. Their
// offsets would be negative, so they are sent at 0 rather than dropped.
TEST_F(PartPlaybackTest, EventsLeftBehindByADriftAreSentAtOnce) {
    schedule({{firstSink, loopAt({0.09, 0.11})}});
    cycle(3);                                  // scheduled through 0.08
    click.requestRestart(QuarterNotes(0.12));  // now 0.14: 0.09 and 0.11 lie before this buffer
    cycle();
    ASSERT_EQ(first.messages.size(), 2u);
    EXPECT_EQ(first.messages[0].offset, 0);
    EXPECT_EQ(first.messages[1].offset, 0);
}

// The notes at 0 and 0.5 are skipped, not sent late. Once the window reaches 1.0 the pending start
// is cleared, and 100 calls go far enough for the notes at 1.0 and 1.5.
TEST_F(PartPlaybackTest, StartAtHoldsBackUntilTheWindowReachesIt) {
    schedule({{firstSink, loopAt({0, 0.5, 1.0, 1.5})}}, 0, 1.0);
    cycle(40);  // through 0.82
    EXPECT_TRUE(first.messages.empty());
    EXPECT_TRUE(playback.startAt());
    cycle(60);
    EXPECT_FALSE(playback.startAt());
    const auto ons = heardAt(first, 0x90);
    ASSERT_EQ(ons.size(), 2u);
    EXPECT_NEAR(static_cast<double>(ons[0]), 1.0 * perQuarter, 1);
}

// The loop's quarter 0 lies at transport quarter 1, so the note at 0.25 sounds at 1.25, frame
// 30000. Nothing of the loop is heard before the origin.
TEST_F(PartPlaybackTest, OriginShiftsTheTimeline) {
    schedule({{firstSink, loopAt({0.25})}}, 1.0);
    cycle(100);
    const auto ons = heardAt(first, 0x90);
    ASSERT_EQ(ons.size(), 1u);
    EXPECT_NEAR(static_cast<double>(ons[0]), 1.25 * perQuarter, 1);
}

TEST_F(PartPlaybackTest, EmptyScheduleResetsAndGoesIdle) {
    schedule({{firstSink, loopAt({0.5})}, {secondSink, loopAt({0.5})}});
    cycle(2);
    // A schedule without voices is the way to end the parts. The note at 0.5 was still out of
    // reach, so the resets are the sinks' sole messages.
    schedule({});
    cycle(3);
    for (auto* sink : {&first, &second}) {
        ASSERT_EQ(sink->messages.size(), 3u);
        EXPECT_EQ(sink->messages[2].bytes(), resetBytes[2]);
    }
    EXPECT_TRUE(playback.voices().empty());
    EXPECT_FALSE(playback.scheduledThrough());
}

TEST_F(PartPlaybackTest, ABusyLockDelaysTheScheduleOneBufferAndLosesNothing) {
    schedule({{firstSink, loopAt({0.06})}});
    {
        // The lock is held on the thread that renders, so a render that waited for it would not
        // return. It skips the new schedule for this buffer and picks it up in the next one, still
        // ahead of the note at 0.06.
        const auto hold = playback.holdIncoming();
        cycle();
    }
    EXPECT_TRUE(playback.voices().empty());
    cycle(10);
    const auto ons = heardAt(first, 0x90);
    ASSERT_EQ(ons.size(), 1u);
    EXPECT_NEAR(static_cast<double>(ons[0]), 0.06 * perQuarter, 1);
}

TEST_F(PartPlaybackTest, ControllersGoOutWithTheirBytes) {
    std::vector<ControllerEvent> controllers;
    ControllerEvent sustain{ControllerKind::cc(64), QuarterNotes(0.1), 127};
    controllers.push_back(sustain);
    schedule({{firstSink, PartLoop({}, QuarterNotes(4), controllers)}});
    cycle(10);
    ASSERT_EQ(first.messages.size(), 1u);
    EXPECT_EQ(first.messages[0].bytes(), (Bytes{0xB0, 64, 127}));
    EXPECT_EQ(first.messages[0].call * frames + first.messages[0].offset, 2400);
}

// A new sound at a bar line: one part on a sink, then the same loop handed over with a new
// sink to switch to at the bar (4 quarters) that nothing was scheduled at yet.
class PartPlaybackSwitch : public PartPlaybackTest {
  protected:
    // A note on every beat of a two-bar loop.
    PartLoop beats = loopAt({0, 1, 2, 3, 4, 5, 6, 7}, 8);

    // Offers the same loop on the second sink and names the first as the one to play until the
    // switch. Passing no interval leaves switchEvery unset.
    void handOver(double origin, std::optional<double> every = 4.0) {
        PartPlayback::Schedule s;
        s.switchNumber = 1;
        auto& voice = s.voices.emplace_back(
            secondSink, beats, PartPlayback::longestWindow(rate, SampleFrames(frames)));
        voice.previous = firstSink;
        s.origin = QuarterNotes(origin);
        if (every) s.switchEvery = QuarterNotes(*every);
        playback.setSchedule(std::move(s));
    }
};

// With the parts scheduled through 2.62, the next multiple of 4 quarters is 4. The old sink gets
// all notes off there instead of the full reset, and the new sink gets no reset at all.
TEST_F(PartPlaybackSwitch, TheNewSinkTakesOverAtTheNextBarLineWithoutMovingABeat) {
    schedule({{firstSink, beats}});
    cycle(130);  // 2.6 quarters in: beats 0, 1 and 2 went out
    handOver(0);
    cycle();
    EXPECT_TRUE(first.messages.size() > 0);
    ASSERT_TRUE(playback.switchAt());
    EXPECT_DOUBLE_EQ(playback.switchAt()->value(), 4);
    cycle(500);
    // Beats 0–3 on the old sink, then it lets go of its notes on the bar line; beats from
    // 4 on the new one; every beat on its frame, none twice, none lost.
    const auto oldOns = heardAt(first, 0x90), newOns = heardAt(second, 0x90);
    ASSERT_EQ(oldOns.size(), 4u);
    for (std::size_t i = 0; i < oldOns.size(); ++i)
        EXPECT_NEAR(static_cast<double>(oldOns[i]), static_cast<double>(i) * perQuarter, 1) << i;
    ASSERT_GE(newOns.size(), 6u);
    for (std::size_t i = 0; i < newOns.size(); ++i)
        EXPECT_NEAR(static_cast<double>(newOns[i]), static_cast<double>(i + 4) * perQuarter, 1)
            << i;
    const auto letGo = heardAt(first, 0xB0);
    ASSERT_EQ(letGo.size(), 1u);
    EXPECT_NEAR(static_cast<double>(letGo[0]), 4 * perQuarter, 1);
    EXPECT_EQ(first.messages.back().bytes(), (Bytes{0xB0, 0x7B, 0x00}));
    EXPECT_EQ(heardAt(second, 0xB0).size(), 0u) << "no reset of what plays on";
    EXPECT_FALSE(playback.switchAt());
}

TEST_F(PartPlaybackSwitch, AtABarLineAlreadyScheduledItWaitsForTheNextOne) {
    schedule({{firstSink, beats}});
    // The window's end is excluded: after 199 calls it is exactly 4 and beat 4 is still unsent.
    // The 200th call reaches 4.02 and sends that beat to the old sink, which leaves 8 as the next
    // line.
    cycle(199);  // 3.98 quarters: the next window reaches past 4
    cycle();
    handOver(0);
    cycle();
    ASSERT_TRUE(playback.switchAt());
    EXPECT_DOUBLE_EQ(playback.switchAt()->value(), 8);
    cycle(450);
    EXPECT_EQ(heardAt(first, 0x90).size(), 8u) << "the whole second bar on the old sink";
    EXPECT_NEAR(static_cast<double>(heardAt(second, 0x90).front()), 8 * perQuarter, 1);
}

TEST_F(PartPlaybackSwitch, WithoutAPlayingScheduleOrAtAnotherOriginItIsAPlainStart) {
    handOver(0);
    cycle(60);
    EXPECT_FALSE(playback.switchAt());
    EXPECT_TRUE(first.messages.empty()) << "nothing played before: nothing to switch from";
    EXPECT_NEAR(static_cast<double>(heardAt(second, 0x90).front()), 0, 1);

    first.messages.clear();
    second.messages.clear();
    schedule({{firstSink, beats}});
    cycle(10);
    // The running schedule has origin 0. At origin 2 the beats would fall elsewhere, so the
    // previous sink is not kept on until a bar line.
    handOver(2);
    cycle();
    EXPECT_FALSE(playback.switchAt()) << "another origin is a replacement";
    EXPECT_EQ(heardAt(first, 0xB0).size(), 3u) << "reset as any replacement";
}

// The second handover names the second sink as previous, though that one has not sounded yet. What
// counts is the sink actually playing, so the first carries on to 4 and the third follows it
// directly. The settled number goes from 0 to 2, as switch 1 was overtaken before its line.
TEST_F(PartPlaybackSwitch, ASecondSwitchBeforeTheBarLineKeepsTheFirstSoundUpToIt) {
    schedule({{firstSink, beats}});
    cycle(60);
    handOver(0);
    cycle();
    EXPECT_EQ(playback.switchesSettled(), 0u);
    PartPlayback::Schedule s;
    auto& voice = s.voices.emplace_back(thirdSink, beats,
                                        PartPlayback::longestWindow(rate, SampleFrames(frames)));
    voice.previous = secondSink;
    s.switchEvery = QuarterNotes(4);
    s.switchNumber = 2;
    playback.setSchedule(std::move(s));
    cycle(300);
    // The first sound plays the whole bar, the last takes over at its line; the one chosen
    // in between never sounds.
    EXPECT_EQ(heardAt(first, 0x90).size(), 4u);
    const auto letGo = heardAt(first, 0xB0);
    ASSERT_EQ(letGo.size(), 1u);
    EXPECT_NEAR(static_cast<double>(letGo[0]), 4 * perQuarter, 1);
    EXPECT_EQ(heardAt(second, 0x90).size(), 0u);
    EXPECT_NEAR(static_cast<double>(heardAt(third, 0x90).front()), 4 * perQuarter, 1);
    EXPECT_EQ(playback.switchesSettled(), 2u) << "the switch is over: its old sinks may go";
}
