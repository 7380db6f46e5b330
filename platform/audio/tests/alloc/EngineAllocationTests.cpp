/*
 * Measures memory traffic on the audio threads. The two offline tests alternate control work with
 * renderOffline calls: the counters are zeroed just before each render and read just after, so
 * only what happens during the render reaches the totals, while connecting, loading and releasing
 * between renders go uncounted. The capture test uses a live stream instead: the feed callback
 * switches counting on from within the input thread, and the test thread reads the result through
 * atomics.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <fstream>

#include "core/render/ClickRenderer.h"
#include "core/render/HostClock.h"
#include "core/render/PartPlayback.h"
#include "core/testing/CountedAllocations.h"
#include "core/testing/LoopedBank.h"
#include "core/testing/MemoryDefaults.h"
#include "core/testing/PrivatePulseAudio.h"
#include "core/testing/TempDir.h"
#include "platform/audio/AudioDevices.h"
#include "platform/audio/AudioPlayerNode.h"
#include "platform/audio/AudioSourceNode.h"
#include "platform/audio/MIDISamplerNode.h"
#include "platform/audio/StripUnit.h"
#include "platform/audio/TakeRecorder.h"
#include "platform/audio/tests/EngineFixture.h"

// RtAudio 5.2 keeps a buffer of every PulseAudio stream it opened, and libpulse's simple
// API some bytes with it; they are theirs, not ours.
extern "C" const char* __lsan_default_suppressions() {
    // LeakSanitizer finds this function by its fixed name. Each line of the string is one pattern,
    // and a leak whose stack matches a pattern is not reported.
    return "leak:RtApiPulse::probeDeviceOpen\nleak:libpulse.so\nleak:libpulse-simple.so\n";
}

namespace cadrillo {
namespace {

using namespace testsupport;

TEST(EngineAllocations, RenderingAllocatesNothingWhilePlayersStripsAndTheGraphChange) {
    TempDir dir;
    // Two seconds at 48,000 Hz and one second at 44,100 Hz, so the players are given files of two
    // different rates.
    writeFloatWAV(dir / "a.wav", {frameRamp(96000)}, 48000);
    writeFloatWAV(dir / "b.wav", {frameRamp(44100)}, 44100);
    AudioEngine engine;
    engine.enableOfflineRendering();
    engine.start();
    engine.connect(
        std::make_shared<AudioSourceNode>([](const RenderCycle& cycle, std::span<float* const> b) {
            for (float* c : b)
                std::fill_n(c, cycle.frames.value(), 0.01f);
        }));
    std::vector<std::shared_ptr<AudioPlayerNode>> players;
    std::vector<std::shared_ptr<StripUnit>> strips;
    for (int i = 0; i < 8; ++i) {
        auto node = std::make_shared<AudioPlayerNode>(engine.sampleRate());
        auto strip = std::make_shared<StripUnit>(StripUnit::laneDescription);
        // Each strip gets its render resources during setup, before the first counted render.
        strip->allocateRenderResources(engine.sampleRate());
        engine.connect(strip);
        engine.connect(node, *strip);
        players.push_back(node);
        strips.push_back(strip);
    }
    // The output buffers are made once out here and reused by every render, so they add nothing to
    // the counts.
    std::vector<float> l(256), r(256);
    float* const out[2] = {l.data(), r.data()};
    HostTime at(1'000'000'000ULL);
    long totalAllocations = 0, totalFrees = 0;
    for (int round = 0; round < 6; ++round) {
        // Control side: new segments, volumes and a node in and out.
        for (std::size_t i = 0; i < players.size(); ++i) {
            const auto& node = players[i];
            // Over any three rounds in a row each player is stopped once and scheduled twice:
            // round 0 stops players 0, 3 and 6, round 1 stops 2 and 5, round 2 stops 1, 4 and 7.
            if ((static_cast<int>(i) + round) % 3 == 0) {
                node->stop();
            } else {
                node->scheduleSegment(openAudio(dir / (i % 2 ? "a.wav" : "b.wav")),
                                      SampleFrames(100 * round), SampleFrames(20000), [] {});
                // Host time counts nanoseconds here, so this is 1 ms ahead, or 48 frames at 48,000
                // Hz: the start falls inside the first 256-frame buffer of the round.
                node->play(HostTime(at.value() + 1'000'000));
            }
            node->setVolume(0.1f * static_cast<float>(round));
            // The number of EQ stages goes 2, 3, 4, 2, 3, 4 over the rounds, so the list changes
            // its size each time and not just its values. The last setting goes through -0.2, 0
            // and 0.2.
            strips[i]->setSettings(StripSettings{
                0.5 + 0.1 * round,
                std::vector<EQStage>(static_cast<std::size_t>(round % 3) + 2,
                                     EQStage{EQStage::Kind::peak, 1000.0 * (round + 1), 3.0, 1.0}),
                0.2 * (round % 3 - 1)});
        }
        auto extra =
            std::make_shared<AudioSourceNode>([](const RenderCycle&, std::span<float* const>) {});
        engine.connect(extra);
        for (int cycle = 0; cycle < 40; ++cycle) {
            // Zeroing here discards what the control work above, or the disconnect at the end of
            // an earlier cycle, has added.
            allocations = frees = 0;
            renderPath([&] { engine.renderOffline(SampleFrames(256), at, out); });
            totalAllocations += allocations;
            totalFrees += frees;
            // One buffer further: 256 frames at 48,000 Hz are 5,333,333 ns after integer division.
            at = HostTime(at.value() + 256 * 1'000'000'000ULL / 48000);
            // The extra node is rendered for cycles 0 to 20 and is gone for the remaining 19, so
            // the graph also changes in the middle of a round.
            if (cycle == 20) engine.disconnect(*extra);
        }
        // These calls run between counted renders, so whatever they free is not charged to the
        // render.
        engine.releaseHandedBack();
        for (const auto& node : players)
            node->releaseHandedBack();
    }
    // The totals cover 6 rounds of 40 renders. A single allocation or free in any of those 240
    // buffers fails the test.
    EXPECT_EQ(totalAllocations, 0);
    EXPECT_EQ(totalFrees, 0);
}

// The click's node runs part playback, which sends to sampler nodes rendered after it.
TEST(EngineAllocations, PartsPlayOnSamplerNodesWhileSchedulesKeysAndSoundsChange) {
    AudioEngine engine;
    engine.enableOfflineRendering();
    engine.start();
    ClickRenderer click(std::make_shared<BeatSignal>(), engine.sampleRate());
    click.setPlaying(true);
    PartPlayback playback;
    // The click is rendered before the playback because the playback takes the click as its input
    // for the same cycle. Both are captured by reference, so the control code below changes the
    // very objects that the node renders.
    engine.connect(std::make_shared<AudioSourceNode>(
        [&](const RenderCycle& cycle, std::span<float* const> buffers) {
            click.render(cycle.frames, buffers, cycle.hostTime);
            playback.render(cycle.frames, click);
        }));
    const auto bank = loopedBank(std::vector<float>(9600, 0.1f));
    std::vector<std::shared_ptr<MIDISamplerNode>> samplers;
    for (int i = 0; i < 3; ++i) {
        samplers.push_back(std::make_shared<MIDISamplerNode>());
        samplers.back()->load(bank, engine.sampleRate(), i - 1.0);
        engine.connect(samplers.back());
    }
    // The notes at 0.05, 0.125 and 0.2 have second values (0.3, 2 and 0.5) beyond the 0.25 loop,
    // so notes reach over the loop's end, and pitch 60 occurs twice in one pass. With so short a
    // loop many events fall due in few buffers.
    const PartLoop dense({{60, QuarterNotes(0), QuarterNotes(0.1), 100},
                          {64, QuarterNotes(0.05), QuarterNotes(0.3), 90},
                          {67, QuarterNotes(0.125), QuarterNotes(2), 80},
                          {60, QuarterNotes(0.2), QuarterNotes(0.5), 70}},
                         QuarterNotes(0.25),
                         {{ControllerKind::cc(64), QuarterNotes(0.1), 127},
                          {ControllerKind::pitchBend(), QuarterNotes(0.15), 9000},
                          {ControllerKind::cc(64), QuarterNotes(0.2), 0}});
    // Worked out for the same 256 frames that each render below asks for; a larger render size
    // would need this changed with it.
    const auto window = PartPlayback::longestWindow(engine.sampleRate(), SampleFrames(256));
    std::vector<float> l(256), r(256);
    float* const out[2] = {l.data(), r.data()};
    // Raw MIDI: a note-on for key 72 at velocity 90, and below it controller 123, all notes off,
    // both on the first channel.
    const std::uint8_t key[] = {0x90, 72, 90};
    const std::uint8_t allOff[] = {0xB0, 123, 0};
    long totalAllocations = 0, totalFrees = 0;
    float loudest = 0;
    for (int cycle = 0; cycle < 600; ++cycle) {
        // Each new schedule leaves out one sampler in turn: number 0 at cycle 0, number 2 at cycle
        // 50, number 1 at cycle 100. Voices thus come and go while the others carry on.
        if (cycle % 50 == 0) {
            PartPlayback::Schedule s;
            for (std::size_t i = 0; i < samplers.size(); ++i)
                if ((cycle / 50 + i) % 3) s.voices.emplace_back(samplers[i], dense, window);
            s.origin = QuarterNotes(cycle % 3);
            // Only the schedules of cycles 0, 150, 300 and 450 have a start position.
            if (cycle % 150 == 0) s.startAt = QuarterNotes(1.5);
            playback.setSchedule(std::move(s));
        }
        if (cycle % 50 == 25) playback.releaseHandedBack();
        // An empty schedule replaces the current one at cycles 60, 180, 300, 420 and 540. At 300
        // it follows the new schedule set above with no render between them, so two replacements
        // meet in one cycle.
        if (cycle % 120 == 60) playback.setSchedule({});
        // The restarts alternate between 16 at cycle 35 and 0.5 at cycle 105, then 16 again at
        // 175.
        if (cycle % 70 == 35) click.requestRestart(QuarterNotes(cycle % 140 == 35 ? 16 : 0.5));
        if (cycle % 30 == 0) samplers[0]->sendNow(key, 3);
        if (cycle % 90 == 45) samplers[1]->sendNow(allOff, 3);
        // Loads a sound again at cycles 100, 300 and 500, after renders that used the earlier one.
        // The matching release comes 50 cycles later.
        if (cycle % 200 == 100) samplers[2]->load(bank, engine.sampleRate(), 3);
        if (cycle % 200 == 150) samplers[2]->releaseHandedBack();
        allocations = frees = 0;
        renderPath([&] { engine.renderOffline(SampleFrames(256), HostTime(1000), out); });
        totalAllocations += allocations;
        totalFrees += frees;
        // One sample from the middle of the left buffer is enough to tell sound from silence.
        loudest = std::max(loudest, std::abs(l[128]));
    }
    EXPECT_EQ(totalAllocations, 0);
    EXPECT_EQ(totalFrees, 0);
    // Without this the zero counts would also hold for a render that played nothing.
    EXPECT_GT(loudest, 0.1f);
}

// The input stream's thread, from the engine's buffer handling through the recorder's tap
// to the feed, allocates and frees nothing once the stream delivers. The stream is a real
// one: a private PulseAudio's sink monitor.
// The bytes a thread of this process has handed to write calls (`wchar` of its io record).
std::int64_t bytesWritten(long thread) {
    // Linux keeps one io record per thread, made of lines with a name and a number. The figure
    // counts bytes passed to write calls, whether or not they have reached the disk.
    std::ifstream io("/proc/self/task/" + std::to_string(thread) + "/io");
    std::string key;
    std::int64_t value = 0;
    while (io >> key >> value)
        if (key == "wchar:") return value;
    // A missing record fails the test here, so the 0 returned below cannot pass for a quiet
    // thread.
    ADD_FAILURE() << "no io record for thread " << thread;
    return 0;
}

TEST(CaptureAllocations, TheInputThreadNeitherAllocatesNorWritesTheFileWhileATakeIsRecorded) {
    testsupport::PrivatePulseAudio server;
    testsupport::TempDir dir;
    testsupport::MemoryDefaults defaults;
    // The input is the monitor of the sink that the tone below is played to, so the recorder hears
    // a real signal without any microphone.
    RecordingInputChoice::save(
        defaults,
        RecordingInput{std::string(testsupport::PrivatePulseAudio::firstSink) + ".monitor", {}});
    const auto tone = testsupport::playTone(testsupport::PrivatePulseAudio::firstSink, 440, 30);
    ASSERT_TRUE(tone->started());
    // Written on the input thread and read on the test thread, hence atomic. The recorder is
    // declared after these and the signal, so it is destroyed before the things its feed refers
    // to.
    std::atomic<long> counted = 0;
    std::atomic<long> inputThread = 0;
    testsupport::Signal fed;
    TakeRecorder recorder(dir / "Recording", defaults,
                          [&](std::span<const float* const>, SampleFrames, HostTime, double,
                              const std::optional<std::vector<std::int64_t>>&) {
                              // From the first buffer on, all this thread does is counted:
                              // the stream's reads, the engine, the sink and this feed.
                              counted.store(allocations + frees);
                              counting = true;
                              if (!inputThread) inputThread = static_cast<long>(::gettid());
                              // Raised last, so that a waiting test finds the thread id and the
                              // count already stored.
                              fed.raise();
                          });
    // The last argument returns one fixed time, taken when the lambda is made, however often it is
    // called.
    recorder.start(UUID::random(),
                   RecordingNote{std::nullopt, Take(UUID::random(), "", "", Date())},
                   [from = HostClock::now()] { return from; });
    // Two feeds let the stream start up before the byte count is taken as the baseline.
    ASSERT_TRUE(fed.waitFor(2, std::chrono::seconds(30)));
    const std::int64_t writtenBefore = bytesWritten(inputThread);
    // About two seconds: each feed is a 4,096-frame buffer.
    ASSERT_TRUE(fed.waitFor(24, std::chrono::seconds(30)));
    EXPECT_EQ(counted.load(), 0) << "allocations and frees on the input thread";
    // The sound server's wake-ups are a few bytes; one buffer of the file is 24 KB.
    EXPECT_LT(bytesWritten(inputThread) - writtenBefore, 4096) << "the input thread writes no file";
    EXPECT_TRUE(recorder.stop());
    EXPECT_GT(recorder.stoppedLength().value(), 1.5);
}

}  // namespace
}  // namespace cadrillo
