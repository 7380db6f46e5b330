#include <gtest/gtest.h>

#include <QThread>
#include <QTimer>

#include <algorithm>
#include <future>
#include <string>
#include <thread>
#include <vector>

#include "app/multitrack/DAWRecorder.h"
#include "app/multitrack/tests/DAWModelRig.h"
#include "core/library/SongTakes.h"
#include "core/model/ProjectMeta.h"
#include "core/multitrack/DAWRecording.h"
#include "core/testing/PrivatePulseAudio.h"
#include "platform/audio/AudioDevices.h"
#include "platform/audio/RecorderError.h"
#include "platform/audio/SystemAudioFileOpener.h"
#include "platform/audio/TakeRecorder.h"
#include "platform/audio/tests/SmallDisk.h"

using namespace cadrillo;
using namespace cadrillo::testsupport;

namespace {

const char* const voiceID = "33333333-3333-4333-8333-333333333333";
const char* const keysID = "44444444-4444-4444-8444-444444444444";

// A session with an audio and an instrument lane, recording from the null sink's monitor
// of a private PulseAudio, on the offline engine.
class Recording : public ::testing::Test {
  protected:
    PrivatePulseAudio server;
    ModelRig rig;
    TempDir recordings;
    DAWRecorder recorder{*rig.model, recordings / "Recording"};

    void SetUp() override {
        RecordingInputChoice::save(
            rig.defaults,
            RecordingInput{std::string(PrivatePulseAudio::firstSink) + ".monitor", {}});
        rig.addOutside(
            {DAWEdit::addLane(lane(voiceID, DAWLaneKind::audio, InstrumentPreset::grandPiano), 0,
                              {}),
             DAWEdit::addLane(lane(keysID, DAWLaneKind::instrument, InstrumentPreset::grandPiano),
                              1, {})});
        rig.open();
    }

    void toggle(std::int64_t countIn) {
        const auto future = recorder.toggleRecording(countIn, false);
        finish(future);
    }
    // The engine's first cycle takes the play request.
    void pullOneCycle() {
        std::vector<float> l(4096), r(4096);
        float* out[2] = {l.data(), r.data()};
        rig.model->playback().engine().renderOffline(SampleFrames(4096), HostTime(1), out);
    }
    // Starts a run at once, answers its start bar and waits (bounded) for the phase, the
    // poll's timer running on; false when the run did not start or the phase never came.
    bool startUntil(DAWRecordPhase phase, std::chrono::seconds bound = std::chrono::seconds(10)) {
        toggle(0);
        if (!recorder.run()) return false;
        while (rig.model->playback().state().downbeatPending())
            pullOneCycle();
        return runUntil(
            [&] {
                rig.clock->advance(DAWRecorder::pollInterval);
                return rig.model->transport().recordPhase() == phase;
            },
            bound);
    }
    bool recordingsLeft() const {
        return std::filesystem::exists(recordings / "Recording") &&
               !std::filesystem::is_empty(recordings / "Recording");
    }
};

}  // namespace

TEST_F(Recording, NeedsAnArmedAudioLaneAndOneRunAtATime) {
    toggle(1);
    EXPECT_EQ(rig.model->notice(), "Arm an audio lane to record into it.");
    rig.model->transport().setArmed(uuidFrom(keysID));
    rig.model->setNotice(std::nullopt);
    toggle(1);
    EXPECT_EQ(rig.model->notice(), "Arm an audio lane to record into it.");
    EXPECT_EQ(rig.model->transport().recordPhase(), DAWRecordPhase::idle);

    rig.model->transport().setArmed(uuidFrom(voiceID));
    const auto first = recorder.toggleRecording(1, false);
    EXPECT_EQ(rig.model->transport().recordPhase(), DAWRecordPhase::starting);
    finish(recorder.toggleRecording(1, false));
    EXPECT_EQ(rig.model->notice(), "Another recording is in progress or being saved.");
    finish(first);
    EXPECT_EQ(rig.model->transport().recordPhase(), DAWRecordPhase::countingIn);
    finish(recorder.toggleRecording(1, false));
    EXPECT_EQ(rig.model->transport().recordPhase(), DAWRecordPhase::idle);
}

