/*
 * Checks what the Inbox does to files and song records, using a real library in a temporary
 * folder. Most tests write recordings straight into the Inbox folder, read them back as items with
 * Inbox::inbox and hand such an item to the call under test. They then look at the disk as well as
 * at the returned value, because filing or deleting has to keep file, listing and record in step.
 * The last two tests cover the recording of takes and the titles given to new ideas.
 */
#include <gtest/gtest.h>

#include "core/library/DeletionRecord.h"
#include "core/library/Inbox.h"
#include "core/library/LibraryError.h"
#include "core/library/SongTakes.h"
#include "core/library/tests/LibraryFixtures.h"
#include "core/testing/TestNames.h"

using namespace cadrillo;
using testsupport::entryCount;
using testsupport::SongLibrary;

namespace {

// Passed in wherever a call wants a date, so that createdAt and the deletion record can be
// compared for equality.
const Date when = *ISO8601::parse("2024-05-01T12:00:00Z");

// The file clock may count from another epoch than the system clock, so the date goes through
// from_sys.
void setModified(const fs::path& file, const char* iso) {
    const Date date = *ISO8601::parse(iso);
    fs::last_write_time(file, fs::file_time_type::clock::from_sys(date));
}

std::vector<std::string> files(const std::vector<InboxItem>& items) {
    std::vector<std::string> out;
    for (const auto& item : items)
        out.push_back(item.file);
    return out;
}

}  // namespace

TEST(Inbox, ListsRecordingsNewestFirstWithPlaceholdersForTheirFiles) {
    SongLibrary s;
    EXPECT_TRUE(Inbox::inbox(s.library).empty());
    const fs::path inbox = Inbox::inboxFolder(s.library);
    writeFile(inbox / "Idea 5 Mar 3.07 pm.m4a", "idea");
    writeFile(inbox / "b.wav", "bb");
    writeFile(inbox / "a.wav", "aaa");
    writeFile(inbox / "notes.txt", "n");
    writeFile(inbox / ".Cloud.M4A.icloud", "placeholder");
    // Each name fails in its own way: ".icloud" leaves no name, ".a.icloud" stands for "a" without
    // an audio extension, "..x.m4a.icloud" stands for the hidden ".x.m4a", and the last two are a
    // hidden file and one without an extension.
    for (const auto* skipped : {".icloud", ".a.icloud", "..x.m4a.icloud", ".hidden.wav", "noext"})
        writeFile(inbox / skipped, "");
    // A folder is no recording, even with a recording's name.
    fs::create_directories(inbox / "Song.m4a");
    setModified(inbox / "Idea 5 Mar 3.07 pm.m4a", "2024-03-05T10:00:00Z");
    // Same time as a.wav, so the name has to decide: a.wav is listed before b.wav although it was
    // written later.
    setModified(inbox / "b.wav", "2024-03-05T09:00:00Z");
    setModified(inbox / "a.wav", "2024-03-05T09:00:00Z");
    setModified(inbox / ".Cloud.M4A.icloud", "2024-03-01T09:00:00Z");

    const auto items = Inbox::inbox(s.library);
    EXPECT_EQ(files(items),
              (std::vector<std::string>{"Idea 5 Mar 3.07 pm.m4a", "a.wav", "b.wav", "Cloud.M4A"}));
    ASSERT_EQ(items.size(), 4u);
    // Only the last extension goes; the dot in "3.07" stays.
    EXPECT_EQ(items[0].title(), "Idea 5 Mar 3.07 pm");
    EXPECT_EQ(items[1].size, 3);
    EXPECT_TRUE(items[1].downloaded);
    EXPECT_FALSE(items[3].downloaded);
    EXPECT_EQ(items[3].size, 11);  // the placeholder's own
    EXPECT_EQ(items[3].modified, *ISO8601::parse("2024-03-01T09:00:00Z"));
    // The item is called "Cloud.M4A" but only ".Cloud.M4A.icloud" is on disk, so the check must
    // accept the placeholder too.
    EXPECT_TRUE(Inbox::inboxItemExists(s.library, items[3]));
}

TEST(Inbox, PutsFilesInUnderFreeNames) {
    SongLibrary s;
    const fs::path outside = s.dir / "out";
    writeFile(outside / "r1.m4a", "1");
    writeFile(outside / "r2.m4a", "2");
    writeFile(outside / "Take.M4A", "3");

    EXPECT_EQ(Inbox(s.library).moveToInbox(outside / "r1.m4a", "Idea").file, "Idea.m4a");
    // "Idea.m4a" is taken by the first move, so the second file is numbered instead of replacing
    // it.
    EXPECT_EQ(Inbox(s.library).moveToInbox(outside / "r2.m4a", "Idea").file, "Idea 2.m4a");
    const InboxItem copied = Inbox(s.library).copyToInbox(outside / "Take.M4A", "a/b");
    // The slash becomes a dash, so the title cannot name a subfolder, and the extension keeps its
    // capitals.
    EXPECT_EQ(copied.file, "a-b.M4A");
    EXPECT_EQ(copied.size, 1);
    EXPECT_TRUE(fs::exists(outside / "Take.M4A"));
    EXPECT_FALSE(fs::exists(outside / "r1.m4a"));
}

