/*
 * Checks listen() from end to end on takes made by espeak-ng and sox, and the functions that build
 * its language model directly. The tests that listen work in a temporary folder, which also holds
 * the path given for the language model, so they can look afterwards at whether that file was
 * removed or left alone. Both tools and the default speech model must be installed.
 */
#include <gtest/gtest.h>

#include <stop_token>

#include "core/analysis/AudioFileOpening.h"
#include "core/testing/TempDir.h"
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

// The lyrics' language model goes where the caller says, and nowhere once it is loaded:
// the shared temporary folder gets nothing.
TEST(WordListener, HearsTheLyricsInATakeOfAnotherRateWithTheirTimes) {
    TempDir dir;
    const auto take = spokenLyrics(dir.path());
    const fs::path shared = dir.path() / "tmp";
    fs::create_directory(shared);
    const testsupport::TemporaryFolderOverride temporary(shared);
    const fs::path work = dir.path() / "work";
    fs::create_directory(work);
    int notices = 0;
    // A default stop_token has no stop state, so this call cannot end in Cancelled.
    const auto heard = WordListener::listen(
        take, lyrics, [&] { ++notices; }, {}, SystemAudioFileOpener(), work / "lyrics.arpa");
    EXPECT_EQ(notices, 0);
    EXPECT_TRUE(fs::is_empty(shared));
    EXPECT_TRUE(fs::is_empty(work)) << "the model goes once it is loaded";
    std::vector<std::string> texts;
    for (const auto& word : heard)
        texts.push_back(word.text);
    // All ten words come from one utterance: the bigram model joins "test" to "the", the next
    // line's first word, so the search can run on from line to line.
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
    // Samples that all stay under half a 16-bit step make listen() return before anything is
    // decoded, though the model has been loaded by then.
    EXPECT_TRUE(
        WordListener::listen(file, lyrics, {}, {}, SystemAudioFileOpener(), dir.path() / "l.arpa")
            .empty());
}

TEST(WordListener, FailsOnTheFileBeforeTheModelAndStopsWhenAsked) {
    TempDir dir;
    const auto take = spokenLyrics(dir.path());
    const SystemAudioFileOpener opener;
    // A missing file is the opening's failure even where no speech model is.
    const fs::path model = dir.path() / "lyrics.arpa";
    // listen() makes its MonoReading before the recogniser, so with both missing the file's error
    // is the one thrown.
    EXPECT_THROW(WordListener::listen(dir.path() / "gone.wav", lyrics, {}, {}, opener, model,
                                      dir.path() / "no-model"),
                 std::filesystem::filesystem_error);
    try {
        // listen() turns the loader's std::runtime_error into Failure; the language model was
        // already written and goes as its TemporaryFile unwinds.
        WordListener::listen(take, lyrics, {}, {}, opener, model, dir.path() / "no-model");
        FAIL() << "listened without a speech model";
    } catch (const WordListener::Failure& failure) {
        EXPECT_EQ(failure.which(), WordListener::Failure::Case::unavailable);
        EXPECT_STREQ(failure.what(), "Couldn't listen for words on this device.");
    }
    std::stop_source stop;
    stop.request_stop();
    // The token is first looked at once blocks are read, after the language model has been
    // written, loaded and removed.
    EXPECT_THROW(WordListener::listen(take, lyrics, {}, stop.get_token(), opener, model),
                 Cancelled);
    EXPECT_FALSE(fs::exists(model));
}

// Where the model's name is taken, by a file or a link planted there, nothing is written
// and nothing heard.
TEST(WordListener, TheModelIsNeverWrittenOverAFileOrThroughALink) {
    TempDir dir;
    const auto take = spokenLyrics(dir.path());
    const fs::path target = dir.path() / "notes.txt";
    testsupport::writeFile(target, "mine");
    const fs::path linked = dir.path() / "linked.arpa", taken = dir.path() / "taken.arpa";
    fs::create_symlink(target, linked);
    testsupport::writeFile(taken, "theirs");
    for (const fs::path& model : {linked, taken}) {
        SCOPED_TRACE(model.filename());
        // O_EXCL makes open() fail on a name that exists, a link included, so Failure comes before
        // any recogniser is made.
        EXPECT_THROW(WordListener::listen(take, lyrics, {}, {}, SystemAudioFileOpener(), model),
                     WordListener::Failure);
    }
    // The throw leaves TemporaryFile's constructor, so no destructor runs to unlink a name it did
    // not make.
    EXPECT_TRUE(fs::is_symlink(linked));
    EXPECT_EQ(testsupport::readFile(target), "mine");
    EXPECT_EQ(testsupport::readFile(taken), "theirs");
}

TEST(WordListener, TheLanguageModelIsMadeOfTheLyricWords) {
    // The dash's UTF-8 bytes are no letters, so they end "o'clock" and "now" starts afresh; 'til
    // loses its outer apostrophe while don't keeps its inner one.
    EXPECT_EQ(WordListener::dictionaryWords("\"Don't\" STOP, 'til 21 o'clock—now!"),
              (std::vector<std::string>{"don't", "stop", "til", "21", "o'clock", "now"}));
    // Lines without a word are dropped, and the empty text that results sends listen() to the
    // general model.
    EXPECT_EQ(WordListener::bigramModel({"", "...", "!"}), "");
    const std::string model = WordListener::bigramModel({"a b", "b c"});
    EXPECT_NE(model.find("ngram 1=5\n"), std::string::npos) << model;  // a b c <s> </s>
    // The second line's "b" follows the first line's: seven pairs.
    EXPECT_NE(model.find("ngram 2=7\n"), std::string::npos) << model;
    // After "b" come </s>, "b" and "c" once each, so each of those pairs gets 0.8 / 3, written as
    // -0.5740.
    for (const std::string pair :
         {" <s> a\n", " a b\n", " b </s>\n", " b b\n", " <s> b\n", " b c\n", " c </s>\n"})
        EXPECT_NE(model.find(pair), std::string::npos) << pair;
}

}  // namespace
}  // namespace cadrillo
