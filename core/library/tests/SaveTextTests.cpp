/*
 * Exercises saving a text through TextHistory, where the caller passes the new text together with
 * the base it started from. A save compares the stored file with both; if it matches neither, the
 * stored text is kept as a concurrent version before being replaced. The saver's own text also
 * goes into the history, either into that device's recent version or into a new one. The tests
 * check the outcome, the text file and the names in the history folder, which carry time, device
 * and the concurrent mark. Times are passed in as offsets from t0, 14:05:09.042 in the names, so
 * the expected names are exact.
 */
#include <chrono>

#include <gtest/gtest.h>

#include "core/library/HistoryVersion.h"
#include "core/library/Library.h"
#include "core/library/LibraryError.h"
#include "core/library/OfflineCopies.h"
#include "core/library/TextHistory.h"
#include "core/library/tests/HistoryTestSupport.h"
#include "core/library/tests/LibraryFixtures.h"
#include "core/testing/TestNames.h"

using namespace cadrillo;
using testsupport::namesIn;
using testsupport::utc;

namespace {

using testsupport::t0;

struct SaveTextFixture : ::testing::Test, testsupport::SongWithHistory {
    fs::path lyrics = song / "lyrics.md";

    // Gives one "name: content" string per history file, so a single comparison checks the number
    // of versions, their names and their texts. Names begin with the time, so the expected lists
    // run from old to new; at equal times the device decides, with capitals before small letters.
    std::vector<std::string> historyTexts() const {
        std::vector<std::string> texts;
        for (const auto& name : namesIn(lyricsHistory))
            texts.push_back(name + ": " + readFile(lyricsHistory / name));
        return texts;
    }
};

}  // namespace

TEST_F(SaveTextFixture, TwoDevicesEditingOneTextKeepBothEdits) {
    // Two computers share the library folder; each has its own Library value.
    Library studio(dir.path(), nullptr, 2s);
    Library laptop(dir.path(), nullptr, 2s);
    writeFile(lyrics, "first verse");

    // Both editors loaded "first verse". The laptop saves first.
    EXPECT_EQ(TextHistory(laptop).saveText("laptop verse", "lyrics.md", song, "first verse",
                                           "Laptop", t0),
              SaveOutcome::saved());
    // The studio's save finds the laptop's text where it started from "first verse".
    EXPECT_EQ(TextHistory(studio).saveText("studio verse", "lyrics.md", song, "first verse",
                                           "Studio Mac", t0 + 40s),
              SaveOutcome::keptConcurrentEdit("Laptop"));

    EXPECT_EQ(readFile(lyrics), "studio verse");
    // The laptop's text is there twice: as its own version from t0, and as the concurrent copy
    // made by the studio's save 40 seconds later, 14:05:09 becoming 14:05:49. The second copy
    // bears the laptop's name because an earlier version holds the same text.
    EXPECT_EQ(historyTexts(), (std::vector<std::string>{
                                  "2026-03-07T14-05-09.042Z__Laptop.md: laptop verse",
                                  "2026-03-07T14-05-49.042Z__Laptop__concurrent.md: laptop verse",
                                  "2026-03-07T14-05-49.042Z__Studio_Mac.md: studio verse",
                              }));
    // Versions come back newest first, so index 2 is the laptop's plain version from t0, behind
    // the two written at t0 + 40s.
    const auto versions = TextHistory(studio).versions("lyrics.md", song);
    ASSERT_EQ(versions.size(), 3u);
    EXPECT_EQ(versions[2].device, "Laptop");
    EXPECT_FALSE(versions[2].concurrent);

    // The laptop, still holding "laptop verse" as its base, saves again: the studio's
    // text is kept in its turn, under the studio's name.
    EXPECT_EQ(TextHistory(laptop).saveText("laptop chorus", "lyrics.md", song, "laptop verse",
                                           "Laptop", t0 + 60s),
              SaveOutcome::keptConcurrentEdit("Studio Mac"));
    EXPECT_EQ(readFile(lyrics), "laptop chorus");
    // The name is stamped with the time of the save that kept the text, t0 + 60s, not with the
    // time the studio wrote it. The space in the device name is an underscore in the file name and
    // a space again in the outcome.
    EXPECT_EQ(readFile(lyricsHistory / "2026-03-07T14-06-09.042Z__Studio_Mac__concurrent.md"),
              "studio verse");
}

