/*
 * Checks what becomes of recordings that were never filed: a JSON note in the recorder's folder,
 * with audio of the same base name beside it. The fixture leaves such files, asks the takes model
 * to recover them, waits for its finished signal, and the tests then look at the song, the inbox
 * and what remains in the folder. The tests at the end record a tone through a private PulseAudio
 * server. For one of them this program starts itself again as a helper, steered by environment
 * variables that must be set before it starts, and kills it in the middle of recording.
 */
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <thread>

#include "app/audio/MetronomeModel.h"
#include "app/audio/TakesModel.h"
#include "app/audio/tests/SongTakesFixture.h"
#include "app/library/tests/AppModelFixture.h"
#include "app/player/NowPlayingModel.h"
#include "core/library/Inbox.h"
#include "core/library/PackageFolders.h"
#include "core/library/SongTakes.h"
#include "core/render/HostClock.h"
#include "core/testing/Background.h"
#include "core/testing/MemoryDefaults.h"
#include "core/testing/OtherUser.h"
#include "core/testing/PrivatePulseAudio.h"
#include "core/testing/ToolRun.h"
#include "platform/audio/AudioDevices.h"
#include "platform/audio/SystemAudioFileOpener.h"

namespace cadrillo {
namespace {

namespace fs = std::filesystem;
using testsupport::PrivatePulseAudio;

constexpr const char* helperFolderVariable = "CADRILLO_RECORDING_HELPER";

// A PulseAudio sink's monitor gives back what is played to that sink, so a tone played there can
// be recorded without a microphone.
RecordingInput monitorInput() {
    return RecordingInput{std::string(PrivatePulseAudio::firstSink) + ".monitor", {}};
}

// Started again with the helper variable set, this test program records into that folder
// (the take and the song named by the variables beside it) until it is killed.
[[maybe_unused]] const bool recordingHelper = [] {
    // This runs while the program's globals are initialised, before main, so a helper never gets
    // as far as running tests.
    const char* folder = std::getenv(helperFolderVariable);
    if (!folder) return false;
    testsupport::MemoryDefaults defaults;
    RecordingInputChoice::save(defaults, monitorInput());
    TakeRecorder recorder(folder, defaults);
    const UUID take = *UUID::parse(std::getenv("CADRILLO_RECORDING_TAKE"));
    const RecordingNote note{UUID::parse(std::getenv("CADRILLO_RECORDING_SONG")),
                             Take(take, "", "Take 1", Date())};
    try {
        // The capture is evaluated once, so the clock handed over gives the same start time at
        // each call.
        recorder.start(take, note, [from = HostClock::now()] { return from; });
    } catch (const std::exception&) {
        // Leaves at once, without destructors or exit handlers. The parent then sees no growing
        // file and fails when its wait runs out.
        std::_Exit(3);
    }
    // A handled signal makes pause return, hence the loop. Never leaving this block also keeps the
    // recorder alive.
    for (;;)
        ::pause();
}();

// The song with the takes model, and the takes model's recording folder.
class Recovery : public testsupport::SongTakesTest {
  protected:
    void SetUp() override {
        SongTakesTest::SetUp();
        folder = takes->recorder().folder();
        // Tests write notes here before anything was recorded, so the folder has to exist.
        fs::create_directories(folder);
    }
    Library library() const { return *model->library(); }
    std::vector<Take> songTakes() const {
        Library handle = library();
        return SongTakes(handle).takes(songFolder);
    }
    // A note left behind with the audio files of those extensions beside it.
    UUID leave(std::optional<UUID> song, const std::vector<std::string>& extensions,
               const std::string& title = "Take 1") {
        const UUID id = UUID::random();
        // A fixed date far before 1'600'000'000 s, so a test can tell whether a recovered take
        // kept the note's date or got its file's.
        Take take(id, "", title, Date(std::chrono::seconds(978'307'200)));
        RecordingNote{song, take}.writeAtomically(folder / (id.text() + ".json"));
        // The text names the extension, so the content of a filed take shows which file it came
        // from. It is no real audio; a test that needs a conversion makes its own file.
        for (const auto& extension : extensions)
            testsupport::writeFile(folder / (id.text() + "." + extension), extension + " audio");
        return id;
    }
    void recover() {
        int finished = 0;
        // Connected before the request, so a signal sent during the call itself is counted too. It
        // is disconnected below because the handler refers to a local variable.
        const auto counting =
            QObject::connect(takes.get(), &TakesModel::recoveryFinished, [&] { ++finished; });
        takes->recoverUnfinishedRecordings();
        // Bounded, so a recovery that never finishes fails the check below instead of hanging the
        // test.
        for (int round = 0; round < 100 && finished == 0; ++round)
            settle();
        QObject::disconnect(counting);
        // A failure here leaves this function but not the calling test, which goes on to its own
        // checks.
        ASSERT_EQ(finished, 1);
    }
    // A directory is listed in no set order, so compare the names themselves just where at most
    // one note is expected.
    std::vector<std::string> notesLeft() const {
        std::vector<std::string> notes;
        for (const auto& entry : fs::directory_iterator(folder))
            if (entry.path().extension() == ".json") notes.push_back(entry.path().filename());
        return notes;
    }

