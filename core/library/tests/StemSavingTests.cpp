/*
 * Checks what saving the separated stems of a take does to a song: the stem files move into the
 * takes folder, each gets a take linked to its source, and the stems of an earlier split go to
 * Recently Deleted. The fixture records one source take and makes stem files whose bytes name the
 * stem and the run. The tests then compare the takes folder, the song record and the separated
 * files with their earlier state, because a save that fails has to put all of them back.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "core/library/Library.h"
#include "core/library/LibraryError.h"
#include "core/library/OfflineCopies.h"
#include "core/library/RecentlyDeleted.h"
#include "core/library/SongStems.h"
#include "core/library/SongTakes.h"
#include "core/library/tests/SmallLibrary.h"
#include "core/testing/TestNames.h"

namespace cadrillo {
namespace {

using testsupport::SmallLibrary;
using testsupport::treeOf;

// A fixed date, so that the creation and deletion dates in the results can be compared exactly.
const Date splitDate = std::chrono::sys_days{std::chrono::year{2025} / 6 / 1};
// Tests index the saved takes by this order: first[3] is the vocals stem, first[4] the guitar and
// first[5] the piano.
constexpr std::array<StemPart, 6> sixStems{StemPart::drums,  StemPart::bass,   StemPart::other,
                                           StemPart::vocals, StemPart::guitar, StemPart::piano};

class StemSaving : public ::testing::Test {
  protected:
    SmallLibrary lib;
    Take source;

    // Tempo, metre and both offsets are set here so that a stem which fails to take them over from
    // its source shows up.
    StemSaving() {
        writeFile(lib.song / "takes" / "Take 2.m4a", "source audio");
        source = Take(UUID::random(), "Take 2.m4a", "Take 2", splitDate);
        source.bpm = MeterBPM(96);
        source.timeSignature = TimeSignature{3, 4};
        source.downbeatOffset = Seconds(0.25);
        source.latencyOffset = Seconds(0.01);
        SongTakes(lib.library).recordTake(source, lib.song);
    }

    fs::path takes() const { return lib.song / "takes"; }

    // Separated files in a temporary place, one per stem, named by a run number so that
    // the bytes tell the runs apart.
    std::vector<SongStems::StemFile> separated(const std::vector<StemPart>& parts, int run) {
        std::vector<SongStems::StemFile> stems;
        for (StemPart part : parts) {
            // Each run has its own folder, so a second split does not overwrite files of the
            // first. The upper-case extension is deliberate input: the saved takes are expected to
            // end in ".m4a".
            const fs::path file =
                lib.dir / ("split" + std::to_string(run)) / (std::string(enumName(part)) + ".M4A");
            writeFile(file, std::string(enumName(part)) + " run " + std::to_string(run));
            stems.push_back({part, file});
        }
        return stems;
    }
};

TEST_F(StemSaving, FirstSplitAddsOneLinkedTakePerStemInOrder) {
    const auto stems = separated({sixStems.begin(), sixStems.end()}, 1);
    const auto made = SongStems(lib.library).saveStems(source, lib.song, stems, splitDate);

    const std::vector<std::string> titles{"Take 2 \u2013 Drums",  "Take 2 \u2013 Bass",
                                          "Take 2 \u2013 Other",  "Take 2 \u2013 Vocals",
                                          "Take 2 \u2013 Guitar", "Take 2 \u2013 Piano"};
    ASSERT_EQ(made.size(), 6u);
    for (std::size_t i = 0; i < made.size(); ++i) {
        SCOPED_TRACE(titles[i]);
        EXPECT_EQ(made[i].title, titles[i]);
        EXPECT_EQ(made[i].file, titles[i] + ".m4a");
        EXPECT_EQ(made[i].stemOf, source.id);
        EXPECT_EQ(made[i].stemPart, sixStems[i]);
        EXPECT_EQ(made[i].bpm, source.bpm);
        EXPECT_EQ(made[i].timeSignature, source.timeSignature);
        EXPECT_EQ(made[i].downbeatOffset, source.downbeatOffset);
        EXPECT_EQ(made[i].latencyOffset, source.latencyOffset);
        EXPECT_EQ(made[i].createdAt, splitDate);
        EXPECT_FALSE(made[i].imported);
        EXPECT_FALSE(made[i].starred);
        EXPECT_EQ(readFile(takes() / made[i].file), std::string(enumName(sixStems[i])) + " run 1");
        // The file was moved, not copied, so nothing is left in the temporary place.
        EXPECT_FALSE(fs::exists(stems[i].file));
    }
    std::vector<Take> expected{source};
    expected.insert(expected.end(), made.begin(), made.end());
    EXPECT_EQ(lib.readSong().takes, expected);
}

TEST_F(StemSaving, SplittingAgainReplacesTheEarlierStemsAndMovesPartsAlong) {
    const auto first = SongStems(lib.library)
                           .saveStems(source, lib.song,
                                      separated({sixStems.begin(), sixStems.end()}, 1), splitDate);
    // Parts made from the first split's vocals and piano stems.
    SongMeta meta = lib.readSong();
    InstrumentPart vocalsPart(UUID::random(), "Melody", "Melody.mid");
    vocalsPart.setMadeFrom(PartSource{first[3].id, "vocals", 1});
    InstrumentPart pianoPart(UUID::random(), "Keys", "Keys.mid");
    pianoPart.setMadeFrom(PartSource{first[5].id, "piano", 1});
    meta.parts = {vocalsPart, pianoPart};
    lib.library.writeSongMeta(meta, lib.song);
    // The guitar stem's file went missing meanwhile.
    fs::remove(takes() / first[4].file);

    // In another order than the first split and without piano. The new takes follow this order, so
    // second[0] is the vocals stem, and the old piano stem goes without a successor.
    const std::vector<StemPart> five{StemPart::vocals, StemPart::drums, StemPart::bass,
                                     StemPart::guitar, StemPart::other};
    const auto second =
        SongStems(lib.library).saveStems(source, lib.song, separated(five, 2), splitDate);

    // The same names again, without counters; new bytes in them.
    for (const Take& take : second) {
        // This holds only if the old files leave the folder before the new ones are named, since a
        // name still in use would get a counter.
        EXPECT_EQ(take.file, take.title + ".m4a");
        EXPECT_EQ(readFile(takes() / take.file), std::string(enumName(*take.stemPart)) + " run 2");
    }
    // Every old stem left the record; those with files went to Recently Deleted, each in
    // a wrapper of its own, with their bytes.
    meta = lib.readSong();
    std::vector<Take> expected{source};
    expected.insert(expected.end(), second.begin(), second.end());
    EXPECT_EQ(meta.takes, expected);
    const auto deleted = RecentlyDeleted(lib.library).recentlyDeleted();
    // Six stems came from the first split, less the guitar stem whose file was gone.
    ASSERT_EQ(deleted.size(), 5u);
    for (const auto& item : deleted) {
        EXPECT_EQ(item.deletedAt, splitDate);
        const std::string stem = item.itemURL.filename().string();
        EXPECT_EQ(item.title + ".m4a", stem);
        EXPECT_NE(stem, first[4].file);
        EXPECT_TRUE(readFile(item.itemURL).ends_with(" run 1"));
    }
    // The vocals part follows the new vocals stem; the piano part has no new piano stem.
    ASSERT_EQ(meta.parts.size(), 2u);
    EXPECT_EQ(meta.parts[0].madeFrom()->take, second[0].id);
    // The link keeps the id of the deleted piano stem; it is neither cleared nor turned to some
    // other stem.
    EXPECT_EQ(meta.parts[1].madeFrom()->take, first[5].id);
}

TEST_F(StemSaving, FailedRecordWritePutsEveryFileBack) {
    SongStems(lib.library)
        .saveStems(source, lib.song, separated({StemPart::vocals, StemPart::drums}, 1), splitDate);
    const auto songBefore = readFile(lib.song / "song.json");
    const auto takesBefore = treeOf(takes());

    // A library whose copy of "song.json" was served while reads were slow: the record
    // reads, but writing it over the newer stored one is refused.
    auto copies = std::make_shared<OfflineCopies>(lib.dir / "copies", std::chrono::seconds(2),
                                                  [] { return splitDate; });
    Library offline(lib.library.root(), copies, std::chrono::seconds(2));
    offline.readSongMeta(lib.song);  // keeps a copy
    // An hour newer than the version the copy was made from, so a write based on the copy would
    // overwrite a change it has not seen.
    fs::last_write_time(lib.song / "song.json",
                        fs::last_write_time(lib.song / "song.json") + std::chrono::hours(1));
    // Comes last, because the copy must exist and the stored file must have moved on before reads
    // are answered from the copy.
    copies->markSlow(splitDate);

    // Both stems replace earlier ones, so the failed save has two old files to bring back and two
    // new ones to return.
    const auto stems = separated({StemPart::vocals, StemPart::drums}, 2);
    try {
        SongStems(offline).saveStems(source, lib.song, stems, splitDate);
        FAIL() << "saved";
    } catch (const LibraryError& error) {
        EXPECT_EQ(error, LibraryError::outOfDate("song.json"));
    }

    for (const auto& stem : stems)
        EXPECT_EQ(readFile(stem.file), std::string(enumName(stem.part)) + " run 2");
    // Compares names and bytes, so it shows both that the old stems are back and that no new file
    // stayed behind.
    EXPECT_EQ(treeOf(takes()), takesBefore);
    EXPECT_EQ(readFile(lib.song / "song.json"), songBefore);
    EXPECT_TRUE(RecentlyDeleted(lib.library).recentlyDeleted().empty());
    // The folder itself may remain, but without any wrapper in it.
    EXPECT_TRUE(fs::is_empty(lib.library.root() / "Recently Deleted"));
}

TEST_F(StemSaving, StemThatCannotBeMovedPutsTheOthersBack) {
    SongStems(lib.library).saveStems(source, lib.song, separated({StemPart::bass}, 1), splitDate);
    const auto takesBefore = treeOf(takes());
    auto stems = separated({StemPart::vocals, StemPart::bass}, 2);
    // The second file in the list is the missing one, so the vocals may already have been moved
    // when the save fails. The old bass stem has to come back as well.
    fs::remove(stems[1].file);

    EXPECT_ANY_THROW(SongStems(lib.library).saveStems(source, lib.song, stems, splitDate));
    EXPECT_EQ(readFile(stems[0].file), "vocals run 2");
    EXPECT_EQ(treeOf(takes()), takesBefore);
    EXPECT_TRUE(RecentlyDeleted(lib.library).recentlyDeleted().empty());
}

TEST_F(StemSaving, SourceThatIsGoneMovesNothing) {
    // Only the audio goes; the take's record stays in the song, so the save has to look at the
    // disk to notice.
    fs::remove(takes() / "Take 2.m4a");
    const auto stems = separated({StemPart::vocals}, 1);
    try {
        SongStems(lib.library).saveStems(source, lib.song, stems, splitDate);
        FAIL() << "saved";
    } catch (const LibraryError& error) {
        EXPECT_EQ(error, LibraryError::takeGone("Take 2"));
    }
    EXPECT_TRUE(fs::exists(stems[0].file));
}

TEST_F(StemSaving, TakeWithoutARecordCanBeSplit) {
    writeFile(takes() / "Jam.wav", "jam");
    // The file was never recorded, so this take is made up from the file itself. It comes after
    // the recorded source take, hence back().
    const Take generated = SongTakes(lib.library).takes(lib.song).back();
    ASSERT_EQ(generated.file, "Jam.wav");
    const auto made =
        SongStems(lib.library)
            .saveStems(generated, lib.song, separated({StemPart::drums}, 1), splitDate);
    ASSERT_EQ(made.size(), 1u);
    // The link uses the id derived from the file name, which comes out the same each time it is
    // derived from that name.
    EXPECT_EQ(made[0].stemOf, Take::defaultID("Jam.wav"));
    EXPECT_EQ(made[0].title, "Jam \u2013 Drums");
}

}  // namespace
}  // namespace cadrillo