// A stored text counts as concurrent when a base was given, a file exists, and its text equals
// neither the base nor the new text. Equality is canonical: "e" with a combining accent equals the
// single letter "é", though the bytes differ. An empty file is still a stored text, unlike a
// missing one.
TEST_F(SaveTextFixture, WhenAStoredTextCountsAsAConcurrentEdit) {
    const struct {
        const char* what;
        std::optional<std::string> stored;  // none: no file
        std::optional<std::string> base;
        std::string text;
        bool concurrent;
    } cases[] = {
        {"no base text", "theirs", std::nullopt, "mine", false},
        {"no stored file", std::nullopt, "base", "mine", false},
        {"stored is the base", "base", "base", "mine", false},
        {"stored is the new text", "mine", "base", "mine", false},
        {"stored differs from both", "theirs", "base", "mine", true},
        {"canonically equivalent to the base", "Caf\x65\xCC\x81", "Caf\xC3\xA9", "mine", false},
        {"empty stored text", "", "base", "mine", true},
    };
    for (const auto& c : cases) {
        TempDir d;
        Library lib(d.path(), nullptr, 2s);
        if (c.stored) writeFile(d / "lyrics.md", *c.stored);
        const SaveOutcome outcome =
            TextHistory(lib).saveText(c.text, "lyrics.md", d.path(), c.base, "Mac", t0);
        // No history version holds the stored text in these fresh folders, so its writer is
        // unknown and the outcome says "another device".
        EXPECT_EQ(outcome, c.concurrent ? SaveOutcome::keptConcurrentEdit("another device")
                                        : SaveOutcome::saved())
            << c.what;
        EXPECT_EQ(readFile(d / "lyrics.md"), c.text) << c.what;
        const std::string kept = "2026-03-07T14-05-09.042Z__another_device__concurrent.md";
        // The saver's own version is expected in each row, even where the stored text already
        // equals the new one. It comes first in the list because "Mac" sorts before
        // "another_device".
        std::vector<std::string> expected{"2026-03-07T14-05-09.042Z__Mac.md"};
        if (c.concurrent) expected.push_back(kept);
        EXPECT_EQ(namesIn(d / ".history" / "lyrics"), expected) << c.what;
        if (c.concurrent) {
            EXPECT_EQ(readFile(d / ".history" / "lyrics" / kept), *c.stored) << c.what;
        }
    }
}

// Old_Phone and Laptop both hold the stored text, and the newer of the two gives the name. Tablet
// is newer still but holds something else, and Broken is not valid UTF-8, so it has to be passed
// over without failing the save.
TEST_F(SaveTextFixture, TheDeviceOfAConcurrentEditIsThatOfTheNewestVersionHoldingIt) {
    writeFile(lyricsHistory / "2026-03-07T13-00-00.000Z__Old_Phone.md", "theirs");
    writeFile(lyricsHistory / "2026-03-07T13-30-00.000Z__Laptop.md", "theirs");
    writeFile(lyricsHistory / "2026-03-07T13-45-00.000Z__Tablet.md", "something else");
    writeFile(lyricsHistory / "2026-03-07T13-50-00.000Z__Broken.md", "\xFF");
    writeFile(lyrics, "theirs");
    EXPECT_EQ(TextHistory(library).saveText("mine", "lyrics.md", song, "base", "Mac", t0),
              SaveOutcome::keptConcurrentEdit("Laptop"));
    EXPECT_EQ(readFile(lyricsHistory / "2026-03-07T14-05-09.042Z__Laptop__concurrent.md"),
              "theirs");
}

TEST_F(SaveTextFixture, OneVersionPerWindowOfEditing) {
    // Two saves 60 seconds apart: one version holding the second text.
    TextHistory(library).saveText("one", "lyrics.md", song, std::nullopt, "Mac", t0);
    TextHistory(library).saveText("two", "lyrics.md", song, "one", "Mac", t0 + 60s);
    // The rewritten version keeps the time of its first save in its name, so "two" stands under t0
    // although it was saved a minute later.
    EXPECT_EQ(historyTexts(), std::vector<std::string>{"2026-03-07T14-05-09.042Z__Mac.md: two"});

    // 200 seconds after the first: a second version.
    TextHistory(library).saveText("three", "lyrics.md", song, "two", "Mac", t0 + 200s);
    EXPECT_EQ(historyTexts(), (std::vector<std::string>{
                                  "2026-03-07T14-05-09.042Z__Mac.md: two",
                                  "2026-03-07T14-08-29.042Z__Mac.md: three",
                              }));
}

