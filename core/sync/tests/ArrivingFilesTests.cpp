/*
 * Checks a set of paths whose files are still to arrive, built from a sync plan or a plain path
 * list and then asked about single files and whole folders. Folders are given as relative strings
 * or as places on disk resolved through a Library.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <limits>
#include <string>
#include <vector>

#include "core/library/Library.h"
#include "core/sync/ArrivingFiles.h"
#include "core/testing/TempDir.h"

using namespace cadrillo;

namespace {

// The same visible name in different bytes: U+00E9 as one character, and a plain e followed by the
// combining accent U+0301.
const std::string nfcFolder = "Caf\xC3\xA9.cwso";
const std::string nfdFolder = "Cafe\xCC\x81.cwso";

}  // namespace

TEST(ArrivingFiles, FromAPlanOnlyDownloadsAndMergesOfNonRecordings) {
    const ArrivingFiles arriving(std::vector<SyncAction>{
        SyncAction::download("S.cwso/lyrics.md", 3),
        SyncAction::merge("S.cwso/song.json", 4),
        SyncAction::download("S.cwso/takes/Take 1.m4a", 5),
        SyncAction::upload("S.cwso/notes.md", std::nullopt),
        SyncAction::adopt("S.cwso/chords.md", {1, "h"}),
        SyncAction::deleteLocal("S.cwso/old.md"),
        SyncAction::forget("S.cwso/gone.md"),
    });
    EXPECT_EQ(arriving, ArrivingFiles::fromPaths(
                            std::vector<std::string>{"S.cwso/lyrics.md", "S.cwso/song.json"}));
}

TEST(ArrivingFiles, PathsMeetInNFC) {
    auto arriving = ArrivingFiles::fromPaths(std::vector<std::string>{nfdFolder + "/lyrics.md"});
    arriving.insert(nfcFolder + "/notes.md");
    EXPECT_TRUE(arriving.contains("lyrics.md", nfcFolder));
    EXPECT_TRUE(arriving.contains("notes.md", nfdFolder));
    // With an empty folder the name is the whole path from the library root.
    EXPECT_TRUE(arriving.contains("Cafe\xCC\x81.cwso/notes.md", ""));
    EXPECT_EQ(arriving.count(nfdFolder), 2u);
    EXPECT_FALSE(arriving.contains("chords.md", nfcFolder));
    arriving.remove(nfdFolder + "/notes.md");
    EXPECT_FALSE(arriving.contains("notes.md", nfcFolder));
    // Removing a path that isn't in the set changes nothing: only lyrics.md is left.
    arriving.remove("never/there.md");
    EXPECT_EQ(arriving.count(""), 1u);
}

TEST(ArrivingFiles, CountsInsideAFolder) {
    const auto arriving = ArrivingFiles::fromPaths(std::vector<std::string>{
        "P.cwpr/S.cwso/a.md", "P.cwpr/S.cwso/b.md", "P.cwpr/S.cwso/takes/c.json",
        "P.cwpr/S.cwso2/x.md", "P.cwpr/song.json"});
    // The second argument caps the answer: three files lie inside, but 1 is returned.
    EXPECT_EQ(arriving.count("P.cwpr/S.cwso", 1), 1u);
    EXPECT_EQ(arriving.count("P.cwpr/S.cwso"), 3u);
    // A folder matches only up to a slash, so S.cwso2 adds nothing to the count of S.cwso, and
    // P.cwp below matches nothing.
    EXPECT_EQ(arriving.count("P.cwpr/S.cwso2"), 1u);
    EXPECT_EQ(arriving.count("", std::numeric_limits<std::size_t>::max()), 5u);
    EXPECT_EQ(arriving.count("", 2), 2u);
    EXPECT_TRUE(arriving.hasAny("P.cwpr"));
    EXPECT_FALSE(arriving.hasAny("P.cwp"));

    const auto& none = ArrivingFiles::empty();
    EXPECT_EQ(none.count(""), 0u);
    EXPECT_FALSE(none.hasAny(""));
    EXPECT_FALSE(none.contains("a.md", ""));
    EXPECT_EQ(arriving.adding(none), arriving);
    EXPECT_EQ(none.adding(arriving).paths().size(), 5u);
}

TEST(ArrivingFiles, FoldersGivenAsPlaces) {
    testsupport::TempDir dir;
    const Library library(dir.path(), nullptr, std::chrono::seconds(2));
    const auto arriving =
        ArrivingFiles::fromPaths(std::vector<std::string>{"P.cwpr/S.cwso/lyrics.md"});
    EXPECT_TRUE(arriving.hasAny(library.root() / "P.cwpr", library));
    EXPECT_TRUE(arriving.contains("lyrics.md", library.root() / "P.cwpr" / "S.cwso", library));
    // Neither the root nor a folder above it counts as a folder here, although a file is arriving
    // beneath both.
    EXPECT_FALSE(arriving.hasAny(library.root(), library));  // the root itself
    EXPECT_FALSE(arriving.hasAny(dir.path().parent_path(), library));
    EXPECT_FALSE(ArrivingFiles::empty().hasAny(library.root() / "P.cwpr", library));
}