TEST_F(Recording, StoppedStartsOnTheBarBeforeAfterTheCountInAndStopDuringItLeavesNothing) {
    rig.model->transport().setArmed(uuidFrom(voiceID));
    rig.model->transport().setStartAt(QuarterNotes(5.5));
    struct Case {
        std::int64_t countIn;
        double playFrom;
    };
    for (const auto& c : {Case{1, 0}, Case{2, -4}}) {
        SCOPED_TRACE(c.countIn);
        rig.model->setNotice(std::nullopt);
        toggle(c.countIn);
        ASSERT_TRUE(recorder.run()) << rig.model->notice().value_or("");
        EXPECT_EQ(recorder.run()->start, QuarterNotes(4));
        EXPECT_TRUE(recorder.run()->startedSound);
        EXPECT_TRUE(rig.model->transport().isPlaying());
        EXPECT_TRUE(rig.model->playback().state().downbeatPending());
        pullOneCycle();
        EXPECT_EQ(rig.model->playback().state().position(), QuarterNotes(c.playFrom));
        // Stopped before the start bar was heard: no take, no notice, no files.
        rig.model->transport().stop();
        ASSERT_TRUE(
            runUntil([&] { return rig.model->transport().recordPhase() == DAWRecordPhase::idle; },
                     std::chrono::seconds(10)));
        EXPECT_FALSE(rig.model->transport().isPlaying());
        EXPECT_EQ(rig.model->notice(), std::nullopt);
        EXPECT_FALSE(recordingsLeft());
        EXPECT_FALSE(rig.model->playback().state().downbeatPending());
        EXPECT_EQ(rig.model->transport().startAt(), QuarterNotes(5.5));
    }
}

TEST_F(Recording, WhilePlayingTheTakeStartsAtTheNextBarAQuarterSecondAhead) {
    rig.model->transport().setArmed(uuidFrom(voiceID));
    struct Case {
        double playing;
        double start;
    };
    for (const auto& c : {Case{7.6, 12}, Case{7.4, 8}}) {
        SCOPED_TRACE(c.playing);
        ASSERT_TRUE(rig.model->transport().play(std::nullopt, QuarterNotes(c.playing)));
        pullOneCycle();
        toggle(0);
        ASSERT_TRUE(recorder.run());
        EXPECT_EQ(recorder.run()->start, QuarterNotes(c.start));
        EXPECT_FALSE(recorder.run()->startedSound);
        finish(recorder.toggleRecording(0, false));
        EXPECT_TRUE(rig.model->transport().isPlaying());  // the playback runs on
        EXPECT_FALSE(rig.model->playback().state().clickOn());
        rig.model->transport().stop();
    }
}

// Records a little from the monitor on the offline engine: the start bar is answered with
// the offline host times, so every input frame after it is kept.
TEST_F(Recording, ATakeWhoseLaneOrFolderWentLandsInTheSongsTakesAndAGoneSongKeepsTheFiles) {
    rig.model->transport().setArmed(uuidFrom(voiceID));
    const auto recordABit = [&] {
        ASSERT_TRUE(startUntil(DAWRecordPhase::recording)) << rig.model->notice().value_or("");
    };

    recordABit();
    rig.run(rig.model->editQueue().enqueue([&] {
        return rig.model->editQueue().apply({DAWEdit::removeLane(uuidFrom(voiceID))},
                                            "Delete Lane");
    }));
    const auto stopped = recorder.toggleRecording(0, false);
    finish(stopped);
    ASSERT_TRUE(stopped.result());
    EXPECT_EQ(rig.model->notice(), "The lane is gone. The recording is in the song's Takes.");
    EXPECT_EQ(stepNames(rig.model->editQueue().undoStack()),
              std::vector<std::string>{"Delete Lane"});
    ASSERT_EQ(rig.model->songTakes().size(), 1u);
    EXPECT_EQ(rig.model->songTakes()[0].id, stopped.result()->id);
    EXPECT_FALSE(recordingsLeft());
    EXPECT_EQ(rig.model->transport().recordPhase(), DAWRecordPhase::idle);

    // The song folder renamed while recording: the take goes where the song now is; the
    // session open here lay in the old folder, so no clip is placed.
    const UUID songID = rig.files.library.readSongMeta(rig.files.song).meta.id;
    rig.model->setSongID(songID);
    // The project's record, so the library's load finds the song in it.
    rig.files.library.writeProjectMeta(ProjectMeta(UUID::random(), "Band"),
                                       rig.files.song.parent_path());
    rig.run(rig.model->editQueue().enqueue([&] { return rig.model->editQueue().undo(); }));
    recordABit();
    const std::filesystem::path renamed = rig.files.song.parent_path() / "Renamed.cwso";
    std::filesystem::rename(rig.files.song, renamed);
    const auto moved = recorder.toggleRecording(0, false);
    finish(moved);
    ASSERT_TRUE(moved.result()) << rig.model->notice().value_or("");
    EXPECT_EQ(rig.model->notice(), std::string(DAWRecording::clipNotPlaced));
    const auto filed = SongTakes(rig.files.library).takes(renamed);
    ASSERT_EQ(filed.size(), 2u);
    EXPECT_EQ(filed.back().id, moved.result()->id);
    EXPECT_FALSE(std::filesystem::exists(rig.files.song)) << "no folder made where it was";
    EXPECT_FALSE(recordingsLeft());
    EXPECT_EQ(rig.model->transport().recordPhase(), DAWRecordPhase::idle);

    // The song gone from the library: the take waits in the Recording folder.
    rig.model->setNotice(std::nullopt);
    recordABit();
    std::filesystem::rename(renamed, rig.files.dir / "Outside.cwso");
    const auto unfiled = recorder.toggleRecording(0, false);
    finish(unfiled);
    EXPECT_FALSE(unfiled.result());
    EXPECT_EQ(rig.model->notice(),
              "The recording couldn't be saved yet: " + std::string(DAWRecorder::songGone));
    std::vector<std::string> left;
    for (const auto& entry : std::filesystem::directory_iterator(recordings / "Recording"))
        left.push_back(entry.path().extension().string());
    std::sort(left.begin(), left.end());
    EXPECT_EQ(left, (std::vector<std::string>{".json", ".m4a"}));
    EXPECT_EQ(rig.model->transport().recordPhase(), DAWRecordPhase::idle);
}

