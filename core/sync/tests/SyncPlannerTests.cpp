/*
 * Checks how sync turns three views of each path into actions: the file in the folder, the version
 * and hash last agreed, and the service's record. The decision table covers a single path. The
 * tests after it run whole plans, where paths are first filtered, brought to NFC and matched up,
 * and the actions are then sorted by kind. Planning from a scan must give the same result as
 * planning from that scan's files. The last tests cover paths that differ just in letter case, and
 * the strict reading of service records.
 */
#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "core/model/UserError.h"
#include "core/sync/SyncPlanner.h"

using namespace cadrillo;

namespace {

// Derives the kind from the path as the planner does, so a record cannot contradict its own name.
// The size keeps its default, and seq is 1 unless a test is about which change is newer.
RemoteFile remote(std::string path, std::int64_t version, std::optional<std::string> hash,
                  bool deleted = false, std::int64_t seq = 1) {
    RemoteFile file;
    file.path = std::move(path);
    file.version = version;
    file.hash = std::move(hash);
    file.kind = std::string(SyncPlanner::kind(file.path));
    file.deleted = deleted;
    file.seq = seq;
    return file;
}

// A deletion as the service reports it: the record stays, with a version of its own but without a
// hash.
RemoteFile tombstone(std::string path, std::int64_t version, std::int64_t seq = 1) {
    return remote(std::move(path), version, std::nullopt, true, seq);
}

// The size is the same for each file, so no expectation here can turn on it.
LocalFile local(std::string path, std::string hash) {
    return {std::move(path), std::move(hash), 10};
}

}  // namespace

// Every case of the decision; the first that applies wins.
TEST(SyncPlanner, DecidesEveryCase) {
    const std::string p = "S.cwso/lyrics.md";
    // r is the service's record, l the local file and s the last agreed version and hash; an empty
    // one means that this side knows nothing of the path. The number just labels a failure.
    struct Case {
        int number;
        std::optional<RemoteFile> r;
        std::optional<LocalFile> l;
        std::optional<SyncedFile> s;
        // True when the folder holds the same path in another letter case. It turns the remote
        // deletion of case 9 into case 8, and that of 19 into 18, because the file is not really
        // gone. In case 10 it changes nothing: a newer remote version is downloaded either way.
        bool caseVariant;
        // Empty means that the path is left alone.
        std::optional<SyncAction> expected;
    };
    // A side has changed when it differs from the agreed {5, "s"}: the service by its version, the
    // folder by its hash. So remote 6 with local "s" is a download (5), remote 5 with local "l" an
    // upload (6), and remote 6 with local "l" a merge (7). Equal hashes come first and need at
    // most an adopt. The version in an upload is the one it replaces: 5 after an agreement, 7 over
    // a tombstone, none for a new file.
    const Case cases[] = {
        {1, remote(p, 5, "x"), local(p, "x"), SyncedFile{5, "x"}, false, std::nullopt},
        {2, remote(p, 5, "x"), local(p, "x"), SyncedFile{4, "y"}, false,
         SyncAction::adopt(p, {5, "x"})},
        {2, remote(p, 5, "x"), local(p, "x"), std::nullopt, false, SyncAction::adopt(p, {5, "x"})},
        {2, remote(p, 5, "x"), local(p, "x"), SyncedFile{5, "y"}, false,
         SyncAction::adopt(p, {5, "x"})},
        {3, remote(p, 5, "r"), local(p, "l"), std::nullopt, false, SyncAction::merge(p, 5)},
        {3, remote(p, 5, std::nullopt), local(p, "l"), std::nullopt, false,
         SyncAction::merge(p, 5)},
        {4, remote(p, 5, "r"), local(p, "s"), SyncedFile{5, "s"}, false, std::nullopt},
        {4, remote(p, 5, std::nullopt), local(p, "s"), SyncedFile{5, "s"}, false, std::nullopt},
        {5, remote(p, 6, "r"), local(p, "s"), SyncedFile{5, "s"}, false,
         SyncAction::download(p, 6)},
        {6, remote(p, 5, "r"), local(p, "l"), SyncedFile{5, "s"}, false, SyncAction::upload(p, 5)},
        {7, remote(p, 6, "r"), local(p, "l"), SyncedFile{5, "s"}, false, SyncAction::merge(p, 6)},
        {8, remote(p, 5, "r"), std::nullopt, SyncedFile{5, "s"}, true, std::nullopt},
        {9, remote(p, 5, "r"), std::nullopt, SyncedFile{5, "s"}, false,
         SyncAction::deleteRemote(p, 5)},
        {10, remote(p, 6, "r"), std::nullopt, SyncedFile{5, "s"}, false,
         SyncAction::download(p, 6)},
        {10, remote(p, 6, "r"), std::nullopt, SyncedFile{5, "s"}, true, SyncAction::download(p, 6)},
        {10, remote(p, 6, "r"), std::nullopt, std::nullopt, false, SyncAction::download(p, 6)},
        {11, tombstone(p, 7), local(p, "s"), SyncedFile{5, "s"}, false, SyncAction::deleteLocal(p)},
        {12, tombstone(p, 7), local(p, "l"), SyncedFile{5, "s"}, false, SyncAction::upload(p, 7)},
        {12, tombstone(p, 7), local(p, "l"), std::nullopt, false, SyncAction::upload(p, 7)},
        {13, tombstone(p, 7), std::nullopt, SyncedFile{5, "s"}, false, SyncAction::forget(p)},
        {14, tombstone(p, 7), std::nullopt, std::nullopt, false, std::nullopt},
        {15, std::nullopt, local(p, "l"), std::nullopt, false, SyncAction::upload(p, std::nullopt)},
        {16, std::nullopt, local(p, "s"), SyncedFile{5, "s"}, false, std::nullopt},
        {17, std::nullopt, local(p, "l"), SyncedFile{5, "s"}, false, SyncAction::upload(p, 5)},
        {18, std::nullopt, std::nullopt, SyncedFile{5, "s"}, true, std::nullopt},
        {19, std::nullopt, std::nullopt, SyncedFile{5, "s"}, false, SyncAction::deleteRemote(p, 5)},
        {20, std::nullopt, std::nullopt, std::nullopt, false, std::nullopt},
    };
    for (const auto& c : cases) {
        // A missing side is passed as a null pointer. The pointers lead into the table, which
        // outlives the call.
        const auto got = SyncPlanner::decide(p, c.l ? &*c.l : nullptr, c.s ? &*c.s : nullptr,
                                             c.r ? &*c.r : nullptr, c.caseVariant);
        EXPECT_EQ(got, c.expected) << "case " << c.number;
    }
}

