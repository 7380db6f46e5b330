/*
 * Checks the copies kept beside a library for times when its files can't be reached: where they
 * lie, the manifest that records them, stale marks, the slow window and the sync plan. The first
 * tests drive OfflineCopies alone. The later ones go through a Library sharing it, where a write
 * also stores a copy and a read may be answered from one. Time comes from a clock moved by hand,
 * so spans of 5 and 30 seconds pass at once. What reached the disk is checked by opening a second
 * OfflineCopies on the same folder.
 */
#include <fcntl.h>

#include <chrono>

#include <gtest/gtest.h>

#include "core/library/CoordinatedFile.h"
#include "core/library/FileFacts.h"
#include "core/library/Library.h"
#include "core/library/LibraryError.h"
#include "core/library/OfflineCopies.h"
#include "core/library/tests/OtherProcessLock.h"
#include "core/model/JSONValue.h"
#include "core/testing/TestNames.h"

using namespace cadrillo;
using Kind = OfflineSyncAction::Kind;

namespace {

// A clock the test moves by hand.
struct ManualClock {
    // Held by shared pointer because the function from clock() is stored elsewhere: advancing the
    // time here has to show there too.
    std::shared_ptr<Date> time =
        std::make_shared<Date>(std::chrono::sys_days{std::chrono::year{2026} / 1 / 1});
    OfflineCopies::Clock clock() const {
        return [t = time] { return *t; };
    }
    // Can be const because it changes the date pointed to, not the pointer.
    void advance(std::chrono::milliseconds by) const { *time += by; }
    Date now() const { return *time; }
};

Date atMilliseconds(std::int64_t ms) {
    return Date(std::chrono::milliseconds(ms));
}

// A library in dir/lib with its copies in dir/copies.
struct OfflineLibrary {
    // The members are initialised in this order, and it matters: the copies need the folder and
    // the clock, and the library needs the copies.
    TempDir dir;
    ManualClock clock;
    std::shared_ptr<OfflineCopies> copies =
        std::make_shared<OfflineCopies>(dir / "copies", 100ms, clock.clock());
    // The comma expression creates the folder first and then yields its path, so the root exists
    // when the library is constructed.
    Library library{(fs::create_directories(dir / "lib"), dir / "lib"), copies, 100ms};
    fs::path lib(const fs::path& p) const { return library.root() / p; }
};

}  // namespace

TEST(OfflineCopies, CopyLocations) {
    const OfflineCopies copies("/c", 1s);
    // The suffix is added to the whole name instead of replacing the extension, so "Take 1.WAV"
    // and "Take 1.mp3" would get separate copies. Other files keep their names.
    EXPECT_EQ(copies.fileURL("P.cwpr/S.cwso/takes/Take 1.WAV"),
              fs::path("/c/files/P.cwpr/S.cwso/takes/Take 1.WAV.small.m4a"));
    EXPECT_EQ(copies.fileURL("P.cwpr/S.cwso/lyrics.md"),
              fs::path("/c/files/P.cwpr/S.cwso/lyrics.md"));
    for (const char* audio : {"a.m4a", "a.WAV", "a.aif", "a.AIFF", "a.mp3", "a.caf", "a.aac"})
        EXPECT_TRUE(OfflineCopies::isAudio(audio)) << audio;
    // The last extension decides: "a.m4a.json" is not audio, and "m4a" has no extension at all.
    for (const char* other : {"a.md", "m4a", "a.m4a.json", "a.mid"})
        EXPECT_FALSE(OfflineCopies::isAudio(other)) << other;
}

TEST(OfflineCopies, RootKeyIsFNV1aOfTheStandardizedPath) {
    EXPECT_EQ(OfflineCopies::rootKey("/abc"), "3744599CB46E12BA");
    // Different spellings of one folder must share a key, so a trailing slash is dropped and ".."
    // is folded before hashing; the next line's path counts as /abc/def.
    EXPECT_EQ(OfflineCopies::rootKey("/abc/"), "3744599CB46E12BA");
    EXPECT_EQ(OfflineCopies::rootKey("/abc/x/../def"), "EB4FDFF37729A0AE");
}

