#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <mutex>
#include <numbers>
#include <optional>
#include <thread>

#include "app/testing/LoadLibraryNow.h"
#include "app/testing/TakeRecordingFixture.h"
#include "core/library/Inbox.h"
#include "core/testing/Gate.h"
#include "core/testing/ToolRun.h"
#include "platform/audio/SoundSystem.h"
#include "platform/audio/tests/AudioTestSupport.h"
#include "platform/audio/tests/SmallDisk.h"
#include "platform/audio/tests/WavWriting.h"

namespace cadrillo {
namespace {

using namespace std::chrono_literals;
using testsupport::PrivatePulseAudio;

float loudest(const std::vector<float>& samples) {
    float most = 0;
    for (float s : samples)
        most = std::max(most, std::abs(s));
    return most;
}

// Where sounds begin, in seconds: the first sample above the level after at least 0.1 s
// below it. The file's start counts as quiet, so a sound it cuts begins at 0.
std::vector<double> soundStarts(const std::vector<float>& samples, double rate, float level) {
    const auto gap = static_cast<std::size_t>(0.1 * rate);
    std::vector<double> starts;
    std::size_t quiet = gap;
    for (std::size_t i = 0; i < samples.size(); ++i) {
        if (std::abs(samples[i]) < level) {
            ++quiet;
            continue;
        }
        if (quiet >= gap) starts.push_back(static_cast<double>(i) / rate);
        quiet = 0;
    }
    return starts;
}

// Where the first sound of a take begins, and the exact starts of its loud sounds.
struct Heard {
    double first;
    std::vector<double> starts;
};

Heard listen(const fs::path& file) {
    const auto audio = testsupport::decodeWithOurReader(file);
    const auto mono = audio.mono();
    const auto any = soundStarts(mono, audio.sampleRate, 0.02f);
    return Heard{any.empty() ? -1 : any.front(),
                 soundStarts(mono, audio.sampleRate, loudest(mono) / 3)};
}

// The first sound whose start is in the file: one the file's start cuts begins early.
std::size_t firstWhole(const Heard& heard) {
    return !heard.starts.empty() && heard.starts.front() == 0 ? 1 : 0;
}

// The sounds follow each other `spacing` apart within 2 ms. A busy machine may drop or
// delay one buffer of the monitor's recording, so one gap may be off by up to 20 ms.
void expectSpacing(const Heard& heard, double spacing) {
    std::size_t uneven = 0;
    for (std::size_t i = firstWhole(heard) + 1; i < heard.starts.size(); ++i) {
        const double off = std::abs(heard.starts[i] - heard.starts[i - 1] - spacing);
        EXPECT_LT(off, 0.02) << i;
        if (off > 0.002) ++uneven;
    }
    EXPECT_LE(uneven, 1u);
}

// The click plays on the private server's null sink and the recorder records its
// monitor; the model waits on real time.
class RecordingOnPulse : public testsupport::TakeRecordingTest {
  protected:
    void SetUp() override {
        open(std::make_shared<QtAppClock>(), nullptr);
        setClick(1, true);
        QObject::connect(takes.get(), &TakesModel::phaseChanged,
                         [this] { phases.push_back(takes->phase()); });
    }
    // Records about `seconds` from the take's downbeat, then stops; gives the latency
    // the devices reported for it.
    double recordTake(const std::vector<UUID>& layers, double seconds) {
        takes->toggleRecording(songID, layers);
        EXPECT_TRUE(runUntil([&] { return takes->phase() == TakesModel::Phase::recording; }));
        EXPECT_TRUE(runUntil([&] { return recorded() >= seconds; }));
        const double outputLatency =
            metronome->engine().engine().outputLatency().value_or(Seconds(-1)).value();
        takes->toggleRecording(songID, {});
        EXPECT_TRUE(runUntil([&] { return takes->phase() == TakesModel::Phase::idle; }));
        return outputLatency;
    }
    // A take to layer: silence up to its bar 1 at 0.5 s, then a 40 ms burst on every
    // off-beat of 120 a minute.
    Take addOffBeatLayer() {
        const double rate = 48000;
        std::vector<float> layer(static_cast<std::size_t>(5 * rate));
        for (double offBeat = 0.75; offBeat + 0.04 < 5; offBeat += 0.5) {
            const auto first = static_cast<std::size_t>(offBeat * rate);
            for (std::size_t i = 0; i < static_cast<std::size_t>(0.04 * rate); ++i)
                layer[first + i] =
                    static_cast<float>(0.5 * std::cos(2 * std::numbers::pi * 700 * i / rate));
        }
        const fs::path wav = dir / "layer.wav";
        testsupport::writeFloatWAV(wav, {layer}, 48000);
        Take old(UUID::random(), "", "Take 1", Date());
        old.bpm = MeterBPM(120);
        old.downbeatOffset = Seconds(0.5);
        Library library = *model->library();
        SongTakes(library).addTake(old, wav, songFolder);
        loadLibraryNow(*model);
        return old;
    }
    std::string probe(const fs::path& file) {
        return testsupport::runTool({"ffprobe", "-v", "error", "-show_entries",
                                     "stream=codec_name:format=format_name", "-of",
                                     "default=noprint_wrappers=1", file.string()})
            .out;
    }

