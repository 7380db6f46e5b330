/*
 * Imports folders and zip archives into a fresh library and checks where each item lands and what
 * is said about those left out. A test builds a source tree beside the library, runs the import
 * and compares the result's three lists: packages created, recordings put in the Inbox, and
 * entries skipped with a reason. Projects go to the library's root, loose albums and songs into
 * the project Imported.cwpr, and recordings into the Inbox. Sources are imported repeatedly in
 * some tests, to show that copies are numbered and nothing is overwritten.
 */
#include <chrono>
#include <cstdlib>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/library/Library.h"
#include "core/library/LibraryImport.h"
#include "core/library/PackageArchive.h"
#include "core/library/PackageFolders.h"
#include "core/library/tests/ZipTools.h"
#include "core/testing/TestNames.h"

using namespace cadrillo;
using testsupport::pathsBelow;
using ImportResult = LibraryImport::ImportResult;

namespace {

// The order of the members matters: dir comes before library_, whose root lies inside it, and
// temporaryFolder_ comes last, so it is destroyed while the folder it names still exists.
class LibraryImportTest : public ::testing::Test {
  protected:
    LibraryImportTest() : library_(makeRoot(dir / "lib"), nullptr, 2s) {}

    // Creates the folder and hands the path back, so that it can run inside the initializer and
    // the root exists before Library is constructed.
    static fs::path makeRoot(const fs::path& root) {
        fs::create_directories(root);
        return root;
    }

    void SetUp() override {
        PackageFolders(library_).createStandardFolders();
        fs::create_directories(source());
        fs::create_directories(dir / "tmp");
        // Built here and not as a plain member, because dir / "tmp" has to exist first.
        temporaryFolder_.emplace(dir / "tmp");
    }

    fs::path source() const { return dir / "src"; }
    fs::path root() const { return library_.root(); }

    // Every song gets a random id, so songs made here do not count as copies of each other.
    void makeSong(const fs::path& folder, const std::string& title) {
        fs::create_directories(folder);
        SongMeta meta;
        meta.id = UUID::random();
        meta.title = title;
        library_.writeSongMeta(meta, folder);
    }
    // Returns the id so that a test can look for it in the project's albumOrder.
    UUID makeAlbum(const fs::path& folder, const std::string& title) {
        fs::create_directories(folder);
        const AlbumMeta meta(UUID::random(), title);
        library_.writeAlbumMeta(meta, folder);
        return meta.id;
    }

    ImportResult import(const fs::path& folder) {
        return LibraryImport(library_).importItems(folder);
    }

    TempDir dir;
    Library library_;

  private:
    std::optional<testsupport::TemporaryFolderOverride> temporaryFolder_;
};

}  // namespace

TEST_F(LibraryImportTest, LooseSongsGoIntoTheImportedProjectInNameOrder) {
    makeSong(source() / "B.cwso", "Bee");
    makeSong(source() / "a.cwso", "Ay");
    writeFile(source() / "Cover.jpg", "jpeg");
    // The __MACOSX folder, .DS_Store and the "Cadrillo comments" folder are passed over without a
    // word; only Cover.jpg is reported as skipped.
    fs::create_directories(source() / "__MACOSX");
    writeFile(source() / ".DS_Store", "x");
    writeFile(source() / "Cadrillo comments" / "c.json", "{}");

    const ImportResult result = import(source());
    const fs::path imported = root() / "Imported.cwpr";
    // The order goes by character code, where capitals come first: "B" before "a".
    EXPECT_EQ(result.created, (std::vector<fs::path>{imported / "B.cwso", imported / "a.cwso"}));
    EXPECT_EQ(result.skipped,
              (std::vector<std::string>{"Cover.jpg isn't a project, album, song or recording"}));
    EXPECT_TRUE(result.inboxed.empty());
    EXPECT_EQ(library_.readProjectMeta(imported).meta.title, "Imported");
    EXPECT_EQ(library_.readSongMeta(imported / "B.cwso").meta.title, "Bee");
    // The source is left as it was.
    EXPECT_TRUE(fs::exists(source() / "B.cwso" / "song.json"));

    // A second import numbers the copies and reuses the project.
    const ImportResult again = import(source());
    EXPECT_EQ(again.created, (std::vector<fs::path>{imported / "B 2.cwso", imported / "a 2.cwso"}));
}

