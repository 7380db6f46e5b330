/*
 * Creates projects, albums and songs through PackageFolders in a temporary library and checks the
 * folders, records and texts that result, then stores, replaces and removes their art. Projects
 * come first, since albums and songs are made inside them and a new item's id joins its parent's
 * order list. Records are mostly read back through Library, so the tests check what reached the
 * disk. Several tests also plant files or change records by hand, to show what creation and art
 * handling do with content they did not write.
 */
#include <sys/stat.h>

#include <chrono>

#include <gtest/gtest.h>

#include "core/library/Defaults.h"
#include "core/library/ImageFile.h"
#include "core/library/Library.h"
#include "core/library/LibraryError.h"
#include "core/library/PackageFolders.h"
#include "core/model/LibraryJSON.h"
#include "core/testing/TestNames.h"

using namespace cadrillo;

namespace {

// The explicit length of 29 keeps the zero bytes. Built from the literal alone, the string would
// end at the first of them, after 8 bytes, which is the bare signature that the image test below
// expects to be refused.
const std::string png =
    std::string("\x89PNG\r\n\x1A\n\0\0\0\rIHDR\0\0\0\1\0\0\0\1\x08\x02\0\0\0", 29);
const std::string jpeg = "\xFF\xD8\xFF\xE0\0\x10JFIF\0";

// A file replaced by a new one gets another inode number, so an unchanged number shows that the
// record was not replaced, even by equal text.
ino_t inode(const fs::path& file) {
    struct stat s {};
    ::stat(file.c_str(), &s);
    return s.st_ino;
}

class CreatingPackages : public ::testing::Test {
  protected:
    // Declared before the library, whose path is built from it, and so destroyed after it.
    TempDir dir;
    // The library sits one level below the temporary folder, which leaves room beside it for
    // source files such as pictures.
    Library library{dir / "Library", nullptr, 2s};

    // Runs before each test of the fixture and also makes the library's root, which does not exist
    // yet.
    void SetUp() override { PackageFolders(library).createStandardFolders(); }
};

}  // namespace

TEST(Defaults, Checklists) {
    EXPECT_EQ(Defaults::songChecklist(),
              "- [ ] Finish lyrics\n- [ ] Lock the structure\n- [ ] Demo\n- [ ] Track "
              "instruments\n- [ ] Track vocals\n- [ ] Mix\n- [ ] Master\n");
    EXPECT_EQ(Defaults::albumChecklist(),
              "- [ ] Final tracklist\n- [ ] Artwork\n- [ ] Master the album\n- [ ] Credits & "
              "metadata\n- [ ] Release / distribution\n");
    // An empty list gives empty text, without a stray line break.
    EXPECT_EQ(checklistMarkdown({}), "");
    // The same address twice shows that the text is one lasting object returned by reference, not
    // built anew for each call.
    EXPECT_EQ(&Defaults::songChecklist(), &Defaults::songChecklist());
}

TEST(CreatingStandardFolders, MakesMissingFoldersAndAcceptsExistingOnes) {
    TempDir dir;
    // Neither "a" nor "b" exists, so the missing parents have to be made as well.
    Library library(dir / "a" / "b" / "Library", nullptr, 2s);
    PackageFolders(library).createStandardFolders();
    PackageFolders(library).createStandardFolders();
    EXPECT_TRUE(fs::is_directory(dir / "a" / "b" / "Library" / "Inbox"));
    EXPECT_TRUE(fs::is_directory(dir / "a" / "b" / "Library" / "Recently Deleted"));
    EXPECT_FALSE(fs::exists(dir / "a" / "b" / "Library" / "Cadrillo comments"));
}

TEST_F(CreatingPackages, ProjectsGetTheirRecordAndTemplate) {
    const fs::path project = PackageFolders(library).createProject("Band");
    EXPECT_EQ(project, library.root() / "Band.cwpr");
    const auto loaded = library.readProjectMeta(project);
    EXPECT_FALSE(loaded.isDamaged);
    EXPECT_EQ(loaded.meta.title, "Band");
    EXPECT_EQ(loaded.meta.formatVersion, 1);
    EXPECT_TRUE(loaded.meta.albumOrder.empty());
    // Art is optional, and a new record holds no name at all rather than an empty one.
    EXPECT_FALSE(loaded.meta.artFile);
    EXPECT_EQ(readFile(project / "song-checklist-template.md"), Defaults::songChecklist());
    // A second project of the same title gets its own folder and id.
    const fs::path second = PackageFolders(library).createProject("Band");
    EXPECT_EQ(second, library.root() / "Band 2.cwpr");
    EXPECT_NE(library.readProjectMeta(second).meta.id, loaded.meta.id);
}