// The Recording folder is a disk that fills about a second into the run.
TEST_F(Recording, AFolderThatFillsStopsTheRunWithAPlainNoticeAndFilesWhatWasWritten) {
    const SmallDisk disk(384 * 1024, recordings / "Recording");
    rig.model->transport().setArmed(uuidFrom(voiceID));
    ASSERT_TRUE(startUntil(DAWRecordPhase::idle, std::chrono::seconds(20)))
        << "the run stops by itself";
    const std::string notice = rig.model->notice().value_or("");
    EXPECT_EQ(
        notice.find("The disk is full, so the recording stopped. What was recorded up to 0:0"), 0u)
        << notice;
    ASSERT_EQ(rig.model->songTakes().size(), 1u) << notice;
    EXPECT_FALSE(recordingsLeft());
}

// The sound server hangs as the run's input opens: the window goes on answering while the
// input waits for the server, and once it answers, the input that finds no room for its
// files is said on the main thread in plain words, and nothing of the run is left.
TEST_F(Recording, WhileTheSoundServerHangsTheInputOpensAsideAndItsFailureIsSaidOnTheMainThread) {
    const SmallDisk disk(64 * 1024, recordings / "Recording");
    disk.fill();
    rig.model->transport().setArmed(uuidFrom(voiceID));
    // Each notice said, and whether on the main thread.
    std::vector<std::pair<std::string, bool>> said;
    QObject::connect(rig.model.get(), &DAWModel::changed, [&] {
        const auto& notice = rig.model->notice();
        if (notice && (said.empty() || said.back().first != *notice))
            said.emplace_back(*notice, QThread::currentThread() == qApp->thread());
    });
    int ticks = 0;
    QTimer heartbeat;
    heartbeat.setInterval(10);
    QObject::connect(&heartbeat, &QTimer::timeout, [&] { ++ticks; });
    heartbeat.start();
    server.freeze();
    // Should the input open on the main thread, it is not held there for good.
    std::promise<void> answered;
    std::thread watchdog([&server = server, done = answered.get_future()] {
        if (done.wait_for(std::chrono::seconds(15)) == std::future_status::timeout) server.thaw();
    });
    const auto started = recorder.toggleRecording(0, false);
    // The start bar is set as the input begins to open.
    const bool opening = runUntil([&] { return rig.model->playback().state().downbeatPending(); },
                                  std::chrono::seconds(5));
    ticks = 0;
    const bool answering =
        opening && runUntil([&] { return ticks >= 20; }, std::chrono::seconds(5));
    const DAWRecordPhase meanwhile = rig.model->transport().recordPhase();
    server.thaw();
    answered.set_value();
    watchdog.join();
    EXPECT_TRUE(opening) << "the start was held";
    EXPECT_TRUE(answering) << "the window was held while the server hung";
    EXPECT_EQ(meanwhile, DAWRecordPhase::starting);

    finish(started);
    const std::string failure =
        "Recording couldn't start: " + std::string(RecorderError::diskFullMessage);
    EXPECT_EQ(said, (std::vector<std::pair<std::string, bool>>{{failure, true}}));
    EXPECT_EQ(rig.model->transport().recordPhase(), DAWRecordPhase::idle);
    EXPECT_FALSE(recorder.run());
    EXPECT_FALSE(rig.model->transport().isPlaying());
    EXPECT_FALSE(rig.model->playback().state().downbeatPending());
    for (const auto& entry : std::filesystem::directory_iterator(disk.path()))
        EXPECT_EQ(entry.path().filename(), ".filler");
}