TEST_F(LibraryImportTest, ProjectsGoToTheRootAndAlbumsJoinTheOrder) {
    // The extension is recognised in capitals, and the imported folder gets it in lower case:
    // Band.cwpr.
    fs::create_directories(source() / "Band.CWPR");
    ProjectMeta project;
    project.id = UUID::random();
    project.title = "Band";
    library_.writeProjectMeta(project, source() / "Band.CWPR");
    const UUID albumId = makeAlbum(source() / "Live.cwal", "Live");
    fs::create_directories(source() / "Broken.cwal");
    writeFile(source() / "Broken.cwal" / "album.json", "{ not json");
    fs::create_directories(source() / "Recently Deleted");

    const ImportResult first = import(source());
    const fs::path imported = root() / "Imported.cwpr";
    EXPECT_EQ(first.created, (std::vector<fs::path>{root() / "Band.cwpr", imported / "Broken.cwal",
                                                    imported / "Live.cwal"}));
    EXPECT_EQ(first.skipped,
              (std::vector<std::string>{"Recently Deleted (deleted items aren't imported)"}));
    // Broken.cwal was copied as well, but its record gives no id to list, so only Live joins the
    // order.
    EXPECT_EQ(library_.readProjectMeta(imported).meta.albumOrder, (std::vector<UUID>{albumId}));

    const ImportResult second = import(source());
    EXPECT_EQ(second.created.front(), root() / "Band 2.cwpr");
    // The second copy of Live joins under the same id, so the order now holds that id twice.
    EXPECT_EQ(library_.readProjectMeta(imported).meta.albumOrder,
              (std::vector<UUID>{albumId, albumId}));
}

TEST_F(LibraryImportTest, ImportedFolderWithoutRecordGetsANewProject) {
    // A folder without project.json is not taken for the Imported project, and nothing is put into
    // it.
    fs::create_directories(root() / "Imported.cwpr");
    makeSong(source() / "Song.cwso", "Song");
    const ImportResult result = import(source());
    EXPECT_EQ(result.created, (std::vector<fs::path>{root() / "Imported 2.cwpr" / "Song.cwso"}));
}

TEST_F(LibraryImportTest, PackagesWithLinksAreNotImported) {
    const fs::path outside = dir / "outside";
    makeSong(outside / "Elsewhere.cwso", "Elsewhere");
    makeSong(source() / "Inner.cwso", "Inner");
    // Even a link to a file in the same package keeps the whole package out.
    fs::create_symlink("song.json", source() / "Inner.cwso" / "copy.json");
    makeSong(source() / "Deep.cwso", "Deep");
    fs::create_directories(source() / "Deep.cwso" / "takes");
    // This link lies one folder down, so the check has to go through the whole package and not
    // just its top level.
    fs::create_symlink("/etc/passwd", source() / "Deep.cwso" / "takes" / "x.m4a");
    // A package that is itself a link, and a plain file with a package's name, are left out
    // without an entry in skipped.
    fs::create_directory_symlink(outside / "Elsewhere.cwso", source() / "Link.cwso");
    writeFile(source() / "File.cwso", "not a folder");

    const ImportResult result = import(source());
    EXPECT_TRUE(result.created.empty());
    EXPECT_EQ(result.skipped,
              (std::vector<std::string>{"Deep.cwso contains a link to a file outside it",
                                        "Inner.cwso contains a link to a file outside it"}));
}

