/*
 * Records a short tone as a CAF file, then damages copies of its bytes to check how CAFDataChunk
 * counts the audio and repairs the chunk's size field. The fixture keeps the intact bytes and the
 * offset of their first sample, and each test derives its files from those two. A damaged file is
 * measured first, and the object that measuring returns does the mending. The result is then
 * compared byte for byte and decoded through libsndfile, so a mend must satisfy both the format
 * and a real reader.
 */
#include <gtest/gtest.h>

#include <fcntl.h>

#include <cmath>
#include <string>

#include "core/testing/TempDir.h"
#include "platform/audio/CAFDataChunk.h"
#include "platform/audio/SndfileAudioFileReader.h"
#include "platform/audio/tests/RecordedTone.h"
#include "platform/audio/tests/SmallDisk.h"
#include "platform/audio/tests/WavWriting.h"

namespace cadrillo {
namespace {

namespace fs = std::filesystem;
using testsupport::TempDir;
using testsupport::withDataSize;

constexpr double rate = 48000;
constexpr std::int64_t frames = 12000;
constexpr std::int64_t frameBytes = 6;  // two channels of 24 bits

// A chunk of the given type holding `body`.
std::string chunk(const std::string& type, const std::string& body) {
    // A CAF chunk is a four-byte type, an eight-byte big-endian size and the body. The shift
    // starts at 56 bits, so a body of 8 bytes gives seven zero bytes and then 8.
    std::string bytes = type;
    for (int i = 7; i >= 0; --i)
        bytes += static_cast<char>(static_cast<std::uint64_t>(body.size()) >> (8 * i));
    return bytes + body;
}

class CAFDataChunkTest : public ::testing::Test {
  protected:
    void SetUp() override {
        testsupport::recordTone(dir / "whole.caf", frames, 2, rate);
        recording = testsupport::readFile(dir / "whole.caf");
        // The size field takes 8 bytes and the data chunk's edit count 4, so the first sample lies
        // 12 bytes after the field's start.
        audio = testsupport::dataSizeField(recording) + 12;
        // The audio must be the last thing in the file: the cases below cut it with substr or
        // append to it, and their expected counts hold only if nothing follows the 72000 bytes of
        // samples.
        ASSERT_EQ(recording.size(), audio + frames * frameBytes);
    }

    // The frames libsndfile reads; -1 when one of the recorded tone's reads otherwise.
    std::int64_t readsAsTheTone(const fs::path& file) const {
        // The reader takes over the descriptor and closes it, so nothing is closed here.
        SndfileAudioFileReader reader(::open(file.c_str(), O_RDONLY | O_CLOEXEC), file);
        AudioBlock block(reader.channelCount(), 4096);
        std::int64_t read = 0;
        while (const std::size_t n = reader.read(block)) {
            // Frames past the recorded tone are counted but not compared, since one case has stray
            // bytes that read as extra audio. The tolerance of 1e-6 spans about eight steps of a
            // 24-bit sample.
            for (std::size_t c = 0; c < 2; ++c)
                for (std::int64_t i = 0; i < static_cast<std::int64_t>(n) && read + i < frames; ++i)
                    if (std::abs(std::as_const(block).channel(c)[static_cast<std::size_t>(i)] -
                                 testsupport::toneSample(c, read + i, rate)) > 1e-6f)
                        return -1;
            read += static_cast<std::int64_t>(n);
        }
        return read;
    }

