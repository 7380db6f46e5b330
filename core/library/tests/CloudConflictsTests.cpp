/*
 * Checks how numbered copies that a cloud drive leaves beside a text are turned into concurrent
 * versions and then moved to Recently Deleted. Each test lays plain files in a song folder, calls
 * resolveCloudConflicts and looks at up to three places: the song folder, its ".history" folder
 * and the wrappers in Recently Deleted. The order under test is that a copy's text is kept first
 * and the copy moves after, so a failure at either step leaves the copy where it was.
 */
#include <chrono>
#include <map>
#include <set>

#include <gtest/gtest.h>

#include "core/library/DeletionRecord.h"
#include "core/library/Library.h"
#include "core/library/LibraryError.h"
#include "core/library/RecentlyDeleted.h"
#include "core/library/TextHistory.h"
#include "core/library/tests/HistoryTestSupport.h"
#include "core/library/tests/LibraryFixtures.h"
#include "core/model/LibraryLayout.h"
#include "core/model/ProjectMeta.h"
#include "core/model/SongMeta.h"
#include "core/testing/TestNames.h"

using namespace cadrillo;
using testsupport::namesIn;
using testsupport::utc;

namespace {

using testsupport::t0;

// The song lies directly in a project here, with no album between. The base with `song` and
// `library` is built before these members, which is why their initializers can use both.
struct CloudConflicts : ::testing::Test, testsupport::SongWithHistory {
    fs::path project = song.parent_path();
    fs::path recentlyDeleted = library.root() / LibraryLayout::recentlyDeletedFolderName;
    const std::set<std::string> noReservedNames;

    // Every wrapper's record, by the name of the item it holds, with the item's bytes.
    std::map<std::string, std::pair<DeletionRecord, std::string>> wrappers() const {
        // Keyed by item name, so two wrappers of the same name would count as one; the size checks
        // below count distinct names.
        std::map<std::string, std::pair<DeletionRecord, std::string>> out;
        for (const auto& wrapper : namesIn(recentlyDeleted)) {
            const fs::path folder = recentlyDeleted / wrapper;
            const auto record = DeletionRecord::decode(readFile(folder / "deleted.json"));
            out[record.itemName.value_or("")] = {record,
                                                 readFile(folder / record.itemName.value_or(""))};
        }
        return out;
    }
};

}  // namespace

TEST_F(CloudConflicts, NothingToResolveChangesNothing) {
    writeFile(song / "lyrics.md", "mine");
    // Copies are numbered 2 to 9 only, so a two-digit number is an ordinary name.
    writeFile(song / "lyrics 10.md", "never looked at");
    writeFile(song / ".lyrics 2.md.icloud", "");  // a copy not yet downloaded is left for later
    EXPECT_FALSE(
        TextHistory(library).resolveCloudConflicts("lyrics.md", song, noReservedNames, t0));
    EXPECT_EQ(namesIn(song),
              (std::vector<std::string>{".lyrics 2.md.icloud", "lyrics 10.md", "lyrics.md"}));
    // With nothing to move, not even the Recently Deleted folder is made.
    EXPECT_FALSE(fs::exists(recentlyDeleted));
}

TEST_F(CloudConflicts, NumberedCopiesBecomeConcurrentVersionsAndMoveToRecentlyDeleted) {
    // Gives the project a record with an id, so that the empty projectID checked below comes from
    // where the file lay and not from a project without one.
    library.writeProjectMeta(ProjectMeta(UUID::random(), "P"), project);
    writeFile(song / "lyrics.md", "mine");
    writeFile(song / "lyrics 2.md", "from the laptop");
    // Number 3 is missing on purpose: the search must go on past a gap.
    writeFile(song / "lyrics 4.md", "from the phone");
    writeFile(song / "lyrics 10.md", "never looked at");
    writeFile(song / "chords 2.md", "another text's copy");

    EXPECT_TRUE(TextHistory(library).resolveCloudConflicts("lyrics.md", song, noReservedNames, t0));

    EXPECT_EQ(namesIn(song),
              (std::vector<std::string>{".history", "chords 2.md", "lyrics 10.md", "lyrics.md"}));
    EXPECT_EQ(readFile(song / "lyrics.md"), "mine");
    const auto versions = TextHistory(library).versions("lyrics.md", song);
    ASSERT_EQ(versions.size(), 2u);
    // Both versions carry the same date, so their order is left open; a multiset still notices a
    // text kept twice or lost.
    std::multiset<std::string> kept;
    for (const auto& v : versions) {
        EXPECT_EQ(v.device, "another device");
        EXPECT_TRUE(v.concurrent);
        kept.insert(TextHistory(library).readVersion(v.url));
    }
    EXPECT_EQ(kept, (std::multiset<std::string>{"from the laptop", "from the phone"}));
    // Both names are built from t0 (14:05:09.042, with dashes for colons) and the device with its
    // space turned into "_". They would be equal, so the second gets "__2" instead of overwriting
    // the first.
    EXPECT_EQ(namesIn(song / ".history" / "lyrics"),
              (std::vector<std::string>{
                  "2026-03-07T14-05-09.042Z__another_device__concurrent.md",
                  "2026-03-07T14-05-09.042Z__another_device__concurrent__2.md",
              }));

    const auto moved = wrappers();
    ASSERT_EQ(moved.size(), 2u);
    for (const auto& [name, text] : {std::pair{"lyrics 2.md", "from the laptop"},
                                     std::pair{"lyrics 4.md", "from the phone"}}) {
        ASSERT_TRUE(moved.contains(name)) << name;
        const auto& [record, bytes] = moved.at(name);
        EXPECT_EQ(record.title, name);
        // The path is relative to the library's root and names the song folder.
        EXPECT_EQ(record.originalParent, "P.cwpr/S.cwso");
        // The record holds whole seconds: 14:05:09.042 is read back as 14:05:09.
        EXPECT_EQ(record.deletedAt, std::chrono::floor<std::chrono::seconds>(t0));
        // A file inside a song folder lies directly in no project or album folder.
        EXPECT_EQ(record.projectID, std::nullopt);
        EXPECT_EQ(record.albumID, std::nullopt);
        EXPECT_FALSE(record.part || record.tab);
        EXPECT_EQ(bytes, text);
    }

    // Resolved once, there is nothing left to do.
    EXPECT_FALSE(
        TextHistory(library).resolveCloudConflicts("lyrics.md", song, noReservedNames, t0 + 1s));
}

