/*
 * Fixes the path rules that sync rests on: which paths are safe, which are ignored, which names
 * are temporary files, and which kind and rank a path has. Most tests run a table of literal paths
 * through one function. Where SyncPlanner offers the same question as SyncPath, both are asked, so
 * that they cannot drift apart. One test watches a folder with inotify during a real write, which
 * ties the name pattern to what CoordinatedFile creates.
 */
#include <gtest/gtest.h>

#include <sys/inotify.h>
#include <unistd.h>

#include <climits>
#include <string>
#include <vector>

#include "core/library/CoordinatedFile.h"
#include "core/sync/SyncPath.h"
#include "core/sync/SyncPlanner.h"
#include "core/testing/TempDir.h"

using namespace cadrillo;

TEST(SyncPath, SafePaths) {
    struct Case {
        std::string path;
        bool safe;
    };
    // The path with a NUL is built with its length, 3. As a plain C string it would end at the
    // NUL, and the case would test "a", which is safe.
    const Case cases[] = {
        {"Song.cwso/lyrics.md", true},
        {"a", true},
        {"P.cwpr/.history/lyrics.md", true},
        {"a/.sync/x", true},  // only the notes folder at the root is refused
        {"", false},
        {"a//b", false},
        {"a/", false},
        {"./a", false},
        {"a/./b", false},
        {"a/../b", false},
        {"..", false},
        {"/a", false},
        {"a\\b", false},
        {std::string("a\0b", 3), false},
        {".sync/state.json", false},
        {".sync", false},
        {".SYNC/state.json", false},
        {".Sync/base/a.md", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(SyncPath::isSafe(c.path), c.safe) << c.path;
        EXPECT_EQ(SyncPlanner::isSafe(c.path), c.safe) << c.path;
    }
}

TEST(SyncPath, IgnoredPaths) {
    struct Case {
        std::string path;
        bool ignored;
    };
    // The notes folder and the lock are matched in any letter case, but just at the root: the same
    // lock name inside x is ordinary content. "Icon" needs its trailing carriage return to be
    // ignored, and .history is synced like other folders.
    const Case cases[] = {
        {".sync/state.json", true},
        {".SYNC/hashes.json", true},
        {"x/.DS_Store", true},
        {"x/._song.json", true},
        {"x/.take.m4a.icloud", true},
        {"x/Icon\r", true},
        {"x/..icloud", false},  // 8 characters: no placeholder
        {"x/.a.icloud", true},
        {"x/.history/lyrics.md", false},
        {"x/.song.json.0F8E2C4A-1B3D-4E5F-9A0B-1C2D3E4F5A6B.tmp", true},
        {"", true},
        {"/", true},
        {"Song.cwso/lyrics.md", false},
        {"x/Icon", false},
        // The running Cadrillo's lock, never uploaded, never written from elsewhere.
        {".cadrillo.lock", true},
        {".Cadrillo.LOCK", true},
        {"x/.cadrillo.lock", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(SyncPath::isIgnored(c.path), c.ignored) << c.path;
}

TEST(SyncPath, TemporaryNames) {
    struct Case {
        std::string name;
        bool temporary;
    };
    // The accepted form is a dot, a base name, a dot, a UUID in 8-4-4-4-12 hex digits of either
    // case, and ".tmp" in lower case. In the last entry the literal is split because a \x escape
    // takes in all hex digits that follow: unsplit, "0F8E2C4A" would become part of the escape.
    const Case cases[] = {
        {".song.json.0F8E2C4A-1B3D-4E5F-9A0B-1C2D3E4F5A6B.tmp", true},
        {".s.0f8e2c4a-1b3d-4e5f-9a0b-1c2d3e4f5a6b.tmp", true},
        {".0F8E2C4A-1B3D-4E5F-9A0B-1C2D3E4F5A6B.tmp", false},   // no base name
        {"..0F8E2C4A-1B3D-4E5F-9A0B-1C2D3E4F5A6B.tmp", false},  // the base name is empty
        {".song.json.0F8E2C4A-1B3D-4E5F-9A0B-1C2D3E4F5A6G.tmp", false},
        {".song.json.0F8E2C4A1-B3D-4E5F-9A0B-1C2D3E4F5A6B.tmp", false},
        {".song.json.0F8E2C4A-1B3D-4E5F-9A0B-1C2D3E4F5A6B.TMP", false},
        {"song.json.0F8E2C4A-1B3D-4E5F-9A0B-1C2D3E4F5A6B.tmp", false},
        {".song.json_0F8E2C4A-1B3D-4E5F-9A0B-1C2D3E4F5A6B.tmp", false},
        // Counted in user-perceived characters: one accented base character is enough.
        {".e\xCC\x81.0F8E2C4A-1B3D-4E5F-9A0B-1C2D3E4F5A6B.tmp", true},
        // A combining mark on the separating dot makes it another character.
        {".x.\xCC\x81"
         "0F8E2C4A-1B3D-4E5F-9A0B-1C2D3E4F5A6B.tmp",
         false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(SyncPath::isTemporary(c.name), c.temporary) << c.name;
}

// The temporary file a real atomic write makes is recognised, seen as it appears in the
// folder.
TEST(SyncPath, TemporaryNameOfARealWriteIsTemporary) {
    testsupport::TempDir dir;
    // The watch has to exist before the write, since inotify reports nothing that happened
    // earlier. Non-blocking mode lets the read loop below end: once the queue is empty, read
    // returns -1 instead of waiting.
    const int watch = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    ASSERT_GE(watch, 0);
    ASSERT_GE(inotify_add_watch(watch, dir.path().c_str(), IN_CREATE), 0);
    CoordinatedFile::write("{}", dir / "song.json");

    std::vector<std::string> created;
    // Events are read in place through a cast pointer, so the buffer needs their alignment.
    alignas(inotify_event) char buffer[4096];
    for (ssize_t n; (n = ::read(watch, buffer, sizeof buffer)) > 0;) {
        for (char* p = buffer; p < buffer + n;) {
            const auto* event = reinterpret_cast<const inotify_event*>(p);
            // The name is padded with NULs and len counts that padding. Building the string from
            // the pointer stops at the first NUL and leaves the padding out.
            if (event->len > 0) created.emplace_back(event->name);
            // Events vary in length: the next one starts after the fixed part plus the padded
            // name.
            p += sizeof(inotify_event) + event->len;
        }
    }
    ::close(watch);
    // Just the temporary file counts as created. The final song.json takes its place by a rename,
    // which IN_CREATE does not report.
    ASSERT_EQ(created.size(), 1u);
    EXPECT_TRUE(created[0].starts_with(".song.json.")) << created[0];
    EXPECT_TRUE(SyncPath::isTemporary(created[0])) << created[0];
    EXPECT_TRUE(SyncPath::isIgnored("S.cwso/" + created[0]));
}

TEST(SyncPath, KindsAndRanks) {
    struct Case {
        std::string path;
        std::string kind;
        int rank;
    };
    // A .json file is a record when some folder above it ends in .cwso or .cwpr, in any letter
    // case; elsewhere it is "other". An image is art just under the name "art", so cover.png is
    // not. Names without a real extension, such as ".md" and "take.", are "other" too. The rank
    // sets the order of a plan: records and texts 0, other files 1, art 2, recordings 3.
    const Case cases[] = {
        {"P.cwpr/A.cwal/S.cwso/song.json", "meta", 0},
        {"P.cwpr/S.cwso/parts/.bass.mid.cadrillo.json", "meta", 0},
        {"P.cwpr/song.json", "meta", 0},
        {"Songs.CWSO/x/y.json", "meta", 0},
        {"notes.json", "other", 1},
        {"Set Lists/x.json", "other", 1},
        {"S.cwso/Lyrics.MD", "text", 0},
        {"x.md", "text", 0},
        {".md", "other", 1},
        {"S.cwso/takes/Take 1.M4A", "audio", 3},
        {"x.wav", "audio", 3},
        {"S.cwso/takes/take.", "other", 1},
        {"S.cwso/Art.PNG", "art", 2},
        {"art.jpg", "art", 2},
        {"S.cwso/cover.png", "other", 1},
        {"S.cwso/art.txt", "other", 1},
        {"x.setlist", "other", 1},
        {"", "other", 1},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(SyncPath::kind(c.path), c.kind) << c.path;
        EXPECT_EQ(SyncPlanner::kind(c.path), c.kind) << c.path;
        EXPECT_EQ(SyncPlanner::kindRank(c.path), c.rank) << c.path;
    }
}

TEST(SyncPath, ExtensionsAndNFC) {
    EXPECT_EQ(SyncPath::extension("Notes.MD"), "md");
    EXPECT_EQ(SyncPath::extension(".md"), "");
    EXPECT_EQ(SyncPath::extension("notes"), "");
    EXPECT_EQ(SyncPath::extension("take."), "");
    // An e or o followed by a combining mark becomes one composed letter, in folder and file names
    // alike.
    EXPECT_EQ(SyncPath::nfc("Cafe\xCC\x81/So\xCC\x88ng.md"), "Caf\xC3\xA9/S\xC3\xB6ng.md");
}
