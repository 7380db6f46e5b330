/*
 * Checks how a playback turns a session and its plan into lane chains, strip settings, decoded
 * takes and a timed program. Most tests load on an engine without a device and render or advance a
 * manual clock by hand, so frames and pauses are exact. The live tests at the end use a private
 * sound server and the engine's own threads, so they wait for a state with a time limit instead.
 * Loading comes first throughout, because play and audition need the chains and program it
 * installs.
 */
#include <gtest/gtest.h>

#include "app/audio/AudioNotices.h"
#include "app/multitrack/tests/DAWTestRig.h"
#include "app/testing/LateEngineCalls.h"
#include "core/testing/MemoryDefaults.h"
#include "core/testing/PrivatePulseAudio.h"
#include "core/testing/TempDir.h"
#include "platform/audio/AudioDevices.h"
#include "platform/audio/tests/WavWriting.h"

using namespace cadrillo;
using namespace cadrillo::testsupport;
using std::chrono::milliseconds;

namespace {

// At 120 bpm a quarter lasts half a second, or 24000 frames at 48 kHz; the frame positions in the
// rendering test rest on this.
DAWSession sessionWith(std::vector<DAWLane> lanes) {
    DAWSession session(UUID::random(), "Mix", QuarterBPM(120), TimeSignature::fourFour);
    session.lanes = std::move(lanes);
    return session;
}

}  // namespace

TEST(DAWPlayback, LaneChainsFollowTheSessionsLanesKindsAndSounds) {
    ManualRig rig;
    auto keys = laneOf(DAWLaneKind::instrument),
         drums = laneOf(DAWLaneKind::drummer, InstrumentPreset::standardKit);
    const auto voice = laneOf(DAWLaneKind::audio);
    auto session = sessionWith({keys, drums, voice});
    rig.load(session, {});
    EXPECT_EQ(rig.playback->chainCount(), 3u);
    ASSERT_TRUE(rig.playback->laneSampler(drums.id));
    EXPECT_TRUE(rig.playback->laneSampler(drums.id)->punch);
    EXPECT_FALSE(rig.playback->laneSampler(keys.id)->punch);
    // An audio lane has a chain, as the count of 3 shows, but no sampler.
    EXPECT_EQ(rig.playback->laneSampler(voice.id), nullptr);
    // Kept only to compare addresses. The next load may replace the node, so this pointer must not
    // be followed afterwards.
    const auto* keysSource = rig.playback->laneSource(keys.id);
    const auto* drumsSource = rig.playback->laneSource(drums.id);
    const auto drumSampler = rig.playback->laneSampler(drums.id);
    const auto keySampler = rig.playback->laneSampler(keys.id);

    // Instrument to drummer: new nodes and a punch. A new sound: same nodes, new sampler.
    // An unchanged lane keeps its sampler; a removed lane loses its chain.
    session.lanes[0].kind = DAWLaneKind::drummer;
    session.lanes[0].setSound(InstrumentPreset::jazzKit);
    session.lanes[1].setSound(InstrumentPreset::brushKit);
    session.lanes.pop_back();
    rig.load(session, {});
    EXPECT_EQ(rig.playback->chainCount(), 2u);
    EXPECT_NE(rig.playback->laneSource(keys.id), keysSource);
    EXPECT_NE(rig.playback->laneSampler(keys.id), keySampler);
    EXPECT_TRUE(rig.playback->laneSampler(keys.id)->punch);
    EXPECT_EQ(rig.playback->laneSource(drums.id), drumsSource);
    EXPECT_NE(rig.playback->laneSampler(drums.id), drumSampler);
    const auto kept = rig.playback->laneSampler(drums.id);
    // The same session again: the sampler from the load before is kept and not built anew.
    rig.load(session, {});
    EXPECT_EQ(rig.playback->laneSampler(drums.id), kept);
    EXPECT_EQ(rig.playback->loadError(), std::nullopt);
}