TEST_F(LibraryImportTest, InboxRecordings) {
    writeFile(source() / "Inbox" / "idea.M4A", "audio");
    writeFile(source() / "Inbox" / "notes.txt", "text");
    writeFile(source() / "Inbox" / "take.wav", "wave");
    writeFile(root() / "Inbox" / "take.wav", "already there");
    fs::create_directories(source() / "Inbox" / "old");
    fs::create_symlink(source() / "Inbox" / "idea.M4A", source() / "Inbox" / "x.wav");

    const ImportResult result = import(source());
    // These are the names in the source: take.wav is listed under its own name although it was
    // stored as "take 2.wav".
    EXPECT_EQ(result.inboxed, (std::vector<std::string>{"idea.M4A", "take.wav"}));
    EXPECT_EQ(result.skipped,
              (std::vector<std::string>{"Inbox/notes.txt isn't a recording",
                                        "Inbox/old isn't a recording", "Inbox/x.wav is a link"}));
    EXPECT_EQ(readFile(root() / "Inbox" / "idea.M4A"), "audio");
    // A name already taken in the Inbox gets a free one.
    EXPECT_EQ(readFile(root() / "Inbox" / "take.wav"), "already there");
    EXPECT_EQ(readFile(root() / "Inbox" / "take 2.wav"), "wave");

    // A recording that cannot be copied is skipped; the import goes on.
    fs::remove_all(root() / "Inbox");
    writeFile(root() / "Inbox", "a file where the Inbox should be");
    // A source of its own, so that the items in src do not turn up in this result.
    TempDir failing;
    writeFile(failing / "Inbox" / "fail.wav", "audio");
    makeSong(failing / "Song.cwso", "Song");
    const ImportResult failed = import(failing.path());
    EXPECT_EQ(failed.skipped, (std::vector<std::string>{"Inbox/fail.wav couldn't be copied"}));
    EXPECT_TRUE(failed.inboxed.empty());
    // The song comes after the failed recording in name order and is still imported.
    EXPECT_EQ(failed.created.size(), 1u);

    TempDir other;
    writeFile(other / "Inbox", "a file");
    EXPECT_EQ(import(other.path()).skipped,
              (std::vector<std::string>{"Inbox isn't a plain folder"}));
    TempDir empty;
    EXPECT_EQ(import(empty.path()), ImportResult{});
    // A missing source throws, whereas an empty one gives an empty result.
    EXPECT_THROW(import(dir / "missing"), fs::filesystem_error);
}

TEST_F(LibraryImportTest, ArchivesImportAndHostileOnesLeaveTheLibraryUnchanged) {
    makeSong(source() / "Song.cwso", "From zip");
    writeFile(source() / "Song.cwso" / "takes" / "Take 1.m4a", std::string(30000, 'x'));
    // zip runs inside the source folder, so the entries start with "Song.cwso" and the archive
    // lands beside the source, outside what is packed.
    testsupport::runShell("cd " + testsupport::quoted(source().string()) +
                          " && zip -qr ../song.zip Song.cwso");
    const ImportResult result =
        LibraryImport(library_).importArchive(dir / "song.zip", dir / "cache");
    const fs::path song = root() / "Imported.cwpr" / "Song.cwso";
    EXPECT_EQ(result.created, (std::vector<fs::path>{song}));
    EXPECT_EQ(library_.readSongMeta(song).meta.title, "From zip");
    EXPECT_EQ(readFile(song / "takes" / "Take 1.m4a"), std::string(30000, 'x'));

    // A zip with a song and an entry leading out, and one whose data was cut short.
    fs::create_directories(dir / "work");
    // The harmless song comes first, so extracting entry by entry would already have written
    // something when the second is reached. From a folder just below dir / "cache", "../../lib"
    // would lead into the library itself.
    testsupport::runPython(dir / "work",
                           "import zipfile\n"
                           "z = zipfile.ZipFile('evil.zip', 'w', zipfile.ZIP_DEFLATED)\n"
                           "z.writestr('Evil.cwso/song.json', '{}')\n"
                           "z.writestr('../../lib/Planted.cwpr/project.json', '{}')\n"
                           "z.close()\n");
    std::string cut = readFile(dir / "song.zip");
    // A zip ends with a directory of its entries and a closing record of 22 bytes when there is no
    // comment, so cutting 30 bytes removes that record and part of the directory.
    cut.resize(cut.size() - 30);
    writeFile(dir / "cut.zip", cut);

    // Taken after the first import, so the song already there has to survive as well.
    const std::set<std::string> before = pathsBelow(root());
    for (const char* name : {"work/evil.zip", "cut.zip"}) {
        SCOPED_TRACE(name);
        EXPECT_THROW(LibraryImport(library_).importArchive(dir / name, dir / "cache"),
                     PackageArchive::ArchiveError);
        EXPECT_EQ(pathsBelow(root()), before);
        // A failed import also clears away what it unpacked in the cache folder.
        EXPECT_TRUE(pathsBelow(dir / "cache").empty());
    }
}