    fs::path folder;
};

TEST_F(Recovery, FilesTheM4ABesideANoteIntoItsSongAndLeavesTheCAF) {
    // With both files present the M4A is taken; the text read back below proves it.
    const UUID id = leave(songID, {"m4a", "caf"});
    recover();
    const auto stored = songTakes();
    ASSERT_EQ(stored.size(), 1u);
    EXPECT_EQ(stored[0].id, id);
    EXPECT_EQ(stored[0].title, "Take 1 (recovered)");
    EXPECT_EQ(stored[0].file, "Take 1 (recovered).m4a");
    EXPECT_EQ(testsupport::readFile(songFolder / "takes" / stored[0].file), "m4a audio");
    EXPECT_GT(stored[0].createdAt, Date(std::chrono::seconds(1'600'000'000)))
        << "dated when its file was made";
    EXPECT_TRUE(fs::exists(folder / (id.text() + ".caf")));
    EXPECT_TRUE(notesLeft().empty());
    EXPECT_FALSE(takes->errorMessage());

    // The CAF is still there but its note is gone, and audio without a note is not picked up.
    recover();
    EXPECT_EQ(songTakes().size(), 1u) << "a second recovery files nothing";
}

TEST_F(Recovery, ANoteWhoseSongIsGoneGoesToTheInbox) {
    // A random ID matches no song in the library.
    leave(UUID::random(), {"m4a"});
    recover();
    EXPECT_EQ(takes->errorMessage(),
              QStringLiteral("The song for “Take 1 (recovered)” wasn't found, so it was saved to "
                             "the Inbox folder."));
    const auto inbox = Inbox::inbox(library());
    ASSERT_EQ(inbox.size(), 1u);
    EXPECT_EQ(inbox[0].file, "Take 1 (recovered).m4a");
    // The note goes once its audio is in the inbox, even though its song was not found.
    EXPECT_TRUE(notesLeft().empty());
    EXPECT_TRUE(songTakes().empty());
}

// Five leftovers in one folder: a note that can't be parsed with its audio, a note alone, audio
// alone, and a whole pair.
TEST_F(Recovery, SkipsUnreadableNotesRemovesNotesWithoutAudioAndWaitsForARecording) {
    testsupport::writeFile(folder / "broken.json", "{not a note");
    testsupport::writeFile(folder / "broken.m4a", "audio");
    const UUID alone = leave(songID, {});
    testsupport::writeFile(folder / "stray.caf", "audio without a note");
    const UUID waiting = leave(songID, {"m4a"});

    // Sets the phase alone; no recorder runs. The recovery must still report that it finished, as
    // recover() insists on it.
    takes->setPhase(TakesModel::Phase::recording);
    recover();
    EXPECT_TRUE(songTakes().empty()) << "nothing is filed while a take is recorded";
    EXPECT_EQ(notesLeft().size(), 3u);

    takes->setPhase(TakesModel::Phase::idle);
    recover();
    // The unreadable note stays together with its audio, the note without audio is removed, and
    // the whole pair is filed.
    EXPECT_EQ(notesLeft(), std::vector<std::string>{"broken.json"});
    EXPECT_TRUE(fs::exists(folder / "broken.m4a"));
    EXPECT_TRUE(fs::exists(folder / "stray.caf"));
    EXPECT_FALSE(fs::exists(folder / (alone.text() + ".json")));
    ASSERT_EQ(songTakes().size(), 1u);
    EXPECT_EQ(songTakes()[0].id, waiting);
}

TEST_F(Recovery, FilingPutsATakeIntoItsSongAndAnIdeaIntoTheInbox) {
    fs::create_directories(songFolder / "takes");
    // A file on disk with no record in the song's metadata. It must not be overwritten, so the new
    // take of the same title becomes "Take 2 2.m4a".
    testsupport::writeFile(songFolder / "takes" / "Take 2.m4a", "taken");
    const UUID take = leave(songID, {"m4a"}, "Take 2");
    Take record(take, "", "Take 2", Date());
    // The note on disk lacks this offset, so finding it in the metadata below shows that the
    // record passed in is the one stored.
    record.latencyOffset = Seconds(0.25);
    takes->fileRecording(RecordingNote{songID, record}, folder / (take.text() + ".m4a"));
    const auto stored = library().readMeta<SongMeta>(songFolder).meta.takes;
    ASSERT_EQ(stored.size(), 1u) << "the record is appended";
    EXPECT_EQ(stored[0].id, take);
    EXPECT_EQ(stored[0].file, "Take 2 2.m4a") << "a free name";
    EXPECT_EQ(testsupport::readFile(songFolder / "takes" / stored[0].file), "m4a audio");
    EXPECT_EQ(stored[0].latencyOffset, Seconds(0.25));
    // Two takes against one record in the metadata: the file without a record is listed as well.
    EXPECT_EQ(songTakes().size(), 2u);
    EXPECT_TRUE(notesLeft().empty());

    const UUID idea = leave(std::nullopt, {"m4a"}, "Idea 3");
    // Without a song the inbox is the regular place, so unlike for a missing song no message is
    // shown.
    takes->fileRecording(RecordingNote{std::nullopt, Take(idea, "", "Idea 3", Date())},
                         folder / (idea.text() + ".m4a"));
    const auto inbox = Inbox::inbox(library());
    ASSERT_EQ(inbox.size(), 1u);
    EXPECT_EQ(inbox[0].file, "Idea 3.m4a");
    EXPECT_TRUE(notesLeft().empty());
    EXPECT_FALSE(takes->errorMessage());
}

// The song shows the filed take from its own files: no whole library is loaded for it on
// the main thread, and the load that follows in the background finds the same take.
TEST_F(Recovery, AFiledTakeIsListedAtOnceWithoutAWholeLibraryLoad) {
    int loads = 0;
    // Connected after the set-up, so the count starts from zero for the filing alone.
    QObject::connect(model, &AppModel::loaded, [&] { ++loads; });
    const UUID take = leave(songID, {"m4a"}, "Take 2");
    takes->fileRecording(RecordingNote{songID, Take(take, "", "Take 2", Date())},
                         folder / (take.text() + ".m4a"));
    EXPECT_EQ(loads, 0) << "nothing was loaded before the call returned";
    // Read before the event loop runs again, so the take can't come from the background load.
    const auto listed = song().takes();
    ASSERT_EQ(listed.size(), 1u);
    EXPECT_EQ(listed[0].id, take);
    EXPECT_EQ(listed[0].file, "Take 2.m4a");
    settle();
    EXPECT_EQ(loads, 1) << "the library follows in the background";
    EXPECT_EQ(song().takes(), listed);
}

TEST_F(Recovery, ASecondRequestWhileACAFIsConvertedFilesItOnce) {
    // The note is left without audio because this test needs a CAF that can really be converted,
    // which sox makes next: one second of a 440 Hz tone.
    const UUID id = leave(songID, {});
    const fs::path caf = folder / (id.text() + ".caf");
    ASSERT_EQ(testsupport::runTool({"sox", "-n", "-r", "48000", "-c", "1", caf.string(), "synth",
                                    "1", "sine", "440"})
                  .status,
              0);
    int finished = 0;
    QObject::connect(takes.get(), &TakesModel::recoveryFinished, [&] { ++finished; });
    takes->recoverUnfinishedRecordings();
    // No events are handled between the two calls, so the second comes before the first has
    // reported its end.
    takes->recoverUnfinishedRecordings();
    for (int round = 0; round < 100 && finished == 0; ++round)
        settle();
    // One signal answers both requests.
    EXPECT_EQ(finished, 1);
    const auto stored = songTakes();
    ASSERT_EQ(stored.size(), 1u);
    EXPECT_EQ(stored[0].file, "Take 1 (recovered).m4a");
    // The note and the CAF are both gone, and the conversion leaves nothing behind.
    EXPECT_TRUE(fs::is_empty(folder));
}

TEST_F(Recovery, AReadOnlyTakesFolderKeepsTheNoteUntilItCanBeFiled) {
    leave(songID, {"m4a"});
    fs::create_directories(songFolder / "takes");
    // Permission bits don't hold root back, so the files are given to an unprivileged user and the
    // refused attempt runs as that user.
    testsupport::handOverToNobody(dir.path());
    ::chmod((songFolder / "takes").c_str(), 0555);
    // The result tells which check failed: 1 for no error message, 2 for a lost note, 3 for a take
    // that was listed after all.
    const int refused = testsupport::asNobody([&] {
        recover();
        if (!model->errorMessage()) return 1;
        if (notesLeft().size() != 1) return 2;
        return songTakes().empty() ? 0 : 3;
    });
    EXPECT_EQ(refused, 0);
    ::chmod((songFolder / "takes").c_str(), 0755);
    // With the folder writable again the same note is filed, so the refused attempt lost nothing.
    recover();
    ASSERT_EQ(songTakes().size(), 1u);
    EXPECT_EQ(songTakes()[0].title, "Take 1 (recovered)");
    EXPECT_TRUE(notesLeft().empty());
}

// The loudest frequency of the file, from its zero crossings over its second second.
double crossingFrequency(const fs::path& file) {
    const auto reader = SystemAudioFileOpener().openForReading(file);
    AudioBlock block(reader->channelCount(), 48000);
    // Starts one second in, past the file's beginning, where an encoder's lead-in could disturb
    // the count.
    reader->seek(SampleFrames(static_cast<std::int64_t>(reader->sampleRate())));
    const std::size_t read = reader->read(block);
    const auto samples = std::as_const(block).channel(0);
    int crossings = 0;
    for (std::size_t i = 1; i < read; ++i)
        if ((samples[i - 1] < 0) != (samples[i] < 0)) ++crossings;
    // A tone crosses zero twice a cycle, and the time is that of the frames really read. 880
    // crossings in 48000 frames at 48 kHz give 440 Hz. This holds for a single tone, not for mixed
    // sound.
    return crossings / 2.0 / (static_cast<double>(read) / reader->sampleRate());
}

// Frames a growing recording file reads as; 0 while it reads as nothing.
std::int64_t recordedFrames(const fs::path& file) {
    // A file that is missing or has no usable header yet makes the opener throw, which counts as
    // no frames, so callers can simply poll.
    try {
        return SystemAudioFileOpener().openForReading(file)->length().value();
    } catch (const std::exception&) {
        return 0;
    }
}

// The server is a member, so it runs before SetUp begins and lasts until after TearDown.
class RecoveryAfterAKill : public Recovery {
  protected:
    PrivatePulseAudio server;
};

TEST_F(RecoveryAfterAKill, FilesWhatAKilledRecordingLeftAsAnAACTake) {
    const auto tone = testsupport::playTone(PrivatePulseAudio::firstSink, 440, 30);
    ASSERT_TRUE(tone->started());
    // Chosen here and passed on, so this side knows the name of the file the helper will write.
    const UUID id = UUID::random();
    const fs::path caf = folder / (id.text() + ".caf");
    {
        ::setenv(helperFolderVariable, folder.c_str(), 1);
        ::setenv("CADRILLO_RECORDING_TAKE", id.text().c_str(), 1);
        ::setenv("CADRILLO_RECORDING_SONG", songID.text().c_str(), 1);
        // Starts this same executable, which inherits the variables set just above. The folder
        // variable is cleared right after, so that no later child becomes a helper.
        testsupport::Background helper({fs::read_symlink("/proc/self/exe").string()});
        ::unsetenv(helperFolderVariable);
        ASSERT_TRUE(helper.started());
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        // Polls every 50 ms until 96000 frames, two seconds at 48 kHz, can be read, for at most 30
        // s.
        while (recordedFrames(caf) < 2 * 48000 && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        ASSERT_GE(recordedFrames(caf), 2 * 48000) << "the helper recorded two seconds";
        // SIGKILL can't be caught, so the helper has no chance to close its file or remove its
        // note.
        helper.stop(SIGKILL);
    }
    recover();
    const auto stored = songTakes();
    ASSERT_EQ(stored.size(), 1u);
    EXPECT_EQ(stored[0].title, "Take 1 (recovered)");
    EXPECT_EQ(stored[0].latencyOffset, Seconds(0));
    const fs::path filed = songFolder / "takes" / stored[0].file;
    EXPECT_EQ(filed.extension(), ".m4a");
    const auto probed = testsupport::runTool({"ffprobe", "-v", "error", "-show_entries",
                                              "stream=codec_name:format=duration", "-of",
                                              "default=noprint_wrappers=1", filed.string()})
                            .out;
    EXPECT_NE(probed.find("codec_name=aac"), std::string::npos) << probed;
    // The 9 skips the length of "duration=". Asking for 1.5 s of the two recorded leaves room for
    // a tail lost in the kill.
    EXPECT_GE(std::stod(probed.substr(probed.find("duration=") + 9)), 1.5) << probed;
    // The tone's pitch shows that the audio itself survived the conversion, at the right speed.
    EXPECT_NEAR(crossingFrequency(filed), 440, 3);
    EXPECT_TRUE(notesLeft().empty());
    // Here the CAF was the source of the take and is removed once filed, unlike a CAF left beside
    // an M4A.
    EXPECT_FALSE(fs::exists(caf));

    recover();
    EXPECT_EQ(songTakes().size(), 1u);
}

TEST_F(RecoveryAfterAKill, LeavesTheNoteOfTheRecordingInProgress) {
    RecordingInputChoice::save(*defaults, monitorInput());
    const auto tone = testsupport::playTone(PrivatePulseAudio::firstSink, 440, 30);
    const UUID id = UUID::random();
    TakeRecorder& recorder = takes->recorder();
    // Starts the recorder directly and leaves the model's phase alone, so the recovery has to
    // spare this note without being told of a recording by that phase.
    recorder.start(id, RecordingNote{songID, Take(id, "", "Take 1", Date())},
                   [from = HostClock::now()] { return from; });
    recover();
    EXPECT_TRUE(songTakes().empty());
    EXPECT_EQ(notesLeft(), std::vector<std::string>{id.text() + ".json"});
    // Stopped after the checks, since they hold for a recording still under way.
    recorder.stop();
}

}  // namespace
}  // namespace cadrillo