TEST_F(CloudConflicts, ReservedNamesAreNeverTakenForCopies) {
    writeFile(song / "Verse.md", "verse");
    writeFile(song / "Verse 2.md", "a section of its own");
    writeFile(song / "Verse 3.md", "a copy");
    // The reserved "verse 2.md" protects "Verse 2.md" although the case differs. A reserved number
    // doesn't end the search, so "Verse 3.md" is still taken.
    EXPECT_TRUE(TextHistory(library).resolveCloudConflicts("Verse.md", song,
                                                           {"lyrics.md", "verse 2.md"}, t0));
    EXPECT_EQ(readFile(song / "Verse 2.md"), "a section of its own");
    EXPECT_FALSE(fs::exists(song / "Verse 3.md"));
    EXPECT_EQ(wrappers().size(), 1u);
}

TEST_F(CloudConflicts, ATextWithoutAnExtensionHasCopiesWithoutOne) {
    writeFile(song / "NOTES", "notes");
    writeFile(song / "NOTES 2", "copy");
    EXPECT_TRUE(TextHistory(library).resolveCloudConflicts("NOTES", song, noReservedNames, t0));
    // The version file ends in ".md" even though the text has no extension.
    EXPECT_EQ(namesIn(song / ".history" / "NOTES"),
              std::vector<std::string>{"2026-03-07T14-05-09.042Z__another_device__concurrent.md"});
    EXPECT_FALSE(fs::exists(song / "NOTES 2"));
}

TEST_F(CloudConflicts, ACopyLeavesOnlyAfterItsTextIsKept) {
    writeFile(song / "lyrics.md", "mine");
    writeFile(song / "lyrics 2.md", "theirs");

    // The version cannot be written: the copy stays where it is.
    writeFile(song / ".history", "a file where the folder should be");
    // A plain file named ".history" keeps the version's folder from being made, so the call fails
    // before it reaches the move.
    EXPECT_THROW(TextHistory(library).resolveCloudConflicts("lyrics.md", song, noReservedNames, t0),
                 fs::filesystem_error);
    EXPECT_EQ(readFile(song / "lyrics 2.md"), "theirs");
    EXPECT_FALSE(fs::exists(recentlyDeleted));
    fs::remove(song / ".history");

    // The copy cannot be moved: its text is kept and the copy stays, with no wrapper.
    writeFile(recentlyDeleted, "a file where the folder should be");
    EXPECT_THROW(TextHistory(library).resolveCloudConflicts("lyrics.md", song, noReservedNames, t0),
                 fs::filesystem_error);
    EXPECT_EQ(readFile(song / "lyrics 2.md"), "theirs");
    // The version written before the failed move stays. A retry therefore records the same text
    // again, which costs a duplicate but never the text.
    EXPECT_EQ(namesIn(song / ".history" / "lyrics"),
              std::vector<std::string>{"2026-03-07T14-05-09.042Z__another_device__concurrent.md"});
    fs::remove(recentlyDeleted);

    // Once it can move, it does; its text is kept once more, under a free name.
    EXPECT_TRUE(TextHistory(library).resolveCloudConflicts("lyrics.md", song, noReservedNames, t0));
    EXPECT_FALSE(fs::exists(song / "lyrics 2.md"));
    EXPECT_EQ(wrappers().at("lyrics 2.md").second, "theirs");
}

TEST_F(CloudConflicts, ACopyThatIsNotTextStopsTheOperationAndStays) {
    writeFile(song / "lyrics.md", "mine");
    // The byte 0xFF can't occur in UTF-8, so this copy can't be read as text.
    writeFile(song / "lyrics 2.md", "\xFF\x00\x41");
    writeFile(song / "lyrics 3.md", "theirs");
    try {
        TextHistory(library).resolveCloudConflicts("lyrics.md", song, noReservedNames, t0);
        FAIL() << "resolved";
    } catch (const LibraryError& e) {
        // The error names the copy that couldn't be read, not the text being resolved.
        EXPECT_EQ(e, LibraryError::unreadableText("lyrics 2.md"));
    }
    EXPECT_EQ(readFile(song / "lyrics 2.md"), "\xFF\x00\x41");
    // Copy 3 is valid text, yet it is neither kept nor moved: one unreadable copy stops the whole
    // call.
    EXPECT_EQ(readFile(song / "lyrics 3.md"), "theirs");
    EXPECT_FALSE(fs::exists(song / ".history"));
}

TEST_F(CloudConflicts, NamesThatAreNoPlainComponentAreRefused) {
    // Bait for "../lyrics.md": if that name were followed out of the song folder, this file would
    // look like its copy and be moved.
    writeFile(project / "lyrics 2.md", "outside the song");
    // "..md" without its extension is ".", which would make ".history" itself the folder of its
    // versions.
    for (const char* name : {"../lyrics.md", "..md", ""})
        EXPECT_THROW(TextHistory(library).resolveCloudConflicts(name, song, noReservedNames, t0),
                     LibraryError)
            << name;
    EXPECT_EQ(readFile(project / "lyrics 2.md"), "outside the song");
}