TEST_F(CreatingPackages, FoldersTakeSafeFreeNames) {
    const fs::path project = PackageFolders(library).createProject("Band");
    // This hidden name stands for "Fresh.cwso", so a song titled "Fresh" has to move on to "Fresh
    // 2.cwso" although no such folder is there.
    writeFile(project / ".Fresh.cwso.icloud", "");
    const struct {
        std::string title;
        std::string folder;
    } cases[] = {
        {"Demo", "Demo.cwso"},
        {"Demo", "Demo 2.cwso"},
        {"demo", "demo 3.cwso"},    // taken names are compared ignoring case
        {"Fresh", "Fresh 2.cwso"},  // a placeholder of a folder still in the cloud
        {"...", "Untitled.cwso"},
        {"  . ", "Untitled 2.cwso"},
        {"Cafe\xCC\x81", "Caf\xC3\xA9.cwso"},  // written in NFC
    };
    // The rows run in order within one project and build on each other. "demo" becomes "demo
    // 3.cwso" because the two rows before it took the plain name and number 2.
    for (const auto& c : cases) {
        const fs::path song = PackageFolders(library).createSong(c.title, project, std::nullopt);
        EXPECT_EQ(song, project / c.folder) << c.title;
        // The title is kept as given even where the folder's name had to change: "..." stays the
        // title of the song in "Untitled.cwso".
        EXPECT_EQ(library.readSongMeta(song).meta.title, c.title);
    }
}

TEST_F(CreatingPackages, AlbumsJoinTheProjectsOrder) {
    const fs::path project = PackageFolders(library).createProject("Band");
    const fs::path first = PackageFolders(library).createAlbum("First", project);
    const fs::path second = PackageFolders(library).createAlbum("Second", project);
    EXPECT_EQ(readFile(first / "checklist.md"), Defaults::albumChecklist());
    const auto a = library.readAlbumMeta(first).meta;
    EXPECT_EQ(a.title, "First");
    EXPECT_TRUE(a.trackOrder.empty());
    // The order holds ids, not folder names, and a new album goes to the end.
    EXPECT_EQ(library.readProjectMeta(project).meta.albumOrder,
              (std::vector<UUID>{a.id, library.readAlbumMeta(second).meta.id}));
}

TEST_F(CreatingPackages, SongsGetTextsAndJoinTheirAlbum) {
    const fs::path project = PackageFolders(library).createProject("Band");
    // The template mixes ticked and open items, both bullet signs and both cases of the x, with
    // plain lines around them.
    writeFile(project / "song-checklist-template.md",
              "# Steps\n- [x] Write\n* [X] Record it\n- [ ] Mix\nnote\n");
    const fs::path album = PackageFolders(library).createAlbum("First", project);
    // Another library value on the same folder changes the album meanwhile.
    Library other(library.root(), nullptr, 2s);
    // No song has this id. It still has to stay in the order, as the creation of a song only adds
    // to the list.
    const UUID listed = UUID::random();
    PackageFolders(other).setTrackOrder(album, {listed});

    // The first library value has to work from the album's record on disk. Had it used what it
    // knew before the other value's change, the id listed there would be lost.
    const fs::path song = PackageFolders(library).createSong("Demo", project, album);
    EXPECT_EQ(song, album / "Demo.cwso");
    const auto meta = library.readSongMeta(song).meta;
    // Comparing with a record built from just the id and the title shows that the other fields are
    // at their defaults.
    EXPECT_EQ(meta, SongMeta(meta.id, "Demo"));
    EXPECT_EQ(readFile(song / "lyrics.md"), "");
    // The ticks are cleared, so "* [X] Record it" becomes "* [ ] Record it", while the bullets,
    // the heading and the note come through unchanged.
    EXPECT_EQ(readFile(song / "checklist.md"),
              "# Steps\n- [ ] Write\n* [ ] Record it\n- [ ] Mix\nnote\n");
    EXPECT_EQ(library.readAlbumMeta(album).meta.trackOrder, (std::vector<UUID>{listed, meta.id}));

    // Directly in the project: no order list changes.
    const std::string projectRecord = readFile(project / "project.json");
    const fs::path unsorted = PackageFolders(library).createSong("Loose", project, std::nullopt);
    EXPECT_EQ(unsorted, project / "Loose.cwso");
    EXPECT_EQ(readFile(project / "project.json"), projectRecord);
}

