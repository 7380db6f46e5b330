/*
 * Exports a small synthetic song to WAV and M4A and judges the files from outside, through
 * ffprobe, their raw bytes and a decoding reader. The fixture writes a quiet take and a layer
 * holding one loud mark, so the place of the mark in the output tells how the layer was timed. The
 * same files serve the composition test, which settles what becomes of sources that start early,
 * start too late or don't read. Expected strings follow ffprobe's output word for word, so the
 * tool has to be installed.
 */
#include <gtest/gtest.h>

#include <QImage>

#include <sys/stat.h>

#include <cmath>
#include <fstream>

#include "app/takes/AudioExporter.h"
#include "core/library/SongNode.h"
#include "core/testing/TempDir.h"
#include "core/testing/ToolRun.h"
#include "platform/audio/tests/EngineFixture.h"

namespace cadrillo {
namespace {

using namespace testsupport;

std::string probe(const std::filesystem::path& file, const std::string& entries) {
    return runTool({"ffprobe", "-v", "error", "-show_entries", entries, "-of",
                    "default=noprint_wrappers=1", file.string()})
        .out;
}

std::vector<float> firstChannel(const std::filesystem::path& file) {
    auto reader = openAudio(file);
    AudioBlock block(reader->channelCount());
    std::vector<float> out;
    // A read of 0 frames ends the loop. The last block may be partly filled, so n frames are
    // copied and not the block's whole length.
    while (const std::size_t n = reader->read(block))
        out.insert(out.end(), block.channel(0).begin(),
                   block.channel(0).begin() + static_cast<std::ptrdiff_t>(n));
    return out;
}

// A song folder with a take recorded at 44.1 kHz mono (a quiet tone) and the take layered
// under it, which holds one loud mark at 2.6 s of its 48 kHz file.
struct ExportTest : ::testing::Test {
    TempDir dir;
    SongNode song;
    Take take, layer;

