/*
 * Bounces a small three-lane song to real files and checks format, length, timing, mixing, and
 * what stays on disk after a failure or cancel. BounceRig builds the take, session and plan, and
 * its bounce waits for the job and hands back the error, null for none. messageOf turns that into
 * text, so success reads as an empty string. The results are read back with ffprobe and
 * libsndfile, which keeps the checks independent of the bouncer.
 */
#include <gtest/gtest.h>

#include <sndfile.h>

#include <stop_token>

#include "app/multitrack/DAWBouncer.h"
#include "app/multitrack/tests/DAWTestRig.h"
#include "core/testing/TempDir.h"
#include "core/testing/ToolRun.h"
#include "platform/audio/tests/WavWriting.h"

using namespace cadrillo;
using namespace cadrillo::testsupport;

namespace {

// Gives one key=value line for each entry, without section wrappers, so a test can compare the
// whole output as text.
std::string probe(const std::filesystem::path& file, const std::string& entries) {
    return runTool({"ffprobe", "-v", "error", "-show_entries", entries, "-of",
                    "default=noprint_wrappers=1", file.string()})
        .out;
}

// The 16-bit samples of a stereo WAV, interleaved.
std::vector<short> samples(const std::filesystem::path& file) {
    // A frame holds one sample per channel, so the buffer needs frames times channels: 3 s of
    // stereo at 48 kHz is 144000 frames and 288000 shorts.
    SF_INFO info{};
    SNDFILE* in = sf_open(file.c_str(), SFM_READ, &info);
    EXPECT_TRUE(in) << file;
    // EXPECT_TRUE records the failure but does not leave the function, so a null handle has to
    // return here before it is read from.
    if (!in) return {};
    std::vector<short> out(static_cast<std::size_t>(info.frames * info.channels));
    sf_readf_short(in, out.data(), info.frames);
    sf_close(in);
    return out;
}

// A song with a take, and a session of a drummer, an instrument and an audio lane.
struct BounceRig {
    // Declared first and so destroyed last: the folder outlives the pool and the sounds.
    TempDir dir;
    std::filesystem::path song = dir / "Demo.cwso";
    TestSounds sounds;
    QThreadPool pool;
    std::shared_ptr<ManualClock> clock = std::make_shared<ManualClock>();
    DAWSession session{UUID::random(), "Mix", QuarterBPM(120), TimeSignature::fourFour};
    DAWPlan plan;
    DAWLane drums = laneOf(DAWLaneKind::drummer, InstrumentPreset::standardKit);
    DAWLane keys = laneOf(DAWLaneKind::instrument);
    DAWLane voice = laneOf(DAWLaneKind::audio);

    BounceRig() {
        std::filesystem::create_directories(song / "takes");
        // A tone in noise, so the encoder has something to spend its bits on.
        std::vector<float> take(48000 * 3);
        // A fixed seed gives the same take on each run; the unsigned arithmetic wraps at 32 bits
        // by definition.
        std::uint32_t noise = 1;
        for (std::size_t i = 0; i < take.size(); ++i) {
            noise = noise * 1664525u + 1013904223u;
            // The shift leaves 24 bits, so the quotient runs from 0 to just under 1 and the noise
            // stays within 0.05 either way. With the tone's 0.1 the take peaks below 0.15, far
            // from clipping.
            take[i] = static_cast<float>(0.1 * std::sin(2 * std::numbers::pi * 330 * i / 44100.0) +
                                         0.1 * (static_cast<double>(noise >> 8) / (1 << 24) - 0.5));
        }
        writeFloatWAV(song / "takes" / "take.wav", {take}, 44100);
        session.lanes = {drums, keys, voice};
        for (int q = 0; q < 8; ++q) {
            auto hit = noteEvent(drums.id, q, 0.25);
            hit.intensity = 40;
            hit.pitch = 36;
            plan.events.push_back(hit);
        }
        plan.events.push_back(noteEvent(keys.id, 0, 1));
        plan.events.push_back(noteEvent(keys.id, 2, 1));
        // The keys' events were appended after all the drum hits, so they are merged by time here.
        // The stable sort keeps the drum hit ahead of the key note where both fall at quarter 0 or
        // 2.
        std::stable_sort(plan.events.begin(), plan.events.end(),
                         [](const auto& a, const auto& b) { return a.at < b.at; });
        DAWAudioEvent audio;
        audio.lane = voice.id;
        audio.take = UUID::random();
        audio.file = "take.wav";
        audio.at = QuarterNotes(0);
        audio.length = QuarterNotes(6);
        plan.audio = {audio};
        plan.end = QuarterNotes(8);
    }
    ~BounceRig() {
        // Work on the pool must end before the members it uses go; events it posted to this thread
        // are then delivered while the rig still exists.
        pool.waitForDone();
        QCoreApplication::processEvents();
    }