namespace {

// The onsets of a file's first channel: the first frame louder than the threshold, then
// the first after each gap of `quiet` seconds.
std::vector<double> onsets(const std::filesystem::path& file, double quiet) {
    const auto reader = SystemAudioFileOpener().openForReading(file);
    AudioBlock block(reader->channelCount());
    std::vector<double> found;
    std::int64_t frame = 0;
    double lastLoud = -1e9;
    while (const std::size_t frames = reader->read(block)) {
        for (std::size_t i = 0; i < frames; ++i, ++frame) {
            if (std::abs(block.channel(0)[i]) < 0.05f) continue;
            const double t = static_cast<double>(frame) / reader->sampleRate();
            if (t - lastLoud > quiet) found.push_back(t);
            lastLoud = t;
        }
    }
    return found;
}

}  // namespace

TEST(RecordingLive, RecordsFromTheStartBarOnTheRealStackAndPlacesTheClip) {
    PrivatePulseAudio server;
    SessionLibrary files;
    MemoryDefaults defaults;
    RecordingInputChoice::save(
        defaults, RecordingInput{std::string(PrivatePulseAudio::firstSink) + ".monitor", {}});
    files.apply(
        {DAWEdit::addLane(lane(voiceID, DAWLaneKind::audio, InstrumentPreset::grandPiano), 0, {})},
        false);
    auto clock = std::make_shared<QtAppClock>();
    TestSounds sounds;
    QThreadPool pool;
    DAWModel model(files.song, files.library,
                   std::make_unique<DAWPlayback>(
                       DAWPlayback::Services{clock, &pool, &sounds.loader}, defaults),
                   clock, pool, defaults);
    TempDir recordings;
    DAWRecorder recorder(model, recordings / "Recording");
    std::vector<DAWRecordPhase> phases;
    QObject::connect(&model, &DAWModel::changed, [&] {
        if (model.transport().recordPhase() !=
            (phases.empty() ? DAWRecordPhase::idle : phases.back()))
            phases.push_back(model.transport().recordPhase());
    });
    finish(model.sessionList().loadSessions());
    model.transport().setArmed(uuidFrom(voiceID));
    model.transport().setStartAt(QuarterNotes(5.5));

    const auto started = recorder.toggleRecording(1, true);
    ASSERT_TRUE(
        runUntil([&] { return model.transport().recordPhase() == DAWRecordPhase::recording; },
                 std::chrono::seconds(20)))
        << model.notice().value_or("");
    ASSERT_TRUE(
        runUntil([&] { return recorder.run()->recorder->readMeter().recorded.value() > 2.2; },
                 std::chrono::seconds(20)));
    const auto stopped = recorder.toggleRecording(1, true);
    finish(stopped);
    pool.waitForDone();
    const auto take = stopped.result();
    ASSERT_TRUE(take) << model.notice().value_or("");
    EXPECT_EQ(phases,
              (std::vector<DAWRecordPhase>{DAWRecordPhase::starting, DAWRecordPhase::countingIn,
                                           DAWRecordPhase::recording, DAWRecordPhase::saving,
                                           DAWRecordPhase::idle}));
    EXPECT_EQ(stepNames(model.editQueue().undoStack()), std::vector<std::string>{"Record"});
    ASSERT_EQ(model.session()->clips.size(), 1u);
    const auto& clip = model.session()->clips[0];
    EXPECT_EQ(clip.start, QuarterNotes(4));
    EXPECT_EQ(clip.take, take->id);

    const auto file = files.song / "takes" / take->file;
    EXPECT_EQ(file.extension(), ".m4a");
    const auto reader = SystemAudioFileOpener().openForReading(file);
    const double seconds = static_cast<double>(reader->length().value()) / reader->sampleRate();
    EXPECT_NEAR(clip.length.value(), seconds * 2, 0.1) << "recorded seconds x 2 at 120 bpm";
    const auto clicks = onsets(file, 0.2);
    // The start bar's click lies where the take says its downbeat sounds, and the clicks
    // after it on their beats: the clip plays back on the click it was recorded over. The
    // monitor hears each as the sink plays it, as a microphone by the speaker would, to
    // within a few milliseconds: the output's delay is known to within half of its 256-frame
    // buffers, and the monitor hands the sound over in pieces of as many frames. A busy
    // machine may hold the output up once, so the clicks are judged by their middle one.
    ASSERT_GE(clicks.size(), 4u);
    std::string clickList;
    std::vector<double> offsets;
    for (std::size_t beat = 0; beat < clicks.size(); ++beat) {
        clickList += " " + std::to_string(clicks[beat]);
        offsets.push_back(clicks[beat] - 0.5 * static_cast<double>(beat));
    }
    std::sort(offsets.begin(), offsets.end());
    EXPECT_NEAR(offsets[offsets.size() / 2], take->latencyOffset.value(), 0.008)
        << "clicks at" << clickList;
    EXPECT_NEAR(clicks[2] - clicks[1], 0.5, 0.002) << "clicks at" << clickList;
    EXPECT_NEAR(clicks[3] - clicks[2], 0.5, 0.002) << "clicks at" << clickList;
}
