/*
 * Runs the note model on the first window of a one-second sine and checks which pitch is strongest
 * partway through.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>

#include "core/analysis/NoteFinderWindows.h"
#include "platform/ml/NoteTranscriptionModel.h"

using namespace cadrillo;

namespace {

const std::filesystem::path modelFolder = std::filesystem::path(CADRILLO_SOURCE_DIR) / "resources" /
                                          NoteTranscriptionModel::resourceFolder;

}  // namespace

TEST(NoteTranscriptionModel, HearsA220HzSineAsMIDI57) {
    NoteTranscriptionModel model(modelFolder);
    std::vector<float> samples(22050);
    for (std::size_t i = 0; i < samples.size(); ++i)
        samples[i] = 0.5f * static_cast<float>(std::sin(2 * std::numbers::pi * 220 * i / 22050.0));
    const auto window = NoteFinderWindows::windows(samples).front();
    const auto out = model.run(window);
    ASSERT_EQ(out.notes.size(), 172u * 88);
    // A frame is a row of 88 values starting at MIDI 21, so frame 80 begins at value 7040. 220 Hz
    // lies an octave below 440 Hz (MIDI 69), so the peak belongs at index 36: 36 + 21 = 57.
    const auto frame = out.notes.begin() + 80 * 88;
    EXPECT_EQ(std::max_element(frame, frame + 88) - frame + 21, 57);
}
