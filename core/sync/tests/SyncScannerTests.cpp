// The scan kept between passes: brought up to date from the folders inotify says changed,
// it must always equal a full walk's, and a pass where nothing changed lists nothing.

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "core/sync/SyncHash.h"
#include "core/sync/SyncScan.h"
#include "core/sync/tests/SyncFixtures.h"

using namespace cadrillo;
namespace fs = std::filesystem;

namespace {

// Stands in the last test for a hash the real file does not have, so an entry described again can
// be told from one left as it was written.
const std::string fakeHash(64, 'f');

// A small library, and what a pass gives its scan besides.
struct Shelf {
    testsupport::SyncLibrary lib;
    // The cache of one pass is the start of the next: the scanner updates it in place, where the
    // static full walk returns its own in the result.
    SyncHashes hashes;
    std::map<std::string, SyncedFile> synced;
    std::map<std::string, SyncCloudOnly> cloudOnly;

    // Outside .sync this makes six folders: the root, Demos.cwpr, Tune.cwso, its takes, Other.cwso
    // and Loose.cwso. The bounds on foldersListed() below rest on that count.
    Shelf() {
        lib.put("Demos.cwpr/project.json", "{}");
        lib.put("Demos.cwpr/Tune.cwso/song.json", "{\"title\":\"Tune\"}");
        lib.put("Demos.cwpr/Tune.cwso/lyrics.md", "la la\n");
        lib.put("Demos.cwpr/Tune.cwso/takes/Take 1.m4a", "audio");
        lib.put("Demos.cwpr/Other.cwso/lyrics.md", "other words\n");
        lib.put("Loose.cwso/lyrics.md", "loose\n");
        // With .sync there from the start, a test can write notes into it without adding a name to
        // the root folder.
        lib.put(".sync/state.json", "{}");
    }

    // The kept scan brought up to date and given back, after it was checked against a full
    // walk with the same cache.
    SyncScan next(SyncScanner& scanner) {
        // Copied before the scan, which changes hashes. A full walk begun from the updated cache
        // would find nothing new to hash, and hashesChanged could not be compared.
        const SyncHashes cache = hashes;
        SyncScan kept = scanner.scan(lib.library, hashes, synced, cloudOnly);
        SyncScan full = SyncScan::scan(lib.library, cache, synced, cloudOnly);
        EXPECT_EQ(hashes, full.hashes);
        EXPECT_EQ(kept.hashesChanged, full.hashesChanged);
        // The kept scan carries no cache of its own, so the full one's is emptied once compared.
        // hashesChanged is levelled too, so that a mismatch already reported above does not fail
        // the whole comparison again.
        full.hashes = {};
        full.hashesChanged = kept.hashesChanged;
        EXPECT_EQ(kept, full);
        // No path is named as touched, since the scan goes back as it came. Without this call the
        // next scan would be a full walk, as the case "the scan not given back" shows.
        scanner.keep(kept, {});
        return kept;
    }

