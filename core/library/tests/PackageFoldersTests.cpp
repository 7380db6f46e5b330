/*
 * Runs PackageFolders on real folders in a temporary library: creating, renaming, moving and
 * ordering songs, albums and projects. The fixture lays out one project with two albums, each test
 * changes them through short-lived PackageFolders values, and the outcome is read back from disk.
 * Most tests check two things that can drift apart: the folder names, and the title, id or order
 * stored in the records. A path held from before a successful rename or move is stale afterwards,
 * so the tests go on with the path the call returns.
 */
#include <chrono>

#include <gtest/gtest.h>

#include "core/library/Library.h"
#include "core/library/PackageFolders.h"
#include "core/library/tests/LibraryFixtures.h"
#include "core/testing/TestNames.h"

// A namespace of their own: the fixture's name, PackageFolders, would clash with the
// companion's.
namespace cadrillo::packagefolderstests {

namespace {

// TempLibrary is a base class so that its library exists before the member initialisers below use
// it. Inside this class the plain name PackageFolders means the fixture, hence the qualified
// cadrillo::PackageFolders throughout.
class PackageFolders : public ::testing::Test, public testsupport::TempLibrary {
  protected:
    // Members are initialised in declaration order, so project must stay above the albums that are
    // created in it.
    fs::path project = cadrillo::PackageFolders(library).createProject("Band");
    fs::path albumA = cadrillo::PackageFolders(library).createAlbum("A", project);
    fs::path albumB = cadrillo::PackageFolders(library).createAlbum("B", project);

