#include <gtest/gtest.h>

#include <stop_token>

#include "core/analysis/AudioFileOpening.h"
#include "core/testing/TestNames.h"
#include "platform/audio/SystemAudioFileOpener.h"
#include "platform/audio/tests/AudioTestSupport.h"
#include "platform/speech/PocketSphinxWords.h"
#include "platform/speech/WordListener.h"

namespace cadrillo {
namespace {

namespace fs = std::filesystem;
using testsupport::mustRun;
using testsupport::quoted;

const std::vector<std::string> lyrics{"Hello world, this is a test!", "The quick brown fox"};

// The lyrics spoken at 44.1 kHz in stereo, between half seconds of silence: not the
// recogniser's own rate or channel count.
fs::path spokenLyrics(const fs::path& folder) {
    const auto spoken = folder / "spoken.wav";
    const auto take = folder / "take.wav";
    mustRun("espeak-ng -s 140 -w " + quoted(spoken) + " " +
            quoted("hello world, this is a test. the quick brown fox."));
    mustRun("sox -q " + quoted(spoken) + " -c 2 " + quoted(take) + " rate 44100 pad 0.5 0.5");
    return take;
}

TEST(WordListener, HearsTheLyricsInATakeOfAnotherRateWithTheirTimes) {
    TempDir dir;
    const auto take = spokenLyrics(dir.path());
    int notices = 0;
    const auto heard = WordListener::listen(
        take, lyrics, [&] { ++notices; }, {}, SystemAudioFileOpener());
    EXPECT_EQ(notices, 0);
    std::vector<std::string> texts;
    for (const auto& word : heard)
        texts.push_back(word.text);
    const std::vector<std::string> expected{"hello", "world", "this",  "is",    "a",
                                            "test",  "the",   "quick", "brown", "fox"};
    EXPECT_EQ(texts, expected);
    ASSERT_FALSE(heard.empty());
    EXPECT_GE(heard.front().start, Seconds(0.45));
    for (std::size_t i = 1; i < heard.size(); ++i)
        EXPECT_LE(heard[i - 1].end, heard[i].start);
}

TEST(WordListener, SilenceGivesNoWords) {
    TempDir dir;
    const auto file = dir.path() / "silence.wav";
    mustRun("sox -q -n -r 48000 -c 1 " + quoted(file) + " trim 0 2");
    EXPECT_TRUE(WordListener::listen(file, lyrics, {}, {}, SystemAudioFileOpener()).empty());
}

TEST(WordListener, FailsOnTheFileBeforeTheModelAndStopsWhenAsked) {
    TempDir dir;
    const auto take = spokenLyrics(dir.path());
    const SystemAudioFileOpener opener;
    // A missing file is the opening's failure even where no speech model is.
    EXPECT_THROW(WordListener::listen(dir.path() / "gone.wav", lyrics, {}, {}, opener,
                                      dir.path() / "no-model"),
                 std::filesystem::filesystem_error);
    try {
        WordListener::listen(take, lyrics, {}, {}, opener, dir.path() / "no-model");
        FAIL() << "listened without a speech model";
    } catch (const WordListener::Failure& failure) {
        EXPECT_EQ(failure.which(), WordListener::Failure::Case::unavailable);
        EXPECT_STREQ(failure.what(), "Couldn't listen for words on this device.");
    }
    std::stop_source stop;
    stop.request_stop();
    EXPECT_THROW(WordListener::listen(take, lyrics, {}, stop.get_token(), opener), Cancelled);
}

TEST(WordListener, TheLanguageModelIsMadeOfTheLyricWords) {
    EXPECT_EQ(WordListener::dictionaryWords("\"Don't\" STOP, 'til 21 o'clock—now!"),
              (std::vector<std::string>{"don't", "stop", "til", "21", "o'clock", "now"}));
    EXPECT_EQ(WordListener::bigramModel({"", "...", "!"}), "");
    const std::string model = WordListener::bigramModel({"a b", "b c"});
    EXPECT_NE(model.find("ngram 1=5\n"), std::string::npos) << model;  // a b c <s> </s>
    // The second line's "b" follows the first line's: seven pairs.
    EXPECT_NE(model.find("ngram 2=7\n"), std::string::npos) << model;
    for (const std::string pair :
         {" <s> a\n", " a b\n", " b </s>\n", " b b\n", " <s> b\n", " b c\n", " c </s>\n"})
        EXPECT_NE(model.find(pair), std::string::npos) << pair;
}

}  // namespace
}  // namespace cadrillo
