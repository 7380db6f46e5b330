// The sync of one account library: its notes, the pass and its statuses, uploads and
// their refusals, and package folders moved on another computer.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <future>
#include <map>
#include <thread>
#include <tuple>

#include "app/sync/tests/SyncDevices.h"
#include "core/cloud/CloudError.h"
#include "core/model/SongMeta.h"
#include "core/sync/tests/OpenRefusal.h"
#include "core/testing/TestNames.h"

namespace cadrillo {
namespace {

using testsupport::SyncDevice;

// Runs the sync of one or two computers against a fake service and checks the files, the notes
// below ".sync", the status and the requests. A test puts files on a device or on the server, runs
// passes one at a time with sync and looks at both sides afterwards. Many run a second pass,
// because only that shows whether a refusal, a feed position or an upload was kept and not done
// over. Races are staged through hooks and stalled requests, so each one falls at a fixed point of
// the pass and not by chance.
const std::string unsafeLine = "sync: ignored an unsafe path from the server";

// Every test has the device a; one that needs a second computer makes it itself, and all of them
// talk to the same server.
class AppSyncTest : public testsupport::SyncDevicesTest {
  protected:
    SyncDevice a = device("Studio");

    std::int64_t storedLastSeq(const SyncDevice& d) const {
        // -1 stands for no stored notes, so a test that expects 0 also checks that the notes were
        // written while the feed was not yet read to its end.
        const auto state = d.notes().loadState();
        return state ? state->lastSeq : -1;
    }

    // Two passes, each ending idle with these files refused and the feed read up to `seq`.
    void passesRefuseAndReachTheFeedsEnd(const std::map<std::string, std::string>& refused,
                                         std::int64_t seq) {
        // The first pass makes the refusals. The second shows that they are still reported when
        // the feed brings nothing new, and that the position neither falls back nor sticks.
        for (int pass = 0; pass < 2; ++pass) {
            const SyncStatusInfo info = sync(a);
            EXPECT_EQ(info.phase, SyncPhase::idle);
            EXPECT_EQ(info.refused, refused);
            EXPECT_EQ(a.sync->lastSeq(), seq);
            EXPECT_EQ(storedLastSeq(a), seq);
        }
    }

    // "Tune", synced to both computers, then its tempo changed on the laptop and sent.
    std::string tempoChangedOnTheLaptop(SyncDevice& b) {
        const std::string song = "Demos.cwpr/Tune.cwso";
        a.put(song + "/song.json",
              R"({"id":"6F9619FF-8B86-D011-B42D-00C04FC964FF","title":"Tune"})");
        EXPECT_EQ(sync(a).phase, SyncPhase::idle);
        EXPECT_EQ(sync(b).phase, SyncPhase::idle);
        Library(b.root, nullptr, std::chrono::seconds(2))
            .updateMeta<SongMeta>(b.at(song), [](SongMeta& meta) { meta.bpm = MeterBPM(96); });
        // The studio has not synced since the change, so its next pass finds a newer record to
        // download. The tests build on exactly that state.
        EXPECT_EQ(sync(b).phase, SyncPhase::idle);
        return song;
    }
    // Both computers hold the laptop's tempo and the studio's key.
    void expectBothChanges(const SyncDevice& b, const std::string& song) {
        // The cast gives both pointers one type, without which the list in braces would not
        // compile. The record is read through Library and compared by field, since a merge need
        // not keep its bytes.
        for (const SyncDevice* d : {static_cast<const SyncDevice*>(&a), &b}) {
            const SongMeta stored = Library(d->root, nullptr, std::chrono::seconds(2))
                                        .readMeta<SongMeta>(d->at(song))
                                        .meta;
            EXPECT_EQ(stored.bpm, MeterBPM(96)) << d->name;
            EXPECT_EQ(stored.key, "E minor") << d->name;
        }
    }

