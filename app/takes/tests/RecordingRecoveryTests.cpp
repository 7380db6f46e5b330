/*
 * Leaves recording folders in the states that a crash, a kill or a power cut can produce, then
 * asks the takes model to recover them. A typical test writes a note (JSON) with a CAF, an AAC or
 * neither beside it, runs recover(), and checks three places: the takes stored in the song or the
 * Inbox, the notice shown, and what remains in the folder. Damaged files are built from whole
 * recordings in a scratch folder, so recovery doesn't come upon the sources. The tests with a real
 * recorder use a private PulseAudio server, and one starts this program again as a helper and
 * kills it.
 */
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <random>
#include <thread>

#include "app/metronome/MetronomeModel.h"
#include "app/player/NowPlayingModel.h"
#include "app/takes/TakesModel.h"
#include "app/testing/AppModelFixture.h"
#include "app/testing/SongTakesFixture.h"
#include "core/library/CoordinatedFile.h"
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
#include "platform/audio/tests/AudioTestSupport.h"
#include "platform/audio/tests/RecordedTone.h"

namespace cadrillo {
namespace {

namespace fs = std::filesystem;
using testsupport::PrivatePulseAudio;

// Set by the kill test just before it starts this program again. Its presence alone turns a run
// into the helper, so it is unset again once the child has been started.
constexpr const char* helperFolderVariable = "CADRILLO_RECORDING_HELPER";

RecordingInput monitorInput() {
    // PulseAudio gives a sink a source named after it with ".monitor" added, which carries what is
    // played to the sink. A test can therefore play a tone and record it without a microphone.
    return RecordingInput{std::string(PrivatePulseAudio::firstSink) + ".monitor", {}};
}

// Started again with the helper variable set, this test program records into that folder
// (the take and the song named by the variables beside it) until it is killed.
[[maybe_unused]] const bool recordingHelper = [] {
    const char* folder = std::getenv(helperFolderVariable);
    // This initializer runs before main, in ordinary test runs too. Without the variable it has to
    // return at once and touch nothing, or the tests would not start.
    if (!folder) return false;
    testsupport::MemoryDefaults defaults;
    RecordingInputChoice::save(defaults, monitorInput());
    TakeRecorder recorder(folder, defaults);
    const UUID take = *UUID::parse(std::getenv("CADRILLO_RECORDING_TAKE"));
    const RecordingNote note{UUID::parse(std::getenv("CADRILLO_RECORDING_SONG")),
                             Take(take, "", "Take 1", Date())};
    try {
        recorder.start(take, note, [from = HostClock::now()] { return from; });
    } catch (const std::exception&) {
        // Ends the process without running destructors or going on to main, where the child would
        // begin to run the tests itself.
        std::_Exit(3);
    }
    // Keeps the recorder alive while it records. pause() returns after a handled signal, hence the
    // loop; leaving the initializer would destroy the recorder and start the tests.
    for (;;)
        ::pause();
}();

// The song with the takes model, and the takes model's recording folder.
class Recovery : public testsupport::SongTakesTest {
  protected:
    void SetUp() override {
        SongTakesTest::SetUp();
        // The folder comes from the model's own recorder, so it can be asked for only after the
        // base SetUp. It is created here because the tests put files in it without a recorder
        // having run.
        folder = takes->recorder().folder();
        fs::create_directories(folder);
        // Whatever the machine's inputs, the recorder's settings then record on the default
        // input's stream of two channels at 48 kHz.
        RecordingInputChoice::save(*defaults, RecordingInput{"gone", {}});
    }
    Library library() const { return *model->library(); }
    std::vector<Take> songTakes() const {
        Library handle = library();
        // Reads the song's folder and not the shown model, which song().takes() gives. Audio files
        // in the takes folder that have no record in the metadata are listed too: the filing test
        // below finds one record in the metadata but two takes here.
        return SongTakes(handle).takes(songFolder);
    }
    // A note left behind, as the recorder writes it, with the audio files of those
    // extensions beside it.
    UUID leave(std::optional<UUID> song, const std::vector<std::string>& extensions,
               const std::string& title = "Take 1") {
        const UUID id = UUID::random();
        // The note's date lies well before the bound of 1'600'000'000 seconds that the first test
        // checks, so a recovered take that kept the note's date would fail there.
        Take take(id, "", title, Date(std::chrono::seconds(978'307'200)));
        RecordingNote{song, take, RecordingFormat{48000, 1}}.writeAtomically(folder /
                                                                             (id.text() + ".json"));
        // The audio files share the note's id as their name, which is how recovery pairs them. An
        // empty list leaves a note alone, and tests that need special bytes write them afterwards
        // under the returned id.
        for (const auto& extension : extensions)
            writeTone(folder / (id.text() + "." + extension));
        return id;
    }
    // A quarter of a second of a tone as a 24-bit CAF, or as the AAC it converts to.
    void writeTone(const fs::path& file) const {
        // Made anew on each call, because the rename at the end moves the CAF away when a CAF is
        // asked for.
        const fs::path caf = dir / "tone.caf";
        ASSERT_EQ(testsupport::runTool({"sox", "-n", "-r", "48000", "-c", "1", "-b", "24",
                                        caf.string(), "synth", "0.25", "sine", "440"})
                      .status,
                  0);
        const fs::path made = file.extension() == ".m4a" ? TakeRecorder::compress(caf) : caf;
        // The result of compress is judged by its extension here, so a conversion that gave back
        // anything but an .m4a stops before a wrongly named file is put beside the note.
        ASSERT_EQ(made.extension(), file.extension());
        fs::rename(made, file);
    }
    void recover() {
        // The signal is connected before the request, so a finish reported at once isn't missed,
        // and disconnected after the wait, because the lambda refers to this local. A test may
        // call this several times, each with a count of its own.
        int finished = 0;
        const auto counting =
            QObject::connect(takes.get(), &TakesModel::recoveryFinished, [&] { ++finished; });
        takes->recoverUnfinishedRecordings();
        for (int round = 0; round < 100 && finished == 0; ++round)
            settle();
        QObject::disconnect(counting);
        // Recovery has to report its end exactly once, even when it files nothing. A failure here
        // leaves only this function: the calling test goes on to its own checks.
        ASSERT_EQ(finished, 1);
    }
    // The window's notice of one take recovered into the song, or into the Inbox.
    static QString recovered(const std::string& take, bool intoTheSong = true) {
        return QStringLiteral("A recording that didn't finish was recovered: \u201C") +
               QString::fromStdString(take) +
               (intoTheSong ? QStringLiteral("\u201D in \u201CSong\u201D.")
                            : QStringLiteral("\u201D in the Inbox."));
    }
    std::vector<std::string> notesLeft() const {
        std::vector<std::string> notes;
        // The directory gives its entries in no fixed order, so tests compare the list itself when
        // one note is expected and its size otherwise. A note cut short while writing ends in
        // ".json.writing-" and an id, and isn't counted.
        for (const auto& entry : fs::directory_iterator(folder))
            if (entry.path().extension() == ".json") notes.push_back(entry.path().filename());
        return notes;
    }

