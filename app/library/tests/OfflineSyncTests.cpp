/*
 * Checks which file playback chooses, the library's own or its offline copy, and how the copying
 * pass fills the copies folder. The fixture builds a library and a copies folder in one temporary
 * directory; tests write files below takes and turn them into library-relative paths, the key
 * under which copies, entries and stale marks are kept. The playback tests plant copies and
 * entries by hand. The others run OfflineSync on generated tones and read the results back with
 * ffprobe, which has to be installed.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <regex>

#include "app/library/LibraryModels.h"
#include "app/library/OfflineSync.h"
#include "core/library/FileFacts.h"
#include "core/library/Library.h"
#include "core/library/OfflineCopies.h"
#include "core/library/OfflinePlayback.h"
#include "core/testing/TestNames.h"
#include "core/testing/ToolRun.h"
#include "platform/audio/tests/WavWriting.h"

namespace cadrillo {
namespace {

// A library keeping offline copies, with a song folder for audio files.
class OfflineFiles : public ::testing::Test {
  protected:
    OfflineFiles()
        : copies(std::make_shared<OfflineCopies>(dir / "Copies", AppModel::readTimeout)),
          library(dir / "Lib", copies, AppModel::readTimeout) {
        fs::create_directories(takes);
    }
    // The query belongs to OfflineSync itself, not to one library, so without this reset the
    // lambda set by one test would still answer in the next.
    ~OfflineFiles() override { OfflineSync::setFreeSpaceQuery({}); }

    // A file of exactly `bytes` bytes; its content does not matter to the choice.
    fs::path sized(const std::string& name, std::int64_t bytes) {
        const fs::path file = takes / name;
        writeFile(file, std::string(static_cast<std::size_t>(bytes), '\0'));
        return file;
    }

    // Writes a sine per channel, each at its own pitch: 220 Hz for the first, 330 Hz for the
    // second, up to 770 Hz for the sixth. The frame count is cut to a whole number, so 1.5 s at
    // 44,100 Hz gives 66,150 frames.
    static fs::path writeTone(const fs::path& file, std::uint32_t rate, std::size_t channels,
                              double seconds) {
        std::vector<std::vector<float>> planes(channels);
        const auto frames = static_cast<std::size_t>(rate * seconds);
        for (std::size_t c = 0; c < channels; ++c)
            for (std::size_t i = 0; i < frames; ++i)
                planes[c].push_back(
                    static_cast<float>(0.3 * std::sin(2 * M_PI * (220.0 + 110 * c) * i / rate)));
        testsupport::writeFloatWAV(file, planes, rate);
        return file;
    }

    // What ffprobe says of the copy's audio stream: codec, rate, channels and bit rate.
    static std::map<std::string, std::string> probe(const fs::path& file) {
        const auto output =
            testsupport::runTool({"ffprobe", "-v", "error", "-show_entries",
                                  "stream=codec_name,sample_rate,channels,bit_rate", "-of",
                                  "default=noprint_wrappers=1", file.string()});
        // EXPECT, because ASSERT can't be used in a function that returns a value. After a failed
        // run the map lacks its keys, and the callers' at() throws, which fails the test as well.
        EXPECT_EQ(output.status, 0) << output.out;
        std::map<std::string, std::string> facts;
        std::istringstream lines(output.out);
        for (std::string line; std::getline(lines, line);)
            if (const auto at = line.find('='); at != std::string::npos)
                facts[line.substr(0, at)] = line.substr(at + 1);
        return facts;
    }

    // The result is dereferenced unchecked, so the file must lie inside the library. It need not
    // exist: tests ask for the paths of absent files too.
    std::string path(const fs::path& file) { return *library.relativePath(file); }

    // The order of declaration matters: takes, copies and library are built from dir, so it comes
    // first and is destroyed last, once nothing uses the folder any more.
    testsupport::TempDir dir;
    fs::path takes = dir / "Lib" / "Band.cwpr" / "Song.cwso" / "takes";
    std::shared_ptr<OfflineCopies> copies;
    Library library;
};

TEST_F(OfflineFiles, FilesOutsideTheLibraryOrWithoutCopiesComeBackUnchanged) {
    const fs::path outside = dir / "elsewhere.wav";
    EXPECT_EQ(OfflinePlayback::playableURL(outside, library), outside);
    // The same folder opened with no copies store, and then no library at all: in both cases there
    // is nowhere to look for a copy.
    const Library plain(dir / "Lib", nullptr, AppModel::readTimeout);
    EXPECT_EQ(OfflinePlayback::playableURL(takes / "gone.wav", plain), takes / "gone.wav");
    EXPECT_EQ(OfflinePlayback::playableURL(takes / "gone.wav", std::nullopt), takes / "gone.wav");
    // An absent file without a copy: unchanged, and no mark.
    EXPECT_EQ(OfflinePlayback::playableURL(takes / "gone.wav", library), takes / "gone.wav");
    EXPECT_TRUE(copies->stalePaths().empty());
}

TEST_F(OfflineFiles, AnAbsentFileWithACopyPlaysTheCopyAndIsMarked) {
    const std::string gone = path(takes / "Take 1.wav");
    writeFile(copies->fileURL(gone), "copy");
    // With the file absent there is no size or date to compare, so the copy plays although the
    // entry's 4 bytes and empty date describe no real recording.
    copies->recordEntry(gone, 4, Date{});
    EXPECT_EQ(OfflinePlayback::playableURL(takes / "Take 1.wav", library), copies->fileURL(gone));
    EXPECT_EQ(copies->stalePaths(), std::set<std::string>{gone});
    // The file back on this computer plays itself and loses the mark.
    sized("Take 1.wav", 100);
    EXPECT_EQ(OfflinePlayback::playableURL(takes / "Take 1.wav", library), takes / "Take 1.wav");
    EXPECT_TRUE(copies->stalePaths().empty());
}

TEST_F(OfflineFiles, OnlyALargeLosslessFileWithACurrentCopyPlaysTheCopy) {
    struct Case {
        std::string name;
        std::int64_t bytes;
        bool entryMatches;
        bool playsCopy;
    };
    // The first row meets every condition and each other row breaks just one: an entry that does
    // not match, a size of exactly 10,000,000 bytes, which is not yet large, and a format that is
    // already compressed.
    const Case cases[] = {
        {"big.wav", 12'000'000, true, true},
        {"stale.wav", 12'000'000, false, false},
        {"edge.wav", 10'000'000, true, false},
        {"big.m4a", 12'000'000, true, false},
    };
    for (const Case& each : cases) {
        const fs::path file = sized(each.name, each.bytes);
        const std::string relative = path(file);
        const auto stamp = fileSizeAndDate(file);
        writeFile(copies->fileURL(relative), "small");
        // The mismatch is a single byte, 12,000,001 recorded against 12,000,000 on disk, so a
        // nearly equal size does not count as current.
        copies->recordEntry(relative, each.entryMatches ? stamp->size : stamp->size + 1,
                            stamp->modified);
        // Marked beforehand, so that the last check can tell a mark that was cleared from one that
        // was never set.
        copies->markStale(relative);
        const fs::path chosen = OfflinePlayback::playableURL(file, library);
        EXPECT_EQ(chosen, each.playsCopy ? copies->fileURL(relative) : file) << each.name;
        // Playing the copy of a present file leaves its mark; the file itself clears it.
        EXPECT_EQ(copies->stalePaths().contains(relative), each.playsCopy) << each.name;
    }
}

TEST_F(OfflineFiles, ThePassMakesAACCopiesThatFFprobeReads) {
    writeTone(takes / "Take 1.wav", 44100, 2, 1.5);
    writeTone(takes / "Take 96k.wav", 96000, 1, 1);
    writeTone(takes / "Take 6ch.wav", 48000, 6, 1);
    writeFile(dir / "Lib" / "Band.cwpr" / "notes.md", "words");
    // Three recordings are encoded and the note is copied byte for byte; all four count.
    EXPECT_EQ(OfflineSync::perform(library), 4);

    const auto stereo = probe(copies->fileURL(path(takes / "Take 1.wav")));
    EXPECT_EQ(stereo.at("codec_name"), "aac");
    EXPECT_EQ(stereo.at("sample_rate"), "44100");
    EXPECT_EQ(stereo.at("channels"), "2");
    // The encoder's average rate drifts on short audio, so 96,000 to 160,000 passes. The band for
    // large recordings in the next test starts at 192,000, so neither rate can pass for the other.
    EXPECT_NEAR(std::stod(stereo.at("bit_rate")), 128000, 128000 * 0.25);
    // Above 48 kHz or two channels the copy is still AAC, resampled or mixed down.
    const auto high = probe(copies->fileURL(path(takes / "Take 96k.wav")));
    EXPECT_EQ(high.at("codec_name"), "aac");
    EXPECT_EQ(high.at("sample_rate"), "48000");
    const auto wide = probe(copies->fileURL(path(takes / "Take 6ch.wav")));
    EXPECT_EQ(wide.at("codec_name"), "aac");
    EXPECT_EQ(wide.at("channels"), "2");
    EXPECT_EQ(readFile(copies->fileURL("Band.cwpr/notes.md")), "words");
    // Nothing is left to do; no temporary file stayed.
    EXPECT_EQ(OfflineSync::perform(library), 0);
    for (const auto& entry : fs::recursive_directory_iterator(dir / "Copies"))
        EXPECT_FALSE(entry.path().filename().string().starts_with(".encoding-")) << entry.path();
}

TEST_F(OfflineFiles, ALargeLosslessRecordingIsCopiedAt256k) {
    // Over 10,000,000 bytes of float samples: 27 s of stereo at 48 kHz.
    const fs::path file = writeTone(takes / "Long.wav", 48000, 2, 27);
    // 27 s × 48,000 frames × 2 channels × 4 bytes make 10,368,000 bytes. A shorter tone could fall
    // under the limit, and the test would then check the wrong bit rate; hence ASSERT.
    ASSERT_GT(fs::file_size(file), 10'000'000u);
    EXPECT_EQ(OfflineSync::perform(library), 1);
    const auto facts = probe(copies->fileURL(path(file)));
    EXPECT_EQ(facts.at("codec_name"), "aac");
    EXPECT_NEAR(std::stod(facts.at("bit_rate")), 256000, 256000 * 0.25);
}

TEST_F(OfflineFiles, TooLittleRoomStartsNoEncodeAndAnUnknownRoomDoes) {
    const fs::path file = writeTone(takes / "Take.wav", 44100, 1, 0.5);
    const auto stamp = fileSizeAndDate(file);
    const OfflineFileState state{path(file), stamp->size, stamp->modified, true};
    // Half a second of mono takes under 100 kB, so it is a fixed reserve that refuses the encode
    // here, not the size of the copy.
    OfflineSync::setFreeSpaceQuery([](const fs::path&) { return std::int64_t{999'999'999}; });
    EXPECT_FALSE(OfflineSync::encodeCopy(state.path, state, library, *copies));
    // Even the copy's folder is missing: the room is asked for before anything is created.
    EXPECT_FALSE(fs::exists(copies->fileURL(state.path).parent_path()));
    OfflineSync::setFreeSpaceQuery([](const fs::path&) { return std::nullopt; });
    EXPECT_TRUE(OfflineSync::encodeCopy(state.path, state, library, *copies));
    EXPECT_TRUE(copies->currentCopyURL(state.path, stamp->size, stamp->modified));
}

TEST_F(OfflineFiles, AFileThatChangedWhileEncodedGetsNoCopy) {
    const fs::path file = writeTone(takes / "Take.wav", 44100, 1, 0.5);
    const auto stamp = fileSizeAndDate(file);
    // The state the pass saw is older than the file the encode read.
    const OfflineFileState seen{path(file), stamp->size - 4, stamp->modified, true};
    EXPECT_FALSE(OfflineSync::encodeCopy(seen.path, seen, library, *copies));
    EXPECT_FALSE(fs::exists(copies->fileURL(seen.path)));
    EXPECT_FALSE(copies->copyURL(seen.path));
    // The iterator throws on a missing folder, so this also counts on the encode having created it
    // before giving up, unlike the refusal for lack of room.
    for (const auto& entry : fs::directory_iterator(copies->fileURL(seen.path).parent_path()))
        ADD_FAILURE() << "left behind: " << entry.path();
}

TEST_F(OfflineFiles, ADownloadIsNotCountedAndARemovalIs) {
    // A file kept only in the cloud: its placeholder.
    writeFile(takes / ".Take 9.wav.icloud", "");
    EXPECT_EQ(OfflineSync::perform(library), 0);
    // This file was never in the library; only its copy and entry exist, as after a deletion. The
    // placeholder is still there in the second pass and adds nothing, so the 1 is the removal
    // alone.
    const std::string gone = path(takes / "Gone.wav");
    writeFile(copies->fileURL(gone), "old copy");
    copies->recordEntry(gone, 8, Date{});
    EXPECT_EQ(OfflineSync::perform(library), 1);
    EXPECT_FALSE(fs::exists(copies->fileURL(gone)));
}

TEST_F(OfflineFiles, TheFreeSpaceIsTheVolumesRoomForThisUser) {
    const auto space = OfflineSync::availableSpace(dir.path());
    ASSERT_TRUE(space);
    EXPECT_GT(*space, 0);
    // Empty rather than 0: an empty answer means unknown room and lets an encode start, where 0
    // would stop it.
    EXPECT_FALSE(OfflineSync::availableSpace(dir / "missing"));
}

}  // namespace
}  // namespace cadrillo