TEST(DAWPlayback, LoadErrorIsTheLastProblemInLaneOrderAndTheRestStillLoads) {
    ManualRig rig;
    // The harp is on the first lane and the organ on the last, so both fail and the organ's
    // message is the one that remains. The piano lane between them still gets its sampler.
    rig.sounds.missing = {InstrumentPreset::organ, InstrumentPreset::harp};
    const auto a = laneOf(DAWLaneKind::instrument, InstrumentPreset::harp);
    const auto b = laneOf(DAWLaneKind::instrument);
    const auto c = laneOf(DAWLaneKind::instrument, InstrumentPreset::organ);
    // The answer has to be the same on each load, whatever order the lanes' sounds finish in.
    for (int round = 0; round < 3; ++round) {
        rig.load(sessionWith({a, b, c}), {});
        EXPECT_EQ(rig.playback->loadError(), "The Organ sound isn't in the app.");
        EXPECT_TRUE(rig.playback->laneSampler(b.id));
        EXPECT_FALSE(rig.playback->laneSampler(c.id));
    }
}

TEST(DAWPlayback, TakesDecodeOnceAndAnUnreadableOneIsNamed) {
    TempDir dir;
    const auto song = dir / "Demo.cwso";
    std::filesystem::create_directories(song / "takes");
    writeFloatWAV(song / "takes" / "a.wav", {std::vector<float>(4800, 0.5f)}, 44100);
    ManualRig rig;
    const auto voice = laneOf(DAWLaneKind::audio);
    const UUID a = UUID::random(), missing = UUID::random();
    DAWPlan plan;
    // Two events share one take and need one wave. The third names a file that was not written, so
    // it gives the error and no wave.
    for (const auto& [take, file] : {std::pair{a, "a.wav"}, {a, "a.wav"}, {missing, "gone.wav"}}) {
        DAWAudioEvent e;
        e.lane = voice.id;
        e.take = take;
        e.file = file;
        e.length = QuarterNotes(1);
        plan.audio.push_back(e);
    }
    rig.load(sessionWith({voice}), plan, song);
    EXPECT_EQ(rig.playback->loadError(), "Couldn't read the take gone.wav.");
    const auto waves = rig.playback->waves();
    ASSERT_EQ(waves.size(), 1u);
    // The wave keeps the file's own 44100 Hz and its 4800 frames; it is not converted to another
    // rate when decoded.
    EXPECT_EQ(waves.at(a).rate, 44100);
    EXPECT_EQ(waves.at(a).frames(), 4800);
    // A plan that no longer plays the take drops it from the cache.
    plan.audio.clear();
    rig.load(sessionWith({voice}), plan, song);
    EXPECT_TRUE(rig.playback->waves().empty());
}

TEST(DAWPlayback, OfflineNotesStartOneBlockAfterTheStart) {
    ManualRig rig;
    const auto keys = laneOf(DAWLaneKind::instrument);
    DAWPlan plan;
    plan.events = {noteEvent(keys.id, 0, 1), noteEvent(keys.id, 2, 1)};
    rig.load(sessionWith({keys}), plan);
    rig.playback->play(std::nullopt, QuarterNotes(0));
    // Fifteen blocks of 4096 are 61440 frames, enough for the last range checked, which ends at
    // 52120.
    const auto [left, right] = rig.render(15);
    EXPECT_EQ(peakOf(left, 0, 4096), 0.0f);  // the first block plans what the second sounds
    // The range is 24 frames, half a millisecond, so a note that starts even slightly late fails.
    EXPECT_GT(peakOf(left, 4096, 4096 + 24), 0.01f);
    // The note at quarter 2 (1 s at 120 bpm) begins 48000 frames after the first one.
    EXPECT_EQ(peakOf(right, 4096 + 30000, 4096 + 48000), 0.0f);
    EXPECT_GT(peakOf(right, 4096 + 48000, 4096 + 48024), 0.01f);
}

