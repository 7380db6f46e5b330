// The multitrack engine's whole graph, pulled offline as the device would pull it, neither
// allocates nor frees on the render side while new programs (after edits of notes, sounds
// and tempo), mixes, play, stop and auditions arrive from the main thread.

#include <gtest/gtest.h>

#include "app/multitrack/tests/DAWTestRig.h"
#include "core/testing/CountedAllocations.h"
#include "core/testing/TempDir.h"
#include "platform/audio/tests/WavWriting.h"

using namespace cadrillo;
using namespace cadrillo::testsupport;

// Edits and renders take turns on one thread: each cycle makes at most one change outside
// renderPath and then pulls one block inside it. The counters are checked once, after the last
// cycle.
TEST(DAWPlaybackAllocation, TheGraphRendersWithoutAllocatingWhileTheMainThreadChangesThings) {
    TempDir dir;
    const auto song = dir / "Demo.cwso";
    std::filesystem::create_directories(song / "takes");
    writeFloatWAV(song / "takes" / "take.wav", {std::vector<float>(96000, 0.1f)}, 44100);
    ManualRig rig;
    auto drums = laneOf(DAWLaneKind::drummer, InstrumentPreset::standardKit);
    auto keys = laneOf(DAWLaneKind::instrument);
    const auto voice = laneOf(DAWLaneKind::audio);
    ChannelEQ eq;
    eq.lowCut.on = true;
    eq.mid.gainDB = 3;
    keys.eq = eq;
    DAWSession session(UUID::random(), "Mix", QuarterBPM(120), TimeSignature::fourFour);
    // The lanes are copied here, so later edits must go through session.lanes, where index 1 is
    // the keys. The local lanes still supply the ids for plans and auditions.
    session.lanes = {drums, keys, voice};
    const auto planFor = [&](double step) {
        DAWPlan plan;
        for (double at = 0; at < 16; at += step) {
            auto hit = noteEvent(drums.id, at, step / 2);
            // Keeps the intensity within 20 to 89: at 0.25 gives 2 and so 22, while at 7 gives 70
            // % 70 = 0 and so 20 again.
            hit.intensity = 20 + static_cast<std::int64_t>(at * 10) % 70;
            plan.events.push_back(hit);
            plan.events.push_back(noteEvent(keys.id, at, step));
        }
        DAWAudioEvent audio;
        audio.lane = voice.id;
        audio.take = UUID::random();
        // Only the file name; the file lies in the takes folder of the song folder passed to load.
        audio.file = "take.wav";
        audio.at = QuarterNotes(1);
        audio.length = QuarterNotes(6);
        plan.audio = {audio};
        plan.end = QuarterNotes(16);
        return plan;
    };
    rig.load(session, planFor(0.25), song);
    // Without a loaded program the counts below would prove nothing, so the test ends here on an
    // error.
    ASSERT_EQ(rig.playback->loadError(), std::nullopt);
    rig.playback->state().setClickOn(true);
    rig.playback->play(std::nullopt, QuarterNotes(0));

    std::vector<float> left(4096), right(4096);
    float* out[2] = {left.data(), right.data()};
    // Reset after the setup and the output buffers, so their allocations stay out of the result.
    allocations = frees = 0;
    float peak = 0;
    for (int cycle = 0; cycle < 300; ++cycle) {
        switch (cycle % 60) {
            case 10:
                rig.load(session, planFor(cycle % 120 ? 0.125 : 0.5), song);
                break;
            case 20: {
                // The tempo and the volume change in a copy, so the load at step 30 returns to the
                // session's own values.
                auto faster = session;
                faster.bpm = QuarterBPM(cycle % 120 ? 97 : 140);
                faster.lanes[1].volumeDB = -3;
                rig.load(faster, planFor(0.25), song);
                break;
            }
            case 30:
                session.lanes[1].setSound(cycle % 120 ? InstrumentPreset::organ
                                                      : InstrumentPreset::grandPiano);
                rig.load(session, planFor(0.25), song);
                break;
            case 35:
                rig.playback->applyMix(session);
                break;
            case 40:
                // Seventeen auditions, pitches 60 to 76, arrive with no block rendered between
                // them.
                for (int i = 0; i < 17; ++i)
                    rig.playback->audition(keys.id, static_cast<std::uint8_t>(60 + i), 90);
                break;
            case 45:
                // Five blocks, steps 45 to 49, are rendered in the stopped state before play
                // resumes.
                rig.playback->stop();
                break;
            case 50:
                // Over the run this starts at quarters 1, 5, 2, 6 and 3, all inside the 16-quarter
                // plan.
                rig.playback->play(std::nullopt, QuarterNotes(cycle % 7));
                break;
            default:
                break;
        }
        // Every fifth block fills the whole buffer; the others grow from 257 frames at cycle 1 to
        // 555 at cycle 299, so the block size differs from one cycle to the next. No block may
        // exceed the 4096 samples of left and right.
        const auto frames = cycle % 5 == 0 ? 4096 : 256 + cycle % 333;
        renderPath([&] {
            rig.playback->engine().renderOffline(SampleFrames(frames), HostTime(1 + cycle), out);
        });
        for (int i = 0; i < frames; ++i)
            peak = std::max(peak, std::abs(left[static_cast<std::size_t>(i)]));
    }
    EXPECT_EQ(allocations, 0);
    EXPECT_EQ(frees, 0);
    // A silent graph could pass both counts, so this shows that sound was really rendered.
    EXPECT_GT(peak, 0.01f);
}