TEST_F(CreatingPackages, SongsWithoutAUsableTemplateGetTheDefaultChecklist) {
    // The empty string means that the template is removed. The other value holds bytes that cannot
    // occur in UTF-8, with its length given because it contains a zero byte.
    for (const std::string& template_ : {std::string(), std::string("\xFF\xFE\x00", 3)}) {
        TempDir root;
        Library lib(root.path(), nullptr, 2s);
        const fs::path project = PackageFolders(lib).createProject("P");
        if (template_.empty())
            fs::remove(project / "song-checklist-template.md");
        else
            writeFile(project / "song-checklist-template.md", template_);
        const fs::path song = PackageFolders(lib).createSong("S", project, std::nullopt);
        EXPECT_EQ(readFile(song / "checklist.md"), Defaults::songChecklist());
    }
}

TEST_F(CreatingPackages, AMissingParentFailsAndMakesNothing) {
    EXPECT_THROW(
        PackageFolders(library).createSong("S", library.root() / "Nope.cwpr", std::nullopt),
        fs::filesystem_error);
    // The missing parent must not appear as a by-product of the failed call.
    EXPECT_FALSE(fs::exists(library.root() / "Nope.cwpr"));
}

TEST(ImageFile, TellsImagesByTheirHeaders) {
    TempDir dir;
    // Lengths are given where the bytes contain zeros, which would otherwise cut the string short.
    // The two "ftyp" rows share the same container layout and differ in the brand that follows,
    // which separates a picture from audio.
    const struct {
        std::string bytes;
        bool image;
    } cases[] = {
        {png, true},
        {jpeg, true},
        {std::string("GIF89a\1\0\1\0\0\0\0", 13), true},
        {std::string("RIFF\0\0\0\0WEBPVP8 ", 16), true},
        {std::string("\0\0\0\x18"
                     "ftypheic\0\0\0\0",
                     16),
         true},
        {std::string("\0\0\0\x18"
                     "ftypM4A \0\0\0\0",
                     16),
         false},
        {"\x89PNG\r\n\x1A\n", false},  // a signature alone holds no image
        {"plain text, not a picture", false},
        {"", false},
    };
    for (const auto& c : cases) {
        // The name is the same for each row and has no extension, so the bytes alone decide.
        writeFile(dir / "file", c.bytes);
        EXPECT_EQ(isImageFile(dir / "file"), c.image) << c.bytes;
    }
    // A file that is not there counts as no image and throws nothing.
    EXPECT_FALSE(isImageFile(dir / "missing"));
}

TEST_F(CreatingPackages, ArtIsStoredUnderItsLowerCaseExtensionAndReplaced) {
    const fs::path project = PackageFolders(library).createProject("Band");
    const fs::path song = PackageFolders(library).createSong("Demo", project, std::nullopt);
    writeFile(dir / "cover.PNG", png);
    writeFile(dir / "photo.jpeg", jpeg);
    writeFile(dir / "noextension", jpeg);

    PackageFolders(library).setArt<SongMeta>(dir / "cover.PNG", song);
    EXPECT_EQ(readFile(song / "art.png"), png);
    EXPECT_EQ(library.readSongMeta(song).meta.artFile, "art.png");

    PackageFolders(library).setArt<SongMeta>(dir / "photo.jpeg", song);
    // The extension is lowered in case but not otherwise changed: "cover.PNG" gave "art.png", and
    // "photo.jpeg" gives "art.jpeg", not "art.jpg".
    EXPECT_EQ(readFile(song / "art.jpeg"), jpeg);
    // The new art has another name and so does not overwrite the old file, which has to be removed
    // separately.
    EXPECT_FALSE(fs::exists(song / "art.png"));
    EXPECT_EQ(library.readSongMeta(song).meta.artFile, "art.jpeg");

    PackageFolders(library).setArt<ProjectMeta>(dir / "noextension", project);
    // A source without an extension takes one from its contents, here "jpg".
    EXPECT_EQ(readFile(project / "art.jpg"), jpeg);
    EXPECT_EQ(library.readProjectMeta(project).meta.artFile, "art.jpg");

    PackageFolders(library).removeArt<SongMeta>(song);
    EXPECT_FALSE(fs::exists(song / "art.jpeg"));
    EXPECT_FALSE(library.readSongMeta(song).meta.artFile);
}