    PrivatePulseAudio server;
    std::vector<TakesModel::Phase> phases{TakesModel::Phase::idle};
};

TEST_F(RecordingOnPulse, ATakeWithCountInBeginsAtItsDownbeatAndKeepsItsLatency) {
    const double latency = recordTake({}, 3.2);
    EXPECT_EQ(phases, (std::vector{TakesModel::Phase::idle, TakesModel::Phase::countingIn,
                                   TakesModel::Phase::recording, TakesModel::Phase::saving,
                                   TakesModel::Phase::idle}));
    EXPECT_FALSE(metronome->isPlaying()) << "the click the take started stops with it";
    EXPECT_FALSE(takes->errorMessage());
    const auto filed = songTakes();
    ASSERT_EQ(filed.size(), 1u);
    const Take& take = filed[0];
    EXPECT_EQ(take.file, "Take 1.m4a");
    EXPECT_EQ(take.bpm, MeterBPM(120));
    EXPECT_EQ(take.timeSignature, (TimeSignature{4, 4}));
    EXPECT_EQ(take.downbeatOffset, Seconds(0));
    // Two readings of the output's delay, taken moments apart against the running server,
    // differ by up to a buffer or two.
    EXPECT_NEAR(take.latencyOffset.value(), latency, 0.03);
    EXPECT_TRUE(recordingFiles().empty());

    const fs::path file = songFolder / "takes" / take.file;
    const std::string format = probe(file);
    EXPECT_NE(format.find("codec_name=aac"), std::string::npos) << format;
    EXPECT_NE(format.find("m4a"), std::string::npos) << format;
    // The input's clock is good to a few hundredths of a second (less on a busy machine),
    // so the downbeat's click may begin just before the file does; a count-in click would
    // come half a second earlier.
    const Heard heard = listen(file);
    EXPECT_NEAR(heard.first, take.latencyOffset.value(), 0.1) << "no count-in click before it";
    ASSERT_GE(heard.starts.size(), 5u);
    expectSpacing(heard, 0.5);
}

TEST_F(RecordingOnPulse, ALayerPlaysFromItsOwnDownbeatOnTheNewTakesBeats) {
    const Take old = addOffBeatLayer();
    recordTake({old.id}, 3.2);
    EXPECT_FALSE(takes->errorMessage());
    const auto filed = songTakes();
    ASSERT_EQ(filed.size(), 2u);
    EXPECT_EQ(filed[1].layers, (std::vector{TakeLayer{old.id, 1}}));
    const Heard heard = listen(songFolder / "takes" / filed[1].file);
    EXPECT_NEAR(heard.first, filed[1].latencyOffset.value(), 0.1);
    ASSERT_GE(heard.starts.size(), 10u);
    // Clicks on the beats, bursts on the off-beats.
    expectSpacing(heard, 0.25);
}

// What the click and a layer played comes back in the take where its latency says: the
// monitor hears each sound as the sink plays it, so a take played back from its latency
// offset lies on the click and the layer it was recorded over. With the sound server
// holding much (as a Bluetooth output or a desktop set for large buffers does) the output's
// delay is long and the monitor hears the sink's sounds well ahead of them.
TEST_F(RecordingOnPulse, ATakeLiesOnTheClickAndLayerItWasRecordedOverHoweverMuchTheServerHolds) {
    const Take old = addOffBeatLayer();
    struct Case {
        std::optional<std::string> buffering;  // the sound server's latency for our streams, ms
        double sinkLatency;                    // the least it configures its sink for, seconds
    };
    for (const Case& c : {Case{std::nullopt, 0}, Case{"150", 0.04}, Case{"300", 0.04}}) {
        SCOPED_TRACE(c.buffering.value_or("as the server sets it"));
        if (c.buffering) ::setenv("PULSE_LATENCY_MSEC", c.buffering->c_str(), 1);
        takes->toggleRecording(songID, {old.id});
        ASSERT_TRUE(runUntil([&] { return recorded() >= 2.2; }));
        const std::string sinks = testsupport::runTool({"pactl", "list", "sinks"}).out;
        const double outputLatency =
            metronome->engine().engine().outputLatency().value_or(Seconds(-1)).value();
        takes->toggleRecording(songID, {});
        ASSERT_TRUE(runUntil([&] { return takes->phase() == TakesModel::Phase::idle; }));
        ::unsetenv("PULSE_LATENCY_MSEC");
        const auto configured = sinks.find("configured ");
        ASSERT_NE(configured, std::string::npos) << sinks;
        EXPECT_GE(std::stod(sinks.substr(configured + 11)) / 1e6, c.sinkLatency) << sinks;

        const Take take = songTakes().back();
        EXPECT_NEAR(take.latencyOffset.value(), outputLatency, 0.01);
        // Clicks on the beats, bursts on the off-beats, where the latency puts them, to
        // within a few milliseconds, as the output's delay is known to within half of its
        // 256-frame buffers and the monitor hands the sound over in pieces of as many frames.
        // A busy machine may hold the output up once, so they are judged by their middle one.
        const Heard heard = listen(songFolder / "takes" / take.file);
        ASSERT_GE(heard.starts.size(), 8u);
        std::vector<double> offs;
        for (std::size_t i = firstWhole(heard); i < heard.starts.size(); ++i) {
            const double sinceDownbeat = heard.starts[i] - take.latencyOffset.value();
            offs.push_back(sinceDownbeat - 0.25 * std::round(sinceDownbeat / 0.25));
        }
        std::sort(offs.begin(), offs.end());
        EXPECT_NEAR(offs[offs.size() / 2], 0, 0.008);
        expectSpacing(heard, 0.25);
    }
}

TEST_F(RecordingOnPulse, AStopDuringTheCountInFilesNothingAndLeavesNoFiles) {
    setClick(2, true);
    takes->toggleRecording(songID, {});
    ASSERT_TRUE(runUntil([&] { return takes->phase() == TakesModel::Phase::countingIn; }));
    // The input opens in the background while the count-in runs.
    ASSERT_TRUE(runUntil([&] { return takes->recorder().isRecording(); }));
    EXPECT_FALSE(recordingFiles().empty()) << "the recording and its note";
    takes->toggleRecording(songID, {});
    ASSERT_TRUE(runUntil([&] { return takes->phase() == TakesModel::Phase::idle; }));
    EXPECT_EQ(phases, (std::vector{TakesModel::Phase::idle, TakesModel::Phase::countingIn,
                                   TakesModel::Phase::saving, TakesModel::Phase::idle}));
    EXPECT_TRUE(songTakes().empty());
    EXPECT_TRUE(recordingFiles().empty());
    EXPECT_FALSE(metronome->isPlaying());
    EXPECT_FALSE(takes->errorMessage());
}

// Stop pressed while the input still opens (the sound system held by the test) ends the take
// at once and files nothing. The input that opens after it is let go of on the pool: with
// the disk holding the late recording's first write, the main thread goes on and sees the
// input leave the server, and the files go once the disk lets them. A take after it records
// as any other.
TEST_F(RecordingOnPulse, AStopWhileTheInputOpensFilesNothingAndLetsGoOfTheLateInputOffTheThread) {
    const auto inputsOnServer = [] {
        const std::string listing =
            testsupport::runTool({"pactl", "list", "short", "source-outputs"}).out;
        return std::count(listing.begin(), listing.end(), '\n');
    };
    testsupport::Gate disk;
    std::atomic<bool> waitedOut = false;
    RecordingSink::Options options;
    options.beforeFileWrite = [&](std::int64_t) {
        if (!disk.pass()) waitedOut = true;
        return true;
    };
    std::optional<std::unique_lock<std::recursive_mutex>> devices(SoundSystem::lockDevices());
    struct AtTheEnd {
        std::function<void()> run;
        ~AtTheEnd() { run(); }
    } atTheEnd{[&] {
        devices.reset();
        disk.open();
        model->pool().waitForDone();
    }};
    takes->recorder().setSinkOptions(options);
    setClick(0, false);

    takes->toggleRecording(songID, {});
    ASSERT_TRUE(runUntil([&] { return takes->phase() == TakesModel::Phase::recording; }));
    takes->toggleRecording(songID, {});
    ASSERT_TRUE(runUntil([&] { return takes->phase() == TakesModel::Phase::idle; }));
    EXPECT_EQ(phases, (std::vector{TakesModel::Phase::idle, TakesModel::Phase::recording,
                                   TakesModel::Phase::saving, TakesModel::Phase::idle}));
    EXPECT_FALSE(takes->recorder().isRecording());
    EXPECT_TRUE(songTakes().empty());
    EXPECT_FALSE(takes->errorMessage());

    devices.reset();
    // Without the main thread's events meanwhile, so the late input's answer waits until its
    // recording has frames for the disk.
    ASSERT_TRUE(disk.waitUntilReached());
    ASSERT_TRUE(runUntil([&] { return inputsOnServer() == 0; })) << "the late input left";
    EXPECT_FALSE(waitedOut) << "the main thread went on while the disk held the late input";
    EXPECT_FALSE(recordingFiles().empty()) << "the late recording waits for its disk";
    disk.open();
    ASSERT_TRUE(runUntil([&] { return recordingFiles().empty(); }));
    EXPECT_FALSE(takes->recorder().isRecording());
    EXPECT_EQ(takes->phase(), TakesModel::Phase::idle);

    takes->toggleRecording(songID, {});
    ASSERT_TRUE(runUntil([&] { return recorded() >= 0.5; }));
    takes->toggleRecording(songID, {});
    ASSERT_TRUE(runUntil([&] { return takes->phase() == TakesModel::Phase::idle; }));
    const auto filed = songTakes();
    ASSERT_EQ(filed.size(), 1u);
    EXPECT_EQ(filed[0].title, "Take 1");
    EXPECT_FALSE(takes->errorMessage());
    EXPECT_TRUE(recordingFiles().empty());
}

// An idea's input opens off the main thread, as a take's does: with the sound system held
// elsewhere, Record an Idea shows the idea recording at once, and the idea keeps what comes
// in once its input is open.
TEST_F(RecordingOnPulse, AnIdeaRunsAtOnceWhileItsInputOpensOffTheMainThread) {
    testsupport::Gate release;
    std::atomic<bool> waitedOut = false;
    std::thread holder([&] {
        const auto devices = SoundSystem::lockDevices();
        if (!release.pass()) waitedOut = true;
    });
    struct AtTheEnd {
        std::function<void()> run;
        ~AtTheEnd() { run(); }
    } atTheEnd{[&] {
        release.open();
        if (holder.joinable()) holder.join();
    }};
    ASSERT_TRUE(release.waitUntilReached()) << "the devices are held";

    takes->recording().toggleIdeaRecording();
    ASSERT_TRUE(runUntil([&] { return takes->phase() == TakesModel::Phase::recording; }));
    EXPECT_TRUE(takes->recording().recordingIdea());
    EXPECT_FALSE(takes->recorder().isRecording()) << "its input still opens";
    release.open();
    holder.join();
    EXPECT_FALSE(waitedOut) << "the press went on while the devices were held";
    ASSERT_TRUE(runUntil([&] { return recorded() >= 0.5; }));
    takes->recording().toggleIdeaRecording();
    ASSERT_TRUE(runUntil([&] { return takes->phase() == TakesModel::Phase::idle; }));
    EXPECT_FALSE(takes->errorMessage());
    Library library = *model->library();
    ASSERT_EQ(Inbox::inbox(library).size(), 1u);
    EXPECT_TRUE(recordingFiles().empty());
}

// The Recording folder is a disk that fills about a second into the take.
TEST_F(RecordingOnPulse, ADiskThatFillsStopsTheTakeWithAPlainMessageAndFilesWhatWasWritten) {
    const testsupport::SmallDisk disk(384 * 1024, takes->recorder().folder());
    setClick(0, false);
    takes->toggleRecording(songID, {});
    ASSERT_TRUE(runUntil([&] { return takes->phase() == TakesModel::Phase::recording; }));
    ASSERT_TRUE(runUntil([&] { return takes->phase() == TakesModel::Phase::idle; }))
        << "the take stops by itself";
    ASSERT_TRUE(takes->errorMessage());
    const std::string message = takes->errorMessage()->toStdString();
    const auto filed = songTakes();
    ASSERT_EQ(filed.size(), 1u);
    const auto audio = testsupport::decodeWithOurReader(songFolder / "takes" / filed[0].file);
    const double length = static_cast<double>(audio.mono().size()) / audio.sampleRate;
    EXPECT_GT(length, 0.3);
    EXPECT_NEAR(length, takes->recorder().stoppedLength().value(), 0.05);
    // The kept time reads as the take's row shows its length: whole seconds.
    const std::string kept = length < 1
                                 ? "Less than a second of it was kept."
                                 : "What was recorded up to 0:0" +
                                       std::to_string(static_cast<int>(length)) + " was kept.";
    EXPECT_EQ(message, "The disk is full, so the recording stopped. " + kept);
    EXPECT_TRUE(recordingFiles().empty()) << "no note or file is left for a recovery";
}

// The Recording folder is a disk with no room at all, or room for the note alone.
TEST_F(RecordingOnPulse, AStartWithNoRoomSaysSoInPlainWordsAndLeavesNothing) {
    setClick(0, false);
    for (const std::uintmax_t room : {std::uintmax_t{0}, std::uintmax_t{4096}}) {
        SCOPED_TRACE(room);
        const testsupport::SmallDisk disk(64 * 1024, takes->recorder().folder());
        disk.fill();
        fs::resize_file(disk / ".filler", fs::file_size(disk / ".filler") - room);
        takes->setErrorMessage(std::nullopt);
        takes->toggleRecording(songID, {});
        ASSERT_TRUE(runUntil([&] { return takes->errorMessage().has_value(); }));
        EXPECT_EQ(
            takes->errorMessage()->toStdString(),
            "Recording couldn't start: The disk is full. Free some space, then record again.");
        EXPECT_EQ(takes->phase(), TakesModel::Phase::idle);
        EXPECT_EQ(recordingFiles(), std::vector<fs::path>{disk / ".filler"});
    }
}

// The song's takes folder is a disk with no room for the take.
TEST_F(RecordingOnPulse, ATakeThatFindsNoRoomInItsSongIsKeptWithAPlainMessage) {
    const testsupport::SmallDisk disk(64 * 1024, songFolder / "takes");
    disk.fill();
    setClick(0, false);
    takes->toggleRecording(songID, {});
    ASSERT_TRUE(runUntil([&] { return takes->phase() == TakesModel::Phase::recording; }));
    ASSERT_TRUE(runUntil([&] { return recorded() >= 1.5; }));
    takes->toggleRecording(songID, {});
    ASSERT_TRUE(runUntil([&] { return takes->phase() == TakesModel::Phase::idle; }));
    ASSERT_TRUE(takes->errorMessage()) << model->errorMessage().value_or("").toStdString();
    EXPECT_EQ(takes->errorMessage()->toStdString(),
              "The disk is full, so “Take 1” couldn't be filed yet. It is kept, and filed the "
              "next time Cadrillo opens the library.");
    EXPECT_TRUE(songTakes().empty());
    std::vector<std::string> kept;
    for (const auto& file : recordingFiles())
        kept.push_back(file.extension().string());
    std::sort(kept.begin(), kept.end());
    EXPECT_EQ(kept, (std::vector<std::string>{".json", ".m4a"}));
}

}  // namespace
}  // namespace cadrillo