    std::exception_ptr bounce(const std::filesystem::path& to, double seconds,
                              std::stop_token stop = {}, std::optional<DAWSession> with = {}) {
        QObject context;
        // A session given in `with` replaces the rig's own, but the plan stays the same, so the
        // two must share lane ids.
        const auto future = DAWBouncer::bounce(
            {with.value_or(session), plan, song, std::nullopt, to, Seconds(seconds)},
            {clock, &pool, &sounds.loader}, stop, &context);
        EXPECT_TRUE(runUntil([&] { return future.isFinished(); }, std::chrono::seconds(60)));
        // result() would block on a future still running after the 60 s, so it is read only when a
        // result is there.
        return future.resultCount() ? future.result() : nullptr;
    }

    // Works on a copy and mutes the other lanes. The plan still holds their events, so their
    // silence comes from the mute alone.
    DAWSession only(const UUID& lane) const {
        DAWSession solo = session;
        for (auto& l : solo.lanes)
            l.muted = l.id != lane;
        return solo;
    }
};

// An exception_ptr can be read only by throwing it again. Null gives the empty string that the
// tests take for success.
std::string messageOf(const std::exception_ptr& error) {
    try {
        if (error) std::rethrow_exception(error);
    } catch (const std::exception& e) {
        return e.what();
    }
    return "";
}

}  // namespace

TEST(DAWBouncer, WAVIs16BitStereoAt48kHzCutToTheExactLength) {
    BounceRig rig;
    const auto file = rig.dir / "mix.wav";
    EXPECT_EQ(messageOf(rig.bounce(file, 10)), "");
    // 10 s at 48000 frames is 480000. The plan ends at quarter 8, 4 s at 120 bpm, so the file has
    // to run on past the music to the length asked for.
    EXPECT_EQ(probe(file, "stream=codec_name,sample_rate,channels,duration_ts"),
              "codec_name=pcm_s16le\nsample_rate=48000\nchannels=2\nduration_ts=480000\n");
}

TEST(DAWBouncer, M4AInAnyCaseIsAACNear256kbs) {
    BounceRig rig;
    const auto file = rig.dir / "x.M4A";
    EXPECT_EQ(messageOf(rig.bounce(file, 4)), "");
    EXPECT_EQ(probe(file, "stream=codec_name,sample_rate,channels"),
              "codec_name=aac\nsample_rate=48000\nchannels=2\n");
    const auto rate = probe(file, "stream=bit_rate");
    ASSERT_TRUE(rate.starts_with("bit_rate=")) << rate;
    // The number starts after the 9 characters of "bit_rate=", and stod stops at the line end. A
    // quarter either way allows 192000 to 320000.
    EXPECT_NEAR(std::stod(rate.substr(9)), 256000, 256000 * 0.25) << rate;
}

TEST(DAWBouncer, TheFileStartsWithTheSecondRenderedBlock) {
    BounceRig rig;
    rig.session.lanes = {rig.keys};
    const auto file = rig.dir / "keys.wav";
    ASSERT_EQ(messageOf(rig.bounce(file, 3, {}, rig.only(rig.keys.id))), "");
    const auto s = samples(file);
    // Takes frames, not samples: each frame is two neighbouring values, hence the doubled bounds.
    const auto peak = [&](std::size_t from, std::size_t to) {
        int p = 0;
        for (std::size_t i = 2 * from; i < 2 * to; ++i)
            p = std::max(p, std::abs(static_cast<int>(s[i])));
        return p;
    };
    // A note at quarter 0 starts at frame 0, one at quarter 2 (1 s at 120 bpm) at 48000.
    EXPECT_GT(peak(0, 12), 0);
    // The first note is one quarter long and ends at 0.5 s, frame 24000. The 6000 frames after
    // that are left for it to die away.
    EXPECT_EQ(peak(30000, 48000), 0);
    EXPECT_GT(peak(48000, 48012), 0);
}