// The window runs from the time in the version's name, not from its last rewrite. Measured from
// the last rewrite, saves 30 seconds apart would never start a second version. Saves 0 to 5 (0 to
// 150 seconds) share the first file, which ends as "draft 5"; save 6, at exactly 180 seconds,
// starts the next.
TEST_F(SaveTextFixture, SteadyEditingStartsAVersionEveryWindowFromTheNameTime) {
    std::string previous;
    for (int i = 0; i < 20; ++i) {
        const std::string text = "draft " + std::to_string(i);
        // Passing the previous text as the base keeps these saves from being taken for concurrent
        // edits, which would add versions of their own.
        TextHistory(library).saveText(text, "lyrics.md", song, previous, "Mac", t0 + i * 30s);
        previous = text;
    }
    // Saves at 0, 30, ... 570 seconds: versions started at 0, 180, 360 and 540.
    EXPECT_EQ(historyTexts(), (std::vector<std::string>{
                                  "2026-03-07T14-05-09.042Z__Mac.md: draft 5",
                                  "2026-03-07T14-08-09.042Z__Mac.md: draft 11",
                                  "2026-03-07T14-11-09.042Z__Mac.md: draft 17",
                                  "2026-03-07T14-14-09.042Z__Mac.md: draft 19",
                              }));
}

TEST_F(SaveTextFixture, OnlyTheDevicesOwnPlainVersionIsRewritten) {
    // Within the window: another device's version, a concurrent one of this device's
    // name, and this device's version whose name carries no date.
    writeFile(lyricsHistory / "2026-03-07T14-05-00.000Z__Laptop.md", "laptop");
    writeFile(lyricsHistory / "2026-03-07T14-05-01.000Z__Mac__concurrent.md", "kept");
    TextHistory(library).saveText("mine", "lyrics.md", song, std::nullopt, "Mac", t0);
    EXPECT_EQ(historyTexts(), (std::vector<std::string>{
                                  "2026-03-07T14-05-00.000Z__Laptop.md: laptop",
                                  "2026-03-07T14-05-01.000Z__Mac__concurrent.md: kept",
                                  "2026-03-07T14-05-09.042Z__Mac.md: mine",
                              }));

    // The undated version gets a folder of its own. Without a time in its name it cannot be placed
    // in the window, so it must be left alone and a dated one added beside it.
    TempDir other;
    writeFile(other / ".history" / "lyrics" / "undated__Mac.md", "undated");
    TextHistory(library).saveText("mine", "lyrics.md", other.path(), std::nullopt, "Mac", t0);
    EXPECT_EQ(namesIn(other / ".history" / "lyrics"),
              (std::vector<std::string>{"2026-03-07T14-05-09.042Z__Mac.md", "undated__Mac.md"}));
}

// Ten seconds after the first save the window is still open, and a plain save would rewrite the
// version holding "one". After a concurrent edit that version must stay, so "two" gets a file of
// its own.
TEST_F(SaveTextFixture, ASaveThatKeptAConcurrentEditAlwaysAddsItsOwnVersion) {
    TextHistory(library).saveText("one", "lyrics.md", song, std::nullopt, "Studio Mac", t0);
    writeFile(lyrics, "edited elsewhere");
    EXPECT_EQ(
        TextHistory(library).saveText("two", "lyrics.md", song, "one", "Studio Mac", t0 + 10s),
        SaveOutcome::keptConcurrentEdit("another device"));
    EXPECT_EQ(historyTexts(),
              (std::vector<std::string>{
                  "2026-03-07T14-05-09.042Z__Studio_Mac.md: one",
                  "2026-03-07T14-05-19.042Z__Studio_Mac.md: two",
                  "2026-03-07T14-05-19.042Z__another_device__concurrent.md: edited elsewhere",
              }));
}