    void SetUp() override {
        song.url = dir / "Song.cwso";
        std::filesystem::create_directories(song.takesFolder());
        std::vector<float> tone(3 * 44100);
        for (std::size_t i = 0; i < tone.size(); ++i)
            tone[i] = 0.05f *
                      static_cast<float>(std::sin(2 * M_PI * 220 * static_cast<double>(i) / 44100));
        writeFloatWAV(song.takesFolder() / "take.wav", {tone}, 44100);
        std::vector<float> marked(3 * 48000, 0.0f);
        // Index 124800 of 144000. The rest of the layer is silence, so the loudest sample of an
        // export can come from nowhere else: the take's tone peaks at 0.05.
        marked[static_cast<std::size_t>(2.6 * 48000)] = 0.9f;
        writeFloatWAV(song.takesFolder() / "layer.wav", {marked, marked}, 48000);
        layer.id = *UUID::parse("11111111-1111-1111-1111-111111111111");
        layer.file = "layer.wav";
        // With the take's values below, the layer has to start 0.6 s into its file: its downbeat
        // lies 2.0 - 1.5 = 0.5 s later than the take's, and its latency adds 0.1 s.
        layer.latencyOffset = Seconds(0.1);
        layer.downbeatOffset = Seconds(2.0);
        take.id = *UUID::parse("22222222-2222-2222-2222-222222222222");
        take.file = "take.wav";
        take.latencyOffset = Seconds(0);
        take.downbeatOffset = Seconds(1.5);
        take.layers = {TakeLayer{layer.id, 1.0}};
        song.meta.takes = {take, layer};
        song.takeFiles = {"layer.wav", "take.wav"};
    }
    TakeMix mix() const { return TakeMix{TakeMix::sourcesFor(take, song, true)}; }
};

TEST_F(ExportTest, AWAVIsTwentyFourBitStereoAt48kHzWithTheLayerInTime) {
    EXPECT_EQ(mix().sources[1].fileStart.value(), 0.6 + 0.0);
    const auto file = dir / "out.wav";
    AudioExporter::export_(mix(), AudioExporter::Format::wav, {}, file);
    EXPECT_EQ(probe(file, "stream=codec_name,sample_rate,channels"),
              "codec_name=pcm_s24le\nsample_rate=48000\nchannels=2\n");
    const auto left = firstChannel(file);
    const auto loudest = std::max_element(left.begin(), left.end()) - left.begin();
    // The mark at 2.6 s of the layer's file, less the 0.6 s skipped, lands at 2.0 s of the output.
    EXPECT_NEAR(static_cast<double>(loudest) / 48000, 2.0, 0.001);
    EXPECT_NEAR(static_cast<double>(left.size()) / 48000, 3.0, 0.01);
    // The layer is silent in the first second of the export, so a peak above 0.04 there has to be
    // the take's tone.
    EXPECT_GT(*std::max_element(left.begin(), left.begin() + 48000), 0.04f) << "the take sounds";
}

TEST_F(ExportTest, TheCompositionPlacesEarlyStartsLaterAndLeavesOutWhatNeverSounds) {
    // The take starts a quarter second before its file does, the first layer source starts at 3.5
    // s of a file that lasts 3 s, and the second starts at 0.5 s with half gain.
    TakeMix mix{{{song.takesFolder() / "take.wav", Seconds(-0.25), 1.0},
                 {song.takesFolder() / "layer.wav", Seconds(3.5), 1.0},
                 {song.takesFolder() / "layer.wav", Seconds(0.5), 0.5}}};
    const auto tracks = mix.composition();
    ASSERT_EQ(tracks.size(), 2u);
    EXPECT_EQ(tracks[0].fileStart.value(), 0.0);
    // A start of -0.25 becomes file position 0, inserted 0.25 s into the mix, so the audio keeps
    // its place in time.
    EXPECT_EQ(tracks[0].insertAt.value(), 0.25);
    EXPECT_EQ(tracks[1].fileStart.value(), 0.5);
    EXPECT_EQ(tracks[1].gain, 0.5);
    writeFile(dir / "notes.wav", "not audio at all");
    // An unreadable file throws when it is the mix's sole source. As the second source, behind a
    // readable take, it is left out instead.
    EXPECT_THROW((TakeMix{{{dir / "notes.wav", Seconds(0), 1.0}}}.composition()), std::exception);
    EXPECT_EQ((TakeMix{{{song.takesFolder() / "take.wav", Seconds(0), 1.0},
                        {dir / "notes.wav", Seconds(0), 1.0}}}
                   .composition()
                   .size()),
              1u);
}

std::string fileBytes(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

std::string trackNumberBytes(const std::filesystem::path& file) {
    const auto bytes = fileBytes(file);
    const auto at = bytes.find("trkn");
    if (at == std::string::npos) return {};
    // In an MP4 the type "trkn" is followed by a data atom's size, type, kind and locale, four
    // bytes each. With the four bytes of the name itself that makes 20 bytes before the 8-byte
    // value.
    return bytes.substr(at + 20, 8);
}

TEST_F(ExportTest, AnM4AHasItsNamesTrackNumberAndCover) {
    QImage art(64, 48, QImage::Format_RGB32);
    art.fill(Qt::darkCyan);
    ASSERT_TRUE(art.save(QString::fromStdString((dir / "art.png").string())));
    const auto file = dir / "out.m4a";
    AudioExporter::export_(mix(), AudioExporter::Format::m4a,
                           {"A Song", "The Band", "The Album", std::pair{300, 12}, dir / "art.png"},
                           file);
    const auto tags = probe(file, "format_tags=title,artist,album_artist,album,track");
    EXPECT_NE(tags.find("TAG:title=A Song"), std::string::npos) << tags;
    EXPECT_NE(tags.find("TAG:artist=The Band"), std::string::npos);
    EXPECT_NE(tags.find("TAG:album_artist=The Band"), std::string::npos);
    EXPECT_NE(tags.find("TAG:album=The Album"), std::string::npos);
    EXPECT_NE(tags.find("TAG:track=255/12"), std::string::npos);
    // Track and total are big-endian 16-bit numbers: 300 is held to 255 (0xFF) and 12 is 0x0C. The
    // length 8 is given because the literal holds zero bytes, which would otherwise end the
    // string.
    EXPECT_EQ(trackNumberBytes(file), std::string("\0\0\0\xFF\0\x0C\0\0", 8));
    EXPECT_EQ(probe(file, "stream=codec_name"), "codec_name=aac\ncodec_name=mjpeg\n");
}

TEST_F(ExportTest, AnM4AWithoutArtHasNoPictureAndANegativeTrackIsZero) {
    const auto file = dir / "plain.m4a";
    AudioExporter::export_(mix(), AudioExporter::Format::m4a,
                           {"", "", "", std::pair{-3, 12}, dir / "missing.jpg"}, file);
    // Artwork that doesn't exist leaves the audio as the single stream and doesn't make the export
    // fail.
    EXPECT_EQ(probe(file, "stream=codec_name"), "codec_name=aac\n");
    EXPECT_EQ(trackNumberBytes(file), std::string("\0\0\0\0\0\x0C\0\0", 8));
    EXPECT_NE(probe(file, "format=duration").find("duration=3."), std::string::npos);
}

TEST(ExportFolders, EachRunGetsItsOwnPrivateFolder) {
    const testsupport::TempDir temporary;
    const auto first = AudioExporter::temporaryFolder(temporary.path());
    const auto second = AudioExporter::temporaryFolder(temporary.path());
    EXPECT_NE(first, second);
    EXPECT_EQ(first.filename().string().rfind("Export-", 0), 0u);
    struct stat info {};
    ASSERT_EQ(::stat(first.c_str(), &info), 0);
    // The mask drops the file type bits from the mode, leaving the permissions: full access for
    // the owner and none for group or others.
    EXPECT_EQ(info.st_mode & 0777, 0700u);
}

}  // namespace
}  // namespace cadrillo
