// AAC copies made in-process say nothing on the terminal: the encoder's own summary
// lines ("Qavg: …") are FFmpeg's log, not ours.

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "platform/audio/AACFileWriter.h"
#include "platform/audio/SystemAudioFileOpener.h"
#include "platform/audio/tests/WavWriting.h"

namespace cadrillo {
namespace {

TEST(AACFileWriterTest, EncodingPrintsNothingOnStandardError) {
    testsupport::TempDir dir;
    std::vector<float> tone(44100);
    for (std::size_t i = 0; i < tone.size(); ++i)
        tone[i] = 0.5f * static_cast<float>(std::sin(2 * std::numbers::pi * 440 * i / 44100.0));
    testsupport::writeFloatWAV(dir.path() / "tone.wav", {tone, tone}, 44100);
    SystemAudioFileOpener opener;
    const auto source = opener.openForReading(dir.path() / "tone.wav");

    testing::internal::CaptureStderr();
    AACFileWriter::write(*source, dir.path() / "tone.m4a", 256000);
    const std::string printed = testing::internal::GetCapturedStderr();

    EXPECT_EQ(printed, "");
    EXPECT_GT(std::filesystem::file_size(dir.path() / "tone.m4a"), 1000u);
}

}  // namespace
}  // namespace cadrillo