// A double underscore separates the parts of a version's name, so a device name must not bring one
// in: here the two spaces become one hyphen, as does the underscore. The second save has to look
// for that altered spelling, or it would start another version instead of rewriting the first.
TEST_F(SaveTextFixture, ADeviceNameWithOddCharactersFindsItsOwnVersions) {
    TextHistory(library).saveText("one", "lyrics.md", song, std::nullopt, "Jo's  Mac_", t0);
    TextHistory(library).saveText("two", "lyrics.md", song, "one", "Jo's  Mac_", t0 + 10s);
    EXPECT_EQ(historyTexts(),
              std::vector<std::string>{"2026-03-07T14-05-09.042Z__Jo's-Mac-.md: two"});
}

// A plain file named .history makes it impossible to create the history folder. Since the stored
// text is kept before it is replaced, the failure comes while lyrics.md is still untouched. The
// folder listing also shows that no temporary file stays behind.
TEST_F(SaveTextFixture, WhenKeepingTheConcurrentEditFailsTheStoredTextStays) {
    writeFile(lyrics, "theirs");
    writeFile(song / ".history", "a file where the folder should be");
    EXPECT_THROW(TextHistory(library).saveText("mine", "lyrics.md", song, "base", "Mac", t0),
                 fs::filesystem_error);
    EXPECT_EQ(readFile(lyrics), "theirs");
    EXPECT_EQ(namesIn(song), (std::vector<std::string>{".history", "lyrics.md"}));
}

// The byte 0xFF never occurs in UTF-8, so the stored text cannot be compared with the base. The
// save must then stop instead of replacing something it could not keep.
TEST_F(SaveTextFixture, AnUnreadableStoredTextStopsTheSaveBeforeAnyWrite) {
    writeFile(lyrics, "\xFF");
    try {
        TextHistory(library).saveText("mine", "lyrics.md", song, "base", "Mac", t0);
        FAIL() << "saved";
    } catch (const LibraryError& e) {
        EXPECT_EQ(e, LibraryError::unreadableText("lyrics.md"));
    }
    EXPECT_EQ(readFile(lyrics), "\xFF");
    EXPECT_FALSE(fs::exists(song / ".history"));
}

// "../lyrics.md" would reach the file written here, one level above the song. "..md" without its
// extension is just ".", which names no history folder of its own, and the empty name stands for
// the song folder itself.
TEST_F(SaveTextFixture, NamesThatAreNoPlainComponentAreRefusedBeforeAnyWrite) {
    writeFile(dir / "P.cwpr" / "lyrics.md", "outside the song");
    for (const char* name : {"../lyrics.md", "..md", ""}) {
        EXPECT_THROW(TextHistory(library).saveText("mine", name, song, std::nullopt, "Mac", t0),
                     LibraryError)
            << name;
    }
    EXPECT_EQ(readFile(dir / "P.cwpr" / "lyrics.md"), "outside the song");
    EXPECT_EQ(namesIn(song), std::vector<std::string>{});
}

TEST(SaveText, AStaleOfflineCopyIsSavedOverAfterWhatTheFileHoldsIsKept) {
    TempDir dir;
    fs::create_directories(dir / "lib" / "S.cwso");
    auto copies = std::make_shared<OfflineCopies>(dir / "copies", 100ms, [] { return t0; });
    Library library(dir / "lib", copies, 100ms);
    const fs::path song = library.root() / "S.cwso";
    writeFile(song / "lyrics.md", "from elsewhere");
    // The path is given relative to the library root, not to the song.
    copies->markStale("S.cwso/lyrics.md");

    // A plain write is refused over a stale copy; the guarded save goes ahead.
    EXPECT_THROW(library.writeText("x", "lyrics.md", song), LibraryError);
    EXPECT_EQ(TextHistory(library).saveText("mine", "lyrics.md", song, "base", "Mac", t0),
              SaveOutcome::keptConcurrentEdit("another device"));
    EXPECT_EQ(readFile(song / "lyrics.md"), "mine");
    EXPECT_EQ(readFile(song / ".history" / "lyrics" /
                       "2026-03-07T14-05-09.042Z__another_device__concurrent.md"),
              "from elsewhere");
}