TEST(SyncPlanner, EmptyInputsGiveNoActions) {
    EXPECT_TRUE(SyncPlanner::plan({}, {}, {}).empty());
}

TEST(SyncPlanner, IgnoredPathsAreNeverPlanned) {
    SyncState state;
    // Agreed but missing from the folder: without the filter these two would fall under case 19
    // and be deleted on the service.
    state.files[".sync/state.json"] = {3, "h"};
    state.files["x/.DS_Store"] = {3, "h"};
    // The other two inputs need the filter as well: unfiltered, these files would be uploaded and
    // the record below downloaded.
    const std::vector<LocalFile> files{local(".SYNC/hashes.json", "a"), local("S.cwso/._x", "b")};
    const std::vector<RemoteFile> changes{remote(".sync/pending.json", 2, "c")};
    EXPECT_TRUE(SyncPlanner::plan(files, state, changes).empty());
}

// The folder holds "Notes.md" where both sides agreed on "notes.md": the agreed file is
// not deleted on the service, and the other spelling goes up as a new file.
TEST(SyncPlanner, FileKeptUnderAnotherLetterCase) {
    SyncState state;
    state.files["S.cwso/notes.md"] = {4, "n"};
    // notes.md is missing here but has a case variant, so case 8 leaves it alone. Notes.md is
    // unknown to the state and the service, so case 15 uploads it without a base version.
    const auto plan = SyncPlanner::plan({local("S.cwso/Notes.md", "n")}, state,
                                        {remote("S.cwso/notes.md", 4, "n")});
    EXPECT_EQ(plan, std::vector<SyncAction>{SyncAction::upload("S.cwso/Notes.md", std::nullopt)});
}

TEST(SyncPlanner, EqualContentIsAdoptedOrLeftAlone) {
    const std::string p = "S.cwso/song.json";
    // Both sides hold the same content without an agreement, so just the state has to catch up.
    // Once it says version 9 too, nothing is left to do.
    EXPECT_EQ(SyncPlanner::plan({local(p, "h")}, {}, {remote(p, 9, "h")}),
              std::vector<SyncAction>{SyncAction::adopt(p, {9, "h"})});
    SyncState agreed;
    agreed.files[p] = {9, "h"};
    EXPECT_TRUE(SyncPlanner::plan({local(p, "h")}, agreed, {remote(p, 9, "h")}).empty());
}