    // The stream is a temporary, closed at the end of the statement, so the bytes are on disk
    // before the caller's next scan.
    void append(const std::string& path, std::string_view bytes) const {
        std::ofstream(lib.at(path), std::ios::app) << bytes;
    }
};

// gtest makes a new object for each test, so cache, records and notes start empty. The table tests
// make a further Shelf for each case.
class SyncScannerTest : public ::testing::Test, public Shelf {};

// The first pass has nothing kept and must walk all six folders. The idle pass runs twice, to show
// that an idle pass leaves the scanner fit for another.
TEST_F(SyncScannerTest, APassWhereNothingChangedListsNothing) {
    SyncScanner scanner;
    next(scanner);
    EXPECT_TRUE(scanner.walkedAll());
    EXPECT_GT(scanner.foldersListed(), 4u);
    for (int pass = 0; pass < 2; ++pass) {
        next(scanner);
        EXPECT_FALSE(scanner.walkedAll());
        EXPECT_EQ(scanner.foldersListed(), 0u);
        EXPECT_TRUE(scanner.changedPaths().empty());
    }
    // The notes the pass writes are not the library's.
    lib.put(".sync/hashes.json", "{}");
    // This adds folders below .sync, not just a file. If the scanner took them for changes, each
    // pass would give the next one work by saving its own notes.
    lib.put(".sync/base/Loose.cwso/lyrics.md", "loose\n");
    next(scanner);
    EXPECT_EQ(scanner.foldersListed(), 0u);
}

// Each case takes a first full scan, makes one change and scans again. The comparison with a full
// walk happens inside next(); the checks here add that the scanner got there without walking
// everything.
TEST_F(SyncScannerTest, TheNextScanFindsEachChangeByListingOnlyWhereItHappened) {
    struct Case {
        std::string name;
        std::function<void(Shelf&)> change;
        // A path the change leaves described, or "" for none.
        std::string found;
        // A path that must no longer be described, or "" for none.
        std::string gone;
    };
    const std::vector<Case> cases{
        {"a file changed", [](auto& t) { t.append("Demos.cwpr/Tune.cwso/lyrics.md", "more\n"); },
         "Demos.cwpr/Tune.cwso/lyrics.md", ""},
        {"a file changed by another program",
         [](auto& t) {
             // std::system returns once the shell has ended, so the write is complete before the
             // next scan. The quotes keep a path with spaces in one piece. The ASSERT leaves just
             // the lambda, not the test.
             const std::string command =
                 "printf more >> '" + t.lib.at("Loose.cwso/lyrics.md").string() + "'";
             ASSERT_EQ(std::system(command.c_str()), 0);
         },
         "Loose.cwso/lyrics.md", ""},
        {"a file added", [](auto& t) { t.lib.put("Demos.cwpr/Tune.cwso/chords.md", "Am F"); },
         "Demos.cwpr/Tune.cwso/chords.md", ""},
        {"a file deleted", [](auto& t) { fs::remove(t.lib.at("Demos.cwpr/Other.cwso/lyrics.md")); },
         "", "Demos.cwpr/Other.cwso/lyrics.md"},
        {"a file renamed",
         [](auto& t) {
             fs::rename(t.lib.at("Demos.cwpr/Tune.cwso/lyrics.md"),
                        t.lib.at("Demos.cwpr/Tune.cwso/words.md"));
         },
         "Demos.cwpr/Tune.cwso/words.md", "Demos.cwpr/Tune.cwso/lyrics.md"},
        {"a file moved to another folder",
         [](auto& t) {
             // Two folders change at once: the old one must lose the entry and the new one gain
             // it.
             fs::rename(t.lib.at("Loose.cwso/lyrics.md"), t.lib.at("Demos.cwpr/lyrics.md"));
         },
         "Demos.cwpr/lyrics.md", "Loose.cwso/lyrics.md"},
        {"a file in new nested folders",
         [](auto& t) { t.lib.put("New.cwpr/Song.cwso/takes/Take 1.m4a", "new take"); },
         "New.cwpr/Song.cwso/takes/Take 1.m4a", ""},
        {"a folder moved within the library",
         [](auto& t) {
             fs::rename(t.lib.at("Demos.cwpr/Tune.cwso"), t.lib.at("Loose.cwso/Tune.cwso"));
             // An inotify watch stays with the folder, not with its path. This write may therefore
             // be reported by a watch set under Demos.cwpr, yet must be found under Loose.cwso.
             t.lib.put("Loose.cwso/Tune.cwso/takes/Take 2.m4a", "written after the move");
         },
         "Loose.cwso/Tune.cwso/takes/Take 2.m4a", "Demos.cwpr/Tune.cwso/takes/Take 1.m4a"},
        {"a folder moved out of the library",
         [](auto& t) { fs::rename(t.lib.at("Demos.cwpr"), t.lib.outside / "Demos.cwpr"); }, "",
         "Demos.cwpr/Tune.cwso/takes/Take 1.m4a"},
        {"a folder moved in from outside",
         [](auto& t) {
             // Filled before it is moved in, so the library sees just one new name, In.cwpr, and
             // gets no event for the song inside. The scan has to go down into the new folder by
             // itself.
             testsupport::writeFile(t.lib.outside / "In.cwpr/Song.cwso/lyrics.md", "in");
             fs::rename(t.lib.outside / "In.cwpr", t.lib.at("In.cwpr"));
         },
         "In.cwpr/Song.cwso/lyrics.md", ""},
        {"a folder deleted", [](auto& t) { fs::remove_all(t.lib.at("Demos.cwpr/Tune.cwso")); }, "",
         "Demos.cwpr/Tune.cwso/takes/Take 1.m4a"},
        {"a folder replaced by another of the same name",
         [](auto& t) {
             // The path exists before and after, but is another folder. What was kept for the old
             // one, Take 1 included, must not be carried over to the new.
             fs::rename(t.lib.at("Demos.cwpr/Tune.cwso"), t.lib.outside / "Tune.cwso");
             t.lib.put("Demos.cwpr/Tune.cwso/takes/Take 9.m4a", "another take");
         },
         "Demos.cwpr/Tune.cwso/takes/Take 9.m4a", "Demos.cwpr/Tune.cwso/takes/Take 1.m4a"},
        {"a file replaced by a link out of the library",
         [](auto& t) {
             testsupport::writeFile(t.lib.outside / "secret.md", "outside");
             fs::remove(t.lib.at("Loose.cwso/lyrics.md"));
             fs::create_symlink(t.lib.outside / "secret.md", t.lib.at("Loose.cwso/lyrics.md"));
         },
         "", "Loose.cwso/lyrics.md"},
        {"a folder replaced by a link out of the library",
         [](auto& t) {
             // The outside folder holds the same takes/Take 1.m4a, so a scan that followed the
             // link would still find the path that must be gone.
             testsupport::writeFile(t.lib.outside / "Songs/takes/Take 1.m4a", "outside");
             fs::rename(t.lib.at("Demos.cwpr/Tune.cwso"), t.lib.outside / "Tune.cwso");
             fs::create_directory_symlink(t.lib.outside / "Songs",
                                          t.lib.at("Demos.cwpr/Tune.cwso"));
         },
         "", "Demos.cwpr/Tune.cwso/takes/Take 1.m4a"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A new library and scanner for each case, so that no change or watch carries over from
        // the case before.
        Shelf t;
        SyncScanner scanner;
        t.next(scanner);
        c.change(t);
        const SyncScan scan = t.next(scanner);
        EXPECT_FALSE(scanner.walkedAll());
        EXPECT_GT(scanner.foldersListed(), 0u);
        // Below the six folders of a full walk, yet enough for the widest cases: a song in new
        // nested folders touches the root, New.cwpr, Song.cwso and takes, which makes four.
        EXPECT_LT(scanner.foldersListed(), 5u);
        if (!c.found.empty()) {
            EXPECT_TRUE(scan.entries.contains(c.found));
        }
        if (!c.gone.empty()) {
            EXPECT_FALSE(scan.entries.contains(c.gone));
        }
        // And the scan after it is idle again.
        t.next(scanner);
        EXPECT_EQ(scanner.foldersListed(), 0u);
    }
}

// In each case the kept scan cannot be brought up to date from events, and the scanner must notice
// that itself. next() also checks that the walk's result is right.
TEST_F(SyncScannerTest, WhenTheWatchCannotTellEverythingIsWalkedAgain) {
    struct Case {
        std::string name;
        std::function<void(Shelf&, SyncScanner&)> change;
    };
    const std::vector<Case> cases{
        {"the library folder replaced",
         [](auto& t, auto&) {
             // The watches go along with the renamed folder, so they say nothing of the library
             // that put() then makes at the same path.
             fs::rename(t.lib.library.root(), t.lib.outside / "old library");
             t.lib.put("Fresh.cwso/lyrics.md", "fresh");
         }},
        {"the scan not given back",
         [](auto& t, auto& scanner) {
             // The scan is lent out and dropped without keep(), so the scanner has none to update.
             // The file added after it must still be found.
             [[maybe_unused]] SyncScan lent =
                 scanner.scan(t.lib.library, t.hashes, t.synced, t.cloudOnly);
             t.lib.put("Loose.cwso/chords.md", "Am");
         }},
        {"forgotten", [](auto&, auto& scanner) { scanner.forget(); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Shelf t;
        SyncScanner scanner;
        t.next(scanner);
        c.change(t, scanner);
        t.next(scanner);
        EXPECT_TRUE(scanner.walkedAll());
    }
}

// More events than the system queues: the queue overflows, and the next scan walks all.
TEST_F(SyncScannerTest, AnOverflowedQueueIsAFullWalk) {
    // Stays 0 when the file cannot be opened or read, which the first check below catches.
    long queued = 0;
    std::ifstream("/proc/sys/fs/inotify/max_queued_events") >> queued;
    // A system's default holds some thousands; a queue made huge would take too long to fill.
    ASSERT_GT(queued, 0) << "/proc/sys/fs/inotify/max_queued_events cannot be read";
    ASSERT_LE(queued, 1'000'000) << "the queue holds " << queued << " events";
    SyncScanner scanner;
    next(scanner);
    // Two files touched in turn: the same event twice in a row would be merged.
    const fs::path one = lib.at("Loose.cwso/lyrics.md");
    const fs::path two = lib.at("Demos.cwpr/project.json");
    // The bound is inclusive, for one touch more than the queue holds: with a limit of 16384 the
    // loop runs 16385 times. The time grows with k, so every touch sets a new one.
    for (long k = 0; k <= queued; ++k)
        testsupport::setModified(k % 2 ? one : two, 1'700'000'000 + k, 0);
    // Written when the queue is already full, so its own event is lost and just a full walk can
    // find the change.
    append("Demos.cwpr/Tune.cwso/lyrics.md", "changed in the flood\n");
    const SyncScan scan = next(scanner);
    EXPECT_TRUE(scanner.walkedAll());
    EXPECT_EQ(scan.entries.at("Demos.cwpr/Tune.cwso/lyrics.md").hash,
              syncHash("la la\nchanged in the flood\n"));
    // The overflow must not stick: after one full walk the watch is relied on again.
    next(scanner);
    EXPECT_EQ(scanner.foldersListed(), 0u);
}

// Fewer watches than folders: nothing is learnt from the watch, every scan walks all.
TEST_F(SyncScannerTest, WatchesThatRunOutLeaveEveryScanAFullWalk) {
    // Two watches for a library of six folders.
    SyncScanner scanner(2);
    for (int pass = 0; pass < 2; ++pass) {
        next(scanner);
        EXPECT_TRUE(scanner.walkedAll());
    }
}

// An empty recording is described from the agreed records as well as from the disk, and a
// cloud-only file from its note: the scan follows both as they change, and the files the
// pass touched.
TEST_F(SyncScannerTest, WhatTheNotesAndThePassChangeIsDescribedAgain) {
    lib.put("Demos.cwpr/Tune.cwso/takes/Take 2.m4a", "");
    lib.put("Demos.cwpr/Other.cwso/takes/Take 1.m4a", "");
    SyncScanner scanner;
    next(scanner);
    // Nothing on disk changes here, so no event tells of it. The record holds the hash of real
    // bytes while the file is empty, and that difference makes it a restored placeholder.
    synced["Demos.cwpr/Tune.cwso/takes/Take 2.m4a"] = {3, syncHash("the take")};
    EXPECT_TRUE(
        next(scanner).restoredPlaceholders.contains("Demos.cwpr/Tune.cwso/takes/Take 2.m4a"));
    synced.clear();
    // The file is there but empty. The note alone turns its entry to absent, again without an
    // event.
    cloudOnly["Demos.cwpr/Other.cwso/takes/Take 1.m4a"] = {syncHash("remote"), 6};
    EXPECT_TRUE(next(scanner).entries.at("Demos.cwpr/Other.cwso/takes/Take 1.m4a").absent);
    cloudOnly.clear();
    next(scanner);

    // A pass that wrote into the scan gives back what it touched.
    SyncScan lent = scanner.scan(lib.library, hashes, synced, cloudOnly);
    // One entry of a real file gets a wrong hash and one is made up for a file that does not
    // exist. The disk stays as it was, so no event would correct either.
    lent.entries["Loose.cwso/lyrics.md"].hash = fakeHash;
    lent.entries["Loose.cwso/ghost.md"] = {"Loose.cwso/ghost.md", 1, 1, fakeHash, false};
    // The named paths are what makes the scanner describe these two again; unnamed, the false
    // entries would stay in the kept scan.
    scanner.keep(std::move(lent), {"Loose.cwso/lyrics.md", "Loose.cwso/ghost.md"});
    // The comparison in next() also proves that the ghost is gone, since a full walk does not find
    // it.
    const SyncScan scan = next(scanner);
    EXPECT_FALSE(scanner.walkedAll());
    EXPECT_EQ(scan.entries.at("Loose.cwso/lyrics.md").hash, syncHash("loose\n"));
}

}  // namespace
