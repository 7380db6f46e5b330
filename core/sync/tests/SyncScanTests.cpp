/*
 * Runs the library scan on real temporary folders and checks what it reports. A scan walks the
 * folder and gives each file a size, a time in milliseconds and a hash, taken from the cached
 * stamp when size and time still match. It also takes in the agreed state and the list of
 * cloud-only files, to tell placeholders from real content. What it could not read is reported
 * apart, so that a missing entry is not mistaken for a deleted file. Some tests refuse opens
 * through fanotify to prove whether a file was read.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>

#include "core/sync/SyncHash.h"
#include "core/sync/SyncScan.h"
#include "core/sync/SyncStore.h"
#include "core/sync/tests/OpenRefusal.h"
#include "core/sync/tests/SyncFixtures.h"

using namespace cadrillo;
using testsupport::setModified;
namespace fs = std::filesystem;

namespace {

// Each test names just the inputs it is about; the others stay empty.
SyncScan scan(const testsupport::SyncLibrary& lib, const SyncHashes& hashes = {},
              const std::map<std::string, SyncedFile>& synced = {},
              const std::map<std::string, SyncCloudOnly>& cloudOnly = {}) {
    return SyncScan::scan(lib.library, hashes, synced, cloudOnly);
}

// As long as a real SHA-256 in hex. Where it turns up in a result, the hash was taken over from
// the cache, the state or the cloud list and not computed from the file.
const std::string fakeHash(64, 'f');

}  // namespace

TEST(SyncHash, LowerCaseSHA256) {
    EXPECT_EQ(syncHash(""), "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
    EXPECT_EQ(emptySyncHash(), syncHash(""));
    EXPECT_EQ(syncHash("abc"), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
}

TEST(SyncScan, DescribesLibraryFilesOnly) {
    testsupport::SyncLibrary lib;
    lib.put("P.cwpr/S.cwso/lyrics.md", "la la\n");
    lib.put("P.cwpr/S.cwso/takes/Take 1.m4a", "audio");
    lib.put(".sync/state.json", "{}");
    lib.put("x/.sync/notes.md", "deeper notes folders are library content");
    lib.put(".DS_Store", "x");
    lib.put(".cadrillo.lock", "/run/user/0/app.cadrillo.Cadrillo/sign-in");
    lib.put("P.cwpr/.song.json.0F8E2C4A-1B3D-4E5F-9A0B-1C2D3E4F5A6B.tmp", "x");
    lib.put("P.cwpr/.history/lyrics/v.md", "old");
    // The targets exist and are readable, so the links are left out for being links and not for
    // leading nowhere.
    testsupport::writeFile(lib.outside / "secret.md", "outside");
    fs::create_symlink(lib.outside / "secret.md", lib.at("link.md"));
    fs::create_symlink(lib.outside.path(), lib.at("linked folder"));
    // 123,500,000 nanoseconds are 123.5 milliseconds, which rounds up: the entry and the stamp
    // below both end in 124.
    setModified(lib.at("P.cwpr/S.cwso/lyrics.md"), 1'700'000'000, 123'500'000);

    const SyncScan result = scan(lib);
    std::map<std::string, std::string> described;
    for (const auto& [path, entry] : result.entries)
        described[path] = entry.hash;
    EXPECT_EQ(described,
              (std::map<std::string, std::string>{
                  {"P.cwpr/.history/lyrics/v.md", syncHash("old")},
                  {"P.cwpr/S.cwso/lyrics.md", syncHash("la la\n")},
                  {"P.cwpr/S.cwso/takes/Take 1.m4a", syncHash("audio")},
                  {"x/.sync/notes.md", syncHash("deeper notes folders are library content")},
              }));
    const auto& lyrics = result.entries.at("P.cwpr/S.cwso/lyrics.md");
    EXPECT_EQ(lyrics, (SyncLocalEntry{"P.cwpr/S.cwso/lyrics.md", 6, 1'700'000'000'124,
                                      syncHash("la la\n"), false}));
    EXPECT_EQ(result.hashes.at("P.cwpr/S.cwso/lyrics.md"),
              (SyncHashStamp{6, 1'700'000'000'124, syncHash("la la\n")}));
    // Each described file has a stamp for the next scan, and nothing skipped has one.
    EXPECT_EQ(result.hashes.size(), result.entries.size());
    EXPECT_TRUE(result.unreadable.empty());
    EXPECT_TRUE(result.unreadableFolders.empty());
    EXPECT_EQ(result.localFiles().size(), 4u);
}

// Files kept under a decomposed name are keyed in NFC; two names that differ only in
// their form are both held back.
TEST(SyncScan, NamesInNFCAndTwinsHeldBack) {
    testsupport::SyncLibrary lib;
    lib.put("Cafe\xCC\x81.cwso/lyrics.md", "x");
    // These two names differ in bytes but are one path in NFC. Neither can be chosen over the
    // other, so the path is listed as unreadable.
    lib.put("S.cwso/\xC3\xA9.md", "composed");
    lib.put("S.cwso/e\xCC\x81.md", "decomposed");
    // Here the folders are the twins. The whole folder is held back, although a.md and b.md would
    // not clash with each other.
    lib.put("T\xC3\xA9.cwso/a.md", "1");
    lib.put("Te\xCC\x81.cwso/b.md", "2");
    const SyncScan result = scan(lib);
    EXPECT_TRUE(result.entries.contains("Caf\xC3\xA9.cwso/lyrics.md"));
    EXPECT_EQ(result.entries.size(), 1u);
    EXPECT_EQ(result.unreadable.at("S.cwso/\xC3\xA9.md"), twinNameReason);
    EXPECT_EQ(result.unreadableFolders, std::set<std::string>{"T\xC3\xA9.cwso"});
    EXPECT_TRUE(result.isUnreadable("T\xC3\xA9.cwso/a.md"));
}

// The cache spares reading a file whose size and time are those of its stamp: the file
// here cannot even be opened, and is still described from its stamp.
TEST(SyncScan, MatchingStampIsNotReadAgain) {
    testsupport::SyncLibrary lib;
    lib.put("S.cwso/lyrics.md", "one");
    setModified(lib.at("S.cwso/lyrics.md"), 1'700'000'000, 0);
    // The stamp matches the file in size, 3 bytes, and in time, but carries a made-up hash, which
    // shows when the cache was used.
    const SyncHashes cache{{"S.cwso/lyrics.md", {3, 1'700'000'000'000, fakeHash}}};

    // Changed content under the same stamp: the cached hash stands.
    lib.put("S.cwso/lyrics.md", "two");
    // Writing gave the file a new time, so the old one is set again. "two" is as long as "one", so
    // the whole stamp matches.
    setModified(lib.at("S.cwso/lyrics.md"), 1'700'000'000, 0);
    EXPECT_EQ(scan(lib, cache).entries.at("S.cwso/lyrics.md").hash, fakeHash);

    testsupport::OpenRefusal refusal(lib.at("S.cwso/lyrics.md"));
    ASSERT_TRUE(refusal.active()) << "fanotify cannot refuse opens here (it needs root)";
    // Less than half a millisecond later: the same stamp, still no read.
    setModified(lib.at("S.cwso/lyrics.md"), 1'700'000'000, 400'000);
    // 0.4 milliseconds round down, so the time is again the one in the stamp.
    const SyncScan cached = scan(lib, cache);
    // Not one open was tried, so the result cannot come from a failed read that fell back on the
    // cache.
    EXPECT_EQ(refusal.refused(), 0);
    EXPECT_EQ(cached.entries.at("S.cwso/lyrics.md"),
              (SyncLocalEntry{"S.cwso/lyrics.md", 3, 1'700'000'000'000, fakeHash, false}));
    EXPECT_EQ(cached.hashes.at("S.cwso/lyrics.md"), cache.at("S.cwso/lyrics.md"));

    // A whole millisecond later the file is read again, which here fails.
    setModified(lib.at("S.cwso/lyrics.md"), 1'700'000'000, 1'000'000);
    // The old hash must not stand in for content that could not be checked: entry and stamp both
    // go. The path is listed as unreadable instead, since to the planner a missing file means a
    // deletion.
    const SyncScan changed = scan(lib, cache);
    EXPECT_GE(refusal.refused(), 1);
    EXPECT_FALSE(changed.entries.contains("S.cwso/lyrics.md"));
    EXPECT_FALSE(changed.hashes.contains("S.cwso/lyrics.md"));
    EXPECT_TRUE(changed.unreadable.contains("S.cwso/lyrics.md"));
}

TEST(SyncScan, ChangedTimeHashesAgainAndGoneFilesLeaveTheCache) {
    testsupport::SyncLibrary lib;
    lib.put("a.md", "same");
    setModified(lib.at("a.md"), 1'700'000'000, 0);
    // The size, 4, still fits; just the time will be one millisecond later, and that alone makes
    // the stamp worthless. The second stamp belongs to a file that does not exist and must not be
    // carried along.
    const SyncHashes cache{{"a.md", {4, 1'700'000'000'000, fakeHash}},
                           {"gone.md", {1, 1, fakeHash}}};
    setModified(lib.at("a.md"), 1'700'000'000, 1'000'000);
    const SyncScan result = scan(lib, cache);
    EXPECT_EQ(result.entries.at("a.md").hash, syncHash("same"));
    EXPECT_EQ(result.hashes.at("a.md"), (SyncHashStamp{4, 1'700'000'000'001, syncHash("same")}));
    EXPECT_FALSE(result.hashes.contains("gone.md"));
}

TEST(SyncScan, CloudOnlyPlaceholders) {
    testsupport::SyncLibrary lib;
    lib.put("S.cwso/takes/Take 1.m4a", "");
    lib.put("S.cwso/takes/Take 2.m4a", "arrived");
    // Both recordings are listed as kept in the cloud. Take 1 is empty on disk, so it is a
    // placeholder and gets the listed hash and size. Take 2 has content, and exactly the 7 bytes
    // listed, yet it counts as a real file and is hashed.
    const std::map<std::string, SyncCloudOnly> cloudOnly{
        {"S.cwso/takes/Take 1.m4a", {fakeHash, 5'000'000}},
        {"S.cwso/takes/Take 2.m4a", {fakeHash, 7}}};
    const SyncScan result = scan(lib, {}, {}, cloudOnly);
    const auto& placeholder = result.entries.at("S.cwso/takes/Take 1.m4a");
    EXPECT_TRUE(placeholder.absent);
    EXPECT_EQ(placeholder.size, 5'000'000);
    EXPECT_EQ(placeholder.hash, fakeHash);
    EXPECT_EQ(result.entries.at("S.cwso/takes/Take 2.m4a"),
              (SyncLocalEntry{"S.cwso/takes/Take 2.m4a", 7,
                              result.entries.at("S.cwso/takes/Take 2.m4a").modifiedMs,
                              syncHash("arrived"), false}));
    EXPECT_EQ(result.notPlaceholders, std::set<std::string>{"S.cwso/takes/Take 2.m4a"});
    // No stamp for a placeholder: its hash was not computed from what is on disk.
    EXPECT_FALSE(result.hashes.contains("S.cwso/takes/Take 1.m4a"));

    // With opening refused, Take 2 cannot be hashed. It must still be reported as no placeholder,
    // which its being non-empty already shows.
    testsupport::OpenRefusal refusal(lib.at("S.cwso/takes/Take 2.m4a"));
    ASSERT_TRUE(refusal.active()) << "fanotify cannot refuse opens here (it needs root)";
    const SyncScan failed = scan(lib, {}, {}, cloudOnly);
    EXPECT_EQ(failed.unreadable.at("S.cwso/takes/Take 2.m4a"), cantBeReadReason);
    EXPECT_TRUE(failed.notPlaceholders.contains("S.cwso/takes/Take 2.m4a"));
}

TEST(SyncScan, EmptyRecordingsWithAnAgreedContentArePlaceholders) {
    testsupport::SyncLibrary lib;
    lib.put("S.cwso/takes/Take 1.wav", "");
    lib.put("S.cwso/takes/Take 2.wav", "");
    lib.put("S.cwso/notes.md", "");
    // A file is restored as a placeholder when it is empty, is a recording, and its agreed content
    // was not empty. Take 2 was agreed as empty, and notes.md is a text, where emptying it is a
    // real edit; both keep the hash of nothing.
    const std::map<std::string, SyncedFile> synced{
        {"S.cwso/takes/Take 1.wav", {4, fakeHash}},
        {"S.cwso/takes/Take 2.wav", {2, emptySyncHash()}},
        {"S.cwso/notes.md", {3, fakeHash}}};
    const SyncScan result = scan(lib, {}, synced);
    EXPECT_EQ(result.restoredPlaceholders,
              (std::map<std::string, SyncedFile>{{"S.cwso/takes/Take 1.wav", {4, fakeHash}}}));
    const auto& restored = result.entries.at("S.cwso/takes/Take 1.wav");
    EXPECT_TRUE(restored.absent);
    EXPECT_EQ(restored.hash, fakeHash);
    // The agreed state holds a version and a hash but no size, so the size on disk remains.
    EXPECT_EQ(restored.size, 0);
    for (const char* path : {"S.cwso/takes/Take 2.wav", "S.cwso/notes.md"}) {
        EXPECT_FALSE(result.entries.at(path).absent) << path;
        EXPECT_EQ(result.entries.at(path).hash, emptySyncHash()) << path;
    }
}

TEST(SyncScan, UnreadableFolders) {
    SyncScan result;
    // Filled in by hand to test the lookups alone. A folder covers itself and what lies below it;
    // "songs2" shares the letters but not the slash, so it is outside.
    result.unreadableFolders = {"songs"};
    EXPECT_TRUE(result.isInUnreadableFolder("songs"));
    EXPECT_TRUE(result.isInUnreadableFolder("songs/a.md"));
    EXPECT_FALSE(result.isInUnreadableFolder("songs2/a.md"));
    // Having an entry does not help: a path in an unreadable folder still counts as unreadable.
    result.entries["songs/a.md"] = {"songs/a.md", 1, 1, fakeHash, false};
    EXPECT_TRUE(result.isUnreadable("songs/a.md"));
    result.unreadable["b.md"] = "can't be read";
    EXPECT_TRUE(result.isUnreadable("b.md"));
    EXPECT_FALSE(result.isUnreadable("c.md"));
    // The empty name is the library folder itself and covers every path in it, even c.md, which
    // was fine a moment ago.
    result.unreadableFolders = {""};
    EXPECT_TRUE(result.isUnreadable("c.md"));

    // A library folder that cannot be opened is unreadable as a whole.
    testsupport::SyncLibrary lib;
    // With the root gone the scan must report it as unreadable. Empty entries alone would look as
    // if each file had been deleted.
    fs::remove_all(lib.library.root());
    const SyncScan gone = scan(lib);
    EXPECT_EQ(gone.unreadableFolders, std::set<std::string>{""});
    EXPECT_TRUE(gone.entries.empty());
}

// A folder the walk cannot open is reported, and the walk goes on.
TEST(SyncScan, FolderThatCannotBeOpened) {
    testsupport::SyncLibrary lib;
    lib.put("locked/a.md", "a");
    lib.put("open/b.md", "b");
    testsupport::OpenRefusal refusal(lib.at("locked"));
    ASSERT_TRUE(refusal.active()) << "fanotify cannot refuse opens here (it needs root)";
    const SyncScan result = scan(lib);
    // The folder is reported once by its own name; the file inside was not seen and is not listed.
    EXPECT_EQ(result.unreadableFolders, std::set<std::string>{"locked"});
    EXPECT_TRUE(result.entries.contains("open/b.md"));
}