TEST(OfflineCopies, ManifestRoundTripsAndBadManifestsLoadEmpty) {
    TempDir dir;
    {
        OfflineCopies copies(dir.path(), 1s);
        copies.recordEntry("A.cwpr/B.cwso/song.json", 2048, atMilliseconds(1000));
        copies.recordEntry("a.md", 1, atMilliseconds(1'700'000'000'123));
        copies.saveManifest();
    }
    const JSONValue saved = JSONValue::parse(readFile(dir / "manifest.json"));
    // Dates are stored as whole milliseconds beside the size, under the path relative to the
    // library. The second entry shows that the value needs more than 32 bits.
    EXPECT_EQ(saved,
              JSONValue(JSONObject{
                  {"A.cwpr/B.cwso/song.json", JSONObject{{"modified", 1000}, {"size", 2048}}},
                  {"a.md", JSONObject{{"modified", 1'700'000'000'123LL}, {"size", 1}}},
              }));
    EXPECT_EQ(OfflineCopies(dir.path(), 1s).state().entries.size(), 2u);

    // One malformed entry empties the whole manifest: in the first row "a" is fine, but "b" lacks
    // a size and neither is kept. Unusable keys are dropped one by one instead, so the last row
    // keeps "ok/x" out of four.
    const struct {
        const char* manifest;
        std::size_t entries;
    } cases[] = {
        {R"({"a":{"modified":1,"size":2},"b":{"modified":1}})", 0},
        {R"({"a":{"modified":1,"size":"2"}})", 0},
        {R"({"a":{"modified":1.5,"size":2}})", 0},
        {R"(["a"])", 0},
        {"not json", 0},
        // Keys that would lead out of the copies folder count as missing.
        {R"({"../../x":{"modified":1,"size":2},"/etc/x":{"modified":1,"size":2},"a//b":{"modified":1,"size":2},"ok/x":{"modified":1,"size":2}})",
         1},
    };
    for (const auto& c : cases) {
        writeFile(dir / "manifest.json", c.manifest);
        EXPECT_EQ(OfflineCopies(dir.path(), 1s).state().entries.size(), c.entries) << c.manifest;
    }
    fs::remove(dir / "manifest.json");
    EXPECT_TRUE(OfflineCopies(dir.path(), 1s).state().entries.empty());
}

TEST(OfflineCopies, StoreKeepsTheNewestCopy) {
    TempDir dir;
    OfflineCopies copies(dir.path(), 1s);
    copies.store("new", "s/lyrics.md", 3, atMilliseconds(5000));
    EXPECT_EQ(readFile(dir / "files" / "s" / "lyrics.md"), "new");
    copies.markStale("s/lyrics.md");
    // 4000 is older than the recorded 5000, so the call changes nothing: the bytes stay and so
    // does the stale mark.
    copies.store("old", "s/lyrics.md", 3, atMilliseconds(4000));
    EXPECT_EQ(readFile(dir / "files" / "s" / "lyrics.md"), "new");
    EXPECT_TRUE(copies.stalePaths().contains("s/lyrics.md"));
    // An equal date is enough to replace the copy, and that also clears the mark.
    copies.store("again", "s/lyrics.md", 5, atMilliseconds(5000));
    EXPECT_EQ(readFile(dir / "files" / "s" / "lyrics.md"), "again");
    EXPECT_FALSE(copies.stalePaths().contains("s/lyrics.md"));
    EXPECT_EQ(copies.state().entries.at("s/lyrics.md"), (OfflineCopies::Entry{5, 5000}));

    EXPECT_EQ(copies.currentCopyURL("s/lyrics.md", 5, atMilliseconds(5000)),
              dir / "files" / "s" / "lyrics.md");
    // Size and date must both match for a copy to count as current; copyURL on the next line asks
    // for neither.
    EXPECT_EQ(copies.currentCopyURL("s/lyrics.md", 4, atMilliseconds(5000)), std::nullopt);
    EXPECT_EQ(copies.copyURL("s/lyrics.md"), dir / "files" / "s" / "lyrics.md");
    // The entry is still recorded, but both lookups also need the file itself to be there.
    fs::remove(dir / "files" / "s" / "lyrics.md");
    EXPECT_EQ(copies.currentCopyURL("s/lyrics.md", 5, atMilliseconds(5000)), std::nullopt);
    EXPECT_EQ(copies.copyURL("s/lyrics.md"), std::nullopt);

    // A copy that cannot be written is forgotten.
    writeFile(dir / "files" / "blocked", "a file where a folder should be");
    copies.recordEntry("blocked/x.md", 1, atMilliseconds(1));
    // The plain file named "blocked" stands where a folder is needed, so the write fails. The
    // entry recorded before has to go too, or it would vouch for a copy that doesn't exist.
    copies.store("x", "blocked/x.md", 1, atMilliseconds(2));
    EXPECT_FALSE(copies.state().entries.contains("blocked/x.md"));
}