    // Reads the record on disk at each call, so the path must be the song's present one. Take the
    // id before a move if it is needed afterwards.
    UUID id(const fs::path& song) const { return library.readSongMeta(song).meta.id; }
    // The order as stored in the album's record. It can lack songs that lie in the folder, which
    // PackageFolders::albumTrackOrder adds at the end.
    std::vector<UUID> trackOrder(const fs::path& album) const {
        return library.readAlbumMeta(album).meta.trackOrder;
    }
};

}  // namespace

TEST_F(PackageFolders, RenamingNamesTheFolderAfterTheTitle) {
    // The hidden placeholder reserves the name "Taken.cwso" although no folder of that name
    // exists.
    writeFile(albumA / ".Taken.cwso.icloud", "");
    fs::create_directory(albumA / "Other.cwso");
    // One song goes through all rows, so each starts from the folder the row before left and their
    // order matters. At "OTHER" the song lies in "Other 2.cwso": "OTHER.cwso" clashes with the
    // other folder, while "OTHER 2.cwso" matches only the song itself, so the number does not rise
    // to 3.
    const struct {
        std::string title;
        std::string folder;
    } cases[] = {
        {"Demo", "Demo.cwso"},      // its own name: the folder stays
        {"demo", "demo.cwso"},      // only the letter case changes
        {"Other", "Other 2.cwso"},  // taken by another folder
        {"OTHER", "OTHER 2.cwso"},  // taken ignoring case, and its own numbered name kept
        {"Taken", "Taken 2.cwso"},  // taken by a cloud placeholder
        {"...", "Untitled.cwso"},   // nothing usable in the title
        {"A/B: C", "A-B- C.cwso"},
    };
    fs::path song = cadrillo::PackageFolders(library).createSong("Demo", project, albumA);
    const UUID songID = id(song);
    for (const auto& c : cases) {
        song = cadrillo::PackageFolders(library).renamePackage<SongMeta>(song, c.title);
        EXPECT_EQ(song, albumA / c.folder) << c.title;
        EXPECT_TRUE(fs::is_directory(song)) << c.title;
        const auto meta = library.readSongMeta(song).meta;
        // The record keeps the title exactly as given, "A/B: C" or "..." included; only the folder
        // name is adapted.
        EXPECT_EQ(meta.title, c.title);
        EXPECT_EQ(meta.id, songID);
    }
    // No temporary folder is left behind, and nothing else was touched.
    EXPECT_EQ(folderEntryNames(albumA),
              (std::vector<std::string>{".Taken.cwso.icloud", "A-B- C.cwso", "Other.cwso",
                                        "album.json", "checklist.md"}));
}

TEST_F(PackageFolders, RenamingProjectsAndAlbums) {
    const fs::path album =
        cadrillo::PackageFolders(library).renamePackage<AlbumMeta>(albumA, "First Album");
    EXPECT_EQ(album, project / "First Album.cwal");
    EXPECT_EQ(library.readAlbumMeta(album).meta.title, "First Album");
    // Renaming the project changes the path of everything below it, so album is checked before
    // this and not used after.
    const fs::path renamed =
        cadrillo::PackageFolders(library).renamePackage<ProjectMeta>(project, "The Band");
    EXPECT_EQ(renamed, library.root() / "The Band.cwpr");
    EXPECT_EQ(library.readProjectMeta(renamed).meta.title, "The Band");
}

TEST_F(PackageFolders, MovesNeverReplace) {
    const fs::path one = cadrillo::PackageFolders(library).createSong("One", project, albumA);
    const fs::path two = cadrillo::PackageFolders(library).createSong("Two", project, albumA);
    EXPECT_THROW(cadrillo::PackageFolders(library).moveFolder(one, two), fs::filesystem_error);
    EXPECT_EQ(library.readSongMeta(one).meta.title, "One");
    EXPECT_EQ(library.readSongMeta(two).meta.title, "Two");

    // A case-only rename onto a folder that differs in case on this file system fails
    // and puts the folder back under its old name.
    const fs::path upper = cadrillo::PackageFolders(library).createSong("Demo", project, albumB);
    const fs::path lower = albumB / "demo.cwso";
    // Needs a file system that tells case apart: elsewhere this name would be the song's own
    // folder, and the two could not stand side by side.
    fs::create_directory(lower);
    writeFile(lower / "keep.txt", "kept");
    EXPECT_THROW(cadrillo::PackageFolders(library).moveFolder(upper, lower), fs::filesystem_error);
    EXPECT_EQ(library.readSongMeta(upper).meta.title, "Demo");
    EXPECT_EQ(readFile(lower / "keep.txt"), "kept");
    // The full listing also shows that no intermediate name is left over from the failed rename.
    EXPECT_EQ(folderEntryNames(albumB),
              (std::vector<std::string>{"Demo.cwso", "album.json", "checklist.md", "demo.cwso"}));

    // The same through a rename: the record takes the title, the folder stays.
    EXPECT_THROW(cadrillo::PackageFolders(library).renamePackage<SongMeta>(upper, "demo"),
                 fs::filesystem_error);
    // After this error the title and the folder name disagree, so a caller must not take the
    // exception to mean that nothing changed.
    EXPECT_EQ(library.readSongMeta(upper).meta.title, "demo");
    EXPECT_EQ(readFile(lower / "keep.txt"), "kept");
}

TEST_F(PackageFolders, MovingASongBetweenAlbums) {
    const fs::path a1 = cadrillo::PackageFolders(library).createSong("A1", project, albumA);
    const fs::path b1 = cadrillo::PackageFolders(library).createSong("B1", project, albumB);
    const fs::path b2 = cadrillo::PackageFolders(library).createSong("B2", project, albumB);
    const UUID moving = id(a1);

    // The position counts within the target album: 1 in [B1, B2] gives [B1, A1, B2]. The source
    // album's order loses the id in the same call.
    const fs::path moved = cadrillo::PackageFolders(library).moveSong(a1, project, albumB, 1);
    EXPECT_EQ(moved, albumB / "A1.cwso");
    EXPECT_FALSE(fs::exists(a1));
    EXPECT_TRUE(trackOrder(albumA).empty());
    EXPECT_EQ(trackOrder(albumB), (std::vector<UUID>{id(b1), moving, id(b2)}));
}

TEST_F(PackageFolders, PositionsAreClampedAndAbsentOnesGoLast) {
    const struct {
        std::optional<std::int64_t> position;
        // Where the song ends up among three, X and Y being there first: -5 is raised to 0, while
        // 99 and no position both give 2.
        std::size_t index;
    } cases[] = {{std::nullopt, 2}, {-5, 0}, {0, 0}, {1, 1}, {2, 2}, {99, 2}};
    for (const auto& c : cases) {
        // A fresh library for each row, so that the target album holds just X and Y again.
        TempDir root;
        Library lib(root.path(), nullptr, 2s);
        const fs::path p = cadrillo::PackageFolders(lib).createProject("P");
        const fs::path from = cadrillo::PackageFolders(lib).createAlbum("From", p);
        const fs::path to = cadrillo::PackageFolders(lib).createAlbum("To", p);
        cadrillo::PackageFolders(lib).createSong("X", p, to);
        cadrillo::PackageFolders(lib).createSong("Y", p, to);
        const fs::path song = cadrillo::PackageFolders(lib).createSong("Moving", p, from);
        const UUID songID = lib.readSongMeta(song).meta.id;
        cadrillo::PackageFolders(lib).moveSong(song, p, to, c.position);
        const auto order = lib.readAlbumMeta(to).meta.trackOrder;
        // Stops the test here on a wrong size, because the next line indexes into the order.
        ASSERT_EQ(order.size(), 3u);
        // -1000 only labels the row without a position in a failure message.
        EXPECT_EQ(order[c.index], songID) << (c.position ? *c.position : -1000);
    }
}

TEST_F(PackageFolders, AMovedSongKeepsItsNameNumberedWhenTaken) {
    const fs::path a = cadrillo::PackageFolders(library).createSong("Demo", project, albumA);
    cadrillo::PackageFolders(library).createSong("Demo", project, albumB);
    // "Demo.cwso" is taken by a folder and "Demo 2.cwso" by this placeholder, which leaves 3 as
    // the first free number. The number belongs to the folder name alone, and the title stays
    // "Demo".
    writeFile(albumB / ".Demo 2.cwso.icloud", "");
    const fs::path moved = cadrillo::PackageFolders(library).moveSong(a, project, albumB);
    EXPECT_EQ(moved, albumB / "Demo 3.cwso");
    EXPECT_EQ(library.readSongMeta(moved).meta.title, "Demo");
}

TEST_F(PackageFolders, ReorderingWithinTheOwnAlbumListsEverySong) {
    const fs::path first = cadrillo::PackageFolders(library).createSong("First", project, albumA);
    const fs::path second = cadrillo::PackageFolders(library).createSong("Second", project, albumA);
    // A song the track order does not know yet (copied in by hand), shown after them
    // by title.
    const fs::path stray =
        cadrillo::PackageFolders(library).createSong("Another", project, std::nullopt);
    const fs::path strayInA = albumA / "Another.cwso";
    // A plain file system rename goes past PackageFolders, so the album's stored order does not
    // learn of the song.
    fs::rename(stray, strayInA);
    EXPECT_EQ(cadrillo::PackageFolders(library).albumTrackOrder(albumA),
              (std::vector<UUID>{id(first), id(second), id(strayInA)}));

    const std::vector<std::string> before = folderEntryNames(albumA);
    const fs::path result = cadrillo::PackageFolders(library).moveSong(second, project, albumA, 0);
    EXPECT_EQ(result, second);
    EXPECT_EQ(folderEntryNames(albumA), before);
    // The move stores the whole shown order, not just the ids listed before: [First, Second,
    // Another] with Second taken to 0 becomes [Second, First, Another], and the stray song is now
    // listed.
    EXPECT_EQ(trackOrder(albumA), (std::vector<UUID>{id(second), id(first), id(strayInA)}));
}

TEST_F(PackageFolders, UnlistedSongsAreShownByTitleInNumberOrder) {
    const fs::path s10 =
        cadrillo::PackageFolders(library).createSong("Song 10", project, std::nullopt);
    const fs::path s9 =
        cadrillo::PackageFolders(library).createSong("song 9", project, std::nullopt);
    const fs::path s1 =
        cadrillo::PackageFolders(library).createSong("Song 1", project, std::nullopt);
    // Moved in by hand, so none is in the stored order and the title alone decides. Digits compare
    // as numbers and case is ignored; plain byte order would give "Song 1", "Song 10", "song 9".
    for (const auto& s : {s10, s9, s1})
        fs::rename(s, albumA / s.filename());
    EXPECT_EQ(cadrillo::PackageFolders(library).albumTrackOrder(albumA),
              (std::vector<UUID>{id(albumA / "Song 1.cwso"), id(albumA / "song 9.cwso"),
                                 id(albumA / "Song 10.cwso")}));
}

TEST_F(PackageFolders, MovingOutOfAnAlbumIntoItsProject) {
    const fs::path song = cadrillo::PackageFolders(library).createSong("Loose", project, albumA);
    // Kept as raw bytes to show that a song arriving directly in the project leaves the project's
    // record unwritten.
    const std::string projectRecord = readFile(project / "project.json");
    const fs::path moved = cadrillo::PackageFolders(library).moveSong(song, project, std::nullopt);
    EXPECT_EQ(moved, project / "Loose.cwso");
    EXPECT_TRUE(trackOrder(albumA).empty());
    EXPECT_EQ(readFile(project / "project.json"), projectRecord);
}

TEST_F(PackageFolders, StoredOrders) {
    // These ids belong to no song or album here: both setters store the list as given, without
    // matching it against the folders.
    const std::vector<UUID> ids{UUID::random(), UUID::random(), UUID::random()};
    cadrillo::PackageFolders(library).setTrackOrder(albumA, ids);
    EXPECT_EQ(trackOrder(albumA), ids);
    cadrillo::PackageFolders(library).setAlbumOrder(project, {ids[2]});
    EXPECT_EQ(library.readProjectMeta(project).meta.albumOrder, std::vector<UUID>{ids[2]});
    // A damaged album record is replaced by its defaults with the order, its bytes kept.
    writeFile(albumB / "album.json", "oops");
    cadrillo::PackageFolders(library).setTrackOrder(albumB, ids);
    EXPECT_EQ(readFile(albumB / "album.json.damaged"), "oops");
    EXPECT_EQ(trackOrder(albumB), ids);
}

}  // namespace cadrillo::packagefolderstests
