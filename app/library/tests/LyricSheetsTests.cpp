// The lyric sheet export on fake time: the wait for texts still in the cloud, the
// entries handed to the renderer, and the private folder the PDF is written into. The
// PDF itself is drawn and checked in the export area's tests.

#include <sys/stat.h>

#include "app/testing/AppModelFixture.h"
#include "core/library/LibraryError.h"
#include "core/theory/LyricSheetPalette.h"

using namespace cadrillo;
using testsupport::AppModelTest;
using testsupport::writePPM;

namespace {

// Draws nothing: keeps the entries it was given and answers a token document.
class RecordingSheets : public LyricSheetRendering {
  public:
    // Takes the fixture's image loader, so that pictures are really loaded and only the drawing is
    // replaced.
    explicit RecordingSheets(std::shared_ptr<const ArtImageLoader> images)
        : images_(std::move(images)) {}

    // Counts the loads of each file, which shows whether a picture shared by several songs is
    // prepared once. A song without art gives null and is not counted.
    std::shared_ptr<const ArtImage> artImage(const std::optional<fs::path>& file) const override {
        if (!file) return nullptr;
        std::lock_guard lock(mutex_);
        ++artLoads[*file];
        return images_->thumbnail(*file, 350);
    }
    // The entries are recorded before the answer is chosen, so a test can tell that the renderer
    // was called even when it drew nothing.
    std::string render(const std::vector<Entry>& entries) const override {
        std::lock_guard lock(mutex_);
        rendered.push_back(entries);
        return drawsNothing ? std::string() : std::string("%PDF-1.4 token");
    }

    // Set this before an export starts: render() reads it under the lock, while a test writes it
    // without one.
    bool drawsNothing = false;

    // Mutable because the overrides that fill these are const. Tests read them without the lock,
    // so only after the export's future has finished.
    mutable std::map<fs::path, int> artLoads;
    mutable std::vector<std::vector<Entry>> rendered;

  private:
    std::shared_ptr<const ArtImageLoader> images_;
    mutable std::mutex mutex_;
};

// This class has the name of the one it tests and hides it in the tests below, which is why they
// write cadrillo::LyricSheets in full.
class LyricSheets : public AppModelTest {
  protected:
    void SetUp() override {
        Library library = makeLibrary(dir / "Lib");
        PackageFolders folders(library);
        const fs::path band = folders.createProject("Band");
        const fs::path record = folders.createAlbum("Record", band);
        // Four songs for the cases of art: two share the album's red picture, "loose" has a blue
        // one of its own, and "bare" has neither album nor picture.
        one = folders.createSong("One", band, record);
        two = folders.createSong("Two", band, record);
        loose = folders.createSong("Loose", band, std::nullopt);
        bare = folders.createSong("Bare", band, std::nullopt);
        writePPM(record / "art.ppm", 12, 12, {0.8, 0.1, 0.1});
        library.updateMeta<AlbumMeta>(record, [](AlbumMeta& meta) { meta.artFile = "art.ppm"; });
        writePPM(loose / "art.ppm", 12, 12, {0.1, 0.2, 0.9});
        library.updateMeta<SongMeta>(loose, [](SongMeta& meta) { meta.artFile = "art.ppm"; });
        writeFile(one / "lyrics.md", "Verse one words\n");
        // The chord sheet carries a heading and a chord line that the lyrics lack, so an export
        // with chords gives other lines than one without.
        writeFile(one / "chords.md", "[Verse]\nG       C\nVerse one words\n");

        sheets = std::make_shared<RecordingSheets>(images);
        auto s = services();
        // The recording renderer has to be among the services before the model is made from them.
        s.lyricSheets = sheets;
        makeModel(s);
        await(models->opening.open(dir / "Lib", false));
    }

    // Finds a song's id by its folder, as the ids are known from the loaded snapshot. It throws
    // because a fatal test assertion cannot be used in a function that returns a value.
    UUID id(const fs::path& folder) {
        for (const SongNode* song : model->snapshot().allSongs())
            if (song->url == folder) return song->id();
        throw std::runtime_error("no such song");
    }