TEST(SyncPlanner, TombstonesDeleteUnchangedFilesAndLoseToChangedOnes) {
    const std::string p = "S.cwso/chords.md";
    SyncState agreed;
    agreed.files[p] = {3, "old"};
    // The local hash is still the agreed one, so the deletion is carried out here.
    EXPECT_EQ(SyncPlanner::plan({local(p, "old")}, agreed, {tombstone(p, 4)}),
              std::vector<SyncAction>{SyncAction::deleteLocal(p)});
    // The local file has changed since, so it survives and goes up on top of the tombstone's
    // version 4, not the agreed 3.
    EXPECT_EQ(SyncPlanner::plan({local(p, "new")}, agreed, {tombstone(p, 4)}),
              std::vector<SyncAction>{SyncAction::upload(p, 4)});
}

// Paths are keyed in NFC: a record spelled in NFD is the same path, the higher seq wins,
// and the action carries the NFC spelling.
TEST(SyncPlanner, PathsMeetInNFCAndTheNewestChangeWins) {
    const std::string nfc = "Caf\xC3\xA9.cwso/lyrics.md";
    const std::string nfd = "Cafe\xCC\x81.cwso/lyrics.md";
    SyncState agreed;
    agreed.files[nfd] = {1, "a"};
    // The record with seq 7 beats the one with seq 5 although it is listed first. The local hash
    // "a" is still the agreed one, so version 3 is downloaded.
    const auto newer = SyncPlanner::plan(
        {local(nfd, "a")}, agreed, {remote(nfc, 3, "c", false, 7), remote(nfd, 2, "b", false, 5)});
    EXPECT_EQ(newer, std::vector<SyncAction>{SyncAction::download(nfc, 3)});
    // With equal seq the record listed first stays: version 2 is downloaded, although the second
    // record has the higher version.
    const auto tie = SyncPlanner::plan(
        {local(nfd, "a")}, agreed, {remote(nfd, 2, "b", false, 5), remote(nfc, 3, "c", false, 5)});
    EXPECT_EQ(tie, std::vector<SyncAction>{SyncAction::download(nfc, 2)});
}

TEST(SyncPlanner, RecordsAndTextsComeFirstAndRecordingsLast) {
    // Listed out of order on purpose: the plan must sort by rank, then by path. Both rank 0 files
    // come first, lyrics.md before song.json, and the recording given first ends up last.
    const std::vector<LocalFile> files{
        local("S.cwso/takes/Take 1.m4a", "1"), local("S.cwso/art.jpg", "2"),
        local("Set Lists/Gig.setlist", "3"),   local("P.cwpr/song.json", "4"),
        local("P.cwpr/lyrics.md", "5"),
    };
    std::vector<std::string> order;
    for (const auto& action : SyncPlanner::plan(files, {}, {}))
        order.push_back(action.path());
    EXPECT_EQ(order, (std::vector<std::string>{"P.cwpr/lyrics.md", "P.cwpr/song.json",
                                               "Set Lists/Gig.setlist", "S.cwso/art.jpg",
                                               "S.cwso/takes/Take 1.m4a"}));
}

