/*
 * Builds libraries on disk and checks the snapshot that a load makes of them: the tree, its order,
 * ids, warnings and progress reports. The helpers write the records straight into folders,
 * including states such as shared ids, broken JSON or a missing record. Then load(), or the
 * quicker outline(), runs and its snapshot is compared with what was written. Loading must not
 * change the disk, which two tests check by comparing the state of the whole tree before and
 * after.
 */
#include <sys/stat.h>

#include <chrono>
#include <map>
#include <tuple>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fmt/format.h>

#include "core/library/Library.h"
#include "core/library/LibraryLoad.h"
#include "core/library/LibrarySnapshot.h"
#include "core/model/AlbumMeta.h"
#include "core/model/LibraryJSON.h"
#include "core/model/ProjectMeta.h"
#include "core/model/SongMeta.h"
#include "core/testing/RecordFiles.h"
#include "core/testing/TestNames.h"

// A namespace of their own: the fixture's name, LibraryLoad, would clash with the load's.
namespace cadrillo::loadtests {

using ::testing::ElementsAre;

namespace {

const UUID idA = *UUID::parse("AAAAAAAA-0000-4000-8000-000000000001");
const UUID idB = *UUID::parse("BBBBBBBB-0000-4000-8000-000000000002");
const UUID idC = *UUID::parse("CCCCCCCC-0000-4000-8000-000000000003");
const UUID idD = *UUID::parse("DDDDDDDD-0000-4000-8000-000000000004");
const UUID idP = *UUID::parse("99999999-0000-4000-8000-000000000009");
const UUID idQ = *UUID::parse("88888888-0000-4000-8000-000000000008");
const UUID idO = *UUID::parse("0000000F-0000-4000-8000-00000000000F");
// Given to no package; it stands in stored orders for an item that is no longer there.
const UUID idStale = *UUID::parse("EEEEEEEE-0000-4000-8000-00000000000E");

using testsupport::writeRecord;

// Returns the folder, so that albums and songs can be put inside it. The album order is stored
// exactly as given, with unknown or repeated ids.
fs::path project(const fs::path& root, const std::string& folder, UUID id, std::string title,
                 std::vector<UUID> albumOrder = {}) {
    ProjectMeta meta(id, std::move(title));
    meta.albumOrder = std::move(albumOrder);
    writeRecord(root / folder, meta);
    return root / folder;
}

// Works like project(): the track order is stored unchecked, and the returned folder serves as the
// parent for songs.
fs::path album(const fs::path& parent, const std::string& folder, UUID id, std::string title,
               std::vector<UUID> trackOrder = {}) {
    AlbumMeta meta(id, std::move(title));
    meta.trackOrder = std::move(trackOrder);
    writeRecord(parent / folder, meta);
    return parent / folder;
}

// Calling this twice with one id and two folder names makes a copied song, as when a user
// duplicates the folder.
fs::path song(const fs::path& parent, const std::string& folder, UUID id, std::string title) {
    writeRecord(parent / folder, SongMeta(id, std::move(title)));
    return parent / folder;
}

std::vector<std::string> titles(const std::vector<SongNode>& songs) {
    std::vector<std::string> out;
    for (const auto& s : songs)
        out.push_back(s.meta.title);
    return out;
}

// Everything the disk says about a tree: per entry its kind, inode, size, change and
// modification times to the nanosecond, and a file's bytes.
using TreeState =
    std::map<std::string, std::tuple<bool, ino_t, off_t, long, long, long, long, std::string>>;

// The inode shows a file that was replaced by an equal one, and the change time shows a write
// whose modification time was set back afterwards. Access times are left out because reading alone
// may move them.
TreeState treeState(const fs::path& root) {
    TreeState state;
    for (auto it = fs::recursive_directory_iterator(root); it != fs::recursive_directory_iterator();
         ++it) {
        struct stat st {};
        // lstat describes a link itself and not what it points to.
        EXPECT_EQ(::lstat(it->path().c_str(), &st), 0);
        const bool isFile = S_ISREG(st.st_mode);
        state[fs::relative(it->path(), root).string()] = {
            S_ISDIR(st.st_mode), st.st_ino,
            st.st_size,          st.st_mtim.tv_sec,
            st.st_mtim.tv_nsec,  st.st_ctim.tv_sec,
            st.st_ctim.tv_nsec,  isFile ? readFile(it->path()) : std::string()};
    }
    return state;
}

// The fixture has the same name as the class under test, so the tests must write
// cadrillo::LibraryLoad to reach the latter. dir is declared before library_, which is constructed
// with its path.
class LibraryLoad : public ::testing::Test {
  protected:
    Library& library() { return library_; }
    // The urls in a snapshot are compared with this path and not with dir, since the path of a
    // temporary folder may itself lead through a link.
    fs::path root() const { return fs::canonical(dir.path()); }
    TempDir dir;
    Library library_{dir.path(), nullptr, 2s};
};

}  // namespace

TEST_F(LibraryLoad, EmptyRootAndReservedFoldersGiveNothing) {
    EXPECT_EQ(cadrillo::LibraryLoad(library()).load(), LibrarySnapshot::empty());
    fs::create_directories(dir / "Inbox");
    fs::create_directories(dir / "Set Lists");
    // The folder inside Recently Deleted must not show up as a project or cause a warning either.
    fs::create_directories(dir / "Recently Deleted" / "X");
    const LibrarySnapshot snapshot = cadrillo::LibraryLoad(library()).load();
    EXPECT_TRUE(snapshot.projects.empty());
    EXPECT_TRUE(snapshot.warnings.empty());
    EXPECT_FALSE(snapshot.stillSyncing);
}

TEST_F(LibraryLoad, RootThatCannotBeListedThrows) {
    fs::create_directories(dir / "lib");
    Library lib(dir / "lib", nullptr, 2s);
    // The root exists while the Library is constructed and goes away before the load. fs::remove
    // only takes an empty folder, so this also relies on the constructor putting nothing there.
    fs::remove(dir / "lib");
    // An empty snapshot here would look like a library whose songs are all gone, so the load has
    // to throw.
    EXPECT_THROW(cadrillo::LibraryLoad(lib).load(), fs::filesystem_error);
}

// A library with a damaged record, a copied song, stray files and a project folder
// whose record is missing loads with a warning for each, and the load leaves every
// file and folder exactly as it was.
TEST_F(LibraryLoad, TroubledLibraryLoadsWithWarningsAndChangesNothing) {
    const fs::path p = project(dir.path(), "Band.cwpr", idP, "Band");
    const fs::path a = album(p, "First.cwal", idA, "First");
    song(a, "Song.cwso", idB, "Song");
    song(a, "Song 2.cwso", idB, "Song");  // a copy of Song.cwso
    writeFile(a / "Broken.cwso" / "song.json", "{ this is not json");
    writeFile(a / "Broken.cwso" / "lyrics.txt", "words");
    // Only the project without a record is warned about; the album folder inside it gets no
    // warning of its own.
    fs::create_directories(dir / "Lost.cwpr" / "Some.cwal");
    // From here on come stray items: a plain folder, loose files at each level, an unknown file
    // inside a song and a hidden folder. None of them leads to a warning.
    fs::create_directories(dir / "Plain folder");
    writeFile(dir / "notes.txt", "stray");
    writeFile(dir / "song.json", "{}");
    writeFile(p / "Thumbs.db", "x");
    writeFile(a / "cover.png", "png");
    writeFile(a / "Song.cwso" / "unknown.bin", "\x01\x02");
    writeFile(dir / ".sync" / "state", "hidden");

    const TreeState before = treeState(dir.path());
    const LibrarySnapshot snapshot = cadrillo::LibraryLoad(library()).load();
    EXPECT_EQ(treeState(dir.path()), before);

    EXPECT_THAT(snapshot.warnings,
                ElementsAre("\u201CLost.cwpr\u201D is missing project.json. It may still be "
                            "syncing.",
                            "\u201CBroken.cwso\u201D: song.json couldn't be read, so defaults "
                            "are shown. It's backed up on the next edit.",
                            "\u201CSong 2.cwso\u201D is a copy of another item but couldn't be "
                            "given its own identity on disk."));
    // This comes from the missing project.json. Copies alone leave it false, as the next test
    // shows.
    EXPECT_TRUE(snapshot.stillSyncing);

    ASSERT_EQ(snapshot.projects.size(), 1u);
    const ProjectNode& band = snapshot.projects[0];
    EXPECT_EQ(band.url, root() / "Band.cwpr");
    ASSERT_EQ(band.albums.size(), 1u);
    const auto& songs = band.albums[0].songs;
    ASSERT_EQ(songs.size(), 3u);
    // Untitled order: by title, then path.
    EXPECT_EQ(songs[0].url.filename(), "Broken.cwso");
    EXPECT_TRUE(songs[0].isDamaged);
    // The record gives no title, so the folder name without its extension is used.
    EXPECT_EQ(songs[0].meta.title, "Broken");
    EXPECT_EQ(songs[0].meta.id, stableUUID("Band.cwpr/First.cwal/Broken.cwso"));
    // Both songs are titled "Song", so the path decides, and the space in "Song 2.cwso" sorts
    // before the dot in "Song.cwso".
    EXPECT_EQ(songs[1].url.filename(), "Song 2.cwso");
    // For a copy the new id is computed from the full path. It exists only in the snapshot, as the
    // file on disk keeps the shared id.
    EXPECT_EQ(songs[1].meta.id, stableUUID((root() / "Band.cwpr/First.cwal/Song 2.cwso").string()));
    EXPECT_EQ(songs[2].url.filename(), "Song.cwso");
    EXPECT_EQ(songs[2].meta.id, idB);
    EXPECT_FALSE(songs[2].isDamaged);

    // Nothing was repaired on disk, so a second load sees the same library.
    EXPECT_EQ(cadrillo::LibraryLoad(library()).load(), snapshot);
}

TEST_F(LibraryLoad, ShorterFolderNameKeepsTheIdAcrossKinds) {
    // The song shares its id with the project: the song is the copy.
    const fs::path p = project(dir.path(), "P.cwpr", idP, "P");
    // "Song copy.cwso" sorts before "Song.cwso", so keeping the id for whichever comes first would
    // pick the wrong one. The shorter name, 9 characters against 14, keeps it.
    song(p, "Song copy.cwso", idA, "Copy");
    song(p, "Song.cwso", idA, "Original");
    song(p, "Same.cwso", idP, "Same as project");
    const LibrarySnapshot snapshot = cadrillo::LibraryLoad(library()).load();
    ASSERT_EQ(snapshot.projects.size(), 1u);
    EXPECT_EQ(snapshot.projects[0].meta.id, idP);
    std::map<std::string, UUID> ids;
    for (const auto& s : snapshot.projects[0].unsorted)
        ids[s.url.filename().string()] = s.meta.id;
    EXPECT_EQ(ids["Song.cwso"], idA);
    EXPECT_NE(ids["Song copy.cwso"], idA);
    EXPECT_NE(ids["Same.cwso"], idP);
    EXPECT_THAT(snapshot.warnings,
                ElementsAre("\u201CSame.cwso\u201D is a copy of another item but couldn't be "
                            "given its own identity on disk.",
                            "\u201CSong copy.cwso\u201D is a copy of another item but couldn't be "
                            "given its own identity on disk."));
    // A copied id does not mean that files are still on their way.
    EXPECT_FALSE(snapshot.stillSyncing);
}

TEST_F(LibraryLoad, FoldersWithoutTheirRecord) {
    const fs::path p = project(dir.path(), "P.cwpr", idP, "P");
    // Each case is one folder placed in an otherwise empty project, with the single warning it
    // should cause. The capitals in LOUD.CWAL show that the extension is matched in either case.
    const struct {
        fs::path folder;
        const char* warning;  // none: left out silently
    } cases[] = {
        {p / "Demo.cwso", "\u201CDemo.cwso\u201D is missing song.json. It may still be syncing."},
        {p / "LOUD.CWAL", "\u201CLOUD.CWAL\u201D is missing album.json. It may still be syncing."},
        {p / "Plain", nullptr},
        // A song folder is no album and an album folder no song.
        {p / "Other.cwal" / "Inner.cwpr", nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.folder);
        // The folder of the previous case would add its own warning, so the project is built anew
        // each time.
        fs::remove_all(p);
        project(dir.path(), "P.cwpr", idP, "P");
        fs::create_directories(c.folder);
        // The album gets its record here, so that only the misplaced folder inside it is under
        // test.
        if (c.folder.filename() == "Inner.cwpr") writeRecord(p / "Other.cwal", AlbumMeta(idA, "A"));
        const LibrarySnapshot snapshot = cadrillo::LibraryLoad(library()).load();
        if (c.warning) {
            EXPECT_THAT(snapshot.warnings, ElementsAre(c.warning));
            EXPECT_TRUE(snapshot.stillSyncing);
        } else {
            EXPECT_TRUE(snapshot.warnings.empty());
            EXPECT_FALSE(snapshot.stillSyncing);
        }
        // With or without a warning, a folder lacking its record is not shown as a song.
        EXPECT_TRUE(snapshot.projects.at(0).unsorted.empty());
    }

    // A record that is only a cloud placeholder counts as missing.
    fs::remove_all(p);
    project(dir.path(), "P.cwpr", idP, "P");
    // The placeholder has the record's name with a dot in front and ".icloud" behind; its content
    // is not taken for the record.
    writeFile(p / "Away.cwso" / ".song.json.icloud", "placeholder");
    EXPECT_THAT(
        cadrillo::LibraryLoad(library()).load().warnings,
        ElementsAre("\u201CAway.cwso\u201D is missing song.json. It may still be syncing."));
}

TEST_F(LibraryLoad, RecordThatCannotBeReadIsLeftOutUntilItArrives) {
    const fs::path p = project(dir.path(), "P.cwpr", idP, "P");
    // Something is there under the record's name but cannot be read at all. That differs from
    // damaged JSON, which is readable and gives a song with default values; here the song is left
    // out.
    fs::create_directories(p / "Busy.cwso" / "song.json");  // not a readable file
    song(p, "Fine.cwso", idA, "Fine");
    const LibrarySnapshot snapshot = cadrillo::LibraryLoad(library()).load();
    EXPECT_THAT(snapshot.warnings,
                ElementsAre("\u201CBusy.cwso\u201D couldn't be read (it may still be "
                            "downloading)."));
    EXPECT_TRUE(snapshot.stillSyncing);
    // One unreadable record does not keep its neighbours from loading.
    EXPECT_THAT(titles(snapshot.projects.at(0).unsorted), ElementsAre("Fine"));
}

TEST_F(LibraryLoad, DamagedAlbumStillListsItsSongs) {
    const fs::path p = project(dir.path(), "P.cwpr", idP, "P");
    // The array is cut off, so this is not valid JSON.
    writeFile(p / "Hurt.cwal" / "album.json", "[1, 2");
    song(p / "Hurt.cwal", "One.cwso", idA, "One");
    const LibrarySnapshot snapshot = cadrillo::LibraryLoad(library()).load();
    const AlbumNode& hurt = snapshot.projects.at(0).albums.at(0);
    EXPECT_TRUE(hurt.isDamaged);
    EXPECT_EQ(hurt.meta.title, "Hurt");
    EXPECT_THAT(titles(hurt.songs), ElementsAre("One"));
    // The load neither repairs the record nor makes a backup of it; the file stays as it is and no
    // .damaged copy appears beside it.
    EXPECT_EQ(readFile(p / "Hurt.cwal" / "album.json"), "[1, 2");
    EXPECT_FALSE(fs::exists(p / "Hurt.cwal" / "album.json.damaged"));
}

TEST_F(LibraryLoad, StoredOrdersComeFirstThenTitleThenPath) {
    // The stale id is skipped without a warning and the repeated idO counts only once, which
    // leaves Other, then the album with idC.
    const fs::path p = project(dir.path(), "P.cwpr", idP, "P", {idStale, idO, idC, idO});
    // By the same rules this gives B, then A; the song D is not in the order and follows after
    // them.
    const fs::path a = album(p, "Album.cwal", idC, "Zeta", {idB, idA, idStale, idB});
    song(a, "a.cwso", idA, "A");
    song(a, "b.cwso", idB, "B");
    song(a, "d.cwso", idD, "D");
    album(p, "Other.cwal", idO, "Other");
    // Its id is in no stored order, so it comes after Other and Zeta although its title would sort
    // first.
    album(p, "Late.cwal", *UUID::parse("10000000-0000-4000-8000-000000000001"), "aardvark");
    // Numbers in titles compare by value, so "Track 9" comes before "Track 10", against plain
    // character order.
    song(p, "t10.cwso", *UUID::parse("20000000-0000-4000-8000-000000000001"), "Track 10");
    song(p, "t9.cwso", *UUID::parse("20000000-0000-4000-8000-000000000002"), "Track 9");
    // "same" and "Same" count as equal titles, so the path decides and x.cwso comes before y.cwso.
    song(p, "y.cwso", *UUID::parse("20000000-0000-4000-8000-000000000003"), "same");
    song(p, "x.cwso", *UUID::parse("20000000-0000-4000-8000-000000000004"), "Same");
    project(dir.path(), "Q.cwpr", idQ, "band 10");
    project(dir.path(), "R.cwpr", *UUID::parse("30000000-0000-4000-8000-000000000001"), "Band 9");
    project(dir.path(), "S.cwpr", *UUID::parse("30000000-0000-4000-8000-000000000002"), "alpha");

    const LibrarySnapshot snapshot = cadrillo::LibraryLoad(library()).load();
    EXPECT_TRUE(snapshot.warnings.empty());
    std::vector<std::string> projectTitles;
    for (const auto& pr : snapshot.projects)
        projectTitles.push_back(pr.meta.title);
    // Projects have no stored order here and go by title alone, ignoring case: "Band 9" comes
    // before "band 10".
    EXPECT_THAT(projectTitles, ElementsAre("alpha", "Band 9", "band 10", "P"));

    const ProjectNode& pn = *snapshot.project(idP);
    std::vector<std::string> albumTitles;
    for (const auto& al : pn.albums)
        albumTitles.push_back(al.meta.title);
    EXPECT_THAT(albumTitles, ElementsAre("Other", "Zeta", "aardvark"));
    EXPECT_THAT(titles(snapshot.album(idC)->songs), ElementsAre("B", "A", "D"));
    const auto& unsorted = pn.unsorted;
    EXPECT_THAT(titles(unsorted), ElementsAre("Same", "same", "Track 9", "Track 10"));
    EXPECT_EQ(unsorted[0].url.filename(), "x.cwso");  // equal titles: by path
}

TEST_F(LibraryLoad, ReportsProgressOncePerRecordAndSongNode) {
    const fs::path p = project(dir.path(), "P.cwpr", idP, "Proj");
    const fs::path a = album(p, "A.cwal", idA, "Alb");
    song(a, "S1.cwso", idB, "One");
    song(a, "S2.cwso", idC, "Two");
    std::vector<LoadProgress> reports;
    cadrillo::LibraryLoad(library()).load([&](const LoadProgress& r) { reports.push_back(r); });
    // First come the records from the top down, counted 1 to 4, then each song once more when its
    // checklist is read, 5 and 6. The count runs on across both rounds, and the album gets no
    // second report.
    EXPECT_THAT(
        reports,
        ElementsAre(LoadProgress{"Proj", "project.json", 1}, LoadProgress{"Alb", "album.json", 2},
                    LoadProgress{"One", "song.json", 3}, LoadProgress{"Two", "song.json", 4},
                    LoadProgress{"One", "checklist.md", 5},
                    LoadProgress{"Two", "checklist.md", 6}));

    // readPackages on its own, in a load that has no callback, counts nothing.
    cadrillo::LibraryLoad load(library());
    // Both songs are returned and their ids noted as seen, while the report count stays at 0.
    EXPECT_EQ(load.readPackages<SongMeta>(a).size(), 2u);
    EXPECT_EQ(load.reportCount(), 0);
    EXPECT_EQ(load.seenIDs().size(), 2u);
}

TEST_F(LibraryLoad, ChecklistsTakesAndPartsFoundOnDisk) {
    const fs::path p = project(dir.path(), "P.cwpr", idP, "P");
    const fs::path a = album(p, "A.cwal", idA, "A");
    SongMeta meta(idB, "S");
    // "../../x.mid" leads from the parts folder to the x.mid written into the album below. That
    // file exists, so the part has to be dropped because of where it points.
    meta.parts = {InstrumentPart(idC, "Bass", "Bass.mid"),
                  InstrumentPart(idD, "Out", "../../x.mid")};
    meta.takes = {Take(idC, "Take 1.m4a", "Take 1", Date{})};
    meta.currentTakeID = idC;
    writeRecord(a / "S.cwso", meta);
    writeFile(a / "x.mid", "not a part of the song");
    // Three items, two of them done: a capital X counts like a small one, and a star starts an
    // item as well as a dash does.
    writeFile(a / "S.cwso" / "checklist.md", "# Todo\n- [x] lyrics\n- [ ] melody\n* [X] title\n");
    writeFile(a / "checklist.md", "- [ ] art\n");
    writeFile(a / "S.cwso" / "takes" / "Take 1.m4a", "audio");
    // A take that is only a placeholder is not among takeFiles.
    writeFile(a / "S.cwso" / "takes" / ".Take 2.m4a.icloud", "placeholder");
    writeFile(a / "S.cwso" / "parts" / "Bass.mid", "MThd");
    // A hidden file beside a part is not listed as a part file.
    writeFile(a / "S.cwso" / "parts" / ".Bass.mid.cadrillo.json", "{}");
    song(p, "Bare.cwso", idD, "Bare");

    const LibrarySnapshot snapshot = cadrillo::LibraryLoad(library()).load();
    EXPECT_TRUE(snapshot.warnings.empty());  // a missing part file is no load warning
    const SongNode& s = *snapshot.song(idB);
    EXPECT_EQ(s.checklist, (ChecklistProgress{2, 3}));
    EXPECT_EQ(snapshot.album(idA)->checklist, (ChecklistProgress{0, 1}));
    // A song without a checklist counts 0 of 0, which is different from the album's 0 of 1.
    EXPECT_EQ(snapshot.song(idD)->checklist, (ChecklistProgress{0, 0}));
    EXPECT_THAT(s.takeFiles, ElementsAre("Take 1.m4a"));
    EXPECT_THAT(s.partFiles, ElementsAre("Bass.mid"));
    ASSERT_EQ(s.parts().size(), 1u);
    EXPECT_EQ(s.parts()[0].file, "Bass.mid");
    ASSERT_TRUE(s.currentTake());
    EXPECT_EQ(s.currentTake()->file, "Take 1.m4a");
    EXPECT_TRUE(snapshot.song(idD)->takeFiles.empty());
}

TEST_F(LibraryLoad, InboxAndSetListsAreListed) {
    writeFile(dir / "Inbox" / "Idea.m4a", "audio");
    writeFile(dir / "Inbox" / "notes.txt", "text");
    writeFile(dir / "Set Lists" / "Gig.setlist", "# Friday\n\n1. Song\n");
    // The length is given because the text holds a zero byte, where a plain literal would end. The
    // bytes are not valid UTF-8, so this list is left out, without a warning.
    writeFile(dir / "Set Lists" / "Bad.setlist", std::string("\xff\xfe\x00", 3) + "\xd8");
    const LibrarySnapshot snapshot = cadrillo::LibraryLoad(library()).load();
    ASSERT_EQ(snapshot.inbox.size(), 1u);
    EXPECT_EQ(snapshot.inbox[0].file, "Idea.m4a");
    ASSERT_EQ(snapshot.setLists.size(), 1u);
    EXPECT_EQ(snapshot.setLists[0].name, "Gig.setlist");
    // The title comes from the heading line inside the file, whereas name is the file name.
    EXPECT_EQ(snapshot.setLists[0].list.title, "Friday");
    EXPECT_TRUE(snapshot.warnings.empty());
}

// The records and files of a folder are read side by side; what comes out is still in
// listing order: the copies' warnings, the progress reports, and each song with its own
// checklist. A link to a song folder is no song folder.
TEST_F(LibraryLoad, SongsReadSideBySideComeOutInListingOrder) {
    const fs::path p = project(dir.path(), "P.cwpr", idP, "P");
    const fs::path a = album(p, "A.cwal", idA, "A");
    std::vector<LoadProgress> expectedRecords, expectedNodes;
    std::vector<std::string> expectedWarnings;
    // The project and album records are reported first, so the first song's record is number 3.
    int count = 2;
    for (int i = 1; i <= 24; ++i) {
        const std::string name = fmt::format("S{:02}.cwso", i);
        const std::string title = fmt::format("Song {:02}", i);
        // True for 5, 9, 13, 17 and 21. These five share the id of S01, and as all the names are
        // equally long, the first one listed keeps it.
        const bool copy = i > 1 && i % 4 == 1;
        song(a, name, copy || i == 1 ? stableUUID("first") : UUID::random(), title);
        // Every third song has two items done and the others one, so a checklist handed to the
        // wrong song can be noticed.
        writeFile(a / name / "checklist.md",
                  "- [x] a\n" + std::string(i % 3 == 0 ? "- [x] b\n" : "- [ ] b\n") + "- [ ] c\n");
        if (copy)
            expectedWarnings.push_back("\u201C" + name +
                                       "\u201D is a copy of another item but couldn't be given "
                                       "its own identity on disk.");
        expectedRecords.push_back(LoadProgress{title, "song.json", ++count});
    }
    for (int i = 1; i <= 24; ++i)
        expectedNodes.push_back(
            LoadProgress{fmt::format("Song {:02}", i), "checklist.md", ++count});
    // If the link were followed there would be a 25th song and one more warning about a copy.
    fs::create_directory_symlink(a / "S01.cwso", a / "Link.cwso");

    std::vector<LoadProgress> reports;
    const LibrarySnapshot snapshot =
        cadrillo::LibraryLoad(library()).load([&](const LoadProgress& r) { reports.push_back(r); });
    EXPECT_EQ(snapshot.warnings, expectedWarnings);
    ASSERT_EQ(reports.size(), 2u + 48u);
    // Reports 0 and 1 are the project and the album, 2 to 25 the songs' records, and 26 to 49
    // their checklists.
    EXPECT_EQ(std::vector<LoadProgress>(reports.begin() + 2, reports.begin() + 26),
              expectedRecords);
    EXPECT_EQ(std::vector<LoadProgress>(reports.begin() + 26, reports.end()), expectedNodes);
    const auto& songs = snapshot.album(idA)->songs;
    ASSERT_EQ(songs.size(), 24u);
    for (const SongNode& s : songs) {
        // "S07" gives "07" and so 7; std::stoi reads decimal by default, so the leading zero does
        // no harm.
        const int i = std::stoi(s.url.stem().string().substr(1));
        EXPECT_EQ(s.meta.title, fmt::format("Song {:02}", i));
        EXPECT_EQ(s.checklist, (ChecklistProgress{i % 3 == 0 ? 2 : 1, 3})) << s.url;
    }
}

// The quick first pass gives the tree the whole load gives (ids, titles, statuses, orders,
// the parts whose files are there, damaged records standing for their packages, the Inbox
// and set lists), without the checklists, takes and other song fields it never reads, and
// changes nothing.
TEST_F(LibraryLoad, OutlineIsTheWholeLoadsTreeWithoutTheOtherFiles) {
    // Both stored orders run against the titles, Q before A and below T before S, so an outline
    // that sorted by title would not match.
    const fs::path p = project(dir.path(), "P.cwpr", idP, "P", {idQ, idA});
    const fs::path a = album(p, "A.cwal", idA, "A", {idC, idB});
    album(p, "Q.cwal", idQ, "Q");
    SongMeta meta(idB, "S");
    // Three parts, of which one is shown: Bass has its file, Gone has none, and Hidden has a file
    // whose name starts with a dot.
    meta.parts = {InstrumentPart(idC, "Bass", "Bass.mid"), InstrumentPart(idD, "Gone", "Gone.mid"),
                  InstrumentPart(idO, "Hidden", ".Hidden.mid")};
    meta.takes = {Take(idC, "Take 1.m4a", "Take 1", Date{})};
    meta.status = SongStatus::mixing;
    meta.key = "D major";
    writeRecord(a / "S.cwso", meta);
    writeFile(a / "S.cwso" / "parts" / ".Hidden.mid", "MThd");
    writeFile(a / "S.cwso" / "checklist.md", "- [x] lyrics\n- [ ] melody\n");
    writeFile(a / "checklist.md", "- [ ] art\n");
    writeFile(a / "S.cwso" / "takes" / "Take 1.m4a", "audio");
    writeFile(a / "S.cwso" / "parts" / "Bass.mid", "MThd");
    SongMeta noFolder(idC, "T");
    noFolder.parts = {InstrumentPart(idD, "Keys", "Keys.mid")};
    writeRecord(a / "T.cwso", noFolder);
    // There is no parts folder to list here, only a file of that name. The outline must give the
    // song no parts and carry on.
    writeFile(a / "T.cwso" / "parts", "a file where the parts folder goes");
    writeFile(p / "Broken.cwso" / "song.json", "{ this is not json");
    writeFile(dir / "Inbox" / "Idea.m4a", "audio");
    writeFile(dir / "Set Lists" / "Gig.setlist", "# Friday\n\n1. S\n");

    const TreeState before = treeState(dir.path());
    const LibrarySnapshot outline = cadrillo::LibraryLoad(library()).outline();
    EXPECT_EQ(treeState(dir.path()), before);

    // The whole load serves as the yardstick: what the outline does not read is cleared from it,
    // and the rest has to be equal.
    LibrarySnapshot whole = cadrillo::LibraryLoad(library()).load();
    for (ProjectNode& project : whole.projects) {
        for (AlbumNode& album : project.albums) {
            album.checklist = {};
            for (SongNode& song : album.songs) {
                song.checklist = {};
                song.takeFiles.clear();
                // Starting from a fresh record leaves every field not copied below, such as key
                // and takes, at its default. If outline() begins to read another field, it has to
                // be copied here too.
                SongMeta shown(song.meta.id, song.meta.title);
                shown.formatVersion = song.meta.formatVersion;
                shown.status = song.meta.status;
                shown.parts = song.meta.parts;
                song.meta = std::move(shown);
            }
        }
        // The one unsorted song is the damaged one, which has no checklist and only default
        // values, so nothing else needs clearing.
        for (SongNode& song : project.unsorted)
            song.takeFiles.clear();
    }
    EXPECT_EQ(outline.projects, whole.projects);
    EXPECT_EQ(outline.inbox, whole.inbox);
    EXPECT_EQ(outline.setLists, whole.setLists);
    EXPECT_EQ(outline.setLists.size(), 1u);
    // The lookup gives a null pointer for an unknown id, so the test stops here before the pointer
    // is used.
    ASSERT_NE(outline.song(idB), nullptr);
    ASSERT_EQ(outline.song(idB)->parts().size(), 1u);
    EXPECT_EQ(outline.song(idB)->parts()[0].title, "Bass");
    EXPECT_EQ(outline.song(idB)->meta.status, SongStatus::mixing);
    EXPECT_TRUE(outline.song(idC)->parts().empty());
    EXPECT_THAT(titles(outline.projects[0].unsorted), ElementsAre("Broken"));
    EXPECT_TRUE(outline.projects[0].unsorted[0].isDamaged);
}

}  // namespace cadrillo::loadtests