    cadrillo::LyricSheets::LyricSheet make(std::vector<UUID> ids, std::string title,
                                           bool withChords) {
        const auto future =
            models->lyricSheets.makeLyricSheet(std::move(ids), std::move(title), withChords);
        // Fake time has to move during the wait, or an export waiting for texts from the cloud
        // would never get past its first pause.
        awaitWithTime(future);
        return future.result();
    }

    std::vector<fs::path> sheetFolders() {
        std::vector<fs::path> found;
        if (fs::exists(dir / "tmp"))
            for (const auto& entry : fs::directory_iterator(dir / "tmp"))
                found.push_back(entry.path());
        return found;
    }

    fs::path one, two, loose, bare;
    std::shared_ptr<RecordingSheets> sheets;
};

TEST_F(LyricSheets, ALyricsPlaceholderIsWaitedForTwentySecondsThenCounted) {
    // iCloud Drive leaves a hidden file of this form in place of one that is not downloaded, so
    // the lyrics exist but cannot be read yet.
    writeFile(bare / ".lyrics.md.icloud", "placeholder");
    const auto start = clock->now();
    const cadrillo::LyricSheets::LyricSheet sheet = make({id(bare), id(one)}, "Gig", true);
    EXPECT_EQ(sheet.stillArriving, 1);
    const auto waited = clock->now() - start;
    EXPECT_GT(waited, cadrillo::LyricSheets::songTextsWait);
    // The limit is noticed at a check, so the wait may overrun it by up to one step. With 0.3 s
    // steps and twenty seconds, 66 steps make 19.8 s and 67 make 20.1 s, inside the allowed 20 to
    // 20.3 s.
    EXPECT_LE(waited, cadrillo::LyricSheets::songTextsWait + cadrillo::LyricSheets::songTextsStep);
    // Checked every 0.3 s.
    ASSERT_GE(clock->firedAt().size(), 2u);
    EXPECT_EQ(clock->firedAt()[1] - clock->firedAt()[0], cadrillo::LyricSheets::songTextsStep);
    // The sheet is made anyway, the missing text empty.
    EXPECT_TRUE(fs::exists(sheet.url));
    ASSERT_EQ(sheets->rendered.size(), 1u);
    EXPECT_EQ(sheets->rendered[0].size(), 2u);
    EXPECT_TRUE(sheets->rendered[0][0].song.lines.empty());
}

TEST_F(LyricSheets, TextsAllLocalAreNotWaitedFor) {
    const cadrillo::LyricSheets::LyricSheet sheet = make({id(one)}, "Song", true);
    EXPECT_EQ(sheet.stillArriving, 0);
    // No timer fired at all, so the texts are checked once before the first pause.
    EXPECT_TRUE(clock->firedAt().empty());
    EXPECT_EQ(readFile(sheet.url), "%PDF-1.4 token");
}

TEST_F(LyricSheets, TheFileIsNamedAfterTheTitleInAPrivateFolderOfItsOwn) {
    const fs::path chords = make({id(one)}, "Set: Friday", true).url;
    // The colon of the title becomes a hyphen in the file name, and the ending tells the two kinds
    // of sheet apart.
    EXPECT_EQ(chords.filename(), "Set- Friday \u2014 Lyrics & Chords.pdf");
    const std::string folder = chords.parent_path().filename().string();
    EXPECT_TRUE(folder.starts_with("LyricSheet-"));
    // "LyricSheet-" has 11 characters; what follows must parse as a UUID.
    EXPECT_TRUE(UUID::parse(folder.substr(11)));
    EXPECT_EQ(chords.parent_path().parent_path(), dir / "work") << "in the work folder";
    struct stat facts {};
    ASSERT_EQ(::stat(chords.parent_path().c_str(), &facts), 0);
    // Read, write and enter for the owner, nothing for the group or others.
    EXPECT_EQ(facts.st_mode & 0777, 0700u);

    const fs::path lyrics = make({id(one)}, "Set: Friday", false).url;
    EXPECT_EQ(lyrics.filename(), "Set- Friday \u2014 Lyrics.pdf");
    // A folder for each export means that a second sheet of the same title cannot overwrite one
    // still in use.
    EXPECT_NE(lyrics.parent_path(), chords.parent_path());

    // With chords the lines come from the chord sheet, without them from the lyrics.
    ASSERT_EQ(sheets->rendered.size(), 2u);
    EXPECT_NE(sheets->rendered[0][0].song.lines, sheets->rendered[1][0].song.lines);
}

TEST_F(LyricSheets, AccentsAndPicturesComeFromTheAlbumOrTheSong) {
    // The unknown id stands in the middle, which shows that the songs after it still follow in the
    // order asked for: "loose" at index 2 and "bare" at index 3.
    const UUID gone = UUID::random();
    make({id(one), id(two), gone, id(loose), id(bare)}, "All", true);
    ASSERT_EQ(sheets->rendered.size(), 1u);
    const auto& entries = sheets->rendered[0];
    ASSERT_EQ(entries.size(), 4u);  // the song that is gone is left out

    // Two songs of one album share its accent and its picture, prepared once.
    EXPECT_EQ(entries[0].accent, entries[1].accent);
    ASSERT_TRUE(entries[0].art);
    // Compares pointers, so both entries must hold the very same image, not two equal ones.
    EXPECT_EQ(entries[0].art, entries[1].art);
    // The accent follows the album's red picture, but it must also keep enough contrast to be read
    // on the paper colour.
    EXPECT_GT(entries[0].accent.red, entries[0].accent.blue);
    EXPECT_GE(RGBColor::contrastRatio(entries[0].accent, LyricSheetPalette::paper()), 4.5);
    // Two files for four songs: the album's picture and the one of "loose".
    EXPECT_EQ(sheets->artLoads.size(), 2u);
    for (const auto& [file, loads] : sheets->artLoads)
        EXPECT_EQ(loads, 1) << file;

    // A song's own art gives its accent and picture.
    ASSERT_TRUE(entries[2].art);
    EXPECT_GT(entries[2].accent.blue, entries[2].accent.red);
    // Neither: no picture and the default accent.
    EXPECT_FALSE(entries[3].art);
    EXPECT_EQ(entries[3].accent, LyricSheetPalette::accent());
    EXPECT_EQ(entries[3].song.title, "Bare");
    EXPECT_EQ(entries[0].song.byline, "BAND \u00B7 RECORD");
}

TEST_F(LyricSheets, WithoutALibraryTheExportFailsAtOnce) {
    models.reset();
    auto s = services();
    s.lyricSheets = sheets;
    makeModel(s);
    const auto future = models->lyricSheets.makeLyricSheet({UUID::random()}, "Nothing", true);
    // Checked without moving the clock, so the export must fail before it waits for anything.
    ASSERT_TRUE(future.isFinished());
    try {
        future.result();
        FAIL() << "no error";
    } catch (const std::system_error& error) {
        EXPECT_EQ(error.code(), std::errc::no_such_file_or_directory);
    }
    EXPECT_TRUE(sheetFolders().empty());
}

TEST_F(LyricSheets, AnUnreadableTextEndsTheExportBeforeAnyFolderIsMade) {
    // 0xFF never occurs in UTF-8. The first song is readable, so the export has to fail on a later
    // one.
    writeFile(two / "chords.md", "\xff\xfe\xfd");
    const auto future = models->lyricSheets.makeLyricSheet({id(one), id(two)}, "Broken", true);
    awaitWithTime(future);
    try {
        future.result();
        FAIL() << "no error";
    } catch (const LibraryError& error) {
        EXPECT_EQ(error, LibraryError::unreadableText("chords.md"));
    }
    EXPECT_TRUE(sheetFolders().empty());
    // The renderer was never called, so the texts of the whole list are read before drawing
    // begins.
    EXPECT_TRUE(sheets->rendered.empty());
}

TEST_F(LyricSheets, ARendererThatDrawsNothingFailsTheExportAndLeavesNoFolder) {
    sheets->drawsNothing = true;
    const auto future = models->lyricSheets.makeLyricSheet({id(one)}, "Empty", false);
    awaitWithTime(future);
    try {
        future.result();
        FAIL() << "an empty document was offered";
    } catch (const std::system_error& error) {
        // An empty document is turned into an error, so the caller is not handed an empty PDF as
        // if it were a result.
        EXPECT_EQ(error.code(), std::errc::io_error);
    }
    // The renderer did run once, so the failure comes from its empty answer and not from an
    // earlier step.
    EXPECT_EQ(sheets->rendered.size(), 1u);
    EXPECT_TRUE(sheetFolders().empty());
}

}  // namespace