    // A new sync for the device whose plan-key hook, which runs once the plan is made,
    // first lets another computer act, so that the commits meet records not planned for.
    void meanwhile(SyncDevice& d, std::function<void()> act) {
        // The hook must be copyable, and all copies must share the one act, hence the shared
        // pointer. The exchange empties it before the act runs, so a later pass, or a call from
        // within the act, finds nothing left to do.
        auto once = std::make_shared<std::function<void()>>(std::move(act));
        SyncHooks hooks = d.hooks();
        hooks.planKey = [once] {
            if (*once) std::exchange(*once, {})();
            // The same key the devices have otherwise, so that the replaced hook does not look
            // like a change of plan.
            return std::string("0/1000");
        };
        // The hooks go in through the constructor, so the device gets a new sync. It reads the
        // same library folder, so the notes stored there carry over.
        d.sync = std::make_unique<AppSync>(
            Library(d.root, nullptr, std::chrono::seconds(2)), std::string(testsupport::accountID),
            SyncClient(transport), std::move(hooks), d.name, [this] { return now(); });
    }
};

const std::string unreadableNotes =
    "Sync can't read its notes about this library, so it stopped instead of risking your songs.";

TEST_F(AppSyncTest, RunsOnlyOnTheAccountsOwnLibrary) {
    struct Case {
        std::string name;
        fs::path folder;
        std::string account;
    };
    const fs::path accounts = home / "Other" / "Cadrillo" / "Accounts";
    // Each case breaks one condition only. In the third the folder does match the account, and it
    // is the id itself that is turned down; in the last the account is right but the folder lies
    // one level too deep.
    const std::vector<Case> cases{
        {"a folder library", home / "Music" / "Cadrillwork", "acct-1"},
        {"another account's library", accounts / "acct-2" / "Library", "acct-1"},
        {"an id that may not name a folder", accounts / "a b" / "Library", "a b"},
        {"not the library folder itself", accounts / "acct-1" / "Library" / "Songs", "acct-1"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fs::create_directories(c.folder);
        try {
            // The check is made in the constructor, so a sync for a wrong folder never exists and
            // no pass has to be run to find out.
            AppSync sync(Library(c.folder, nullptr, std::chrono::seconds(2)), c.account,
                         SyncClient(transport), {});
            ADD_FAILURE() << "made a sync";
        } catch (const SyncError& error) {
            EXPECT_EQ(error.kind(), SyncError::Kind::notAccountLibrary);
        }
    }
}

TEST_F(AppSyncTest, AnotherAccountsNotesStopEveryPassAndAreNeverOverwritten) {
    a.notes().saveState({"acct-9", 7, {{"x.md", {1, std::string(64, 'a')}}}});
    const std::string stored = readFile(a.at(".sync/state.json"));
    // A file that would normally go up, so a pass that ran on past the account check would leave
    // traces in the pending notes or at the service.
    a.put("Tune.cwso/lyrics.md", "words");
    for (int pass = 0; pass < 2; ++pass) {
        const SyncStatusInfo info = sync(a);
        EXPECT_EQ(info.phase, SyncPhase::error);
        EXPECT_EQ(info.stoppedBecause, "This library belongs to another account.");
    }
    EXPECT_EQ(readFile(a.at(".sync/state.json")), stored);
    EXPECT_FALSE(fs::exists(a.at(".sync/pending.json")));
    // The account is compared before the feed is asked for, so the service hears nothing from a
    // library that is not this account's.
    EXPECT_EQ(server.count("GET", "/api/sync/changes"), 0u);
}

TEST_F(AppSyncTest, NotesThatCannotBeReadStopSyncWithoutWritingAnything) {
    writeFile(a.at(".sync/state.json"), "{not json");
    SyncStatusInfo info = sync(a);
    EXPECT_EQ(info.phase, SyncPhase::error);
    EXPECT_EQ(info.stoppedBecause, unreadableNotes);
    // The broken text is still there byte for byte: writing fresh notes over it would have
    // destroyed what could perhaps be mended.
    EXPECT_EQ(readFile(a.at(".sync/state.json")), "{not json");
    EXPECT_TRUE(log.contains("sync: sync stopped: <private>"));

    // Read again at the next pass: mended notes let it run.
    fs::remove(a.at(".sync/state.json"));
    // The same sync object runs again, so the failure was not remembered; with the file gone it
    // starts from empty notes.
    info = sync(a);
    EXPECT_EQ(info.phase, SyncPhase::idle);
    EXPECT_EQ(info.stoppedBecause, std::nullopt);
    ASSERT_TRUE(info.lastSyncedAt);
    EXPECT_EQ(*info.lastSyncedAt, now());

    // A library folder that is gone is no library to sync.
    SyncDevice gone = device("Gone");
    // Without this check a missing folder could pass for a library whose files were all deleted.
    // It gives the same message as notes that cannot be read.
    fs::remove_all(gone.root);
    EXPECT_EQ(sync(gone).stoppedBecause, unreadableNotes);
}

TEST_F(AppSyncTest, NotesWithoutAnAccountAreTakenForThisOne) {
    // Notes with no account must not be treated like those of a stranger. The pass goes ahead and
    // writes its own account into them.
    a.notes().saveState({std::nullopt, 0, {}});
    server.addRemote("Tune.cwso/lyrics.md", "words");
    EXPECT_EQ(sync(a).phase, SyncPhase::idle);
    const auto state = a.notes().loadState();
    ASSERT_TRUE(state);
    EXPECT_EQ(state->account, "acct-1");
    EXPECT_EQ(state->lastSeq, 1);
    EXPECT_EQ(a.get("Tune.cwso/lyrics.md"), "words");
}

TEST_F(AppSyncTest, APassThatChangesNothingWritesNoNotes) {
    a.put("Tune.cwso/lyrics.md", "words");
    server.addRemote("Other.cwso/lyrics.md", "theirs");
    ASSERT_EQ(sync(a).phase, SyncPhase::idle);
    // The first pass sends the lyrics, and the service lists that commit in its feed. The second
    // pass reads this echo and moves the position on, so only the third has nothing at all to
    // write.
    ASSERT_EQ(sync(a).phase, SyncPhase::idle);
    // A file replaced by a new one gets another inode, and one written in place gets another time,
    // so the pair shows either way of writing even if the content is the same.
    const auto identity = [&](const char* name) {
        struct stat st {};
        EXPECT_EQ(::stat(a.at(std::string(".sync/") + name).c_str(), &st), 0) << name;
        return std::pair<ino_t, long long>(st.st_ino,
                                           st.st_mtim.tv_nsec + st.st_mtim.tv_sec * 1000000000LL);
    };
    // The order matters: the checks below use before[0] for the state, before[1] for the refusals
    // and before[3] for the hashes.
    const std::vector<const char*> notes = {"state.json", "pending.json", "cloud-only.json",
                                            "hashes.json"};
    std::vector<std::pair<ino_t, long long>> before;
    for (const char* name : notes)
        before.push_back(identity(name));

    ASSERT_EQ(sync(a).phase, SyncPhase::idle);
    for (std::size_t k = 0; k < notes.size(); ++k)
        EXPECT_EQ(identity(notes[k]), before[k]) << notes[k];

    // A change is still written, and only what it touched.
    a.put("Tune.cwso/lyrics.md", "new words");
    ASSERT_EQ(sync(a).phase, SyncPhase::idle);
    EXPECT_NE(identity("state.json"), before[0]);
    EXPECT_NE(identity("hashes.json"), before[3]);
    // Nothing was refused or lifted, so this file is left alone although others were written in
    // the same pass.
    EXPECT_EQ(identity("pending.json"), before[1]);
    EXPECT_EQ(server.file("Tune.cwso/lyrics.md")->hash, syncHash("new words"));
}

// Every entry below ".sync", base copies and folders included, keeps its inode, time and
// size through idle passes, by the same sync and by a new one that reads the notes first.
TEST_F(AppSyncTest, IdlePassesLeaveEveryNoteAsItWas) {
    for (const char* name : {"lyrics.md", "chords.md", "song.json", "takes/Take 1.m4a"})
        a.put(std::string("Demos.cwpr/Tune.cwso/") + name, name);
    server.addRemote("Demos.cwpr/Other.cwso/lyrics.md", "theirs");
    ASSERT_EQ(sync(a).phase, SyncPhase::idle);
    // The second pass takes in the echo of the uploads; before that the notes would still change.
    ASSERT_EQ(sync(a).phase, SyncPhase::idle);
    using Identity = std::tuple<ino_t, long long, long long>;
    const auto snapshot = [&] {
        std::map<std::string, Identity> entries;
        const fs::path notes = a.at(".sync");
        for (const auto& entry : fs::recursive_directory_iterator(notes)) {
            struct stat st {};
            // lstat looks at the entry itself, so a link among the notes would be recorded as a
            // link and not as its target.
            EXPECT_EQ(::lstat(entry.path().c_str(), &st), 0);
            entries[fs::relative(entry.path(), notes).string()] = {
                st.st_ino, st.st_mtim.tv_sec * 1000000000LL + st.st_mtim.tv_nsec,
                static_cast<long long>(st.st_size)};
        }
        struct stat st {};
        EXPECT_EQ(::lstat(notes.c_str(), &st), 0);
        // The time of a folder changes when an entry is made, renamed or removed in it, so even a
        // temporary file that is gone again would show here.
        entries["."] = {st.st_ino, st.st_mtim.tv_sec * 1000000000LL + st.st_mtim.tv_nsec, 0};
        return entries;
    };
    const auto before = snapshot();
    // Without these two checks the comparison would also hold if base copies or hashes had never
    // been written.
    ASSERT_TRUE(before.contains("base/Demos.cwpr/Tune.cwso/lyrics.md"));
    ASSERT_TRUE(before.contains("hashes.json"));

    ASSERT_EQ(sync(a).phase, SyncPhase::idle);
    EXPECT_EQ(snapshot(), before);
    // A new sync has nothing in memory and must load the notes from disk. Reading them must not
    // end in writing them back.
    restart(a);
    ASSERT_EQ(sync(a).phase, SyncPhase::idle);
    EXPECT_EQ(snapshot(), before);
}

// Base copies are written beside the uploads: one that cannot be written is logged, and
// the upload it belongs to stands and is not sent again.
TEST_F(AppSyncTest, ABaseCopyThatCannotBeWrittenIsLoggedAndItsUploadStands) {
    a.put("Tune.cwso/lyrics.md", "words");
    a.put("Other.cwso/lyrics.md", "more words");
    // A file where the copy's folder must go.
    fs::create_directories(a.at(".sync/base"));
    // The base copy of the lyrics needs a folder of this name, which cannot be made while a file
    // has it. The copy for Other.cwso has a folder of its own and must still be written.
    a.put(".sync/base/Tune.cwso", "in the way");
    ASSERT_EQ(sync(a).phase, SyncPhase::idle);
    // The log keeps paths to itself.
    EXPECT_EQ(log.lines(), std::vector<std::string>{
                               "sync: writing the base copy of <private> failed: <private>"});
    EXPECT_EQ(server.file("Tune.cwso/lyrics.md")->hash, syncHash("words"));
    EXPECT_EQ(a.notes().readBase("Other.cwso/lyrics.md"), "more words");
    const auto commits = server.count("POST", "/api/sync/commit");
    // If the failed copy had undone the record of the upload, this pass would commit the lyrics a
    // second time.
    ASSERT_EQ(sync(a).phase, SyncPhase::idle);
    EXPECT_EQ(server.count("POST", "/api/sync/commit"), commits);
    EXPECT_TRUE(a.notes().loadPending().empty());
}

TEST_F(AppSyncTest, ABreakMidPassIsOfflineAndTheFeedIsReadAgain) {
    server.addRemote("Tune.cwso/chords.md", "C G");
    server.addRemote("Tune.cwso/lyrics.md", "words");
    server.addRemote("Tune.cwso/notes.md", "notes");
    // The files come down in path order: chords arrive, lyrics break, and notes are never reached.
    // The position stays at 0 even though one of the three changes was carried out.
    server.drop(blobPath("words"));
    EXPECT_EQ(sync(a).phase, SyncPhase::offline);
    EXPECT_EQ(a.get("Tune.cwso/chords.md"), "C G");
    EXPECT_FALSE(a.has("Tune.cwso/notes.md"));
    EXPECT_EQ(a.calls->changed, (std::vector<std::vector<std::string>>{{"Tune.cwso/chords.md"}}));
    EXPECT_EQ(storedLastSeq(a), 0);
    EXPECT_EQ(a.sync->lastSeq(), 0);

    // The drop worked for one request only, so this pass reads the feed from the start and gets to
    // its third and last entry.
    EXPECT_EQ(sync(a).phase, SyncPhase::idle);
    EXPECT_EQ(a.get("Tune.cwso/notes.md"), "notes");
    EXPECT_EQ(storedLastSeq(a), 3);
}

TEST_F(AppSyncTest, TwoRefusalsOfTheSignInAreSignedOut) {
    server.failWith("/api/sync/changes", 401, 2);
    EXPECT_EQ(sync(a).phase, SyncPhase::signedOut);
    // The first 401 leads to one more try, and the second ends the pass; there is no third.
    EXPECT_EQ(server.count("GET", "/api/sync/changes"), 2u);
}

TEST_F(AppSyncTest, UnsafePathsFromTheServiceAreLoggedAndSkipped) {
    const std::vector<std::string> unsafe{".sync/state.json", ".SYNC/pending.json",
                                          "Tune.cwso/../../outside.md", "/etc/outside.md",
                                          "Tune.cwso\\lyrics.md"};
    for (const auto& path : unsafe)
        server.addRemote(path, "from the service");
    // One good path after the five bad ones shows that the pass skips them and does not stop. The
    // stored position of 6 counts all of them, so they are not read and logged again each time.
    server.addRemote("Tune.cwso/lyrics.md", "words");
    EXPECT_EQ(sync(a).phase, SyncPhase::idle);
    const auto lines = log.lines();
    EXPECT_EQ(std::count(lines.begin(), lines.end(), unsafeLine),
              static_cast<std::ptrdiff_t>(unsafe.size()));
    EXPECT_EQ(a.tree(),
              (std::map<std::string, std::string>{{"Tune.cwso/lyrics.md", syncHash("words")}}));
    EXPECT_FALSE(fs::exists(home / "Studio" / "Cadrillo" / "Accounts" / "outside.md"));
    EXPECT_FALSE(a.notes().loadPending().size());
    EXPECT_EQ(storedLastSeq(a), 6);
}

TEST_F(AppSyncTest, ARequestDuringAPassOwesExactlyOneMorePass) {
    server.stall("/api/sync/changes");
    SyncStatusInfo first;
    std::thread running([&] { first = a.sync->runPasses(); });
    // Until the request has arrived the thread may not have begun its pass, and one of the calls
    // below could then become the running pass itself.
    server.waitUntilReceived("GET", "/api/sync/changes");
    // These calls return at once with the running pass's phase. All three together owe one more
    // pass, which makes two reads of the feed and not four.
    for (int request = 0; request < 3; ++request)
        EXPECT_EQ(a.sync->runPasses().phase, SyncPhase::syncing);
    server.releaseStalled();
    // first is written on the other thread, so it may be read only after the join.
    running.join();
    EXPECT_EQ(first.phase, SyncPhase::idle);
    EXPECT_EQ(server.count("GET", "/api/sync/changes"), 2u);
}

TEST_F(AppSyncTest, AStopEndsThePassAsIdleWithTheFeedUnread) {
    std::stop_source stop;
    // The stop comes from a hook inside the pass, so it always falls before the scan. A stop is
    // not a fault, which is why the phase is idle.
    a.calls->duringBeforeScan = [&] { stop.request_stop(); };
    server.addRemote("Tune.cwso/lyrics.md", "words");
    EXPECT_EQ(sync(a, stop.get_token()).phase, SyncPhase::idle);
    EXPECT_FALSE(a.has("Tune.cwso/lyrics.md"));
    // Reading on to the end would have stored 1, and the file that was not fetched would never be
    // offered again.
    EXPECT_EQ(storedLastSeq(a), 0);
}

TEST_F(AppSyncTest, ArrivalsAreToldAtMostEveryThreeSecondsWhileFilesComeDown) {
    struct Case {
        std::string name;
        std::int64_t secondsPerRead;        // the pass reads the clock once after each file
        std::vector<std::size_t> arriving;  // files on their way at each notice
        std::vector<std::size_t> changed;   // paths in each change notice, in any order
    };
    // With one second a file, three seconds have passed only after the third, hence a single
    // notice on the way. With three seconds a file each one is due: 2, 1 and 0 left. The change
    // notices hold all paths so far, so they grow 1, 2, 3, and the closing one names all 3 again.
    const std::vector<Case> cases{
        {"time stands still: the plan's arrivals, what is left, then none", 0, {3, 0, 0}, {3}},
        {"a second a file: one notice after the third", 1, {3, 0, 0, 0}, {3, 3}},
        {"three seconds a file: a notice after each", 3, {3, 2, 1, 0, 0, 0}, {1, 2, 3, 3}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case has its own folder, so every pass finds three files it has not seen.
        for (const std::string name : {"a", "b", "c"})
            server.addRemote(c.name + "/" + name + ".md", c.name + name);
        a.calls->arriving.clear();
        a.calls->changed.clear();
        secondsPerRead = c.secondsPerRead;
        EXPECT_EQ(sync(a).phase, SyncPhase::idle);
        // Set back so that later reads of the clock, outside the pass, do not move it.
        secondsPerRead = 0;
        std::vector<std::size_t> arriving;
        for (const auto& files : a.calls->arriving)
            arriving.push_back(files.paths().size());
        EXPECT_EQ(arriving, c.arriving);
        std::vector<std::size_t> changed;
        for (const auto& notice : a.calls->changed)
            changed.push_back(notice.size());
        // Sorted because only the sizes of the notices matter here, not the order they were kept
        // in.
        std::sort(changed.begin(), changed.end());
        EXPECT_EQ(changed, c.changed);
    }
}

TEST_F(AppSyncTest, AnEmptiedFolderDeletesNothingOnTheService) {
    a.put("Tune.cwso/lyrics.md", "words");
    a.put("Tune.cwso/chords.md", "C G");
    EXPECT_EQ(sync(a).phase, SyncPhase::idle);
    // This was the only package, so the library is now empty. That looks the same as a folder that
    // was lost or not yet filled, and must not be sent as deletions.
    a.remove("Tune.cwso");
    server.addRemote("Other.cwso/notes.md", "notes");
    server.clearRequests();
    EXPECT_EQ(sync(a).phase, SyncPhase::idle);
    EXPECT_EQ(server.count("POST", "/api/sync/commit"), 0u);
    EXPECT_FALSE(server.file("Tune.cwso/lyrics.md")->deleted);
    // The pass still did the rest of its work: holding back deletions does not stop downloads.
    EXPECT_EQ(a.get("Other.cwso/notes.md"), "notes");
}

TEST_F(AppSyncTest, ChangesOfAPathThatCannotBeReadAreHeldBack) {
    // Two names of one folder that are the same in NFC: sync touches neither.
    a.put("Tune.cwso/Caf\xC3\xA9.md", "composed");
    a.put("Tune.cwso/Cafe\xCC\x81.md", "decomposed");
    server.addRemote("Tune.cwso/Caf\xC3\xA9.md", "from the service");
    server.addRemote("Tune.cwso/lyrics.md", "words");
    const SyncStatusInfo info = sync(a);
    EXPECT_EQ(info.phase, SyncPhase::idle);
    EXPECT_TRUE(info.unreadable.contains("Tune.cwso/Caf\xC3\xA9.md"));
    EXPECT_EQ(a.get("Tune.cwso/Caf\xC3\xA9.md"), "composed");
    EXPECT_EQ(a.get("Tune.cwso/lyrics.md"), "words");
    // The lyrics arrived, but the change to the other path was not carried out. Staying at 0 lets
    // it come again once the two names no longer meet.
    EXPECT_EQ(storedLastSeq(a), 0);
}

TEST_F(AppSyncTest, FailedUploadsWaitLongerEachTimeAndThePassGoesOn) {
    a.put("Tune.cwso/lyrics.md", "words");
    server.addRemote("Other.cwso/notes.md", "notes");
    constexpr int failures = 8;
    server.failWith(blobPath("words"), 400, failures);
    // The wait doubles from 30 s with each failure: the sixth gives 960. The seventh would give
    // 1920 and is cut to the ceiling of 1800, where it stays.
    const std::vector<std::int64_t> waits{30, 60, 120, 240, 480, 960, 1800, 1800};
    for (int n = 1; n <= failures; ++n) {
        SCOPED_TRACE(n);
        const std::size_t sent = server.count("PUT", blobPath("words"));
        EXPECT_EQ(sync(a).phase, SyncPhase::idle);
        EXPECT_EQ(server.count("PUT", blobPath("words")), sent + 1);
        const auto wait = std::chrono::seconds(waits[static_cast<std::size_t>(n - 1)]);
        EXPECT_EQ(a.sync->uploadRetry("Tune.cwso/lyrics.md"),
                  (AppSync::UploadRetry{n, now() + wait}));
        // Not a moment before its time.
        clockSeconds += wait.count() - 1;
        EXPECT_EQ(sync(a).phase, SyncPhase::idle);
        EXPECT_EQ(server.count("PUT", blobPath("words")), sent + 1);
        clockSeconds += 1;
    }
    // The failing upload held nothing else back.
    EXPECT_EQ(storedLastSeq(a), 1);
    EXPECT_EQ(a.get("Other.cwso/notes.md"), "notes");
    EXPECT_TRUE(log.contains("sync: <private> failed: <private>"));

    // The planned failures are used up, so the ninth try succeeds and takes the retry entry with
    // it; a later failure would begin at 30 s again.
    EXPECT_EQ(sync(a).phase, SyncPhase::idle);
    EXPECT_EQ(a.sync->uploadRetry("Tune.cwso/lyrics.md"), std::nullopt);
    EXPECT_EQ(server.file("Tune.cwso/lyrics.md")->hash, syncHash("words"));
}

TEST_F(AppSyncTest, ASpaceRefusalWaitsForTheAccountsPlanToChange) {
    // The text has 5 bytes and there is room for 3.
    server.setSpaceLeft(3);
    a.put("Tune.cwso/lyrics.md", "words");
    SyncStatusInfo info = sync(a);
    EXPECT_EQ(info.refused, (std::map<std::string, std::string>{{"Tune.cwso/lyrics.md", "space"}}));
    EXPECT_EQ(a.calls->spaceRefused, 1);
    EXPECT_EQ(a.notes().loadPending().at("Tune.cwso/lyrics.md"),
              (SyncPending{"space", syncHash("words"), 5, "text", "0/1000", std::nullopt}));

    server.clearRequests();
    // The file is still listed as refused, but the noted key equals the pass's "0/1000", so it is
    // neither sent nor reported to the hook a second time.
    EXPECT_EQ(sync(a).refused.size(), 1u);
    EXPECT_EQ(server.count("PUT", blobPath("words")), 0u);
    EXPECT_EQ(a.calls->spaceRefused, 1);

    server.setSpaceLeft(std::nullopt);
    // More room alone would not be noticed here, since the refusal is tied to the key. Only the
    // new key makes the pass try the file again.
    a.calls->planKey = "0/2000";
    info = sync(a);
    EXPECT_TRUE(info.refused.empty());
    EXPECT_EQ(server.count("PUT", blobPath("words")), 1u);
}

TEST_F(AppSyncTest, AFileAtTheSizeLimitIsRefusedHereAndNeverSent) {
    fs::create_directories(a.at("Tune.cwso/parts"));
    {
        // Sparse: the size without the disk space.
        const int file = ::open(a.at("Tune.cwso/parts/Huge.mid").c_str(), O_CREAT | O_WRONLY, 0644);
        ASSERT_GE(file, 0);
        // The length is the limit itself, which is already refused. With a limit of 200,000,001
        // the largest file that goes up has 200,000,000 bytes.
        ASSERT_EQ(::ftruncate(file, AppSync::uploadLimit), 0);
        ::close(file);
    }
    for (int pass = 0; pass < 2; ++pass) {
        const SyncStatusInfo info = sync(a);
        EXPECT_EQ(info.refused,
                  (std::map<std::string, std::string>{{"Tune.cwso/parts/Huge.mid", "too-big"}}));
    }
    // With no other file to send there is nothing left to ask about, so even the question which
    // contents are missing is not put to the service.
    EXPECT_EQ(server.count("POST", "/api/sync/missing"), 0u);
    EXPECT_EQ(server.count("POST", "/api/sync/commit"), 0u);
    EXPECT_EQ(a.notes().loadPending().at("Tune.cwso/parts/Huge.mid").size, 200'000'001);
}

TEST_F(AppSyncTest, ARemoteNameTooLongForThisFileSystemIsRefusedAndTheFeedMovesOn) {
    // File names on the usual Linux file systems end at 255 bytes, so 300 cannot be created. The
    // three cases are a text, a recording and a folder on the way to a file.
    const std::string longName = "Tune.cwso/" + std::string(300, 'n') + ".md";
    const std::string longTake = "Tune.cwso/takes/" + std::string(300, 't') + ".m4a";
    const std::string longFolder = "Tune.cwso/" + std::string(300, 'f') + "/notes.md";
    server.addRemote(longName, "too long a name");
    server.addRemote(longTake, "audio", "audio");
    server.addRemote(longFolder, "in a folder too long");
    const RemoteFile last = server.addRemote("Tune.cwso/lyrics.md", "words");
    const std::map<std::string, std::string> refused{{longName, "cannot-write-here"},
                                                     {longTake, "cannot-write-here"},
                                                     {longFolder, "cannot-write-here"}};
    passesRefuseAndReachTheFeedsEnd(refused, last.seq);
    EXPECT_EQ(a.get("Tune.cwso/lyrics.md"), "words");
    // Fetched once: the next pass does not read the feed or the content again.
    EXPECT_EQ(server.count("GET", blobPath("too long a name")), 1u);
    // A recording is normally noted as still in the cloud and fetched later. This one can never be
    // written, so it must not wait there and be tried in every run.
    EXPECT_TRUE(a.sync->cloudOnly().empty());

    // Kept in the notes: after a restart the status still names them.
    restart(a);
    EXPECT_EQ(sync(a).refused, refused);
}

TEST_F(AppSyncTest, ARemotePathThroughALinkHereIsRefusedOnceAndTheFeedMovesOn) {
    // Links inside the library, to a folder and a file outside it and to a folder inside it.
    const fs::path outside = a.root.parent_path() / "Outside";
    fs::create_directories(outside / "Folder");
    writeFile(outside / "file.md", "kept");
    fs::create_directories(a.at("Real.cwso"));
    fs::create_directory_symlink(outside / "Folder", a.at("Away.cwso"));
    fs::create_directories(a.at("Tune.cwso"));
    fs::create_symlink(outside / "file.md", a.at("Tune.cwso/notes.md"));
    // This link stays inside the library and is refused all the same: writing through it would
    // make one file appear under two paths.
    fs::create_directory_symlink(a.at("Real.cwso"), a.at("Twin.cwso"));
    const std::vector<std::string> throughLinks{"Away.cwso/lyrics.md", "Tune.cwso/notes.md",
                                                "Twin.cwso/lyrics.md", "Away.cwso/takes/t.m4a"};
    std::map<std::string, std::string> refused;
    for (const auto& path : throughLinks) {
        // Each content names its path, so the blobs differ and the requests can be counted for
        // every path separately.
        server.addRemote(path, "from " + path, path.ends_with(".m4a") ? "audio" : "text");
        refused[path] = "cannot-write-here";
    }
    const RemoteFile last = server.addRemote("Real.cwso/lyrics.md", "words");
    passesRefuseAndReachTheFeedsEnd(refused, last.seq);
    EXPECT_EQ(a.get("Real.cwso/lyrics.md"), "words");
    // At most one, because the link may be met before the content is fetched or only when it is to
    // be written. What counts is that the second pass does not fetch it again.
    for (const auto& path : throughLinks)
        EXPECT_LE(server.count("GET", blobPath("from " + path)), 1u) << path;
    // Nothing was written through a link.
    EXPECT_EQ(readFile(outside / "file.md"), "kept");
    EXPECT_TRUE(fs::is_empty(outside / "Folder"));
    EXPECT_FALSE(fs::exists(a.at("Real.cwso/takes")));
}

TEST_F(AppSyncTest, ConflictsOfACommitAreSettledWithTheServicesRecord) {
    struct Case {
        std::string name;
        std::string path;
        std::string theirs;
        int kept;
    };
    const std::vector<Case> cases{
        {"the same content: agreed without a merge", "Same.cwso/lyrics.md", "one\n", 0},
        {"other content: merged, the service's text wins", "Other.cwso/lyrics.md", "theirs\n", 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::int64_t keptBefore = a.sync->info().keptBoth;
        a.put(c.path, "one\n");
        // The plan saw no record on the service, so the commit goes without a base and meets the
        // one added in between.
        meanwhile(a, [&] { server.addRemote(c.path, c.theirs); });
        server.clearRequests();
        EXPECT_EQ(sync(a).phase, SyncPhase::idle);
        EXPECT_EQ(a.get(c.path), c.theirs);
        EXPECT_EQ(a.sync->info().keptBoth - keptBefore, c.kept);
        // With equal hashes the service's version is simply noted, and its content is never
        // fetched. Only the merge has to read their text.
        EXPECT_EQ(server.count("GET", blobPath(c.theirs)), c.kept ? 1u : 0u);
        EXPECT_EQ(a.notes().loadState()->files.at(c.path), (SyncedFile{1, syncHash(c.theirs)}));
        // The record keeps version 1 in both cases: neither the agreement nor the merge commits
        // over the service's text at this path.
        EXPECT_EQ(server.file(c.path)->version, 1);
    }
}

TEST_F(AppSyncTest, AnEditMeetingADeleteOnTheServiceGoesUpOnTopOfIt) {
    SyncDevice b = device("Laptop");
    a.put("Tune.cwso/lyrics.md", "one\n");
    // The second file keeps the laptop's library from being empty after the removal below, since
    // an emptied folder sends no deletions.
    a.put("Tune.cwso/chords.md", "C G\n");
    EXPECT_EQ(sync(a).phase, SyncPhase::idle);
    EXPECT_EQ(sync(b).phase, SyncPhase::idle);
    a.put("Tune.cwso/lyrics.md", "one\ntwo\n");
    meanwhile(a, [&] {
        b.remove("Tune.cwso/lyrics.md");
        sync(b);
    });
    EXPECT_EQ(sync(a).phase, SyncPhase::idle);
    // Two for the first uploads, one for the laptop's deletion, one from the studio that meets the
    // conflict, and its second try on top of the deletion.
    EXPECT_EQ(server.count("POST", "/api/sync/commit"), 5u);
    const auto record = server.file("Tune.cwso/lyrics.md");
    ASSERT_TRUE(record);
    EXPECT_FALSE(record->deleted);
    // Version 1 is the first text, 2 the deletion and 3 the edit. The edit follows the deletion as
    // its successor and does not start a new history.
    EXPECT_EQ(record->version, 3);
    EXPECT_EQ(sync(b).phase, SyncPhase::idle);
    EXPECT_EQ(b.get("Tune.cwso/lyrics.md"), "one\ntwo\n");
}

// A file changed after the scan goes up at the next pass, with what it holds then, never
// with the hash the scan found: a text that is read to go up, and a recording the service
// holds already, which goes up as its record alone.
TEST_F(AppSyncTest, AFileChangedAfterTheScanGoesUpAtTheNextPass) {
    const std::string text = "Demos.cwpr/Tune.cwso/lyrics.md";
    const std::string take = "Demos.cwpr/Tune.cwso/takes/Take 1.m4a";
    a.put(text, "first words");
    a.put(take, "the take");
    // The service now holds these bytes under another path, so the recording here would go up as a
    // record without being read. That leaves the file's stamp as the only sign of a change after
    // the scan.
    server.addRemote("Demos.cwpr/Old.cwso/takes/Take 1.m4a", "the take", "audio");
    meanwhile(a, [&] {
        a.put(text, "second words, longer");
        a.put(take, "the take, trimmed again");
    });
    EXPECT_EQ(sync(a).phase, SyncPhase::idle);
    // Neither file has a record yet: a commit with the scan's hash would have named content that
    // is no longer on this computer.
    EXPECT_FALSE(server.file(text));
    EXPECT_FALSE(server.file(take));

    EXPECT_EQ(sync(a).phase, SyncPhase::idle);
    ASSERT_TRUE(server.file(text));
    EXPECT_EQ(server.file(text)->hash, syncHash("second words, longer"));
    ASSERT_TRUE(server.file(take));
    EXPECT_EQ(server.file(take)->hash, syncHash("the take, trimmed again"));
    EXPECT_EQ(server.blob(syncHash("the take, trimmed again")), "the take, trimmed again");
}

// The pass after one where everything settled learns from the library's change watch
// where to look: each change here still goes up at the next pass, and a folder where
// nothing changed is not even opened (a refusal of every open of it counts them). The
// pass after one that sent something reads the service's echo of it, which looks at
// every package folder: each case starts after it.
TEST_F(AppSyncTest, EachChangeHereGoesUpAtTheNextPassWhichOpensOnlyWhereItHappened) {
    a.put("Demos.cwpr/Tune.cwso/lyrics.md", "words");
    a.put("Demos.cwpr/Tune.cwso/chords.md", "Am F");
    a.put("Demos.cwpr/Other.cwso/lyrics.md", "other words");
    a.put("Demos.cwpr/Other.cwso/takes/Take 1.m4a", "the take");
    a.put("Loose.cwso/lyrics.md", "loose");
    // No case changes anything in this folder, though one adds a file right beside it. That one
    // shows that looking into a package does not mean opening all that is below it.
    const std::string untouched = "Demos.cwpr/Other.cwso/takes";
    struct Case {
        std::string name;
        std::function<void()> change;
        std::vector<std::string> sent;
        std::vector<std::string> deleted;
    };
    const std::vector<Case> cases{
        {"nothing changed", [] {}, {}, {}},
        {"a file changed",
         [&] { a.put("Demos.cwpr/Tune.cwso/lyrics.md", "new words"); },
         {"Demos.cwpr/Tune.cwso/lyrics.md"},
         {}},
        {"a file added",
         [&] { a.put("Demos.cwpr/Other.cwso/notes.md", "a note"); },
         {"Demos.cwpr/Other.cwso/notes.md"},
         {}},
        {"a file deleted",
         [&] { a.remove("Demos.cwpr/Tune.cwso/chords.md"); },
         {},
         {"Demos.cwpr/Tune.cwso/chords.md"}},
        {"a file renamed",
         [&] { a.rename("Loose.cwso/lyrics.md", "Loose.cwso/words.md"); },
         {"Loose.cwso/words.md"},
         {"Loose.cwso/lyrics.md"}},
        {"a file in new nested folders",
         [&] { a.put("New.cwpr/Song.cwso/takes/Take 1.m4a", "a new take"); },
         {"New.cwpr/Song.cwso/takes/Take 1.m4a"},
         {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The first of these passes sends the files put above or reads the last case's echo, and
        // the second leaves everything settled, from where the watch can be relied on.
        ASSERT_EQ(sync(a).phase, SyncPhase::idle);
        ASSERT_EQ(sync(a).phase, SyncPhase::idle);
        // Set only after the settling passes, which look at every folder and would run into it,
        // and before the change, so that it covers the whole pass that follows.
        testsupport::OpenRefusal refusal(a.at(untouched));
        ASSERT_TRUE(refusal.active()) << "fanotify cannot refuse opens here (it needs root)";
        c.change();
        ASSERT_EQ(sync(a).phase, SyncPhase::idle);
        EXPECT_EQ(refusal.refused(), 0);
        for (const auto& path : c.sent) {
            const auto record = server.file(path);
            ASSERT_TRUE(record) << path;
            EXPECT_FALSE(record->deleted) << path;
            EXPECT_EQ(record->hash, syncHash(a.get(path))) << path;
        }
        for (const auto& path : c.deleted) {
            const auto record = server.file(path);
            // A deletion may leave a record marked as deleted or none at all; either is right.
            EXPECT_TRUE(!record || record->deleted) << path;
        }
    }
}

// A package is recognised by the id in its record when its folder has a new name. The two records
// here have different ids, so two songs can be moved in one test without being taken for each
// other.
const std::string songRecord =
    R"({"id":"6F9619FF-8B86-D011-B42D-00C04FC964FF","title":"Tune","bpm":120})";
const std::string otherRecord =
    R"({"id":"0E9A7C1B-2D33-4C4E-9F00-0A1B2C3D4E5F","title":"Other","bpm":90})";

TEST_F(AppSyncTest, ARecordChangedHereWhileItsDownloadIsUnderwayKeepsBothChanges) {
    SyncDevice b = device("Laptop");
    const std::string song = tempoChangedOnTheLaptop(b);
    // The studio's pass has read the record and planned the download when the studio
    // itself changes the record.
    meanwhile(a, [&] {
        // Made through Library, as the app changes a record, and after the plan was made. A
        // download that wrote over the file without looking again would lose the key.
        Library(a.root, nullptr, std::chrono::seconds(2))
            .updateMeta<SongMeta>(a.at(song), [](SongMeta& meta) { meta.key = "E minor"; });
    });
    // Two rounds, so that what the studio sends reaches the laptop and anything the laptop sends
    // in return gets back before the two are compared.
    for (SyncDevice* d : {&a, &b, &a, &b})
        EXPECT_EQ(sync(*d).phase, SyncPhase::idle);
    expectBothChanges(b, song);
}

TEST_F(AppSyncTest, ADownloadWaitsForARecordChangeUnderwayHereAndBothChangesSurvive) {
    SyncDevice b = device("Laptop");
    const std::string song = tempoChangedOnTheLaptop(b);
    // The studio's record change, on a thread of its own, has read the record and holds
    // it, as a change does from its read to its write, all through the studio's next pass.
    std::promise<void> holding, finish;
    std::thread change;
    meanwhile(a, [&] {
        // A promise gives its future only once, which is enough because meanwhile runs its act a
        // single time. The thread owns that future, while the other names are used by reference
        // and live until the join.
        change = std::thread([&, done = finish.get_future()] {
            Library studio(a.root, nullptr, std::chrono::seconds(2));
            const auto held = studio.lockForUpdate(a.at(song + "/song.json"));
            // Read under the lock and before the laptop's tempo has arrived. If the download were
            // written now, the write below would put the old tempo back.
            SongMeta meta = studio.readMeta<SongMeta>(a.at(song)).meta;
            holding.set_value();
            done.wait();
            meta.key = "E minor";
            studio.writeMeta(meta, a.at(song));
        });
        // The pass goes on only when the lock is held; otherwise the download could be finished
        // before the change had begun.
        holding.get_future().wait();
    });
    // The phase is not checked, because this pass may end without the record. It does have to
    // return while the lock is held, as the change is released only afterwards.
    sync(a);
    finish.set_value();
    change.join();

    for (SyncDevice* d : {&a, &b, &a, &b})
        sync(*d);
    expectBothChanges(b, song);
}

TEST_F(AppSyncTest, PackageMovesMeetingATakenNameAreNotMade) {
    struct Song {
        std::string folder;
        std::string record;
        std::string renamed;
    };
    struct Case {
        std::string name;
        std::vector<Song> songs;
        // This file belongs to the receiving computer alone, so moving the package onto that
        // folder would mix the two or lose one.
        std::string takenHere;  // a file of this computer's own in a new folder name
        std::string cameTheLongWay;
    };
    // In the second case the move of One succeeds before that of Two is stopped. Its lyrics are
    // then checked at the new name, where they must have come by download, as the finished move
    // was taken back.
    const std::vector<Case> cases{
        {"the new name is taken",
         {{"P.cwpr/Tune.cwso", songRecord, "P.cwpr/Song.cwso"}},
         "P.cwpr/Song.cwso/notes.md",
         "P.cwpr/Song.cwso/lyrics.md"},
        // The moves go in path order: the first is made, then undone.
        {"the second of two is taken",
         {{"Q.cwpr/One.cwso", songRecord, "Q.cwpr/A One.cwso"},
          {"Q.cwpr/Two.cwso", otherRecord, "Q.cwpr/B Two.cwso"}},
         "Q.cwpr/B Two.cwso/notes.md",
         "Q.cwpr/A One.cwso/lyrics.md"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SyncDevice b = device("Laptop " + c.name);
        for (const auto& song : c.songs) {
            a.put(song.folder + "/song.json", song.record);
            // The text names the new folder, so it is different for every song and its downloads
            // can be counted by content.
            a.put(song.folder + "/lyrics.md", "words of " + song.renamed + "\n");
        }
        EXPECT_EQ(sync(a).phase, SyncPhase::idle);
        EXPECT_EQ(sync(b).phase, SyncPhase::idle);
        for (const auto& song : c.songs)
            a.rename(song.folder, song.renamed);
        EXPECT_EQ(sync(a).phase, SyncPhase::idle);
        // Put there after the studio has sent the renames and before the laptop hears of them, so
        // the laptop finds the name taken when it wants to follow.
        b.put(c.takenHere, "mine\n");

        EXPECT_EQ(sync(b).phase, SyncPhase::idle);
        EXPECT_TRUE(log.contains("sync: following a package by id failed: <private>"));
        // Without the moves the files came down again, and nothing of either was lost.
        const std::string words = a.get(c.cameTheLongWay);
        // Only the laptop downloads this text: once under the old name and once more under the new
        // one. Had the move been made, the second GET would not have been needed.
        EXPECT_EQ(server.count("GET", blobPath(words)), 2u);
        EXPECT_EQ(b.get(c.cameTheLongWay), words);
        EXPECT_EQ(b.get(c.takenHere), "mine\n");
        // The old folders are gone although no move was made, since their files are listed as
        // deleted in the feed.
        for (const auto& song : c.songs)
            EXPECT_FALSE(b.has(song.folder));
    }
}

TEST_F(AppSyncTest, MovedPathsFollowTheFirstMoveThatHoldsThem) {
    // The narrower move stands first on purpose. A path below Tune.cwso takes it and stops there,
    // so it stays in Demos.cwpr and is not carried on to "Old Demos.cwpr" by the second.
    const std::vector<PackageMove> moves{{"Demos.cwpr/Tune.cwso", "Demos.cwpr/New.cwso"},
                                         {"Demos.cwpr", "Old Demos.cwpr"}};
    // A move holds a path only if the match ends at a slash or at the path's end. So Tune.cwso2 is
    // passed over by the first move and taken by the second, and Demos.cwprx is held by neither
    // and comes back unchanged.
    const std::vector<std::pair<std::string, std::string>> cases{
        {"Demos.cwpr/Tune.cwso", "Demos.cwpr/New.cwso"},
        {"Demos.cwpr/Tune.cwso/lyrics.md", "Demos.cwpr/New.cwso/lyrics.md"},
        {"Demos.cwpr/Tune.cwso2/lyrics.md", "Old Demos.cwpr/Tune.cwso2/lyrics.md"},
        {"Demos.cwprx/a.md", "Demos.cwprx/a.md"},
        {"Demos.cwpr", "Old Demos.cwpr"},
    };
    for (const auto& [path, moved] : cases)
        EXPECT_EQ(AppSync::movedPath(path, moves), moved) << path;
}

}  // namespace
}  // namespace cadrillo
