/*
 * Checks the way back out of Recently Deleted: listing the items, restoring one, and purging them
 * singly, by age or all together. A test either deletes something through the library's classes or
 * writes a wrapper and its record by hand, then lists the items and passes one on. Restoring goes
 * by the record's parent path and, where that no longer leads to a folder in the library, by the
 * album and project ids kept with it. Parts and tabs must also return to the song's record, not
 * just to its folder. The resolver for stored paths is tested by itself.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "core/library/DeletionRecord.h"
#include "core/library/Library.h"
#include "core/library/LibraryError.h"
#include "core/library/RecentlyDeleted.h"
#include "core/library/SongParts.h"
#include "core/library/StoredPaths.h"
#include "core/library/tests/SmallLibrary.h"
#include "core/testing/TestNames.h"

namespace cadrillo {
namespace {

using testsupport::SmallLibrary;
using testsupport::treeOf;

// Falls on a whole second, so a time read back from a record, which keeps no fractions, equals it
// exactly.
const Date deletionDay = std::chrono::sys_days{std::chrono::year{2025} / 5 / 1};

class RecentlyDeletedRestore : public ::testing::Test {
  protected:
    SmallLibrary lib;
    fs::path recentlyDeleted() const { return lib.library.root() / "Recently Deleted"; }

    DeletedItem only() {
        const auto items = RecentlyDeleted(lib.library).recentlyDeleted();
        // A failed EXPECT doesn't end the test, so an empty list gives a default item here instead
        // of a read past the end.
        EXPECT_EQ(items.size(), 1u);
        return items.empty() ? DeletedItem{} : items.front();
    }

    // The part listed in the song's record, as its files' owner.
    void addPartRecord(const InstrumentPart& part) {
        SongMeta meta = lib.readSong();
        meta.parts.push_back(part);
        lib.library.writeSongMeta(meta, lib.song);
    }

    // A wrapper written by hand, as sync or an edit might leave one.
    fs::path handMadeWrapper(const DeletionRecord& record, const std::string& itemName) {
        // The item is made as an empty folder whatever its extension. Its name is passed apart
        // from the record so that the two can differ.
        const fs::path wrapper = recentlyDeleted() / UUID::random().text();
        fs::create_directories(wrapper / itemName);
        writeFile(wrapper / "deleted.json", record.encoded());
        return wrapper;
    }
};

TEST_F(RecentlyDeletedRestore, DeletedSongComesBackWithEveryByte) {
    // A song with takes, a part with its side files, a tab and texts.
    SongMeta meta = lib.readSong();
    // The length is needed because the text starts with a zero byte and would otherwise come out
    // empty. Nine counts the eight characters and the literal's closing zero, so the file has a
    // zero at either end.
    writeFile(lib.song / "takes" / "Take 1.m4a", std::string("\0\x01\xff take", 9));
    writeFile(lib.song / "takes" / "Take 1 2.wav", "second");
    writeFile(lib.song / "parts" / "Bass.mid", "MThd bass");
    writeFile(lib.song / "parts" / ".Bass.mid.cadrillo.json", "{}");
    writeFile(lib.song / "parts" / "Bass.score", "score");
    writeFile(lib.song / "tabs" / "Riff.tab", "e|---|");
    writeFile(lib.song / "lyrics.md", "Night drive, all the lights\n");
    meta.takes.push_back(Take(UUID::random(), "Take 1.m4a", "Take 1", deletionDay));
    meta.parts.push_back(InstrumentPart(UUID::random(), "Bass", "Bass.mid"));
    lib.library.writeSongMeta(meta, lib.song);
    // Taken once the song's record is written, since that file has to come back unchanged as well.
    const auto before = treeOf(lib.song);

    const fs::path wrapped =
        RecentlyDeleted(lib.library).moveToRecentlyDeleted(lib.song, meta.title, deletionDay);
    EXPECT_FALSE(fs::exists(lib.song));
    EXPECT_EQ(treeOf(wrapped), before);

    const DeletedItem item = only();
    EXPECT_EQ(item.title, "Night Drive");
    EXPECT_EQ(item.originalParent, "Demos.cwpr/First Album.cwal");
    EXPECT_EQ(item.albumID, lib.albumMeta.id);
    EXPECT_EQ(item.projectID, lib.projectMeta.id);
    EXPECT_EQ(item.deletedAt, deletionDay);
    EXPECT_EQ(item.itemURL, wrapped);
    // An item is known by its wrapper folder's name, not by the id of the song inside.
    EXPECT_EQ(item.id, wrapped.parent_path().filename().string());

    EXPECT_EQ(RecentlyDeleted(lib.library).restore(item), lib.song);
    EXPECT_EQ(treeOf(lib.song), before);
    EXPECT_FALSE(fs::exists(item.wrapper));
    EXPECT_TRUE(RecentlyDeleted(lib.library).recentlyDeleted().empty());
}

TEST_F(RecentlyDeletedRestore, TakenPlaceGivesTheNextFreeName) {
    // The second name is the kind of placeholder iCloud leaves for a file that isn't downloaded.
    // The song's name counts as taken then, although no Night Drive.cwso is to be seen.
    for (const std::string inTheWay : {"Night Drive.cwso", ".Night Drive.cwso.icloud"}) {
        SCOPED_TRACE(inTheWay);
        RecentlyDeleted(lib.library).moveToRecentlyDeleted(lib.song, "Night Drive", deletionDay);
        fs::create_directories(lib.album / inTheWay);
        const fs::path restored = RecentlyDeleted(lib.library).restore(only());
        EXPECT_EQ(restored, lib.album / "Night Drive 2.cwso");
        EXPECT_EQ(lib.library.readSongMeta(restored).meta.id, lib.songMeta.id);
        // Clears the obstacle and puts the song back at its first path, so the next round starts
        // from the same state.
        fs::remove_all(lib.album / inTheWay);
        fs::rename(restored, lib.song);
    }
}

TEST_F(RecentlyDeletedRestore, SongFindsItsAlbumOrProjectWhenTheFolderMoved) {
    RecentlyDeleted(lib.library).moveToRecentlyDeleted(lib.song, "Night Drive", deletionDay);
    // The album was renamed: found by its id.
    const fs::path renamed = lib.project / "Renamed.cwal";
    fs::rename(lib.album, renamed);
    const fs::path restored = RecentlyDeleted(lib.library).restore(only());
    EXPECT_EQ(restored, renamed / "Night Drive.cwso");

    // The album itself is in Recently Deleted: the message asks for it first.
    RecentlyDeleted(lib.library)
        .moveToRecentlyDeleted(restored, "Night Drive", deletionDay + std::chrono::hours(1));
    RecentlyDeleted(lib.library).moveToRecentlyDeleted(renamed, "First Album", deletionDay);
    // The song was deleted an hour later than the album, and the list is newest first: the song is
    // items[0] and the album items[1], which the steps below rely on.
    const auto items = RecentlyDeleted(lib.library).recentlyDeleted();
    ASSERT_EQ(items.size(), 2u);
    ASSERT_EQ(items[0].title, "Night Drive");
    try {
        RecentlyDeleted(lib.library).restore(items[0]);
        FAIL() << "restored without its album";
    } catch (const LibraryError& error) {
        // The album is named after its folder, Renamed, not by the title First Album it was
        // deleted under.
        EXPECT_EQ(error, LibraryError::originalLocationMissing("Night Drive", "Renamed"));
        EXPECT_STREQ(error.what(),
                     "\u201cNight Drive\u201d used to live in \u201cRenamed\u201d, which isn't "
                     "there anymore. Restore \u201cRenamed\u201d first.");
    }
    EXPECT_TRUE(fs::exists(items[0].itemURL));

    // The album is gone for good: the song goes into its project.
    RecentlyDeleted(lib.library).purgeDeleted(items[1]);
    // As long as the album lay in Recently Deleted the song was refused. Once that is purged, the
    // album id leads nowhere and the project id decides. The item listed before the purge is still
    // good, as its own wrapper wasn't touched.
    EXPECT_EQ(RecentlyDeleted(lib.library).restore(items[0]), lib.project / "Night Drive.cwso");
}

TEST_F(RecentlyDeletedRestore, AlbumFindsItsRenamedProjectButNeverAnAlbum) {
    RecentlyDeleted(lib.library).moveToRecentlyDeleted(lib.album, "First Album", deletionDay);
    const DeletedItem album = only();
    EXPECT_EQ(album.projectID, lib.projectMeta.id);
    // An album has only its project to go back to, so its record carries no album id.
    EXPECT_FALSE(album.albumID);
    const fs::path renamed = lib.library.root() / "Renamed.cwpr";
    fs::rename(lib.project, renamed);
    EXPECT_EQ(RecentlyDeleted(lib.library).restore(album), renamed / "First Album.cwal");

    // An album record that says it lay in an album goes to the project all the same.
    DeletionRecord record{"Odd",
                          "Gone.cwpr/Gone.cwal",
                          deletionDay,
                          "Odd.cwal",
                          lib.projectMeta.id,
                          lib.albumMeta.id,
                          {},
                          {}};
    const fs::path wrapper = handMadeWrapper(record, "Odd.cwal");
    AlbumMeta odd(UUID::random(), "Odd");
    lib.library.writeAlbumMeta(odd, wrapper / "Odd.cwal");
    // The album this record's id names is back in the project by now, so it could be found. What
    // the item is must outweigh that id, or one album would end up inside another.
    EXPECT_EQ(RecentlyDeleted(lib.library).restore(only()), renamed / "Odd.cwal");
}

// A drum file's bytes kept as ".damaged" before a save wrote over them go with the part to
// Recently Deleted and come back with it, under its new name; another file's stay.
TEST_F(RecentlyDeletedRestore, ADrumFilesDamagedCopiesGoAndComeBackWithItsPart) {
    const fs::path parts = lib.song / "parts";
    const std::vector<std::string> copies{".damaged", ".damaged 2"};
    for (const bool withMIDI : {true, false}) {
        SCOPED_TRACE(withMIDI ? "with its MIDI file" : "a drum file alone");
        const InstrumentPart beat(UUID::random(), "Beat", "Beat.mid");
        // In the second round the part's record still names Beat.mid, but only the drum file and
        // its copies are there to be moved.
        if (withMIDI) writeFile(parts / "Beat.mid", "notes");
        writeFile(parts / "Beat.drums", "grid");
        for (const std::string& copy : copies)
            writeFile(parts / ("Beat.drums" + copy), "cut" + copy);
        // This name begins just like a kept copy's, so matching by the beginning alone would
        // wrongly take it along.
        writeFile(parts / "Beat.drums.damaged.txt", "not a kept copy");
        writeFile(parts / "Other.drums.damaged", "another part's");
        addPartRecord(beat);

        SongParts(lib.library).deletePart(beat, lib.song);
        for (const std::string& copy : copies)
            EXPECT_FALSE(fs::exists(parts / ("Beat.drums" + copy))) << copy;
        EXPECT_TRUE(fs::exists(parts / "Beat.drums.damaged.txt"));
        EXPECT_TRUE(fs::exists(parts / "Other.drums.damaged"));

        // Another part took the names meanwhile.
        writeFile(parts / "Beat.mid", "another part's notes");
        writeFile(parts / "Beat.drums", "another grid");
        RecentlyDeleted(lib.library).restore(only());
        // With both names taken, the part comes back as Beat 2 and the copies follow:
        // Beat.drums.damaged 2 becomes Beat 2.drums.damaged 2.
        EXPECT_EQ(readFile(parts / "Beat 2.drums"), "grid");
        for (const std::string& copy : copies)
            EXPECT_EQ(readFile(parts / ("Beat 2.drums" + copy)), "cut" + copy) << copy;
        EXPECT_TRUE(RecentlyDeleted(lib.library).recentlyDeleted().empty());
        // The listing passes over a wrapper that has no item or no readable record, so an empty
        // list doesn't prove that the wrapper is gone. The folder is looked at as well; missing or
        // empty will both do.
        EXPECT_FALSE(fs::exists(recentlyDeleted()) && !fs::is_empty(recentlyDeleted()));
        // Restored, it is listed again: gone for the next round.
        fs::remove_all(parts);
        SongMeta meta = lib.readSong();
        meta.parts.clear();
        lib.library.writeSongMeta(meta, lib.song);
    }
}

TEST_F(RecentlyDeletedRestore, PartComesBackUnderAFreeNameWithItsSideFiles) {
    const fs::path parts = lib.song / "parts";
    InstrumentPart bass(UUID::random(), "Bass", "Bass.mid");
    writeFile(parts / "Bass.mid", "notes");
    writeFile(parts / ".Bass.mid.cadrillo.json", "sidecar");
    writeFile(parts / "Bass.score", "score");
    writeFile(parts / "Bass.drums", "grid");
    addPartRecord(bass);

    SongParts(lib.library).deletePart(bass, lib.song);
    EXPECT_TRUE(lib.readSong().parts.empty());
    // Only this one name is taken, while those of the side files are free. All four files must
    // still move on to Bass 2 together, because their names are what ties them to each other.
    writeFile(parts / "Bass.mid", "another part's notes");

    const fs::path restored = RecentlyDeleted(lib.library).restore(only());
    EXPECT_EQ(restored, parts / "Bass 2.mid");
    EXPECT_EQ(readFile(parts / "Bass 2.mid"), "notes");
    EXPECT_EQ(readFile(parts / ".Bass 2.mid.cadrillo.json"), "sidecar");
    EXPECT_EQ(readFile(parts / "Bass 2.score"), "score");
    EXPECT_EQ(readFile(parts / "Bass 2.drums"), "grid");
    EXPECT_EQ(readFile(parts / "Bass.mid"), "another part's notes");
    const SongMeta meta = lib.readSong();
    ASSERT_EQ(meta.parts.size(), 1u);
    // The part keeps its id through the round trip; the record differs in the file name, which has
    // to match the file just restored.
    EXPECT_EQ(meta.parts[0].id, bass.id);
    EXPECT_EQ(meta.parts[0].file, "Bass 2.mid");
    EXPECT_TRUE(RecentlyDeleted(lib.library).recentlyDeleted().empty());
}

// A part restored into a song where another part has its title takes the first free number
// from 2, so that two restores of one title are told apart in the sidebar; the other parts
// keep theirs.
TEST(RecentlyDeletedPartTitle, ARestoredPartWhoseTitleIsTakenTakesTheFirstFreeNumber) {
    struct Case {
        std::vector<std::string> others;
        std::string restored;
    };
    // A gap is filled: with the plain title and number 3 taken, the part gets 2, not 4. Titles are
    // compared with their case, so "beat 1" in small letters doesn't take "Beat 1".
    const std::vector<Case> cases{
        {{}, "Beat 1 \u2013 saved notes"},
        {{"Beat 1 \u2013 saved notes"}, "Beat 1 \u2013 saved notes 2"},
        {{"Beat 1 \u2013 saved notes", "Beat 1 \u2013 saved notes 2"},
         "Beat 1 \u2013 saved notes 3"},
        {{"Beat 1 \u2013 saved notes", "Beat 1 \u2013 saved notes 3"},
         "Beat 1 \u2013 saved notes 2"},
        {{"beat 1 \u2013 saved notes"}, "Beat 1 \u2013 saved notes"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.others));
        SmallLibrary lib;
        const fs::path parts = lib.song / "parts";
        SongMeta meta = lib.readSong();
        // The other parts' files are called Other 0.mid, Other 1.mid and so on, so nothing but the
        // titles can clash here.
        for (std::size_t i = 0; i < c.others.size(); ++i) {
            const std::string file = "Other " + std::to_string(i) + ".mid";
            writeFile(parts / file, "other notes");
            meta.parts.emplace_back(UUID::random(), c.others[i], file);
        }
        const InstrumentPart kept(UUID::random(), "Beat 1 \u2013 saved notes", "Beat 1.mid");
        meta.parts.push_back(kept);
        writeFile(parts / "Beat 1.mid", "notes");
        lib.library.writeSongMeta(meta, lib.song);
        SongParts(lib.library).deletePart(kept, lib.song);

        RecentlyDeleted deleted(lib.library);
        const auto items = deleted.recentlyDeleted();
        ASSERT_EQ(items.size(), 1u);
        deleted.restore(items[0]);
        std::vector<std::string> titles;
        for (const InstrumentPart& p : lib.readSong().parts)
            titles.push_back(p.title);
        // The restored part is entered after the others, whose order and titles stay as they were.
        std::vector<std::string> expected = c.others;
        expected.push_back(c.restored);
        EXPECT_EQ(titles, expected);
    }
}

TEST_F(RecentlyDeletedRestore, PartWhoseFolderIsGoneFailsAtOnce) {
    InstrumentPart bass(UUID::random(), "Bass", "Bass.mid");
    writeFile(lib.song / "parts" / "Bass.mid", "notes");
    addPartRecord(bass);
    SongParts(lib.library).deletePart(bass, lib.song);
    // The song folder itself stays. A part whose parts folder is missing is refused, and the error
    // names that last folder of its path.
    fs::remove_all(lib.song / "parts");

    try {
        RecentlyDeleted(lib.library).restore(only());
        FAIL() << "restored";
    } catch (const LibraryError& error) {
        EXPECT_EQ(error, LibraryError::originalLocationMissing("Bass", "parts"));
    }
    // Being listed once more, with its notes readable, shows that the failed restore left the
    // wrapper as it was.
    EXPECT_EQ(readFile(only().itemURL), "notes");
}

TEST_F(RecentlyDeletedRestore, TabComesBackIntoTheSongRecord) {
    const TabPartRef tab{UUID::random(), "Riff", "Riff.tab", {}};
    // The tab is never entered in the song's record, only handed to the move below, so the entry
    // found after the restore must come from the deletion record.
    writeFile(lib.song / "tabs" / "Riff.tab", "e|--|");
    RecentlyDeleted(lib.library)
        .moveToRecentlyDeleted(lib.song / "tabs" / "Riff.tab", "Riff", deletionDay, std::nullopt,
                               tab);
    EXPECT_EQ(RecentlyDeleted(lib.library).restore(only()), lib.song / "tabs" / "Riff.tab");
    EXPECT_EQ(lib.readSong().tabs, std::vector<TabPartRef>{tab});
    // A tab still recorded keeps its record as it is.
    RecentlyDeleted(lib.library)
        .moveToRecentlyDeleted(lib.song / "tabs" / "Riff.tab", "Riff", deletionDay, std::nullopt,
                               tab);
    RecentlyDeleted(lib.library).restore(only());
    // Neither move took the tab out of the song's record, so the second restore finds it listed
    // and must not enter it twice.
    EXPECT_EQ(lib.readSong().tabs, std::vector<TabPartRef>{tab});
}

// Stored parent paths that would lead out of the library restore as if the place were
// gone: into the project found by id, or not at all, never outside.
TEST_F(RecentlyDeletedRestore, StoredParentOutsideTheLibraryRestoresInside) {
    TempDir outside;
    fs::create_directories(outside / "target");
    // Read as text, "Way Out" is a plain folder name in the library's root; only following the
    // link shows that it leads outside.
    fs::create_symlink(outside / "target", lib.library.root() / "Way Out");
    const std::string relativeOut =
        fs::relative(outside / "target", lib.library.root()).string();  // "../../..."
    // The last two would end at Demos.cwpr, inside the library, if they were followed. They are
    // turned down all the same, which the round without a project id shows, because a stored path
    // has to be in plain form.
    const std::vector<std::string> parents{
        "../..",       relativeOut,           (outside / "target").string(),
        "Way Out",     "Demos.cwpr/../../..", "Demos.cwpr//First Album.cwal/..",
        "./Demos.cwpr"};
    for (const std::string& parent : parents) {
        SCOPED_TRACE(parent);
        // With a project id the item lands in that project. Without one there is nothing to fall
        // back on, so the restore must throw and leave the item in its wrapper.
        for (const bool withProject : {true, false}) {
            DeletionRecord record{"Lost",
                                  parent,
                                  deletionDay,
                                  "Lost.cwso",
                                  withProject ? std::optional(lib.projectMeta.id) : std::nullopt,
                                  std::nullopt,
                                  {},
                                  {}};
            handMadeWrapper(record, "Lost.cwso");
            const DeletedItem item = only();
            if (withProject) {
                EXPECT_EQ(RecentlyDeleted(lib.library).restore(item), lib.project / "Lost.cwso");
                fs::remove_all(lib.project / "Lost.cwso");
            } else {
                EXPECT_THROW(RecentlyDeleted(lib.library).restore(item), LibraryError);
                EXPECT_TRUE(fs::exists(item.itemURL));
                // Makes room for the next round, where only() expects a single item.
                RecentlyDeleted(lib.library).purgeDeleted(item);
            }
            EXPECT_TRUE(fs::is_empty(outside / "target"));
        }
    }
}

TEST(StoredPaths, ResolveOnlyBelowTheRoot) {
    TempDir dir;
    // Results come with their links resolved, so the root must be resolved too. Otherwise a
    // temporary folder that is itself reached through a link would fail the comparisons.
    const fs::path root = fs::canonical(dir.path());
    fs::create_directories(root / "A.cwpr" / "B.cwal");
    fs::create_directory_symlink(root / "A.cwpr", root / "Inside Link");
    fs::create_directory_symlink(root.parent_path(), root / "Outside Link");
    struct Case {
        std::string stored;
        std::optional<fs::path> expected;
    };
    // Empty text means the root, as in a deleted project's record, while "." and "A.cwpr/.." are
    // refused although they lead to the same place. A folder that doesn't exist yet still
    // resolves. A link is judged by its target: the one to A.cwpr gives the path there, the one to
    // the root's parent gives nothing.
    const std::vector<Case> cases{
        {"", root},
        {"A.cwpr", root / "A.cwpr"},
        {"A.cwpr/B.cwal", root / "A.cwpr" / "B.cwal"},
        {"A.cwpr/Not Yet.cwal", root / "A.cwpr" / "Not Yet.cwal"},
        {"Inside Link/B.cwal", root / "A.cwpr" / "B.cwal"},
        {"Outside Link", std::nullopt},
        {"Outside Link/x", std::nullopt},
        {"..", std::nullopt},
        {"A.cwpr/../..", std::nullopt},
        {"A.cwpr/..", std::nullopt},
        {".", std::nullopt},
        {"A.cwpr/", std::nullopt},
        {"/etc", std::nullopt},
        {"A.cwpr\\..", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored);
        EXPECT_EQ(resolveInsideRoot(root, c.stored), c.expected);
    }
}

TEST_F(RecentlyDeletedRestore, ListingIsNewestFirstAndSkipsWhatIsNoItem) {
    const DeletionRecord older{"Older", "", deletionDay, "Older.cwso", {}, {}, {}, {}};
    DeletionRecord newer = older;
    newer.title = "Newer";
    newer.itemName = "Newer.cwso";
    // One second is the smallest step that can order two records, since fractions aren't stored.
    newer.deletedAt = deletionDay + std::chrono::seconds(1);
    const fs::path a = handMadeWrapper(older, "Older.cwso");
    handMadeWrapper(newer, "Newer.cwso");

    // Left out: a wrapper without a record, one with a broken record, one with only its
    // record, a plain file, and a link to a folder elsewhere.
    fs::create_directories(recentlyDeleted() / "no-record" / "Item.cwso");
    writeFile(recentlyDeleted() / "broken" / "deleted.json", "{\"title\": 3}");
    fs::create_directories(recentlyDeleted() / "broken" / "Item.cwso");
    writeFile(recentlyDeleted() / "empty" / "deleted.json", older.encoded());
    writeFile(recentlyDeleted() / "stray file", "x");
    TempDir elsewhere;
    writeFile(elsewhere / "deleted.json", older.encoded());
    writeFile(elsewhere / "Precious.txt", "keep me");
    // The folder behind the link has a valid record and a file beside it, so being a link is what
    // must keep it out. Were it listed, emptying could reach Precious.txt.
    fs::create_directory_symlink(elsewhere.path(), recentlyDeleted() / "link");

    const auto items = RecentlyDeleted(lib.library).recentlyDeleted();
    ASSERT_EQ(items.size(), 2u);
    EXPECT_EQ(items[0].title, "Newer");
    EXPECT_EQ(items[1].title, "Older");
    EXPECT_EQ(items[1].itemURL, a / "Older.cwso");

    // Emptying takes away what the listing shows. Folders it passed over keep their contents, as
    // they may hold something that only lacks a readable record.
    RecentlyDeleted(lib.library).emptyRecentlyDeleted();
    EXPECT_TRUE(RecentlyDeleted(lib.library).recentlyDeleted().empty());
    EXPECT_TRUE(fs::exists(recentlyDeleted() / "broken" / "Item.cwso"));
    EXPECT_TRUE(fs::exists(recentlyDeleted() / "no-record" / "Item.cwso"));
    EXPECT_EQ(readFile(elsewhere / "Precious.txt"), "keep me");
}

// The record names Renamed.cwso, which isn't in the wrapper. The song folder is then picked ahead
// of the other entry, the hidden file and the record itself.
TEST_F(RecentlyDeletedRestore, ItemFoundWhenTheRecordNamesNoneOfTheWrapper) {
    DeletionRecord record{"Song", "", deletionDay, "Renamed.cwso", {}, {}, {}, {}};
    const fs::path wrapper = handMadeWrapper(record, "a file.txt");
    fs::create_directories(wrapper / "Real.cwso");
    writeFile(wrapper / "Real.cwso" / "song.json", "{}");
    writeFile(wrapper / ".hidden", "");
    EXPECT_EQ(only().itemURL, wrapper / "Real.cwso");
}

TEST_F(RecentlyDeletedRestore, PurgeRemovesOnlyWhatIsOlderThanTheDays) {
    const Date now = deletionDay + std::chrono::days(30);
    struct Case {
        std::string title;
        Date deletedAt;
        bool purged;
    };
    // Thirty days before `now` is exactly deletionDay, and only what is older goes: an item
    // deleted at that moment stays, one from a second before is purged. A time ahead of `now`
    // counts as not old enough.
    const std::vector<Case> cases{
        {"Cutoff", deletionDay, false},
        {"Second earlier", deletionDay - std::chrono::seconds(1), true},
        {"Year old", deletionDay - std::chrono::days(365), true},
        {"Yesterday", now - std::chrono::days(1), false},
        {"Future", now + std::chrono::days(3), false},
    };
    for (const Case& c : cases) {
        handMadeWrapper(DeletionRecord{c.title, "", c.deletedAt, c.title, {}, {}, {}, {}}, c.title);
    }
    RecentlyDeleted(lib.library).purgeRecentlyDeleted(30, now);

    std::vector<std::string> left;
    for (const auto& item : RecentlyDeleted(lib.library).recentlyDeleted())
        left.push_back(item.title);
    // The order is the listing's own, newest first: three days ahead of `now`, one day before it,
    // thirty days before it.
    EXPECT_EQ(left, (std::vector<std::string>{"Future", "Yesterday", "Cutoff"}));
}

TEST_F(RecentlyDeletedRestore, WrapperIsKeptWhileSomethingIsLeftInIt) {
    RecentlyDeleted(lib.library).moveToRecentlyDeleted(lib.song, "Night Drive", deletionDay);
    DeletedItem item = only();
    // This hidden file, which the macOS Finder leaves in folders, doesn't count as something left,
    // so the wrapper is removed along with it.
    writeFile(item.wrapper / ".DS_Store", "");
    RecentlyDeleted(lib.library).restore(item);
    EXPECT_FALSE(fs::exists(item.wrapper));

    RecentlyDeleted(lib.library).moveToRecentlyDeleted(lib.song, "Night Drive", deletionDay);
    item = only();
    // A file that may be the user's keeps the wrapper and its record in place. That record still
    // names Night Drive.cwso, which is back in its album, so the listing has to settle for what it
    // finds.
    writeFile(item.wrapper / "Leftover.score", "score");
    RecentlyDeleted(lib.library).restore(item);
    EXPECT_EQ(readFile(item.wrapper / "Leftover.score"), "score");
    // Listed again, now with what is left as its item.
    EXPECT_EQ(only().itemURL, item.wrapper / "Leftover.score");
}

}  // namespace
}  // namespace cadrillo