TEST(DAWPlayback, OnlyTheLaterOfTwoQuickLoadsInstallsItsProgram) {
    ManualRig rig;
    const auto keys = laneOf(DAWLaneKind::instrument);
    DAWPlan first, second;
    first.events = {noteEvent(keys.id, 0, 1)};
    second.events = {noteEvent(keys.id, 0, 1), noteEvent(keys.id, 1, 1)};
    // Both loads are started before either is waited for, so the second overtakes the first while
    // it is still under way.
    const auto a = rig.playback->load(sessionWith({keys}), first, {}, std::nullopt);
    const auto b = rig.playback->load(sessionWith({keys}), second, {}, std::nullopt);
    finish(a);
    finish(b);
    // The program is looked at after a rendered block, as the renderer takes a new one over while
    // rendering.
    rig.render(1);
    ASSERT_TRUE(rig.playback->state().program());
    // Two events identify the second plan; the first has one.
    EXPECT_EQ(rig.playback->state().program()->timeline().size(), 2u);
    rig.render(1);
    EXPECT_EQ(rig.playback->state().takeRetired(), nullptr);  // the first never went over
}

TEST(DAWPlayback, MixGoesToTheStrips) {
    ManualRig rig;
    // Three lanes for three ways to reach a gain: a boost of 6 dB is a factor of about 1.995,
    // muting gives 0, and -60 dB also gives exactly 0 instead of the 0.001 it would be by the
    // formula.
    auto loud = laneOf(DAWLaneKind::audio), muted = laneOf(DAWLaneKind::audio),
         quiet = laneOf(DAWLaneKind::instrument);
    loud.volumeDB = 6;
    loud.pan = -0.5;
    muted.muted = true;
    ChannelEQ eq;
    eq.lowCut.on = true;
    quiet.eq = eq;
    quiet.volumeDB = -60;
    const auto session = sessionWith({loud, muted, quiet});
    rig.load(session, {});
    EXPECT_NEAR(rig.playback->stripSettings(loud.id)->gain, std::pow(10, 6 / 20.0), 1e-9);
    EXPECT_EQ(rig.playback->stripSettings(loud.id)->pan, -0.5);
    EXPECT_TRUE(rig.playback->stripSettings(loud.id)->stages.empty());
    EXPECT_EQ(rig.playback->stripSettings(muted.id)->gain, 0);
    EXPECT_EQ(rig.playback->stripSettings(quiet.id)->gain, 0);
    // The EQ's stages are passed on even for a lane whose gain is 0.
    EXPECT_EQ(rig.playback->stripSettings(quiet.id)->stages, eq.stages());
}

TEST(DAWPlayback, PausesThreeSecondsOnTheAppClockAfterTheLastStopOrAudition) {
    ManualRig rig;
    const auto keys = laneOf(DAWLaneKind::instrument);
    rig.load(sessionWith({keys}), {});
    // An audition alone starts the engine. The pause would come at 3000 ms, but the second
    // audition at 2000 ms moves it to 5000: the engine still runs at 4999 and stops one
    // millisecond later.
    rig.playback->audition(keys.id, 60, 100);
    EXPECT_TRUE(rig.playback->engine().isRunning());
    rig.clock->advance(milliseconds(2000));
    rig.playback->audition(keys.id, 62, 100);  // starts the 3 s again
    rig.clock->advance(milliseconds(2999));
    EXPECT_TRUE(rig.playback->engine().isRunning());
    rig.clock->advance(milliseconds(1));
    EXPECT_FALSE(rig.playback->engine().isRunning());

    rig.playback->play(std::nullopt, QuarterNotes(0));
    rig.clock->advance(milliseconds(5000));
    EXPECT_TRUE(rig.playback->engine().isRunning());  // playing never pauses
    // The three seconds count from this stop and not from the start of playing, which is already 5
    // seconds back.
    rig.playback->stop();
    rig.clock->advance(milliseconds(3000));
    EXPECT_FALSE(rig.playback->engine().isRunning());
}