TEST_F(CreatingPackages, ArtFromAFileThatIsNoImageChangesNothing) {
    const fs::path project = PackageFolders(library).createProject("Band");
    const fs::path album = PackageFolders(library).createAlbum("First", project);
    writeFile(dir / "notes.png", "just text");
    const std::string record = readFile(album / "album.json");
    // Caught by hand because the error's value is checked too, and it has to carry the file's bare
    // name, not its path. FAIL covers the case where nothing is thrown.
    try {
        PackageFolders(library).setArt<AlbumMeta>(dir / "notes.png", album);
        FAIL() << "accepted a text file";
    } catch (const LibraryError& error) {
        EXPECT_EQ(error, LibraryError::notAnImage("notes.png"));
    }
    EXPECT_EQ(readFile(album / "album.json"), record);
    EXPECT_FALSE(fs::exists(album / "art.png"));
}

TEST_F(CreatingPackages, RemovingArtThatIsNotThereWritesNothing) {
    const fs::path project = PackageFolders(library).createProject("Band");
    // Taken before the call, as equal text afterwards would not rule out that the record had been
    // written again.
    const auto before = inode(project / "project.json");
    const std::string record = readFile(project / "project.json");
    PackageFolders(library).removeArt<ProjectMeta>(project);
    EXPECT_EQ(inode(project / "project.json"), before);
    EXPECT_EQ(readFile(project / "project.json"), record);
}

TEST_F(CreatingPackages, ArtNamesFromRecordsNeverReachOutsideThePackage) {
    // Stored names that must never be removed: nothing outside the package, no
    // folder, not the record itself.
    for (const std::string stored : {"..", "../x", "", "a/b", ".", "song.json", "takes", "a\\b"}) {
        // Both removing art and replacing it clear away the old file, so each stored name is tried
        // on both paths.
        for (const bool replacing : {false, true}) {
            TempDir root;
            Library lib(root.path(), nullptr, 2s);
            const fs::path project = PackageFolders(lib).createProject("P");
            const fs::path song = PackageFolders(lib).createSong("S", project, std::nullopt);
            // The files made here give the stored names real targets: "../x" leads to this one,
            // and "a/b" and "a\b" exist inside the song. A wrong removal would therefore be seen.
            writeFile(project / "x", "outside");
            writeFile(song / "a" / "b", "inside a folder");
            writeFile(song / "a\\b", "a name with a backslash");
            writeFile(song / "takes" / "Take 1.m4a", "audio");
            // Puts the name straight into the record, since setArt would choose a name of its own.
            lib.updateMeta<SongMeta>(song, [&](SongMeta& m) { m.artFile = stored; });
            if (replacing) {
                writeFile(root / "cover.png", png);
                PackageFolders(lib).setArt<SongMeta>(root / "cover.png", song);
                EXPECT_EQ(lib.readSongMeta(song).meta.artFile, "art.png");
            } else {
                PackageFolders(lib).removeArt<SongMeta>(song);
                // The bad name is still dropped from the record, although nothing was deleted for
                // it.
                EXPECT_FALSE(lib.readSongMeta(song).meta.artFile);
            }
            EXPECT_EQ(readFile(project / "x"), "outside") << stored;
            EXPECT_EQ(readFile(song / "a" / "b"), "inside a folder") << stored;
            EXPECT_EQ(readFile(song / "a\\b"), "a name with a backslash") << stored;
            EXPECT_EQ(readFile(song / "takes" / "Take 1.m4a"), "audio") << stored;
            EXPECT_TRUE(fs::exists(project / "project.json")) << stored;
            // Covers the stored name "song.json": the record itself has to survive and remain
            // readable.
            EXPECT_FALSE(lib.readSongMeta(song).isDamaged) << stored;
        }
    }
}

TEST_F(CreatingPackages, StoredArtNamesInAnotherNormalisationAreFound) {
    const fs::path project = PackageFolders(library).createProject("Band");
    const fs::path song = PackageFolders(library).createSong("Demo", project, std::nullopt);
    // Written by a system that decomposes names; the record holds the composed form.
    writeFile(song / "Cafe\xCC\x81.png", png);
    // The record spells the last letter as one character (C3 A9), the file on disk as e plus a
    // combining accent (CC 81). The bytes differ, so on a file system that compares names byte by
    // byte a direct lookup would miss the file.
    library.updateMeta<SongMeta>(song, [](SongMeta& m) { m.artFile = "Caf\xC3\xA9.png"; });
    PackageFolders(library).removeArt<SongMeta>(song);
    EXPECT_FALSE(fs::exists(song / "Cafe\xCC\x81.png"));
}