TEST(Inbox, FilesARecordingAsATakeUnderAFreeName) {
    SongLibrary s;
    writeFile(s.song / "takes" / "Idea.m4a", "older");
    writeFile(Inbox::inboxFolder(s.library) / "Idea.M4A", "new");
    const InboxItem item = Inbox::inbox(s.library).at(0);

    const Take take = Inbox(s.library).fileInboxItem(item, s.song, when);

    // Filing writes the extension in lower case, so "Idea.M4A" collides with the older "Idea.m4a"
    // and gets the number 2. The take's title stays "Idea", without the number.
    EXPECT_EQ(take.file, "Idea 2.m4a");
    EXPECT_EQ(take.title, "Idea");
    EXPECT_EQ(take.createdAt, when);
    EXPECT_TRUE(take.imported);
    EXPECT_EQ(readFile(s.song / "takes" / "Idea 2.m4a"), "new");
    EXPECT_EQ(s.meta().takes, (std::vector<Take>{take}));
    EXPECT_TRUE(Inbox::inbox(s.library).empty());

    // The item still describes the file that was just filed. Using it again must report the
    // recording as gone, by its title, and not add a second take.
    try {
        Inbox(s.library).fileInboxItem(item, s.song, when);
        ADD_FAILURE();
    } catch (const LibraryError& e) {
        EXPECT_EQ(e, LibraryError::inboxItemGone("Idea"));
    }
}

TEST(Inbox, AFilingThatFailsLeavesTheRecordingInTheInbox) {
    SongLibrary s;
    writeFile(Inbox::inboxFolder(s.library) / "Riff.wav", "riff");
    const InboxItem item = Inbox::inbox(s.library).at(0);
    const SongMeta before = s.meta();

    // The takes folder cannot be made: nothing moves.
    writeFile(s.song / "takes", "a file in the way");
    EXPECT_ANY_THROW(Inbox(s.library).fileInboxItem(item, s.song, when));
    EXPECT_EQ(Inbox::inbox(s.library), (std::vector<InboxItem>{item}));
    fs::remove(s.song / "takes");

    // The song record cannot be read: the moved file goes back.
    fs::rename(s.song / "song.json", s.song / "kept.json");
    // A folder in place of song.json makes reading the record fail, while the takes folder can now
    // be made.
    fs::create_directory(s.song / "song.json");
    EXPECT_ANY_THROW(Inbox(s.library).fileInboxItem(item, s.song, when));
    EXPECT_EQ(Inbox::inbox(s.library), (std::vector<InboxItem>{item}));
    // entryCount also gives 0 for a folder it cannot open, so this holds whether or not an empty
    // takes folder was left behind.
    EXPECT_EQ(entryCount(s.song / "takes"), 0u);
    fs::remove(s.song / "song.json");
    fs::rename(s.song / "kept.json", s.song / "song.json");
    EXPECT_EQ(s.meta(), before);
}

TEST(Inbox, DeletingMovesTheRecordingToRecentlyDeleted) {
    SongLibrary s;
    writeFile(Inbox::inboxFolder(s.library) / "Riff.wav", "riff");
    const InboxItem item = Inbox::inbox(s.library).at(0);

    Inbox(s.library).deleteInboxItem(item, when);

    EXPECT_TRUE(Inbox::inbox(s.library).empty());
    fs::path wrapper = fs::directory_iterator(s.recentlyDeleted())->path();
    EXPECT_EQ(readFile(wrapper / "Riff.wav"), "riff");
    const DeletionRecord record = DeletionRecord::decode(readFile(wrapper / "deleted.json"));
    // The record holds the title without its extension, "Inbox", the date passed in and the file
    // name; the remaining fields stay empty.
    EXPECT_EQ(record, (DeletionRecord{"Riff", "Inbox", when, "Riff.wav", {}, {}, {}, {}}));
    EXPECT_THROW(Inbox(s.library).deleteInboxItem(item, when), LibraryError);
}

TEST(SongTakes, RecordsOnlyFilesInTheTakesFolder) {
    SongLibrary s;
    writeFile(s.song / "takes" / "a.m4a", "a");
    writeFile(s.library.root() / "Band.cwpr" / "x.m4a", "x");
    // "../../x.m4a" leads from the takes folder to the existing Band.cwpr/x.m4a, so it has to be
    // refused for its name, not for a missing file. "b.m4a" is a plain name with no file behind
    // it.
    for (const std::string file : {"", ".", "..", "../../x.m4a", "b.m4a"}) {
        try {
            SongTakes(s.library).recordTake(Take(UUID::random(), file, "T", when), s.song);
            ADD_FAILURE() << file;
        } catch (const LibraryError& e) {
            EXPECT_EQ(e, LibraryError::takeFileMissing(file));
        }
    }
    const Take first(UUID::random(), "a.m4a", "First", when);
    const Take second(UUID::random(), "a.m4a", "Second", when);
    EXPECT_EQ(SongTakes(s.library).recordTake(first, s.song), first);
    EXPECT_EQ(s.meta().takes, (std::vector<Take>{first}));
    // Both takes name a.m4a but have different ids: the file decides, so the second replaces the
    // first.
    EXPECT_EQ(SongTakes(s.library).recordTake(second, s.song), second);
    EXPECT_EQ(s.meta().takes, (std::vector<Take>{second}));
}

TEST(NewIdeaTitle, UsesTheTwelveHourClockInTheGivenZone) {
    // Hour 0 and hour 12 both read as 12, as am and pm. In the last case 23:30 UTC is 00:30 in
    // Berlin, one hour ahead in winter, so the day, month and half of the day all change.
    const struct {
        const char* date;
        const char* zone;
        const char* title;
    } cases[] = {
        {"2024-03-05T15:07:00Z", "UTC", "Idea 5 Mar 3.07 pm"},
        {"2024-01-01T00:05:00Z", "UTC", "Idea 1 Jan 12.05 am"},
        {"2024-12-31T12:00:00Z", "UTC", "Idea 31 Dec 12.00 pm"},
        {"2024-12-31T23:30:00Z", "Europe/Berlin", "Idea 1 Jan 12.30 am"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(newIdeaTitle(*ISO8601::parse(c.date), c.zone), c.title);
}