TEST(DAWBouncer, AMixIsTheSumOfItsLanesBouncedAlone) {
    BounceRig rig;
    // The comma runs the bounce first, drops its error and then passes the path on; a file that
    // was not written shows up when samples opens it.
    const auto mix = samples((rig.bounce(rig.dir / "mix.wav", 5), rig.dir / "mix.wav"));
    std::vector<std::vector<short>> alone;
    for (const auto& lane : rig.session.lanes) {
        const auto file = rig.dir / (lane.name + std::to_string(alone.size()) + ".wav");
        ASSERT_EQ(messageOf(rig.bounce(file, 5, {}, rig.only(lane.id))), "");
        alone.push_back(samples(file));
    }
    ASSERT_EQ(mix.size(), 2u * 5 * 48000);
    int peak = 0, worst = 0;
    for (std::size_t i = 0; i < mix.size(); ++i) {
        int sum = 0;
        for (const auto& lane : alone) {
            // Added as int, since the lanes' 16-bit values could overflow a short.
            sum += lane[i];
            peak = std::max(peak, std::abs(static_cast<int>(lane[i])));
        }
        worst = std::max(worst, std::abs(sum - mix[i]));
    }
    EXPECT_LT(peak, 16384) << "each lane below -6 dBFS";
    EXPECT_GT(peak, 1000) << "each lane sounds";
    // The three lane files and the mix are each brought to 16 bits on their own, so the sum may
    // differ from the mix by a few steps.
    EXPECT_LE(worst, 3);
}

TEST(DAWBouncer, AMissingSoundFailsWithoutAFileAndACancelRemovesIt) {
    BounceRig rig;
    rig.sounds.missing = {InstrumentPreset::standardKit};
    const auto file = rig.dir / "mix.wav";
    EXPECT_EQ(messageOf(rig.bounce(file, 2)),
              "Some sounds didn't load: The Standard Kit sound isn't in the app.");
    EXPECT_FALSE(std::filesystem::exists(file));

    rig.sounds.missing.clear();
    std::stop_source stop;
    // Stopped before the bounce is even asked for, so the outcome does not hang on timing.
    stop.request_stop();
    const auto cancelled = rig.bounce(file, 2, stop.get_token());
    EXPECT_THROW(std::rethrow_exception(cancelled), Cancelled);
    EXPECT_FALSE(std::filesystem::exists(file));
}

TEST(DAWBouncer, AStoppedOrFailedBounceLeavesTheChosenFileAsItWas) {
    BounceRig rig;
    for (const char* name : {"mix.wav", "mix.m4a"}) {
        const auto file = rig.dir / name;
        // An older file stands at the chosen path, so a bounce that opened it for writing before
        // it was done would show.
        writeFile(file, "the older bounce");
        std::stop_source stop;
        stop.request_stop();
        EXPECT_THROW(std::rethrow_exception(rig.bounce(file, 2, stop.get_token())), Cancelled)
            << name;
        EXPECT_EQ(readFile(file), "the older bounce") << name;

        // A good bounce replaces it whole.
        ASSERT_EQ(messageOf(rig.bounce(file, 1)), "") << name;
        EXPECT_NE(readFile(file), "the older bounce") << name;
    }
    // A folder that is not there: the failure names the chosen file.
    const auto nowhere = rig.dir / "gone" / "mix.m4a";
    EXPECT_NE(messageOf(rig.bounce(nowhere, 1)).find("mix.m4a"), std::string::npos);
    EXPECT_NE(messageOf(rig.bounce(rig.dir / "gone" / "mix.wav", 1)), "");
    // The whole folder is compared, so a leftover working file fails the test, as would a "gone"
    // folder created on the way.
    EXPECT_EQ(folderEntryNames(rig.dir.path()),
              (std::vector<std::string>{"Demo.cwso", "mix.m4a", "mix.wav"}))
        << "nothing is left beside them";
}
