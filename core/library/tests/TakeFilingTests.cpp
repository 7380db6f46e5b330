/*
 * Exercises how takes enter a song, change and leave it, on a library made afresh for each test.
 * The tests place audio files, call SongTakes, then read back two sides: the files in the takes
 * folder and the records in "song.json". The two can disagree, and the tests fix what happens
 * then: a file without a record still counts as a take, while a record without its file is kept
 * but not listed. The failure tests pin the order of filing, audio first and record second.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "core/library/Library.h"
#include "core/library/LibraryError.h"
#include "core/library/RecentlyDeleted.h"
#include "core/library/SongTakes.h"
#include "core/library/tests/SmallLibrary.h"
#include "core/model/FileNaming.h"
#include "core/model/TakeList.h"
#include "core/testing/TestNames.h"

namespace cadrillo {
namespace {

using testsupport::SmallLibrary;

// Passed in wherever a time is needed, so that whole takes can be compared for equality without
// depending on the clock.
const Date someDate = std::chrono::sys_days{std::chrono::year{2025} / 3 / 14};

class TakeFiling : public ::testing::Test {
  protected:
    SmallLibrary lib;
    // Only builds the path; the folder need not exist until something is written into it.
    fs::path takes() const { return lib.song / "takes"; }
    // A finished recording outside the library, as the recorder leaves it.
    fs::path recording(const std::string& name, const std::string& bytes) {
        const fs::path file = lib.dir / "recorder" / name;
        writeFile(file, bytes);
        return file;
    }
};

TEST_F(TakeFiling, RecordingGetsAFreeNameWhenItsNameIsTaken) {
    struct Case {
        std::vector<std::string> existing;
        std::string expected;
    };
    // The number added to a taken name starts at 2 and goes up until a name is free: with "Take
    // 3.m4a" and "Take 3 2.m4a" there, the next is "Take 3 3.m4a". A cloud placeholder blocks the
    // name it stands for.
    const std::vector<Case> cases{
        {{}, "Take 3.m4a"},
        {{"Take 3.m4a"}, "Take 3 2.m4a"},
        {{"Take 3.m4a", "Take 3 2.m4a"}, "Take 3 3.m4a"},
        {{".Take 3.m4a.icloud"}, "Take 3 2.m4a"},  // a file still in the cloud
        {{"take 3.M4A"}, "Take 3 2.m4a"},          // other homes ignore case
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expected);
        // All cases share one library, so the files and the song record are both reset; otherwise
        // the count of one recorded take below would fail from the second case on.
        fs::remove_all(takes());
        for (const auto& name : c.existing)
            writeFile(takes() / name, "earlier take");
        lib.library.writeSongMeta(lib.songMeta, lib.song);

        // The extension comes from the recording, in lower case: ".M4A" is filed as ".m4a". The
        // rest of the name comes from the title, not from "capture".
        const fs::path file = recording("capture.M4A", "new audio");
        Take take(UUID::random(), "", "Take 3", someDate);
        const Take recorded = SongTakes(lib.library).addTake(take, file, lib.song);

        EXPECT_EQ(recorded.file, c.expected);
        EXPECT_EQ(readFile(takes() / c.expected), "new audio");
        // The recording is moved, not copied.
        EXPECT_FALSE(fs::exists(file));
        for (const auto& name : c.existing)
            EXPECT_EQ(readFile(takes() / name), "earlier take");
        const SongMeta meta = lib.readSong();
        ASSERT_EQ(meta.takes.size(), 1u);
        EXPECT_EQ(meta.takes[0], recorded);
    }
}

TEST_F(TakeFiling, TitleThatNoFileNameCanHoldIsFiledUnderItsSafeForm) {
    const fs::path file = recording("capture.wav", "audio");
    const Take recorded =
        SongTakes(lib.library)
            .addTake(Take(UUID::random(), "", "Verse/Chorus: 2", someDate), file, lib.song);
    // Only the file name is made safe; the title keeps its slash and colon.
    EXPECT_EQ(recorded.title, "Verse/Chorus: 2");
    EXPECT_TRUE(FileNaming::isPlainComponent(recorded.file));
    EXPECT_EQ(recorded.file, FileNaming::safeName("Verse/Chorus: 2") + ".wav");
    EXPECT_EQ(readFile(takes() / recorded.file), "audio");
}

TEST_F(TakeFiling, RecordingWhoseRecordCannotBeWrittenIsNotLost) {
    // The song record is in the way: a folder stands where "song.json" should be.
    fs::remove(lib.song / "song.json");
    fs::create_directories(lib.song / "song.json");
    const fs::path file = recording("capture.m4a", "precious audio");

    // The move comes before the record is written, so this failure leaves the audio in the takes
    // folder. With the order reversed, or the move undone carelessly, the recording could end up
    // where no song shows it.
    EXPECT_ANY_THROW(SongTakes(lib.library)
                         .addTake(Take(UUID::random(), "", "Take 1", someDate), file, lib.song));

    // The recording lies in the song's takes, where the song lists it.
    EXPECT_EQ(readFile(takes() / "Take 1.m4a"), "precious audio");
    // The listing reads the folder, not the record, so it works even while "song.json" is
    // unusable.
    EXPECT_EQ(SongTakes::takeFileNames(lib.song), std::vector<std::string>{"Take 1.m4a"});
}

TEST_F(TakeFiling, RecordingThatCannotBeMovedIsNotRecorded) {
    // The source was never created, so the move fails before any record is written, and the song
    // doesn't list a take that has no audio.
    EXPECT_ANY_THROW(
        SongTakes(lib.library)
            .addTake(Take(UUID::random(), "", "Take 1", someDate), lib.dir / "gone.m4a", lib.song));
    EXPECT_TRUE(lib.readSong().takes.empty());
}

TEST_F(TakeFiling, ImportCopiesAudioAndRefusesOtherFiles) {
    const fs::path audio = recording("Idea.WAV", "wave bytes");
    // Title and file name both come from the source's name, with the extension in lower case:
    // "Idea.WAV" gives "Idea" and "Idea.wav". Unlike addTake, an import leaves the source where it
    // was.
    const Take take = SongTakes(lib.library).importAudio(audio, lib.song, someDate);
    EXPECT_EQ(take.file, "Idea.wav");
    EXPECT_EQ(take.title, "Idea");
    EXPECT_TRUE(take.imported);
    EXPECT_EQ(take.createdAt, someDate);
    EXPECT_EQ(readFile(takes() / "Idea.wav"), "wave bytes");
    EXPECT_EQ(readFile(audio), "wave bytes");
    EXPECT_EQ(lib.readSong().takes, std::vector<Take>{take});

    const fs::path text = recording("notes.txt", "words");
    try {
        SongTakes(lib.library).importAudio(text, lib.song, someDate);
        FAIL() << "a text file was imported";
    } catch (const LibraryError& error) {
        EXPECT_EQ(error, LibraryError::notAudio("notes.txt"));
    }
    EXPECT_EQ(SongTakes::takeFileNames(lib.song), std::vector<std::string>{"Idea.wav"});
}

TEST_F(TakeFiling, RecordTakeRefusesNamesOutsideTheTakesFolder) {
    writeFile(takes() / "Real.m4a", "audio");
    // The first five are not plain names, and "../song.json" even leads to a file that exists; the
    // last is plain but has no file. All get the same error.
    for (const std::string name : {"", ".", "..", "a/b", "../song.json", "Missing.m4a"}) {
        SCOPED_TRACE(name);
        Take take(UUID::random(), name, "T", someDate);
        try {
            SongTakes(lib.library).recordTake(take, lib.song);
            FAIL() << "recorded";
        } catch (const LibraryError& error) {
            EXPECT_EQ(error, LibraryError::takeFileMissing(name));
        }
    }
    EXPECT_TRUE(lib.readSong().takes.empty());
}

TEST_F(TakeFiling, RecordTakeReplacesTheRecordOfTheSameFileInItsPlace) {
    writeFile(takes() / "A.m4a", "a");
    writeFile(takes() / "B.m4a", "b");
    const Take a(UUID::random(), "A.m4a", "A", someDate);
    const Take b(UUID::random(), "B.m4a", "B", someDate);
    SongTakes(lib.library).recordTake(a, lib.song);
    SongTakes(lib.library).recordTake(b, lib.song);
    // A new id with the same file name: records are matched by file here, so this one takes the
    // place of the first, ahead of B, instead of being added at the end.
    Take again(UUID::random(), "A.m4a", "A again", someDate);
    EXPECT_EQ(SongTakes(lib.library).recordTake(again, lib.song), again);
    EXPECT_EQ(lib.readSong().takes, (std::vector<Take>{again, b}));
}

TEST_F(TakeFiling, ListingLeavesOutHiddenNames) {
    EXPECT_TRUE(SongTakes::takeFileNames(lib.song).empty());  // no takes folder
    writeFile(takes() / "One.m4a", "1");
    writeFile(takes() / ".Two.m4a.icloud", "placeholder");
    writeFile(takes() / ".DS_Store", "");
    EXPECT_EQ(SongTakes::takeFileNames(lib.song), std::vector<std::string>{"One.m4a"});
}

TEST_F(TakeFiling, EffectiveTakesAndNextTitle) {
    writeFile(takes() / "Take 1.m4a", "1");
    // Has no record and a lower-case name, yet its 4 counts, so the next title is "Take 5" and not
    // "Take 2".
    writeFile(takes() / "take 4.wav", "4");
    Take recorded(UUID::random(), "Take 1.m4a", "Take 1", someDate);
    SongTakes(lib.library).recordTake(recorded, lib.song);
    EXPECT_EQ(SongTakes(lib.library).nextTakeTitle(lib.song), "Take 5");

    const auto effective = SongTakes(lib.library).takes(lib.song);
    ASSERT_EQ(effective.size(), 2u);
    EXPECT_EQ(effective,
              TakeList::reconcile(lib.readSong().takes, SongTakes::takeFileNames(lib.song)));
}

TEST_F(TakeFiling, UpdateTakeChangesStoredRecordsAndAdoptsFilesWithoutOne) {
    writeFile(takes() / "Stored.m4a", "s");
    writeFile(takes() / "Loose.m4a", "l");
    const Take stored(UUID::random(), "Stored.m4a", "Stored", someDate);
    SongTakes(lib.library).recordTake(stored, lib.song);

    SongTakes(lib.library).updateTake(stored.id, lib.song, [](Take& t) { t.starred = true; });
    // A file without a record is known by an id derived from its name. Updating that id writes a
    // record for it, with the change applied.
    SongTakes(lib.library).updateTake(Take::defaultID("Loose.m4a"), lib.song, [](Take& t) {
        t.title = "Named";
    });
    // An id that matches neither a record nor a file changes nothing and adds no record.
    SongTakes(lib.library).updateTake(UUID::random(), lib.song, [](Take& t) { t.title = "never"; });

    const auto takes = lib.readSong().takes;
    ASSERT_EQ(takes.size(), 2u);
    EXPECT_EQ(takes[0].id, stored.id);
    EXPECT_TRUE(takes[0].starred);
    EXPECT_EQ(takes[1].id, Take::defaultID("Loose.m4a"));
    EXPECT_EQ(takes[1].file, "Loose.m4a");
    EXPECT_EQ(takes[1].title, "Named");
}

TEST_F(TakeFiling, DeletedTakeKeepsItsRecordAndComesBackWithIt) {
    const fs::path file = recording("capture.m4a", "the take");
    const Take recorded =
        SongTakes(lib.library)
            .addTake(Take(UUID::random(), "", "Take 1", someDate), file, lib.song);

    SongTakes(lib.library).deleteTake(recorded, lib.song, someDate);
    EXPECT_FALSE(fs::exists(takes() / "Take 1.m4a"));
    // The record outlives the file, which is how the restored take below comes back with its id
    // and title; until then takes() leaves it out.
    EXPECT_EQ(lib.readSong().takes, std::vector<Take>{recorded});
    EXPECT_TRUE(SongTakes(lib.library).takes(lib.song).empty());

    const auto deleted = RecentlyDeleted(lib.library).recentlyDeleted();
    ASSERT_EQ(deleted.size(), 1u);
    EXPECT_EQ(deleted[0].title, "Take 1");
    EXPECT_EQ(RecentlyDeleted(lib.library).restore(deleted[0]), takes() / "Take 1.m4a");
    EXPECT_EQ(readFile(takes() / "Take 1.m4a"), "the take");
    EXPECT_EQ(SongTakes(lib.library).takes(lib.song), std::vector<Take>{recorded});
}

TEST_F(TakeFiling, DeletingATakeWithAStoredPathNeverLeavesTheTakesFolder) {
    const std::string before = readFile(lib.song / "song.json");
    for (const std::string name : {"../song.json", "..", ""}) {
        SCOPED_TRACE(name);
        // Deleting must refuse these names before it touches anything: "../song.json" would
        // otherwise carry the song's own record into the deleted items.
        EXPECT_THROW(
            SongTakes(lib.library)
                .deleteTake(Take(UUID::random(), name, "Evil", someDate), lib.song, someDate),
            LibraryError);
    }
    EXPECT_EQ(readFile(lib.song / "song.json"), before);
    EXPECT_TRUE(RecentlyDeleted(lib.library).recentlyDeleted().empty());
}

}  // namespace
}  // namespace cadrillo