    TempDir dir;
    std::string recording;
    std::size_t audio = 0;
};

// The size field is believed only where the file ends, or chunks of its own begin, where
// it says; a field behind the audio (a power cut's) or beyond it counts what is there.
TEST_F(CAFDataChunkTest, CountsTheWholeFramesTheDataChunkHoldsWhateverItsSizeFieldSays) {
    // The size field counts the 4 bytes of the edit count too, so half the audio is 4 + 6000 * 6 =
    // 36004.
    const std::int64_t half = 4 + frames / 2 * frameBytes;
    // The explicit length keeps the zero bytes, at the first of which a plain literal would end.
    const std::string info = chunk("info", std::string("\0\0\0\1a\0b\0", 8));
    const std::string strings = chunk("strg", std::string(12, '\0'));
    struct Case {
        const char* name;
        std::string bytes;
        std::int64_t frames;
        bool statesIt;
    };
    // The unknown "abcd" chunk is 12 bytes of header and 8 of body. Taken as audio, its 20 bytes
    // add 3 whole frames, giving 12003, and the 2 bytes left over count for nothing.
    const std::vector<Case> cases{
        {"as recorded", recording, frames, true},
        {"the size field made with the file", withDataSize(recording, 4), frames, false},
        {"the size field of the first half", withDataSize(recording, half), frames, false},
        {"the size field for 'to the end'", withDataSize(recording, -1), frames, false},
        {"cut short of its size field", recording.substr(0, audio + frames * 3 / 4 * frameBytes),
         frames * 3 / 4, false},
        {"part of a frame behind a field of the first half",
         withDataSize(recording, half) + "\1\2\3", frames, false},
        {"part of a frame behind a right field", recording + "\1\2\3", frames, true},
        {"a chunk behind a right field", recording + info, frames, true},
        {"a chunk behind the size field made with the file", withDataSize(recording + info, 4),
         frames, false},
        {"two chunks behind a field of the first half",
         withDataSize(recording + info + strings, half), frames, false},
        {"a type CAF doesn't define behind a lagging field: audio",
         withDataSize(recording + chunk("abcd", std::string(8, '\0')), half),
         frames + 20 / frameBytes, false},
        {"no whole frame", recording.substr(0, audio + 5), 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path file = dir / "take.caf";
        testsupport::writeFile(file, c.bytes);
        const auto measured = CAFDataChunk::measure(file);
        ASSERT_TRUE(measured);
        EXPECT_EQ(measured->frames(), c.frames);
        EXPECT_EQ(measured->statesWhatItHolds(), c.statesIt);
        EXPECT_EQ(measured->sampleRate(), rate);
        EXPECT_EQ(measured->channelCount(), 2u);
        EXPECT_EQ(measured->sizeFieldOffset() + 12, static_cast<std::int64_t>(audio));
        // Mending is tried only where the field is wrong and at least one whole frame exists.
        if (c.statesIt || c.frames == 0) continue;

        // Mended, it reads whole, and only its size field changed.
        ASSERT_TRUE(measured->mend(file));
        EXPECT_FALSE(fs::exists(CAFDataChunk::mendingCopy(file)));
        const std::string mended = testsupport::readFile(file);
        EXPECT_EQ(mended, withDataSize(c.bytes, 4 + c.frames * frameBytes));
        EXPECT_EQ(readsAsTheTone(file), c.frames);
        EXPECT_TRUE(CAFDataChunk::measure(file)->statesWhatItHolds());
    }
}

TEST_F(CAFDataChunkTest, WhatIsNoMeasurableCAFIsLeftToLibsndfile) {
    testsupport::writeFloatWAV(dir / "tone.wav", {std::vector<float>(100, 0.5f)}, 48000);
    // These 20 bytes are the 8-byte file header and the first chunk's 12-byte header, without the
    // format that chunk would describe. The last input below stops 14 bytes before the audio,
    // halfway through the data chunk's type.
    const std::string description = recording.substr(0, 20);
    for (const std::string& bytes :
         {std::string(), std::string(64, 'x'), testsupport::readFile(dir / "tone.wav"), description,
          recording.substr(0, audio - 14)}) {
        testsupport::writeFile(dir / "take.caf", bytes);
        EXPECT_FALSE(CAFDataChunk::measure(dir / "take.caf")) << bytes.size();
    }
    EXPECT_FALSE(CAFDataChunk::measure(dir / "missing.caf"));
    EXPECT_FALSE(CAFDataChunk::measure(dir.path()));
}

// A disk with no room for the mended copy leaves the recording as it was.
TEST_F(CAFDataChunkTest, AMendThatCantBeWrittenLeavesTheFileUntouched) {
    // The disk holds the recording of some 72 KB and a second copy of it, until fill() takes the
    // remaining room.
    const testsupport::SmallDisk disk(256 * 1024);
    const fs::path file = disk / "take.caf";
    const std::string lagging = withDataSize(recording, 4);
    testsupport::writeFile(file, lagging);
    disk.fill();
    const auto measured = CAFDataChunk::measure(file);
    ASSERT_TRUE(measured);
    EXPECT_FALSE(measured->mend(file));
    EXPECT_EQ(testsupport::readFile(file), lagging);
    EXPECT_FALSE(fs::exists(CAFDataChunk::mendingCopy(file)));

    // With the filler gone, the same measurement mends the file: the failed attempt changed
    // neither the file nor what was measured.
    fs::remove(disk / ".filler");
    EXPECT_TRUE(measured->mend(file));
    EXPECT_EQ(readsAsTheTone(file), frames);
}

}  // namespace
}  // namespace cadrillo
