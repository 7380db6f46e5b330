// Recordings stay on the service until they are fetched, one at a time, into the empty
// files a pass leaves; and no file the user writes meanwhile is written over.

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <thread>

#include "app/sync/tests/SyncDevices.h"
#include "core/sync/SyncStore.h"
#include "core/testing/TestNames.h"

namespace cadrillo {
namespace {

using testsupport::SyncDevice;

// Both parts of a path the service and the device share: relative to the library root, with
// forward slashes.
const std::string take = "Demos.cwpr/Tune.cwso/takes/Take 1.m4a";
const std::string audio = "the sound of a take";

// One device is enough here: the service's side of each change is made with server.addRemote. The
// base class is built first, so its server and signed-in client exist when device() runs.
class RecordingsTest : public testsupport::SyncDevicesTest {
  protected:
    SyncDevice device_ = device("Laptop");
    SyncDevice& b = device_;

    // Uses lstat, so a symlink would give its own date. The struct starts zeroed, so a missing
    // file reads as time zero and fails the comparison instead of comparing garbage.
    std::int64_t modifiedMs(const std::string& path) const {
        struct stat st {};
        ::lstat(b.at(path).c_str(), &st);
        return syncMilliseconds(st.st_mtim);
    }
};

TEST_F(RecordingsTest, APassLeavesAnEmptyFileAndANoteAndTheContentComesLater) {
    // The record is kept for its seq, from which the expected file date is worked out below.
    const RemoteFile record = server.addRemote(take, audio, "audio");
    server.addRemote("Demos.cwpr/Tune.cwso/lyrics.md", "words");
    const SyncStatusInfo info = sync(b);
    EXPECT_EQ(info.phase, SyncPhase::idle);
    EXPECT_EQ(server.count("GET", blobPath(audio)), 0u);
    EXPECT_EQ(b.get(take), "");
    // Dated by the service's change (the test service counts milliseconds from 1.7e9).
    EXPECT_EQ(modifiedMs(take), 1'700'000'000 + record.seq);
    // The empty file says nothing about its content, so the note has to carry the hash and size of
    // the real audio.
    const auto notes = b.notes().loadCloudOnly();
    EXPECT_EQ(notes, (std::map<std::string, SyncCloudOnly>{
                         {take, {syncHash(audio), static_cast<std::int64_t>(audio.size())}}}));
    // The state holds the hash of the audio, not of the empty file, so the pass has agreed on
    // content that is not here yet.
    EXPECT_EQ(b.notes().loadState()->files.at(take), (SyncedFile{1, syncHash(audio)}));
    // Recordings are not announced as texts on their way.
    for (const auto& arriving : b.calls->arriving)
        EXPECT_FALSE(arriving.paths().contains(take));

    // The pass may have reported paths too; clearing leaves the fetch's own notice alone in the
    // list.
    b.calls->changed.clear();
    EXPECT_TRUE(b.sync->fetchRecording(take));
    EXPECT_EQ(b.get(take), audio);
    EXPECT_TRUE(b.notes().loadCloudOnly().empty());
    EXPECT_EQ(b.calls->changed, (std::vector<std::vector<std::string>>{{take}}));
    // Not kept only in the cloud any more: nothing to do, nothing fetched.
    EXPECT_TRUE(b.sync->fetchRecording(take));
    // Still one request after two fetches: the second returned true from the missing note alone.
    EXPECT_EQ(server.count("GET", blobPath(audio)), 1u);

    // The next pass finds the recording agreed and sends nothing.
    server.clearRequests();
    EXPECT_EQ(sync(b).phase, SyncPhase::idle);
    EXPECT_EQ(server.count("POST", "/api/sync/commit"), 0u);
}

// The same bytes are on both sides before the first pass, so the hashes agree: the file keeps its
// content and gets no cloud-only note.
TEST_F(RecordingsTest, ARecordingAlreadyHereIsOnlyRecorded) {
    b.put(take, audio);
    server.addRemote(take, audio, "audio");
    EXPECT_EQ(sync(b).phase, SyncPhase::idle);
    EXPECT_EQ(b.get(take), audio);
    EXPECT_TRUE(b.notes().loadCloudOnly().empty());
    EXPECT_EQ(b.notes().loadState()->files.at(take), (SyncedFile{1, syncHash(audio)}));
}

// Each case acts while the service holds back the blob. A fetch counts as done when the user's own
// take has filled the file, and its note goes; a deleted file makes it fail, and the note stays.
TEST_F(RecordingsTest, WhatTheUserDoesWhileTheContentIsOnItsWayWins) {
    struct Case {
        std::string name;
        std::string path;
        std::function<void(const std::string&)> meanwhile;
        bool fetched;
        std::optional<std::string> file;
        bool noteKept;
    };
    const std::vector<Case> cases{
        {"a take written over the empty file is kept", "Tune.cwso/takes/Take 1.m4a",
         [&](const std::string& path) { b.put(path, "my own take"); }, true, "my own take", false},
        {"a file deleted stays deleted, with its note", "Tune.cwso/takes/Take 2.m4a",
         [&](const std::string& path) { b.remove(path); }, false, std::nullopt, true},
    };
    // The case name is part of the content, so each case has a blob path of its own and stalling
    // one leaves the other alone.
    for (const auto& c : cases)
        server.addRemote(c.path, audio + " of " + c.name, "audio");
    EXPECT_EQ(sync(b).phase, SyncPhase::idle);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string content = blobPath(audio + " of " + c.name);
        server.stall(content);
        // Starts as the opposite of what is expected, so the check fails unless the thread really
        // assigns a result.
        bool fetched = !c.fetched;
        std::thread fetching([&] { fetched = b.sync->fetchRecording(c.path); });
        // The user's act must fall between the request and the answer; without this wait it could
        // come before the fetch began.
        server.waitUntilReceived("GET", content);
        c.meanwhile(c.path);
        server.releaseStalled();
        fetching.join();
        EXPECT_EQ(fetched, c.fetched);
        EXPECT_EQ(b.has(c.path) ? std::optional(b.get(c.path)) : std::nullopt, c.file);
        EXPECT_EQ(b.notes().loadCloudOnly().contains(c.path), c.noteKept);
    }
}

// The fetch runs on the test's thread while the pass is held at the lyrics. The stall is released
// after the fetch returns, so a fetch that waited for the pass to end would hang here.
TEST_F(RecordingsTest, ARecordingIsFetchedWhileAPassWaitsOnTheService) {
    server.addRemote(take, audio, "audio");
    EXPECT_EQ(sync(b).phase, SyncPhase::idle);
    server.addRemote("Demos.cwpr/Tune.cwso/lyrics.md", "words");
    server.stall(blobPath("words"));
    SyncStatusInfo info;
    std::thread passing([&] { info = b.sync->runPasses(); });
    server.waitUntilReceived("GET", blobPath("words"));
    EXPECT_TRUE(b.sync->fetchRecording(take));
    EXPECT_EQ(b.get(take), audio);
    server.releaseStalled();
    passing.join();
    EXPECT_EQ(info.phase, SyncPhase::idle);
    EXPECT_EQ(b.get("Demos.cwpr/Tune.cwso/lyrics.md"), "words");
    // The pass began while the take still had its note. Its end must not bring the note back,
    // neither in the running sync nor in the stored notes.
    EXPECT_TRUE(b.sync->cloudOnly().empty());
    EXPECT_TRUE(b.notes().loadCloudOnly().empty());
}

// The first pass makes "verse" the text both sides agree on, so the later edits are two changes
// from one base.
TEST_F(RecordingsTest, AFileTheUserEditsWhileItsDownloadWaitsIsNotWrittenOver) {
    const std::string lyrics = "Demos.cwpr/Tune.cwso/lyrics.md";
    b.put(lyrics, "verse\n");
    EXPECT_EQ(sync(b).phase, SyncPhase::idle);
    server.addRemote(lyrics, "verse\nfrom the studio\n");
    server.stall(blobPath("verse\nfrom the studio\n"));
    std::thread passing([&] { b.sync->runPasses(); });
    server.waitUntilReceived("GET", blobPath("verse\nfrom the studio\n"));
    b.put(lyrics, "verse\nfrom the laptop\n");
    server.releaseStalled();
    passing.join();
    // This pass was started directly, not through sync(), which would have waited for the notices
    // itself.
    b.sync->waitForNotices();
    EXPECT_EQ(b.get(lyrics), "verse\nfrom the laptop\n");

    // The next pass sees both changes and merges them; nothing is lost.
    EXPECT_EQ(sync(b).phase, SyncPhase::idle);
    // Both sides added a different second line, so the path takes the service's text and keptBoth
    // counts one.
    EXPECT_EQ(b.get(lyrics), "verse\nfrom the studio\n");
    EXPECT_EQ(b.sync->info().keptBoth, 1);
}

// The fourth take is in Tune.cwso2, whose name begins like the folder asked for. The slash at the
// end of the prefix keeps it out.
TEST_F(RecordingsTest, TheRecordingsOfAFolderAreFetchedInOrderPastAFailure) {
    const std::vector<std::string> takes{
        "Demos.cwpr/Tune.cwso/takes/Take 1.m4a", "Demos.cwpr/Tune.cwso/takes/Take 2.wav",
        "Demos.cwpr/Tune.cwso/takes/Take 3.m4a", "Demos.cwpr/Tune.cwso2/takes/Take 1.m4a"};
    for (std::size_t i = 0; i < takes.size(); ++i)
        server.addRemote(takes[i], "take " + std::to_string(i), "audio");
    EXPECT_EQ(sync(b).phase, SyncPhase::idle);
    server.failWith(blobPath("take 1"), 404);
    // The list of requests is compared as a whole below, so those of the pass have to go first.
    server.clearRequests();
    b.sync->fetchRecordings("Demos.cwpr/Tune.cwso/");
    std::vector<std::string> asked;
    for (const auto& request : server.requests())
        asked.push_back(request.path);
    // Take 1 is asked for once, fails with 404, and take 2 still follows.
    EXPECT_EQ(asked, (std::vector<std::string>{blobPath("take 0"), blobPath("take 1"),
                                               blobPath("take 2")}));
    EXPECT_TRUE(log.contains("sync: fetching a recording failed: <private>"));
    EXPECT_EQ(b.get(takes[0]), "take 0");
    EXPECT_EQ(b.get(takes[1]), "");
    EXPECT_EQ(b.get(takes[2]), "take 2");
    EXPECT_EQ(b.get(takes[3]), "");
    // Two are left: the one that failed, which can be fetched later, and the one in the other
    // folder.
    EXPECT_EQ(b.sync->cloudOnly().size(), 2u);
}

}  // namespace
}  // namespace cadrillo