    // Where recordings and their notes lie until they are filed. An empty folder after recover()
    // is the usual sign that nothing was left behind.
    fs::path folder;
};

// The CAF goes once its whole AAC is filed: nothing would ever take it later.
TEST_F(Recovery, FilesTheWholeM4ABesideANoteIntoItsSongAndRemovesTheCAF) {
    const UUID id = leave(songID, {"m4a", "caf"});
    // Read before the recovery, which takes the file out of the folder. Equal bytes later show
    // that the AAC was filed as it was and not made again from the CAF.
    const std::string aac = testsupport::readFile(folder / (id.text() + ".m4a"));
    recover();
    const auto stored = songTakes();
    ASSERT_EQ(stored.size(), 1u);
    EXPECT_EQ(stored[0].id, id);
    EXPECT_EQ(stored[0].title, "Take 1 (recovered)");
    EXPECT_EQ(stored[0].file, "Take 1 (recovered).m4a");
    EXPECT_EQ(testsupport::readFile(songFolder / "takes" / stored[0].file), aac);
    EXPECT_GT(stored[0].createdAt, Date(std::chrono::seconds(1'600'000'000)))
        << "dated when its file was made";
    EXPECT_TRUE(fs::is_empty(folder));
    EXPECT_EQ(takes->errorMessage(), recovered("Take 1 (recovered)"));

    // Cleared so that a message found after the second recovery could come from that recovery
    // alone.
    takes->setErrorMessage(std::nullopt);
    recover();
    EXPECT_EQ(songTakes().size(), 1u) << "a second recovery files nothing";
    EXPECT_FALSE(takes->errorMessage()) << "and says nothing";
}

TEST_F(Recovery, ANoteWhoseSongIsGoneGoesToTheInbox) {
    // A random id belongs to no song in the library, which stands for a song deleted between the
    // recording and the recovery.
    leave(UUID::random(), {"m4a"});
    recover();
    EXPECT_EQ(takes->errorMessage(),
              recovered("Take 1 (recovered)", false) +
                  QStringLiteral("\n\nThe song for “Take 1 (recovered)” wasn't found, so it was "
                                 "saved to the Inbox folder."));
    const auto inbox = Inbox::inbox(library());
    ASSERT_EQ(inbox.size(), 1u);
    EXPECT_EQ(inbox[0].file, "Take 1 (recovered).m4a");
    EXPECT_TRUE(notesLeft().empty());
    EXPECT_TRUE(songTakes().empty());
}

TEST_F(Recovery, SkipsUnreadableNotesRemovesNotesWithoutAudioAndWaitsForARecording) {
    testsupport::writeFile(folder / "broken.json", "{not a note");
    testsupport::writeFile(folder / "broken.m4a", "audio");
    // A note without audio has nothing to recover, so the idle recovery below removes it. The
    // broken note above keeps both itself and the audio beside it.
    const UUID alone = leave(songID, {});
    testsupport::writeFile(folder / "stray.caf", "no frame, no note");
    const UUID waiting = leave(songID, {"m4a"});

    // The phase is set by hand and no recorder runs, so the model's state alone holds the recovery
    // back. The end is still reported, or recover() would fail.
    takes->setPhase(TakesModel::Phase::recording);
    recover();
    EXPECT_TRUE(songTakes().empty()) << "nothing is filed while a take is recorded";
    // The broken note, the one without audio and the waiting one. Even what the next recovery
    // removes is left alone while the phase is recording.
    EXPECT_EQ(notesLeft().size(), 3u);

    takes->setPhase(TakesModel::Phase::idle);
    recover();
    EXPECT_EQ(notesLeft(), std::vector<std::string>{"broken.json"});
    EXPECT_TRUE(fs::exists(folder / "broken.m4a"));
    EXPECT_FALSE(fs::exists(folder / "stray.caf")) << "too small to hold a frame";
    EXPECT_FALSE(fs::exists(folder / (alone.text() + ".json")));
    ASSERT_EQ(songTakes().size(), 1u);
    EXPECT_EQ(songTakes()[0].id, waiting);
}

TEST_F(Recovery, FilingPutsATakeIntoItsSongAndAnIdeaIntoTheInbox) {
    fs::create_directories(songFolder / "takes");
    // A file without a record in the song already has the name the new take would get. The filing
    // must neither overwrite it nor reuse its name, so the take becomes "Take 2 2.m4a".
    testsupport::writeFile(songFolder / "takes" / "Take 2.m4a", "taken");
    const UUID take = leave(songID, {"m4a"}, "Take 2");
    const std::string aac = testsupport::readFile(folder / (take.text() + ".m4a"));
    Take record(take, "", "Take 2", Date());
    // The note that leave wrote has no such offset. Finding 0.25 in the song therefore shows that
    // the record passed to fileRecording is the one stored, not the one on the disk.
    record.latencyOffset = Seconds(0.25);
    takes->fileRecording(RecordingNote{songID, record}, folder / (take.text() + ".m4a"));
    settle();
    // The metadata holds the one filed record, while songTakes() also counts the older "Take
    // 2.m4a", which has no record: hence 1 here and 2 below.
    const auto stored = library().readMeta<SongMeta>(songFolder).meta.takes;
    ASSERT_EQ(stored.size(), 1u) << "the record is appended";
    EXPECT_EQ(stored[0].id, take);
    EXPECT_EQ(stored[0].file, "Take 2 2.m4a") << "a free name";
    EXPECT_EQ(testsupport::readFile(songFolder / "takes" / stored[0].file), aac);
    EXPECT_EQ(stored[0].latencyOffset, Seconds(0.25));
    EXPECT_EQ(songTakes().size(), 2u);
    EXPECT_TRUE(notesLeft().empty());

    const UUID idea = leave(std::nullopt, {"m4a"}, "Idea 3");
    // A note without a song goes straight to the Inbox under its own title. Unlike a song that
    // can't be found, this is the normal course for an idea, so no message appears and
    // "(recovered)" isn't added.
    takes->fileRecording(RecordingNote{std::nullopt, Take(idea, "", "Idea 3", Date())},
                         folder / (idea.text() + ".m4a"));
    settle();
    const auto inbox = Inbox::inbox(library());
    ASSERT_EQ(inbox.size(), 1u);
    EXPECT_EQ(inbox[0].file, "Idea 3.m4a");
    EXPECT_TRUE(notesLeft().empty());
    EXPECT_FALSE(takes->errorMessage());
}

// The filing's disk work runs on the pool: with the song's record held elsewhere the call
// returns and the main thread goes on. Once it is free the song shows the filed take from
// its own files, before the caller hears of it and with no whole library loaded on the
// main thread; the load that follows in the background finds the same take.
TEST_F(Recovery, AFilingRunsOffTheMainThreadAndTheTakeIsListedWithoutALibraryLoad) {
    int loads = 0;
    QObject::connect(model, &AppModel::loaded, [&] { ++loads; });
    const UUID take = leave(songID, {"m4a"}, "Take 2");
    Library held = library();
    // An optional, so that the lock can be let go at a chosen moment with reset(). While it is
    // held, the filing can't update the song's record.
    std::optional<CoordinatedFile::UpdateLock> record;
    record.emplace(held.lockForUpdate(songFolder / "song.json"));
    std::optional<std::vector<Take>> listed;
    takes->fileRecording(RecordingNote{songID, Take(take, "", "Take 2", Date())},
                         folder / (take.text() + ".m4a"), [&] {
                             // Checked inside the callback, because the order is the point: the
                             // filed take has to be in the shown song before any library load has
                             // been reported.
                             EXPECT_EQ(loads, 0);
                             listed = song().takes();
                         });
    // Delivers what has been posted so far without waiting for the pool. With the lock still held,
    // the callback hasn't run, the song shows no take and the note is still there.
    QCoreApplication::sendPostedEvents();
    EXPECT_FALSE(listed);
    EXPECT_TRUE(song().takes().empty());
    EXPECT_EQ(notesLeft().size(), 1u);
    record.reset();
    for (int round = 0; round < 100 && !listed; ++round)
        settle();
    ASSERT_TRUE(listed);
    ASSERT_EQ(listed->size(), 1u);
    EXPECT_EQ((*listed)[0].id, take);
    EXPECT_EQ((*listed)[0].file, "Take 2.m4a");
    EXPECT_TRUE(notesLeft().empty());
    settle();
    // The load is counted after a further settle(), and the takes it brings must equal those
    // listed in the callback. A load that lost or doubled the take would show in the next check.
    EXPECT_EQ(loads, 1) << "the library follows in the background";
    EXPECT_EQ(song().takes(), *listed);
}

// A model closed while its filing waits on the disk is never called back; the take is
// still filed whole.
TEST_F(Recovery, AModelGoneBeforeItsFilingEndsIsNeverCalledAndTheTakeIsFiled) {
    const UUID take = leave(songID, {"m4a"}, "Take 2");
    Library held = library();
    std::optional<CoordinatedFile::UpdateLock> record;
    record.emplace(held.lockForUpdate(songFolder / "song.json"));
    // The model waits for its pool work as it goes; the record is let go before.
    QObject::connect(takes.get(), &TakesModel::closing, [&] { record.reset(); });
    bool told = false;
    takes->fileRecording(RecordingNote{songID, Take(take, "", "Take 2", Date())},
                         folder / (take.text() + ".m4a"), [&] { told = true; });
    // Destroying the model emits closing, and the slot above releases the lock in the middle of
    // the destruction. If the lock stayed held, the model would wait for pool work that waits for
    // this thread.
    takes.reset();
    settle();
    EXPECT_FALSE(told);
    EXPECT_TRUE(song().takes().empty()) << "the shown song is left to the next load";
    // Read from the disk, since the shown song was deliberately not updated. The record, the audio
    // file and the removal of the note together show that the filing ran to its end.
    const auto stored = library().readMeta<SongMeta>(songFolder).meta.takes;
    ASSERT_EQ(stored.size(), 1u);
    EXPECT_EQ(stored[0].id, take);
    EXPECT_TRUE(fs::exists(songFolder / "takes" / stored[0].file));
    EXPECT_TRUE(notesLeft().empty());
}

TEST_F(Recovery, ASecondRequestWhileACAFIsConvertedFilesItOnce) {
    const UUID id = leave(songID, {});
    const fs::path caf = folder / (id.text() + ".caf");
    // The note is left without audio and gets a CAF of a whole second, longer than the quarter
    // second that leave would write, and no AAC, so the recovery has to convert it.
    ASSERT_EQ(testsupport::runTool({"sox", "-n", "-r", "48000", "-c", "1", caf.string(), "synth",
                                    "1", "sine", "440"})
                  .status,
              0);
    int finished = 0;
    QObject::connect(takes.get(), &TakesModel::recoveryFinished, [&] { ++finished; });
    takes->recoverUnfinishedRecordings();
    // No events are processed between the two calls, so the second arrives before the first can
    // have reported its end. One finish and one stored take are expected for both.
    takes->recoverUnfinishedRecordings();
    for (int round = 0; round < 100 && finished == 0; ++round)
        settle();
    EXPECT_EQ(finished, 1);
    const auto stored = songTakes();
    ASSERT_EQ(stored.size(), 1u);
    EXPECT_EQ(stored[0].file, "Take 1 (recovered).m4a");
    EXPECT_TRUE(fs::is_empty(folder));
}

TEST_F(Recovery, AReadOnlyTakesFolderKeepsTheNoteUntilItCanBeFiled) {
    leave(songID, {"m4a"});
    fs::create_directories(songFolder / "takes");
    // Root may write to a folder whatever its mode, so the refusal has to be met as another user.
    // That user must own the whole tree first, or more than the takes folder would be out of
    // reach.
    testsupport::handOverToNobody(dir.path());
    ::chmod((songFolder / "takes").c_str(), 0555);
    // The inner checks come back as a number, which tells a failure apart: 1 for no error message,
    // 2 for a note that is gone or doubled, 3 for a take listed although its file couldn't be
    // stored.
    const int refused = testsupport::asNobody([&] {
        recover();
        if (!model->errorMessage()) return 1;
        if (notesLeft().size() != 1) return 2;
        return songTakes().empty() ? 0 : 3;
    });
    EXPECT_EQ(refused, 0);
    ::chmod((songFolder / "takes").c_str(), 0755);
    // The same files are tried again once the folder can be written to. A single take with the
    // usual title shows that the refused attempt left no half-filed copy.
    recover();
    ASSERT_EQ(songTakes().size(), 1u);
    EXPECT_EQ(songTakes()[0].title, "Take 1 (recovered)");
    EXPECT_TRUE(notesLeft().empty());
}

// A run killed while it converted a finished recording leaves the CAF whole and the AAC
// as far as it got, from nothing to whole: every point files the whole take, once.
TEST_F(Recovery, AConversionCutShortAnywhereFilesTheWholeTakeAndLeavesNothing) {
    const fs::path scratch = dir / "scratch";
    fs::create_directories(scratch);
    const fs::path source = scratch / "take.caf";
    ASSERT_EQ(testsupport::runTool({"sox", "-n", "-r", "48000", "-c", "2", "-b", "24",
                                    source.string(), "synth", "0.5", "sine", "440"})
                  .status,
              0);
    const std::string recording = testsupport::readFile(source);
    const fs::path converted = TakeRecorder::compress(source);
    ASSERT_EQ(converted.extension(), ".m4a");
    const std::string aac = testsupport::readFile(converted);
    const std::size_t size = aac.size();
    // The cuts crowd at both ends, where an MP4's structure begins and ends, and are spread out
    // between. The last one is the whole file, so the round where nothing was lost is covered as
    // well.
    for (const std::size_t cut :
         {std::size_t{0}, std::size_t{1}, std::size_t{8}, std::size_t{40}, size / 10, size / 4,
          size / 2, size * 3 / 4, size * 9 / 10, size - 64, size - 8, size - 1, size}) {
        SCOPED_TRACE(cut);
        takes->setErrorMessage(std::nullopt);
        const UUID id = leave(songID, {});
        testsupport::writeFile(folder / (id.text() + ".caf"), recording);
        testsupport::writeFile(folder / (id.text() + ".m4a"), aac.substr(0, cut));
        recover();
        const auto all = songTakes();
        // Takes of earlier rounds stay in the song, so the one of this round is found by its id.
        // Its title and file name differ from round to round, which is why both are read from the
        // take.
        const auto take =
            std::find_if(all.begin(), all.end(), [&](const Take& t) { return t.id == id; });
        ASSERT_NE(take, all.end());
        EXPECT_EQ(std::count_if(all.begin(), all.end(), [&](const Take& t) { return t.id == id; }),
                  1);
        const fs::path file = songFolder / "takes" / take->file;
        EXPECT_EQ(file.extension(), ".m4a");
        // Half a second at 48 kHz is 24000 frames. A round that filed the cut AAC instead of
        // converting the whole CAF would come out shorter or not decode.
        EXPECT_EQ(testsupport::decodeWithOurReader(file).frames(), 24000u);
        EXPECT_TRUE(fs::is_empty(folder));
        EXPECT_EQ(takes->errorMessage(), recovered(take->title));
    }
}

// The share of the recorded audio's energy that a filed take of the same length differs
// by: what the AAC's coding changes stays under a hundredth.
double codingLoss(const std::vector<float>& filed, const std::vector<float>& heard) {
    double difference = 0;
    double energy = 0;
    // Compares over the shorter length, so a missing end goes unnoticed here and callers check the
    // frame count separately. The second argument must not be silent, since its energy is the
    // divisor.
    for (std::size_t i = 0; i < std::min(filed.size(), heard.size()); ++i) {
        difference += std::pow(filed[i] - heard[i], 2);
        energy += std::pow(heard[i], 2);
    }
    // Silence in place of the audio gives 1, and a tone filed half a period late gives about 4, as
    // each difference is twice the sample. Staying under 0.01 thus means the right audio at the
    // right place.
    return difference / energy;
}

// A power cut after the AAC was made and synced, before the recording's own audio reached
// the disk, leaves a whole AAC beside a recording that holds less or nothing: the AAC is
// the take. A recording that doesn't read may hold audio, so it stays where it is; one
// that reads as less than its header says is judged by what it holds.
TEST_F(Recovery, AWholeAACBesideARecordingThatLostItsAudioIsFiled) {
    const fs::path scratch = dir / "scratch";
    fs::create_directories(scratch);
    const fs::path recorded = scratch / "take.caf";
    ASSERT_EQ(testsupport::runTool({"sox", "-n", "-r", "48000", "-c", "1", "-b", "24",
                                    recorded.string(), "synth", "0.5", "sine", "440", "vol", "0.5"})
                  .status,
              0);
    const std::string recording = testsupport::readFile(recorded);
    // The reference for the filed takes: the undamaged recording, decoded before any damaged copy
    // is made.
    const auto heard = testsupport::decodeWithOurReader(recorded).mono();
    const fs::path header = scratch / "header.caf";
    // Trimming to a length of 0 makes sox write a valid CAF with a header and no frame.
    ASSERT_EQ(testsupport::runTool({"sox", "-n", "-r", "48000", "-c", "1", "-b", "24",
                                    header.string(), "trim", "0", "0"})
                  .status,
              0);
    const fs::path half = scratch / "half.caf";
    ASSERT_EQ(
        testsupport::runTool({"sox", recorded.string(), half.string(), "trim", "0", "0.25"}).status,
        0);
    const fs::path converted = TakeRecorder::compress(recorded);
    ASSERT_EQ(converted.extension(), ".m4a");
    const std::string aac = testsupport::readFile(converted);
    struct Case {
        const char* name;
        std::string recording;
        // True where the CAF's bytes can't be read as audio at all. Then the AAC is filed and the
        // note goes, but the CAF has to stay unchanged.
        bool recordingStays;
    };
    // "Its first half" is a proper CAF of a quarter second, while "the first half of its bytes"
    // keeps a header that announces more audio than follows. Both are shorter than the AAC and
    // lose to it.
    for (const Case& c : std::vector<Case>{
             {"no bytes", "", false},
             {"its header alone", testsupport::readFile(header), false},
             {"its first half", testsupport::readFile(half), false},
             {"the first half of its bytes", recording.substr(0, recording.size() / 2), false},
             {"bytes that don't read as audio", std::string(64 * 1024, 'x'), true},
         }) {
        SCOPED_TRACE(c.name);
        takes->setErrorMessage(std::nullopt);
        const UUID id = leave(songID, {});
        const fs::path caf = folder / (id.text() + ".caf");
        testsupport::writeFile(caf, c.recording);
        testsupport::writeFile(folder / (id.text() + ".m4a"), aac);
        recover();
        const auto all = songTakes();
        const auto take =
            std::find_if(all.begin(), all.end(), [&](const Take& t) { return t.id == id; });
        ASSERT_NE(take, all.end());
        EXPECT_EQ(take->title, "Take 1 (recovered)");
        const fs::path filed = songFolder / "takes" / take->file;
        // Byte equality rules out a take converted again from what was left of the recording,
        // which the length and loss checks alone might not tell apart.
        EXPECT_EQ(testsupport::readFile(filed), aac);
        const auto filedAudio = testsupport::decodeWithOurReader(filed).mono();
        ASSERT_EQ(filedAudio.size(), heard.size());
        EXPECT_LT(codingLoss(filedAudio, heard), 0.01);
        EXPECT_TRUE(notesLeft().empty());
        EXPECT_EQ(takes->errorMessage(), recovered(take->title));
        if (c.recordingStays) {
            EXPECT_EQ(testsupport::readFile(caf), c.recording);
            // Without its note, the kept CAF would be met by the next round's recovery as a
            // recording of its own and bring another notice, so it is taken away once it has been
            // checked.
            fs::remove(caf);
        }
        EXPECT_TRUE(fs::is_empty(folder));
    }
}

// A power cut can leave a recording's audio on the disk and its header as an earlier
// write left it: the data size made with the file (4), or one of the take's first half.
// Recovery files every frame the file holds, whether no AAC, a shorter one or a whole one
// lies beside it; a whole AAC is filed as it is.
TEST_F(Recovery, ARecordingWhoseHeaderLagsItsAudioIsFiledWhole) {
    constexpr std::int64_t frames = 48000;
    const fs::path scratch = dir / "scratch";
    fs::create_directories(scratch);
    testsupport::recordTone(scratch / "take.caf", frames, 2);
    const std::string recording = testsupport::readFile(scratch / "take.caf");
    const auto heard = testsupport::decodeWithOurReader(scratch / "take.caf").mono();
    // The shorter AAC holds 36000 of the 48000 frames. That is more than a header of the first
    // half admits (24000) but less than the file holds, so neither the header nor the AAC may
    // decide the length.
    testsupport::recordTone(scratch / "start.caf", frames * 3 / 4, 2);
    const std::string shorterAAC =
        testsupport::readFile(TakeRecorder::compress(scratch / "start.caf"));
    const std::string wholeAAC =
        testsupport::readFile(TakeRecorder::compress(scratch / "take.caf"));
    // A CAF's data chunk starts with a 4-byte edit count, and a frame takes 6 bytes: two channels
    // of 24 bits. Half the take is therefore 4 + 24000 * 6 = 144004, and a size of 4 announces no
    // audio at all.
    const std::int64_t half = 4 + frames / 2 * 6;
    struct Case {
        const char* name;
        std::int64_t dataSize;
        std::optional<std::string> aac;
    };
    const std::vector<Case> cases{
        {"data size 4, no AAC", 4, std::nullopt},
        {"data size 4, a shorter AAC", 4, shorterAAC},
        {"data size 4, a whole AAC", 4, wholeAAC},
        {"data size of the first half, no AAC", half, std::nullopt},
        {"data size of the first half, a shorter AAC", half, shorterAAC},
        {"data size of the first half, a whole AAC", half, wholeAAC},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        takes->setErrorMessage(std::nullopt);
        const UUID id = leave(songID, {});
        // The audio bytes are the same in all six cases; what differs is the size the header
        // states and the AAC beside it.
        testsupport::writeFile(folder / (id.text() + ".caf"),
                               testsupport::withDataSize(recording, c.dataSize));
        if (c.aac) testsupport::writeFile(folder / (id.text() + ".m4a"), *c.aac);
        recover();
        const auto all = songTakes();
        const auto take =
            std::find_if(all.begin(), all.end(), [&](const Take& t) { return t.id == id; });
        if (take == all.end()) {
            // Recorded as a failure without leaving the test, so the remaining cases still run and
            // the folder is emptied below before the next one.
            ADD_FAILURE() << "nothing filed";
        } else {
            const fs::path filed = songFolder / "takes" / take->file;
            EXPECT_EQ(filed.extension(), ".m4a");
            const auto filedAudio = testsupport::decodeWithOurReader(filed).mono();
            EXPECT_EQ(static_cast<std::int64_t>(filedAudio.size()), frames) << "frames filed";
            EXPECT_LT(codingLoss(filedAudio, heard), 0.01);
            // An empty optional doesn't equal the string, so this holds in the two cases with a
            // whole AAC. There the file must be moved as it is, while the others need a new
            // conversion.
            if (c.aac == wholeAAC) {
                EXPECT_EQ(testsupport::readFile(filed), wholeAAC);
            }
            EXPECT_EQ(takes->errorMessage(), recovered(take->title));
        }
        EXPECT_TRUE(fs::is_empty(folder));
        // Normally finds nothing. After a failed case it keeps the leftovers from disturbing the
        // next one.
        for (const auto& entry : fs::directory_iterator(folder))
            fs::remove(entry.path());
    }
}

// A power cut can lose a recording's first 4 KiB (its header and its data chunk's), the
// audio behind intact. The format its note records reads the audio, which is filed whole;
// a note of an earlier version records none, and the recorder's settings read it.
TEST_F(Recovery, ARecordingThatLostItsFirst4KiBIsFiledFromItsNotesFormatOrTheSettings) {
    constexpr std::int64_t frames = 48000;
    const fs::path scratch = dir / "scratch";
    fs::create_directories(scratch);
    testsupport::recordTone(scratch / "take.caf", frames, 2);
    std::string headless = testsupport::readFile(scratch / "take.caf");
    const auto heard = testsupport::decodeWithOurReader(scratch / "take.caf").mono();
    // Zeros stand where the header was, and the file keeps its length, so what follows is still at
    // its old place.
    std::fill(headless.begin(), headless.begin() + 4096, '\0');
    for (const bool noted : {true, false}) {
        SCOPED_TRACE(noted ? "the note tells the format" : "a note of an earlier version");
        takes->setErrorMessage(std::nullopt);
        const UUID id = UUID::random();
        RecordingNote note{songID, Take(id, "", "Take 1", Date())};
        // Matches the recording: 48 kHz and two channels. In the other round the note stays
        // without a format, and the settings saved in SetUp, which also give two channels at 48
        // kHz, have to supply it.
        if (noted) note.format = RecordingFormat{48000, 2};
        note.writeAtomically(folder / (id.text() + ".json"));
        const fs::path caf = folder / (id.text() + ".caf");
        testsupport::writeFile(caf, headless);
        recover();
        const auto all = songTakes();
        const auto take =
            std::find_if(all.begin(), all.end(), [&](const Take& t) { return t.id == id; });
        ASSERT_NE(take, all.end());
        EXPECT_EQ(take->title, "Take 1 (recovered)");
        const auto filed =
            testsupport::decodeWithOurReader(songFolder / "takes" / take->file).mono();
        // Each of the 48000 frames has to come back. A wrong guess at the channels or at where the
        // audio begins would change this count or raise the loss checked next.
        EXPECT_EQ(static_cast<std::int64_t>(filed.size()), frames);
        EXPECT_LT(codingLoss(filed, heard), 0.01);
        EXPECT_EQ(takes->errorMessage(), recovered(take->title));
        EXPECT_TRUE(fs::is_empty(folder));
    }
}

// A recording whose note a power cut took (written, its rename not yet on the disk) is
// filed as an idea in the Inbox, whether it reads as it is or lost its header; bytes that
// are no audio stay and are told of.
TEST_F(Recovery, ARecordingWithoutItsNoteIsFiledAsAnIdea) {
    const fs::path scratch = dir / "scratch";
    fs::create_directories(scratch);
    testsupport::recordTone(scratch / "take.caf", 24000, 2);
    const std::string recording = testsupport::readFile(scratch / "take.caf");
    std::string headless = recording;
    std::fill(headless.begin(), headless.begin() + 4096, '\0');
    const UUID whole = UUID::random();
    const UUID lost = UUID::random();
    // Both files have an id as their name, as the recorder's do, but no note, so nothing tells the
    // song or the title. The second has also lost its header and has to be read from the
    // recorder's settings.
    testsupport::writeFile(folder / (whole.text() + ".caf"), recording);
    testsupport::writeFile(folder / (lost.text() + ".caf"), headless);
    recover();
    const auto inbox = Inbox::inbox(library());
    ASSERT_EQ(inbox.size(), 2u);
    for (const auto& item : inbox) {
        SCOPED_TRACE(item.file);
        // The titles are invented during the recovery, so just the beginning and the "(recovered)"
        // are checked, and the file is found through the Inbox item rather than by name.
        EXPECT_TRUE(item.title().starts_with("Idea ")) << item.title();
        EXPECT_NE(item.title().find(" (recovered)"), std::string::npos) << item.title();
        EXPECT_EQ(testsupport::decodeWithOurReader(Inbox::inboxURL(library(), item)).frames(),
                  24000u);
    }
    ASSERT_TRUE(takes->errorMessage());
    // The notice counts both recordings in one sentence. Its start and end are compared because
    // the numbers and the order of the two ideas aren't fixed here.
    EXPECT_TRUE(takes->errorMessage()->startsWith(
        QStringLiteral("2 recordings that didn't finish were recovered: \u201CIdea ")))
        << takes->errorMessage()->toStdString();
    EXPECT_TRUE(takes->errorMessage()->endsWith(QStringLiteral(" (recovered)\u201D in the Inbox.")))
        << takes->errorMessage()->toStdString();
    EXPECT_TRUE(fs::is_empty(folder));
    EXPECT_TRUE(songTakes().empty());

    takes->setErrorMessage(std::nullopt);
    // 64 KiB is far more than a header, so the file might hold audio and must not be deleted.
    // Having no note, it is named in the message by its file name alone.
    const std::string noise(64 * 1024, 'x');
    testsupport::writeFile(folder / "noise.caf", noise);
    recover();
    EXPECT_EQ(Inbox::inbox(library()).size(), 2u);
    EXPECT_EQ(testsupport::readFile(folder / "noise.caf"), noise);
    EXPECT_EQ(takes->errorMessage(),
              QStringLiteral("A recording couldn't be recovered. Its file is kept in \u201C") +
                  QString::fromStdString(folder.string()) +
                  QStringLiteral("\u201D as \u201Cnoise.caf\u201D, and Cadrillo tries again each "
                                 "time it opens the library."));
}

// What a recording killed before its first buffer, or refused on a full disk, leaves is
// no take; what may hold audio but reads as none stays for a later look, and the window says
// which file stays and where.
TEST_F(Recovery, LeftoversWithoutAFrameAreRemovedNotFiled) {
    const fs::path emptyCAF = dir / "empty.caf";
    ASSERT_EQ(testsupport::runTool(
                  {"sox", "-n", "-r", "48000", "-c", "1", emptyCAF.string(), "trim", "0", "0"})
                  .status,
              0);
    const std::string header = testsupport::readFile(emptyCAF);
    struct Case {
        // Recovery looks at size and content together: what is too small to hold a frame goes, and
        // what is large but doesn't read stays. The first five cases are of the first kind, the
        // other four of the second.
        const char* name;
        std::vector<std::pair<std::string, std::string>> files;  // extension, bytes
        const char* kept;  // the extension of the file told of as kept; none: nothing stays
    };
    const std::vector<Case> cases{
        {"a header and no frame", {{"caf", header}}, nullptr},
        {"no bytes at all", {{"caf", ""}}, nullptr},
        {"part of a header", {{"caf", header.substr(0, 20)}}, nullptr},
        {"no frame and an AAC begun", {{"caf", header}, {"m4a", "ftyp"}}, nullptr},
        {"a few bytes of an AAC alone", {{"m4a", std::string(64, 'x')}}, nullptr},
        {"a large file that reads as no audio", {{"caf", std::string(64 * 1024, 'x')}}, "caf"},
        {"an AAC alone that reads as no audio", {{"m4a", std::string(64 * 1024, 'x')}}, "m4a"},
        {"no frame and an AAC that reads as no audio",
         {{"caf", header}, {"m4a", std::string(64 * 1024, 'x')}},
         "m4a"},
        {"neither reads as audio",
         {{"caf", std::string(64 * 1024, 'x')}, {"m4a", std::string(64 * 1024, 'x')}},
         "caf"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        takes->setErrorMessage(std::nullopt);
        const UUID id = leave(songID, {});
        for (const auto& [extension, bytes] : c.files)
            testsupport::writeFile(folder / (id.text() + "." + extension), bytes);
        recover();
        EXPECT_TRUE(songTakes().empty());
        // Nothing was worth keeping, so the note goes with the files and the user isn't told: no
        // audio was lost.
        if (!c.kept) {
            EXPECT_FALSE(takes->errorMessage());
            EXPECT_TRUE(fs::is_empty(folder));
            continue;
        }
        EXPECT_EQ(takes->errorMessage(),
                  QStringLiteral("\u201CTake 1\u201D couldn't be recovered. Its file is kept in "
                                 "\u201C") +
                      QString::fromStdString(folder.string()) + QStringLiteral("\u201D as \u201C") +
                      QString::fromStdString(id.text() + "." + c.kept) +
                      QStringLiteral("\u201D, and Cadrillo tries again each time it opens the "
                                     "library."));
        takes->setErrorMessage(std::nullopt);
        // The files are tried again, but the message isn't repeated within the session. The note
        // and the bytes must come through both attempts unchanged.
        recover();
        EXPECT_FALSE(takes->errorMessage()) << "told once a session";
        EXPECT_EQ(notesLeft(), std::vector<std::string>{id.text() + ".json"});
        // Covers each file of the case, not just the one the message names. In the case of a bare
        // header beside an unreadable AAC, the header stays as well, though alone it would have
        // been removed.
        for (const auto& [extension, bytes] : c.files)
            EXPECT_EQ(testsupport::readFile(folder / (id.text() + "." + extension)), bytes);
        // The kept files would be met again by the next case, which expects a folder with its own
        // files alone.
        for (const auto& entry : fs::directory_iterator(folder))
            fs::remove(entry.path());
    }
}

// Bytes made by a tool in the scratch folder.
std::string madeBy(const std::vector<std::string>& command, const fs::path& file) {
    // EXPECT and not ASSERT, because the function returns a value and ASSERT needs a void one.
    // After a failed command the caller goes on with whatever bytes the file has.
    EXPECT_EQ(testsupport::runTool(command).status, 0) << command.back();
    return testsupport::readFile(file);
}

// An AMR stream of ten seconds: its magic and 12.2 kbit/s frames of any bits.
std::string amrStream() {
    // A fixed seed makes the same stream on every run.
    std::mt19937 random(11);
    std::string bytes = "#!AMR\n";
    // A frame lasts 20 ms, so 500 make ten seconds. At 12.2 kbit/s it carries 244 bits, which fill
    // 31 bytes behind its one header byte; the stream comes to 6 + 500 * 32 = 16006 bytes.
    for (int frame = 0; frame < 500; ++frame) {
        bytes += '\x3c';
        for (int i = 0; i < 31; ++i)
            bytes += static_cast<char>(random() & 0xff);
    }
    return bytes;
}

// Only what reads as the recorder's own audio (its CAF, or the AAC made of it) is filed;
// whatever else lies beside a note stays byte for byte with its note, and the window names
// it. A recording that lost its head is filed whole, however loud or high it is.
TEST_F(Recovery, FilesOnlyTheRecordersOwnAudioAndKeepsAllElseAsItIs) {
    constexpr std::int64_t frames = 48000;
    const fs::path scratch = dir / "scratch";
    fs::create_directories(scratch);
    std::mt19937 random(5);
    std::uniform_real_distribution<float> halfScale(-0.5f, 0.5f);
    // Noise fills the range up to half of full scale and has no pattern that would help to find
    // where its samples begin, which makes it a hard case for reading audio without a header.
    testsupport::recordSignal(scratch / "noise.caf", frames, 2, 48000,
                              [&](std::size_t, std::int64_t) { return halfScale(random); });
    // At 48 kHz a 12 kHz tone has four samples to a cycle, so neighbouring samples differ about as
    // much as they can in a tone of that height. The phase of 0.3 keeps the samples off zero.
    testsupport::recordSignal(
        scratch / "high.caf", frames, 2, 48000, [](std::size_t, std::int64_t i) {
            return static_cast<float>(0.5 * std::sin(2 * M_PI * 12000 * i / 48000.0 + 0.3));
        });
    testsupport::recordTone(scratch / "tone.caf", frames, 2);
    // The container follows the name: MP4 for .m4a and a bare MPEG stream otherwise. The codec is
    // chosen separately, which allows an MP3 inside an MP4 with the recorder's extension.
    const auto ffmpeg = [&](const std::string& codec, const std::string& name) {
        return madeBy({"ffmpeg", "-loglevel", "error", "-y", "-f", "lavfi", "-i",
                       "sine=frequency=440:duration=1", "-c:a", codec, "-f",
                       name.ends_with(".m4a") ? "mp4" : "mp3", (scratch / name).string()},
                      scratch / name);
    };
    const std::string mp3 = ffmpeg("libmp3lame", "tone.mp3");
    const std::string mp3InMP4 = ffmpeg("libmp3lame", "mp3.m4a");
    testsupport::writeFile(scratch / "tone.amr", amrStream());
    // The stream is copied, not coded again, into a 3GP container. Its file name ends in .m4a, so
    // the extension gives no hint that the content isn't AAC.
    const std::string amrIn3GP =
        madeBy({"ffmpeg", "-loglevel", "error", "-y", "-i", (scratch / "tone.amr").string(), "-c:a",
                "copy", "-f", "3gp", (scratch / "amr.m4a").string()},
               scratch / "amr.m4a");
    // A recording's bytes with its first 4 KiB (its header) replaced.
    const auto headLost = [&](const std::string& name, const std::string& with) {
        std::string bytes = testsupport::readFile(scratch / name);
        // Writes over the first 4096 bytes and pads with zeros if the replacement is shorter. With
        // an empty replacement the whole range becomes zero. The audio behind it isn't moved.
        for (std::size_t i = 0; i < 4096; ++i)
            bytes[i] = i < with.size() ? with[i] : '\0';
        return bytes;
    };
    struct Case {
        const char* name;
        bool noted;  // the note records the format; else a note of an earlier version
        std::pair<std::string, std::string> file;  // extension, bytes
        bool filed;                                // else all stays
    };
    const std::vector<Case> cases{
        {"1 MiB of zeros", true, {"caf", std::string(1 << 20, '\0')}, false},
        {"an MPEG stream", true, {"caf", mp3}, false},
        {"an MPEG stream in an MP4", true, {"m4a", mp3InMP4}, false},
        {"an AMR stream in a 3GP", true, {"m4a", amrIn3GP}, false},
        {"a tone whose head an MP3 overwrote, an earlier note",
         false,
         {"caf", headLost("tone.caf", mp3)},
         true},
        {"a tone that lost its header", true, {"caf", headLost("tone.caf", "")}, true},
        {"white noise at -6 dBFS that lost its header",
         true,
         {"caf", headLost("noise.caf", "")},
         true},
        {"the same, an earlier note", false, {"caf", headLost("noise.caf", "")}, true},
        {"a 12 kHz tone that lost its header", true, {"caf", headLost("high.caf", "")}, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        takes->setErrorMessage(std::nullopt);
        const UUID id = UUID::random();
        RecordingNote note{songID, Take(id, "", "Take 1", Date())};
        // With no format in the note, the settings from SetUp are what remains to read a headless
        // recording, so those rows need the settings to match the files: 48 kHz and two channels.
        if (c.noted) note.format = RecordingFormat{48000, 2};
        note.writeAtomically(folder / (id.text() + ".json"));
        const std::string file = id.text() + "." + c.file.first;
        testsupport::writeFile(folder / file, c.file.second);
        recover();
        const auto all = songTakes();
        const auto take =
            std::find_if(all.begin(), all.end(), [&](const Take& t) { return t.id == id; });
        // Every row is judged, whatever an earlier one found.
        const auto clear = [&] {
            for (const auto& entry : fs::directory_iterator(folder))
                fs::remove(entry.path());
        };
        if (c.filed && take == all.end()) {
            ADD_FAILURE() << "not filed";
            clear();
            continue;
        }
        if (c.filed) {
            EXPECT_EQ(fs::path(take->file).extension(), ".m4a");
            const auto filed = testsupport::decodeWithOurReader(songFolder / "takes" / take->file);
            // The count has to be exact: a reader that took the wrong start or channel count would
            // file fewer or more than the 48000 frames recorded.
            EXPECT_EQ(static_cast<std::int64_t>(filed.frames()), frames);
            EXPECT_EQ(takes->errorMessage(), recovered(take->title));
            EXPECT_TRUE(fs::is_empty(folder));
            continue;
        }
        EXPECT_EQ(take, all.end());
        if (!fs::exists(folder / file)) {
            ADD_FAILURE() << "removed";
            clear();
            continue;
        }
        EXPECT_EQ(testsupport::readFile(folder / file), c.file.second);
        EXPECT_EQ(notesLeft(), std::vector<std::string>{id.text() + ".json"});
        // value_or gives an empty text when there is no message, so a missing notice fails the
        // check and doesn't throw.
        EXPECT_TRUE(
            takes->errorMessage().value_or(QString()).contains(QString::fromStdString(file)))
            << takes->errorMessage().value_or(QString()).toStdString();
        clear();
    }
}

TEST_F(Recovery, RemovesANoteWhoseWritingWasCutShort) {
    const UUID id = leave(songID, {"caf"});
    // Named like the temporary file of an atomic write that ended before its rename: the note's
    // name, a suffix and an id. The finished note written by leave lies beside it, so the take is
    // recovered once and the fragment simply goes.
    const fs::path cut = folder / (id.text() + ".json.writing-" + UUID::random().text());
    testsupport::writeFile(cut, R"({"take":{"file":"",)");
    recover();
    EXPECT_EQ(songTakes().size(), 1u);
    EXPECT_TRUE(fs::is_empty(folder));
}

// The loudest frequency of the file, from its zero crossings over its second second.
double crossingFrequency(const fs::path& file) {
    const auto reader = SystemAudioFileOpener().openForReading(file);
    AudioBlock block(reader->channelCount(), 48000);
    // Skips the first second, so the file has to be longer than that. The block holds 48000
    // frames, which at 48 kHz is one second to count over.
    reader->seek(SampleFrames(static_cast<std::int64_t>(reader->sampleRate())));
    const std::size_t read = reader->read(block);
    const auto samples = std::as_const(block).channel(0);
    int crossings = 0;
    // Counts changes of sign between neighbouring samples, with zero taken as positive. A cycle
    // has two: 880 crossings in one second give 880 / 2 / 1 = 440 Hz. This holds for a clean tone,
    // not for mixed sound.
    for (std::size_t i = 1; i < read; ++i)
        if ((samples[i - 1] < 0) != (samples[i] < 0)) ++crossings;
    return crossings / 2.0 / (static_cast<double>(read) / reader->sampleRate());
}

// Frames a growing recording file reads as; 0 while it reads as nothing.
std::int64_t recordedFrames(const fs::path& file) {
    try {
        // Opened afresh on every call, because the file is still growing and its length is wanted
        // as it stands now. A file that is missing or can't be read yet throws, which polling
        // loops take as 0 and try again.
        return SystemAudioFileOpener().openForReading(file)->length().value();
    } catch (const std::exception&) {
        return 0;
    }
}

// Gives the tests a sound server of their own. As a member it is constructed before SetUp runs, so
// it is there before a test starts a tone or a recorder.
class RecoveryAfterAKill : public Recovery {
  protected:
    PrivatePulseAudio server;
};

TEST_F(RecoveryAfterAKill, FilesWhatAKilledRecordingLeftAsAnAACTake) {
    const auto tone = testsupport::playTone(PrivatePulseAudio::firstSink, 440, 30);
    ASSERT_TRUE(tone->started());
    const UUID id = UUID::random();
    const fs::path caf = folder / (id.text() + ".caf");
    {
        ::setenv(helperFolderVariable, folder.c_str(), 1);
        ::setenv("CADRILLO_RECORDING_TAKE", id.text().c_str(), 1);
        ::setenv("CADRILLO_RECORDING_SONG", songID.text().c_str(), 1);
        // /proc/self/exe leads to this very test program. The child inherits the three variables
        // and becomes the recorder at the top of the file. The two that stay set afterwards do
        // nothing without the first.
        testsupport::Background helper({fs::read_symlink("/proc/self/exe").string()});
        ::unsetenv(helperFolderVariable);
        ASSERT_TRUE(helper.started());
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        // Waits for audio in the file rather than for a fixed time, since the helper needs a while
        // to start. The deadline turns a helper that doesn't record into a failed check instead of
        // an endless wait.
        while (recordedFrames(caf) < 2 * 48000 && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        ASSERT_GE(recordedFrames(caf), 2 * 48000) << "the helper recorded two seconds";
        // SIGKILL can't be handled, so the recorder has no chance to finish its file or remove its
        // note. That is the state the recovery is meant to meet.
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
    // The number begins after the nine characters of "duration=". Two seconds had been read from
    // the file, and the bound of 1.5 leaves room for what the kill or the conversion costs at the
    // ends.
    EXPECT_GE(std::stod(probed.substr(probed.find("duration=") + 9)), 1.5) << probed;
    // The tone's frequency would be off if the audio had been read with a wrong rate or channel
    // count, even though a take of a fitting length was filed.
    EXPECT_NEAR(crossingFrequency(filed), 440, 3);
    EXPECT_TRUE(notesLeft().empty());
    EXPECT_FALSE(fs::exists(caf));

    recover();
    EXPECT_EQ(songTakes().size(), 1u);
}

// A session's recorder, or another running Cadrillo's, records into the same folder: its
// recording is left while it runs and until its files are handed on, then filed.
TEST_F(RecoveryAfterAKill, LeavesARecordingAnotherRecorderHoldsUntilItLetsGo) {
    // Replaces the input saved in SetUp, so the recorder takes its sound from the sink that the
    // tone plays to.
    RecordingInputChoice::save(*defaults, monitorInput());
    const auto tone = testsupport::playTone(PrivatePulseAudio::firstSink, 440, 30);
    const UUID id = UUID::random();
    // A separate recorder on the model's folder stands for another running program. The model's
    // phase stays idle, so what holds the recovery back must be the other recorder's claim on its
    // files.
    TakeRecorder other(folder, *defaults);
    other.start(id, RecordingNote{songID, Take(id, "", "Take 1", Date())},
                [from = HostClock::now()] { return from; });
    const fs::path caf = folder / (id.text() + ".caf");
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    // A tenth of a second is enough: the recording then has frames and would be filed if recovery
    // didn't see that it is in use.
    while (recordedFrames(caf) < 4800 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    recover();
    EXPECT_TRUE(songTakes().empty()) << "while it records";
    ASSERT_TRUE(other.stop());
    recover();
    // Stopping ends the recording but not the claim. Between the stop and forgetFiles() the
    // recorder's owner may still file the take, and a recovery in that gap would file it a second
    // time.
    EXPECT_TRUE(songTakes().empty()) << "while it waits to be filed";
    EXPECT_EQ(notesLeft(), std::vector<std::string>{id.text() + ".json"});
    other.forgetFiles();
    recover();
    ASSERT_EQ(songTakes().size(), 1u);
    EXPECT_EQ(songTakes()[0].title, "Take 1 (recovered)");
}

TEST_F(RecoveryAfterAKill, LeavesTheNoteOfTheRecordingInProgress) {
    RecordingInputChoice::save(*defaults, monitorInput());
    const auto tone = testsupport::playTone(PrivatePulseAudio::firstSink, 440, 30);
    const UUID id = UUID::random();
    // The model's own recorder this time, started directly and without setting the model's phase.
    // The note must therefore be spared because the recorder is at work, not because the phase
    // says so.
    TakeRecorder& recorder = takes->recorder();
    recorder.start(id, RecordingNote{songID, Take(id, "", "Take 1", Date())},
                   [from = HostClock::now()] { return from; });
    recover();
    EXPECT_TRUE(songTakes().empty());
    EXPECT_EQ(notesLeft(), std::vector<std::string>{id.text() + ".json"});
    recorder.stop();
}

// The window heads a recovery's notice with what it says first of all that happened.
TEST(RecoveryNotice, IsHeadedWithWhatHappened) {
    // The heading is chosen from the text of the message. The last two messages begin with a
    // recovery that went well, yet a song that wasn't found or a recording that couldn't be
    // recovered, told in a later paragraph, decides the heading.
    const struct {
        const char* message;
        const char* title;
    } cases[] = {
        {"A recording that didn't finish was recovered: “Take 1 (recovered)” in “Song”.",
         "Recording recovered"},
        {"2 recordings that didn't finish were recovered: “Take 1 (recovered)” in “Song” and "
         "“Take 7 (recovered)” in the Inbox.",
         "Recordings recovered"},
        {"2 recordings that didn't finish were recovered: “Take 1 (recovered)” in “Song” and "
         "“Take 7 (recovered)” in the Inbox.\n\nThe song for “Take 7 (recovered)” wasn't found, "
         "so it was saved to the Inbox folder.",
         "A recording's song wasn't found"},
        {"A recording that didn't finish was recovered: “Take 1 (recovered)” in “Song”.\n\n"
         "“Take 2” couldn't be recovered. Its file is kept in “/r” as “x.caf”, and Cadrillo tries "
         "again each time it opens the library.",
         "Couldn't recover a recording"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(TakesModel::errorTitle(QString::fromUtf8(c.message)), QString::fromUtf8(c.title))
            << c.message;
}

}  // namespace
}  // namespace cadrillo
