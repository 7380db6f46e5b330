// Our executor against TensorFlow.js (pure JavaScript, CPU backend, pinned in
// tests/reference/package-lock.json and installed by scripts/resources/21-tfjs-reference)
// running the same graph in node on the same window.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <numbers>
#include <random>

#include "core/analysis/NoteFinderWindows.h"
#include "core/testing/TempDir.h"
#include "platform/audio/tests/AudioTestSupport.h"
#include "platform/ml/NoteTranscriptionModel.h"

using namespace cadrillo;
using namespace cadrillo::testsupport;

namespace {

const std::filesystem::path sourceDir(CADRILLO_SOURCE_DIR);
const auto modelFolder = sourceDir / "resources" / NoteTranscriptionModel::resourceFolder;
const auto tfjsFolder = sourceDir / "resources" / "tfjs-reference";
const auto referenceScript = sourceDir / "platform/ml/tests/reference/run-reference.js";

// Plucked tones with overtones that fade, a chord struck over them, and a little noise:
// onsets, sustained notes and silence in one window of audio.
std::vector<float> testClip() {
    // 36,000 samples are 1.63 s at 22,050 Hz; the last tone ends at 1.55 s, so the clip closes on
    // noise alone.
    std::vector<float> samples(36000, 0.0f);
    // A fixed seed repeats the same noise on each run, so a difference from the reference can be
    // reproduced.
    std::mt19937 random(7);
    std::normal_distribution<float> noise(0.0f, 0.002f);
    struct Tone {
        double start, length, hz;
    };
    const Tone tones[] = {{0.05, 0.4, 196.0}, {0.5, 0.4, 246.94}, {0.9, 0.6, 293.66},
                          {0.9, 0.6, 392.0},  {0.9, 0.6, 493.88}, {1.3, 0.25, 82.41}};
    for (const auto& t : tones) {
        const auto first = static_cast<std::size_t>(t.start * 22050);
        const auto count = static_cast<std::size_t>(t.length * 22050);
        for (std::size_t i = 0; i < count && first + i < samples.size(); ++i) {
            const double s = static_cast<double>(i) / 22050;
            // Sums four partials weighted 1, 1/4, 1/9 and 1/16.
            double v = 0;
            for (int h = 1; h <= 4; ++h)
                v += std::sin(2 * std::numbers::pi * t.hz * h * s) / (h * h);
            // Added, not assigned, since the three tones of the chord share their samples. The
            // decay leaves a 0.4 s tone at exp(-1.2), 30 % of its starting level, when it is cut
            // off.
            samples[first + i] += static_cast<float>(0.25 * v * std::exp(-3.0 * s));
        }
    }
    for (auto& x : samples)
        x += noise(random);
    return samples;
}

std::vector<float> readFloats(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    return floatsFrom(bytes);
}

}  // namespace

TEST(NoteModelReference, EveryOutputOfEveryFrameAgreesWithTensorFlowJS) {
    ASSERT_TRUE(std::filesystem::exists(tfjsFolder / "node_modules/@tensorflow/tfjs/package.json"))
        << "the TensorFlow.js reference is not installed: run scripts/bootstrap";
    const auto window = NoteFinderWindows::windows(testClip()).front();
    TempDir dir;
    {
        // The stream has a scope of its own so that it is flushed and closed before node opens the
        // file. The file holds bare floats in the machine's byte order, with no header.
        std::ofstream out(dir.path() / "window.f32", std::ios::binary);
        out.write(reinterpret_cast<const char*>(window.data()),
                  static_cast<std::streamsize>(window.size() * sizeof(float)));
    }
    // The script gets the TensorFlow.js folder, the model, the window and an output folder, in
    // this order. The loop below expects one .f32 file in that folder for each graph output it
    // compares.
    mustRun("node " + quoted(referenceScript) + " " + quoted(tfjsFolder) + " " +
            quoted(modelFolder) + " " + quoted(dir.path() / "window.f32") + " " +
            quoted(dir.path()) + " >/dev/null");

    NoteTranscriptionModel model(modelFolder);
    const auto ours = model.run(window);
    // Holds a reference into `ours`, which therefore has to outlive the loop; the values are not
    // copied.
    struct Output {
        const char* name;
        const std::vector<float>& values;
    };
    // Pairs the graph's output names with our fields. The plain "Identity" is the contours, not
    // the notes, so the pairs can't be reordered by number.
    for (const auto& [name, values] :
         {Output{"Identity_1", ours.notes}, Output{"Identity_2", ours.onsets},
          Output{"Identity", ours.contours}}) {
        const auto reference = readFloats(dir.path() / (std::string(name) + ".f32"));
        // The sizes must agree before the loop indexes both lists with one counter.
        ASSERT_EQ(reference.size(), values.size()) << name;
        double worst = 0;
        std::size_t worstAt = 0;
        for (std::size_t i = 0; i < values.size(); ++i) {
            const double d = std::fabs(double(values[i]) - double(reference[i]));
            if (!(d <= worst)) {
                worst = d;
                worstAt = i;
            }
        }
        EXPECT_LE(worst, 1e-4) << name << " differs most at value " << worstAt << ": "
                               << values[worstAt] << " against " << reference[worstAt];
        // The clip must exercise the model: some activations are clearly on.
        EXPECT_GT(*std::max_element(values.begin(), values.end()), 0.5f) << name;
    }
}