TEST(DAWPlaybackLive, FollowsTheChosenOutputAndRestartsAfterADeviceChangeOnlyWhilePlaying) {
    PrivatePulseAudio server;
    auto second = server.loadSink("second", "Second");
    // The sink must be ready before it is chosen and played on, or the first start could miss it.
    ASSERT_TRUE(server.waitUntilSettled("second"));
    MemoryDefaults defaults;
    // Stored before the playback is made, so that its first start already finds the choice.
    defaults.setData(AudioOutputDevice::choiceKey, "second");
    TestSounds sounds;
    QThreadPool pool;
    DAWPlayback playback({std::make_shared<ManualClock>(), &pool, &sounds.loader}, defaults);
    EXPECT_FALSE(playback.isManual());
    finish(playback.load(sessionWith({laneOf(DAWLaneKind::instrument)}), {}, {}, std::nullopt));
    playback.state().setClickOn(true);
    // The stream opens on the engine's own thread, so each output is waited for.
    const auto playsOn = [&](const std::string& device) {
        // Handles events while it waits, up to five seconds, and returns whether the device was
        // reached.
        return runUntil([&] { return playback.engine().currentOutputDevice() == device; },
                        std::chrono::seconds(5));
    };
    playback.play(std::nullopt, QuarterNotes(0));
    EXPECT_TRUE(playback.engine().isRunning());
    EXPECT_TRUE(playsOn("second"));
    ASSERT_TRUE(runUntil([&] { return playback.state().position() > QuarterNotes(0); },
                         std::chrono::seconds(5)))
        << "the render thread plays";
    // Another output picked: the playing engine moves there, and back.
    defaults.setData(AudioOutputDevice::choiceKey, PrivatePulseAudio::firstSink);
    // The choice is stored first and announced second, so whoever hears the notice reads the new
    // device.
    AudioNotices::postPlaybackOutputChanged();
    EXPECT_TRUE(playsOn(PrivatePulseAudio::firstSink));
    defaults.setData(AudioOutputDevice::choiceKey, "second");
    AudioNotices::postPlaybackOutputChanged();
    EXPECT_TRUE(playsOn("second"));
    EXPECT_TRUE(playback.engine().isRunning());

    // The chosen output goes away while playing: the engine starts again on the default.
    ASSERT_TRUE(
        runUntil([&] { return playback.engine().watchesDevices(); }, std::chrono::seconds(5)));
    // The sink may go only once the engine watches the devices; a change before that would not be
    // noticed.
    server.unloadModule(second);
    ASSERT_TRUE(
        runUntil([&] { return playback.configurationChanges() == 1; }, std::chrono::seconds(10)));
    EXPECT_TRUE(playback.engine().isRunning());
    // The stored choice is still "second". The engine falls back to the first sink because the
    // chosen one no longer exists.
    EXPECT_TRUE(playsOn(PrivatePulseAudio::firstSink));
    // The new start's watch looks at the devices just after its stream plays; a sink loaded
    // before that look would be part of what it first sees.
    ASSERT_TRUE(
        runUntil([&] { return playback.engine().watchesDevices(); }, std::chrono::seconds(5)));

    // Stopped, a device change pauses the engine and leaves it paused.
    playback.stop();
    // The chosen output returns, yet a stopped playback must not start by itself. The count
    // reaching 2 shows that the change was heard before the engine is checked.
    second = server.loadSink("second", "Second");
    ASSERT_TRUE(
        runUntil([&] { return playback.configurationChanges() == 2; }, std::chrono::seconds(10)));
    EXPECT_FALSE(playback.engine().isRunning());
    pool.waitForDone();
}

// The engine's threads may call after the playback is gone (its engine finishes there): a
// device change or a failed start heard then does nothing.
TEST(DAWPlaybackLive, ADeviceChangeOrFailedStartHeardAfterThePlaybackIsGoneDoesNothing) {
    PrivatePulseAudio server;
    MemoryDefaults defaults;
    TestSounds sounds;
    QThreadPool pool;
    auto playback = std::make_unique<DAWPlayback>(
        DAWPlayback::Services{std::make_shared<ManualClock>(), &pool, &sounds.loader}, defaults);
    // Made while the playback still exists, since it takes the calls from its engine. They have to
    // be held before the reset, or there would be nothing left to call late.
    const LateEngineCalls late(playback->engine());
    ASSERT_TRUE(late.held());
    playback.reset();
    // Runs the held calls after the playback is destroyed. The test has no value to compare: it
    // passes if they return without touching what is gone.
    late.call();
    pool.waitForDone();
}
