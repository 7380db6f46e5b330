// The tuner against sox-made sines and sawtooths at the rates audio inputs run at.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>

#include <fmt/format.h>

#include "core/analysis/TunerListener.h"
#include "core/testing/TempDir.h"
#include "platform/audio/tests/AudioTestSupport.h"

using namespace cadrillo;
using namespace cadrillo::testsupport;

// Each pairing of shape, frequency and rate goes through the same path: sox synthesises a mono
// float file, the project's reader decodes it, and a block from inside the tone goes to the tuner
// with A at 440 Hz. The reading is judged twice, by its distance in cents and by its note number.
// Rows gather in a table that is printed after the loops, so a failed ASSERT, which leaves the
// test at once, also loses the table.
TEST(TunerTable, SinesAndSawtoothsReadWithinAFewCents) {
    TempDir dir;
    std::string table = fmt::format("{:<9} {:>9} {:>7} {:>10} {:>5} {:>7}\n", "shape", "Hz", "rate",
                                    "read Hz", "note", "error ¢");
    for (const char* shape : {"sine", "sawtooth"}) {
        for (double frequency : {41.2, 82.41, 110.0, 440.0, 1318.5}) {
            for (int rate : {44100, 48000, 96000}) {
                const auto file = dir / fmt::format("{}-{}-{}.wav", shape, frequency, rate);
                mustRun(fmt::format(
                    "sox -n -r {} -c 1 -b 32 -e floating-point {} synth 0.6 {} {} gain -6", rate,
                    quoted(file), shape, frequency));
                const auto audio = decodeWithOurReader(file);
                // About 0.17 s from the middle of the tone, as the tuner model hands over.
                const std::size_t count = rate > 48000 ? 16384 : 8192;
                // The block starts 0.2 s in, past the onset. At 96000 that is samples 19200 to
                // 35584 of 57600, so it stays inside the 0.6 s tone.
                const std::span<const float> block(audio.channels[0].data() + rate / 5, count);
                const auto heard = TunerListener::reading(block, rate, 440);
                // The second letter tells sine from sawtooth. Only 1318.5 Hz gets the wider
                // bounds, 3 cents for a sine and 10 for a sawtooth.
                const double expectedError = frequency > 1000 ? (shape[1] == 'i' ? 3 : 10) : 2;
                ASSERT_TRUE(heard.reading) << shape << " " << frequency << " at " << rate;
                // An octave is 1200 cents, so 441 Hz read for 440 gives about +3.9.
                const double error = 1200 * std::log2(heard.reading->frequency / frequency);
                table += fmt::format("{:<9} {:>9.2f} {:>7} {:>10.3f} {:>5} {:>+7.2f}\n", shape,
                                     frequency, rate, heard.reading->frequency,
                                     TunerReading::noteName(heard.reading->note) +
                                         std::to_string(TunerReading::octave(heard.reading->note)),
                                     error);
                EXPECT_LE(std::fabs(error), expectedError)
                    << shape << " " << frequency << " at " << rate;
                // Note numbers count semitones with 440 Hz at 69, so 110 Hz, two octaves down,
                // must give 45.
                EXPECT_EQ(heard.reading->note, std::lround(12 * std::log2(frequency / 440) + 69));
            }
        }
    }
    std::printf("%s", table.c_str());
}
