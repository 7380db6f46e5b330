/*
 * Runs the recogniser on speech made by espeak-ng and resampled by sox, checks the order, times
 * and text of what it heard, and checks the message thrown for a folder without a model. The first
 * test needs both tools and the default model installed.
 */
#include <gtest/gtest.h>

#include "core/testing/TestNames.h"
#include "platform/audio/tests/AudioTestSupport.h"
#include "platform/speech/PocketSphinxWords.h"

namespace cadrillo {
namespace {

using testsupport::mustRun;
using testsupport::quoted;

TEST(PocketSphinxWords, HearsSpokenWordsWithTheirTimes) {
    TempDir dir;
    const auto wav = dir.path() / "speech.wav";
    // A second of silence, then the words.
    mustRun("espeak-ng -s 140 -w " + quoted(dir.path() / "spoken.wav") +
            " 'hello world, this is a test'");
    mustRun("sox -q " + quoted(dir.path() / "spoken.wav") + " " + quoted(wav) +
            " rate 16000 pad 1.0 0");
    const auto audio = testsupport::decodeWithOurReader(wav);
    // words() is given no rate, so samples at another one would be decoded as if at 16 kHz.
    ASSERT_EQ(audio.sampleRate, PocketSphinxWords::sampleRate);
    PocketSphinxWords recogniser;
    const auto heard = recogniser.words(audio.mono());
    ASSERT_FALSE(heard.empty());
    for (std::size_t i = 0; i < heard.size(); ++i) {
        EXPECT_LT(heard[i].start, heard[i].end);
        if (i > 0) {
            EXPECT_LE(heard[i - 1].end, heard[i].start);
        }
        // PocketSphinx writes fillers as <sil> or [NOISE] and a second pronunciation as the(2);
        // none of that may reach the text.
        EXPECT_EQ(heard[i].text.find_first_of("<[("), std::string::npos) << heard[i].text;
    }
    // The 0.1 s below the pad allows for an early word boundary.
    EXPECT_GE(heard.front().start, Seconds(0.9));
    // One decoder serves more than one utterance.
    EXPECT_FALSE(recogniser.words(audio.mono()).empty());
}

TEST(PocketSphinxWords, AMissingModelIsAClearError) {
    TempDir dir;
    try {
        PocketSphinxWords recogniser(dir.path());
        FAIL() << "a model folder without a model loaded";
    } catch (const std::runtime_error& e) {
        EXPECT_NE(std::string(e.what()).find("The speech model is missing"), std::string::npos);
    }
}

}  // namespace
}  // namespace cadrillo