TEST(OfflineCopies, RemoveCopyForgetsEverythingUnderThePath) {
    TempDir dir;
    OfflineCopies copies(dir.path(), 1s);
    copies.store("x", "A.cwpr/x.md", 1, atMilliseconds(1));
    copies.store("z", "A.cwpr/y/z.m4a", 1, atMilliseconds(1));
    // Begins with the same letters as A.cwpr but is another folder, so removal has to match whole
    // components.
    copies.store("k", "A.cwpr2/x.md", 1, atMilliseconds(1));
    copies.store("t", "T/take.wav", 1, atMilliseconds(1));
    copies.markStale("A.cwpr/x.md");
    copies.markStale("A.cwpr2/x.md");
    copies.removeCopy("A.cwpr");
    // Named by its library path, although the copy on disk is take.wav.small.m4a; removal has to
    // map the name just as storing does.
    copies.removeCopy("T/take.wav");
    const auto state = copies.state();
    EXPECT_EQ(state.entries.size(), 1u);
    EXPECT_TRUE(state.entries.contains("A.cwpr2/x.md"));
    EXPECT_EQ(state.stale, std::set<std::string>{"A.cwpr2/x.md"});
    EXPECT_FALSE(fs::exists(dir / "files" / "A.cwpr"));
    EXPECT_FALSE(fs::exists(dir / "files" / "T" / "take.wav.small.m4a"));
    EXPECT_TRUE(fs::exists(dir / "files" / "A.cwpr2" / "x.md"));
    // The manifest was saved with what is left.
    EXPECT_EQ(OfflineCopies(dir.path(), 1s).state().entries, state.entries);
}