// The pass plans straight from its scan, whose paths are NFC already: the same actions
// as from the scan's files, whatever the state spells and wherever a path is missing.
TEST(SyncPlanner, APlanFromAScanIsThePlanFromItsFiles) {
    const std::string nfd = "Cafe\xCC\x81.cwso/lyrics.md";
    const std::string nfc = "Caf\xC3\xA9.cwso/lyrics.md";
    struct Case {
        const char* name;
        std::vector<SyncLocalEntry> entries;
        std::map<std::string, SyncedFile> synced;
        std::vector<RemoteFile> changes;
    };
    // An entry holds path, size, time, hash and whether the content is absent. The last case mixes
    // a new recording kept here as a placeholder, a file gone here, one deleted there, one new
    // there, and a record that must be ignored.
    const std::vector<Case> cases{
        {"nothing changed", {{"S.cwso/a.md", 1, 1, "a", false}}, {{"S.cwso/a.md", {2, "a"}}}, {}},
        {"agreed under another letter case",
         {{"S.cwso/Notes.md", 1, 1, "n", false}},
         {{"S.cwso/notes.md", {4, "n"}}},
         {remote("S.cwso/notes.md", 4, "n")}},
        {"state and service spelled in NFD",
         {{nfc, 1, 1, "a", false}},
         {{nfd, {1, "a"}}},
         {remote(nfd, 2, "b", false, 5)}},
        {"gone here, new there, deleted there",
         {{"S.cwso/take.m4a", 0, 1, "t", true}, {"S.cwso/kept.md", 1, 1, "k", false}},
         {{"S.cwso/gone.md", {3, "g"}}, {"S.cwso/kept.md", {3, "k"}}},
         {remote("S.cwso/new.md", 1, "n"), tombstone("S.cwso/kept.md", 4),
          remote(".sync/state.json", 1, "x")}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SyncScan scan;
        for (const auto& entry : c.entries)
            scan.entries.emplace(entry.path, entry);
        SyncState state;
        state.files = c.synced;
        // The plan from the file list is the reference, so the shortcut cannot differ from it in
        // actions or in their order.
        EXPECT_EQ(SyncPlanner::planFromScan(scan, c.synced, c.changes),
                  SyncPlanner::plan(scan.localFiles(), state, c.changes));
    }
}

TEST(SyncPlanner, CaseClashes) {
    // Both spellings are reported, sorted by bytes, which puts the capital A first whatever the
    // order of the records.
    EXPECT_EQ(SyncPlanner::caseClashes({remote("a/song.md", 1, "x"), remote("A/Song.md", 1, "y")}),
              (std::vector<std::string>{"A/Song.md", "a/song.md"}));
    // A deleted spelling no longer takes up the name, so it cannot clash.
    EXPECT_TRUE(
        SyncPlanner::caseClashes({remote("a/song.md", 1, "x"), tombstone("A/Song.md", 2)}).empty());
    // One path in two normal forms is one path.
    EXPECT_TRUE(SyncPlanner::caseClashes(
                    {remote("Caf\xC3\xA9.md", 1, "x"), remote("Cafe\xCC\x81.md", 2, "x")})
                    .empty());
    // Lower-casing is the full Unicode mapping, not only A to Z.
    EXPECT_EQ(SyncPlanner::caseClashes(
                  {remote("\xC3\x89t\xC3\xA9.md", 1, "x"), remote("\xC3\xA9t\xC3\xA9.md", 1, "y")})
                  .size(),
              2u);
}

TEST(RemoteFile, ReadsStrictlyAndLeavesANoneHashOut) {
    // The unknown key "extra" must not stop the reading.
    const auto full = JSONValue::parse(
        R"({"path":"a/b.md","version":3,"hash":"ab","size":5,"kind":"text","deleted":false,"seq":9,"extra":1})");
    const RemoteFile file = RemoteFile::fromJSON(full);
    EXPECT_EQ(file, (RemoteFile{"a/b.md", 3, "ab", 5, "text", false, 9}));
    EXPECT_EQ(RemoteFile::fromJSON(file.toJSON()), file);

    // A null hash reads like a missing one, and writing leaves the key out instead of writing
    // null.
    const auto noHash = RemoteFile::fromJSON(JSONValue::parse(
        R"({"path":"a","version":3,"hash":null,"size":5,"kind":"text","deleted":true,"seq":9})"));
    EXPECT_EQ(noHash.hash, std::nullopt);
    EXPECT_EQ(noHash.toJSON().find("hash"), nullptr);

    // Each text breaks one rule: no path, a version as a string, a fractional version, a hash as a
    // number, deleted as 0, no seq, and an array instead of an object. Nothing is converted or
    // filled in for them.
    for (const char* broken : {
             R"({"version":3,"size":5,"kind":"text","deleted":false,"seq":9})",
             R"({"path":"a","version":"3","size":5,"kind":"text","deleted":false,"seq":9})",
             R"({"path":"a","version":3.5,"size":5,"kind":"text","deleted":false,"seq":9})",
             R"({"path":"a","version":3,"hash":7,"size":5,"kind":"text","deleted":false,"seq":9})",
             R"({"path":"a","version":3,"size":5,"kind":"text","deleted":0,"seq":9})",
             R"({"path":"a","version":3,"size":5,"kind":"text","deleted":false})",
             R"([1])",
         })
        EXPECT_THROW(RemoteFile::fromJSON(JSONValue::parse(broken)), DecodingError) << broken;
}
