/*
 * Checks the bytes that WAVFile writes, from the header fields to samples at several bit depths,
 * and the reverse step from a file's size to its frame count. The two helpers read little-endian
 * numbers back out of the header.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "core/analysis/WAVFile.h"

using namespace cadrillo;

namespace {

std::uint32_t u32(const std::vector<std::uint8_t>& b, std::size_t at) {
    // The top byte is made unsigned before the shift, because 0x80 or more would otherwise reach
    // the sign bit of an int.
    return b[at] | (b[at + 1] << 8) | (b[at + 2] << 16) | (std::uint32_t(b[at + 3]) << 24);
}
std::uint32_t u16(const std::vector<std::uint8_t>& b, std::size_t at) {
    return b[at] | (b[at + 1] << 8);
}

}  // namespace

TEST(WAVFile, HeaderFields) {
    const auto h = WAVFile::header(44100, 2, 44100, 16);
    ASSERT_EQ(h.size(), 44u);
    EXPECT_EQ(std::string(h.begin(), h.begin() + 4), "RIFF");
    // The RIFF size leaves out its own first 8 bytes: 36 bytes of header plus 44100 x 4 bytes of
    // samples.
    EXPECT_EQ(u32(h, 4), 176436u);
    EXPECT_EQ(std::string(h.begin() + 8, h.begin() + 16), "WAVEfmt ");
    EXPECT_EQ(u32(h, 16), 16u);
    EXPECT_EQ(u16(h, 20), 1u);
    EXPECT_EQ(u16(h, 22), 2u);
    EXPECT_EQ(u32(h, 24), 44100u);
    EXPECT_EQ(u32(h, 28), 176400u);
    EXPECT_EQ(u16(h, 32), 4u);
    EXPECT_EQ(u16(h, 34), 16u);
    EXPECT_EQ(std::string(h.begin() + 36, h.begin() + 40), "data");
    EXPECT_EQ(u32(h, 40), 176400u);
}

TEST(WAVFile, SampleBytes) {
    struct Case {
        float sample;
        int bits;
        std::vector<std::uint8_t> bytes;
    };
    const float nan = std::nanf("");
    // Samples are scaled by the largest positive value and rounded: 0.5 x 8388607 becomes
    // 0x400000. Full scale is symmetric, so -1 gives -8388607, not the lowest value. 2.0 is
    // limited and NaN becomes silence. At 48 bits the value is the 16-bit one, -32767, with its
    // sign extended over six bytes.
    for (const auto& c : {Case{1.0f, 24, {0xFF, 0xFF, 0x7F}}, Case{-1.0f, 24, {0x01, 0x00, 0x80}},
                          Case{0.5f, 24, {0x00, 0x00, 0x40}}, Case{2.0f, 16, {0xFF, 0x7F}},
                          Case{-0.5f, 16, {0x00, 0xC0}}, Case{nan, 16, {0x00, 0x00}},
                          Case{-1.0f, 48, {0x01, 0x80, 0xFF, 0xFF, 0xFF, 0xFF}}}) {
        const auto file = WAVFile::encode(std::vector<float>{c.sample}, 1, 44100, c.bits);
        EXPECT_EQ(std::vector<std::uint8_t>(file.begin() + 44, file.end()), c.bytes)
            << c.sample << " at " << c.bits;
    }
    // Three samples in two channels: one whole frame in the header, all samples written.
    const auto odd = WAVFile::encode(std::vector<float>{0.1f, 0.2f, 0.3f}, 2, 8000, 16);
    EXPECT_EQ(u32(odd, 40), 4u);
    EXPECT_EQ(odd.size(), 44u + 6);
}

TEST(WAVFile, FrameCountAfterTheHeader) {
    EXPECT_EQ(WAVFile::frameCount(44, 2, 16), 0);
    // A file shorter than the header has no frames, not a negative number.
    EXPECT_EQ(WAVFile::frameCount(10, 2, 16), 0);
    // Ten bytes hold two whole frames of four bytes; the rest is ignored. Zero channels count as
    // one, which gives five frames below.
    EXPECT_EQ(WAVFile::frameCount(54, 2, 16), 2);
    EXPECT_EQ(WAVFile::frameCount(54, 0, 16), 5);
    // Four bits are less than one byte per sample, so the count is 0 instead of a division by
    // zero.
    EXPECT_EQ(WAVFile::frameCount(100, 1, 4), 0);
}