TEST(OfflineCopies, SlowWindowAndManifestSaveInterval) {
    TempDir dir;
    OfflineCopies copies(dir.path(), 1s);
    const Date t0 = atMilliseconds(1'000'000);
    EXPECT_FALSE(copies.isSlow(t0));
    copies.markSlow(t0);
    // The window lasts 30 seconds and leaves out its end: still slow at 29.999, no longer at 30.
    EXPECT_TRUE(copies.isSlow(t0 + 29'999ms));
    EXPECT_FALSE(copies.isSlow(t0 + 30s));
    // A second mark starts the window anew, here until t0 + 40s, so 39 seconds is still within it.
    copies.markSlow(t0 + 10s);
    EXPECT_TRUE(copies.isSlow(t0 + 39s));

    // The first call saves at once and starts the five-second interval. Deleting the manifest
    // afterwards makes its return the sign of another save: none at 4.9 seconds, one at 5.
    copies.saveManifestIfDue(t0);
    EXPECT_TRUE(fs::exists(dir / "manifest.json"));
    fs::remove(dir / "manifest.json");
    copies.saveManifestIfDue(t0 + 4'900ms);
    EXPECT_FALSE(fs::exists(dir / "manifest.json"));
    copies.saveManifestIfDue(t0 + 5s);
    EXPECT_TRUE(fs::exists(dir / "manifest.json"));
}

TEST(OfflineCopies, Plans) {
    TempDir dir;
    OfflineCopies copies(dir.path(), 1s);
    copies.recordEntry("b", 1, atMilliseconds(1));
    copies.recordEntry("a/c", 1, atMilliseconds(1));
    copies.recordEntry("a", 1, atMilliseconds(1));
    // With no files listed, every recorded copy is to be removed, sorted by path and not in the
    // order recorded.
    EXPECT_EQ(copies.plan({}),
              (std::vector<OfflineSyncAction>{
                  {Kind::remove, "a"}, {Kind::remove, "a/c"}, {Kind::remove, "b"}}));

    OfflineCopies other(dir / "other", 1s);
    other.recordEntry("current.md", 10, atMilliseconds(7));
    other.recordEntry("cloud.md", 10, atMilliseconds(7));
    other.recordEntry("changed.md", 10, atMilliseconds(7));
    other.recordEntry("gone.md", 10, atMilliseconds(7));
    // cloud.md is not on this computer, so it is downloaded even though its date matches the
    // entry. current.md matches in size and date and needs nothing, while changed.md has size 11
    // against a recorded 10. gone.md has an entry but isn't listed, and removals come after the
    // other actions.
    const std::vector<OfflineFileState> files = {
        {"x.mp3", 5, atMilliseconds(1), true},       {"x.md", 5, atMilliseconds(1), true},
        {"cloud.md", -1, atMilliseconds(7), false},  {"current.md", 10, atMilliseconds(7), true},
        {"changed.md", 11, atMilliseconds(7), true},
    };
    EXPECT_EQ(other.plan(files), (std::vector<OfflineSyncAction>{{Kind::encode, "x.mp3"},
                                                                 {Kind::copy, "x.md"},
                                                                 {Kind::download, "cloud.md"},
                                                                 {Kind::copy, "changed.md"},
                                                                 {Kind::remove, "gone.md"}}));
}

TEST(OfflineCopies, ReadsServeCurrentCopiesWithoutTouchingTheFile) {
    OfflineLibrary o;
    // Writing through the library stores the copy along with the file, so the two agree in size
    // and date.
    o.library.writeData("{\"v\":1}", o.lib("song.json"));
    EXPECT_EQ(readFile(o.dir / "copies" / "files" / "song.json"), "{\"v\":1}");
    // Set by hand, to show that serving a current copy clears the mark.
    o.copies->markStale("song.json");
    // The file is locked elsewhere, yet its current copy answers at once.
    testsupport::OtherProcessLock lock(o.lib("song.json"), F_WRLCK);
    EXPECT_EQ(o.library.readData(o.lib("song.json")), "{\"v\":1}");
    EXPECT_TRUE(o.copies->stalePaths().empty());
    // Not marked slow, so the read didn't run into a time-out on the lock.
    EXPECT_FALSE(o.copies->isSlow(o.clock.now()));
}

TEST(OfflineCopies, AfterATimeOutCopiesAreServedForThirtySecondsAndStaleFilesAreNotOverwritten) {
    OfflineLibrary o;
    const fs::path song = o.lib("S.cwso/song.json");
    fs::create_directories(song.parent_path());
    o.library.writeData("{\"title\":\"Mine\"}", song);

    // Another device's newer version arrives, but its file stays locked.
    const std::string theirs = "{\"title\":\"Theirs, newer\"}";
    // Written past the library, so the copy still holds the old text. The new text is longer, so
    // the sizes differ even if both writes got the same file time.
    writeFile(song, theirs);
    testsupport::OtherProcessLock lock(song, F_WRLCK);

    // The wait for the lock runs out and the older copy is returned. The time-out starts the slow
    // window, and the path is marked stale because the copy no longer matches the file.
    EXPECT_EQ(o.library.readData(song), "{\"title\":\"Mine\"}");
    EXPECT_TRUE(o.copies->isSlow(o.clock.now()));
    EXPECT_EQ(o.copies->stalePaths(), std::set<std::string>{"S.cwso/song.json"});

    // Within the window the copy comes back without waiting.
    o.clock.advance(29s);
    // Only 29 of the 30 seconds have passed. This read must not extend the window, or the check
    // after the next advance would still find it open.
    EXPECT_EQ(o.library.readData(song), "{\"title\":\"Mine\"}");

    // An edit made on the old copy is refused and the newer file stays as it is.
    try {
        o.library.writeData("{\"title\":\"Edited\"}", song);
        ADD_FAILURE() << "a stale file was overwritten";
    } catch (const LibraryError& e) {
        EXPECT_EQ(e, LibraryError::outOfDate("song.json"));
        EXPECT_STREQ(e.what(),
                     "\u201Csong.json\u201D changed on another device and hasn't reached this one "
                     "yet, so this "
                     "change wasn't saved over it. Try again once it has synced here.");
    }
    // Writing text is refused in the same way as writing data, so the mark can't be passed by
    // using the other call.
    EXPECT_THROW(o.library.writeText("x", "song.json", song.parent_path()), LibraryError);
    // From here on the library can read the file again, once the window is over.
    lock.releaseLock();
    EXPECT_EQ(readFile(song), theirs);

    // After the window the file is read again, a fresh copy taken and the mark cleared.
    o.clock.advance(2s);
    // 29 and 2 seconds make 31 since the time-out, just past the window.
    EXPECT_FALSE(o.copies->isSlow(o.clock.now()));
    EXPECT_EQ(o.library.readData(song), theirs);
    EXPECT_TRUE(o.copies->stalePaths().empty());
    EXPECT_EQ(readFile(o.dir / "copies" / "files" / "S.cwso" / "song.json"), theirs);
    // The same edit as before now goes through, because the read above cleared the mark.
    o.library.writeData("{\"title\":\"Edited\"}", song);
    EXPECT_EQ(readFile(song), "{\"title\":\"Edited\"}");
}

TEST(OfflineCopies, AForcedWriteGoesOverAStalePathAndClearsIt) {
    OfflineLibrary o;
    o.library.writeData("a", o.lib("notes.md"));
    // File and copy still agree here, so it is the mark alone that makes the next write fail.
    o.copies->markStale("notes.md");
    EXPECT_THROW(o.library.writeData("b", o.lib("notes.md")), LibraryError);
    EXPECT_EQ(readFile(o.lib("notes.md")), "a");
    // The last argument forces the write; the copy is then as new as the file, so the mark goes.
    o.library.writeData("b", o.lib("notes.md"), true);
    EXPECT_EQ(readFile(o.lib("notes.md")), "b");
    EXPECT_TRUE(o.copies->stalePaths().empty());
}

TEST(OfflineCopies, AFileThatIsGoneIsNotServedFromItsCopyButAPlaceholderIs) {
    OfflineLibrary o;
    o.library.writeData("text", o.lib("gone.md"));
    o.library.writeData("text", o.lib("cloud.md"));
    // Removed past the library, so the copy and its entry are still there when the read is
    // refused.
    fs::remove(o.lib("gone.md"));
    EXPECT_THROW(o.library.readData(o.lib("gone.md")), fs::filesystem_error);
    fs::remove(o.lib("cloud.md"));
    // The placeholder says that the file still exists but its content isn't here, so the copy
    // answers. The path is marked stale because the copy couldn't be compared with the file.
    writeFile(o.lib(".cloud.md.icloud"), "");
    EXPECT_EQ(o.library.readData(o.lib("cloud.md")), "text");
    EXPECT_EQ(o.copies->stalePaths(), std::set<std::string>{"cloud.md"});
}

TEST(OfflineCopies, AudioAndFilesOutsideTheLibraryAreNeverCopied) {
    OfflineLibrary o;
    // The capital extension must count as audio here too.
    writeFile(o.lib("take.M4A"), "audio");
    writeFile(o.dir / "outside.md", "outside");
    EXPECT_EQ(o.library.readData(o.lib("take.M4A")), "audio");
    EXPECT_EQ(o.library.readData(o.dir / "outside.md"), "outside");
    o.library.writeData("audio2", o.lib("take.M4A"));
    EXPECT_TRUE(o.copies->state().entries.empty());
    // Neither the reads nor the audio write may even create the folder for copies.
    EXPECT_FALSE(fs::exists(o.dir / "copies" / "files"));
}

TEST(OfflineCopies, ReadsAndWritesSaveTheManifestAtMostEveryFiveSeconds) {
    OfflineLibrary o;
    o.library.writeData("1", o.lib("a.md"));
    o.library.writeData("2", o.lib("b.md"));
    // The first write saved the manifest at once. The second came within the same interval, so
    // b.md is recorded in memory but not yet on disk.
    EXPECT_EQ(OfflineCopies(o.dir / "copies", 1s).state().entries.size(), 1u);
    o.clock.advance(5s);
    EXPECT_EQ(o.library.readData(o.lib("b.md")), "2");  // current copy: nothing new to save
    writeFile(o.lib("c.md"), "3");
    // This read stores a new copy, and the interval is over, so the manifest is saved with a.md,
    // b.md and c.md together.
    EXPECT_EQ(o.library.readData(o.lib("c.md")), "3");
    EXPECT_EQ(OfflineCopies(o.dir / "copies", 1s).state().entries.size(), 3u);
}

TEST(OfflineCopies, RefreshStoresAFreshCopyAndNeverThrows) {
    OfflineLibrary o;
    writeFile(o.lib("S/lyrics.md"), "la la");
    // The file was written past the library, so it has no copy until this call reads it.
    OfflineCopies::refresh(o.library, "S/lyrics.md");
    EXPECT_EQ(readFile(o.dir / "copies" / "files" / "S" / "lyrics.md"), "la la");
    // The failed read is swallowed and leaves no entry behind.
    OfflineCopies::refresh(o.library, "S/missing.md");
    EXPECT_FALSE(o.copies->state().entries.contains("S/missing.md"));
    // A library without copies must be accepted as well; the call simply has to return without
    // throwing.
    OfflineCopies::refresh(Library(o.lib(""), nullptr, 1s), "S/lyrics.md");
}
