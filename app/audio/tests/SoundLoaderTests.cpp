#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QObject>

#include <atomic>
#include <condition_variable>
#include <future>
#include <mutex>
#include <thread>

#include "app/audio/SoundLoader.h"
#include "app/testing/HeldSounds.h"
#include "app/testing/MainThreadEvents.h"
#include "core/analysis/TunerListener.h"
#include "core/render/SoundSampler.h"
#include "core/testing/TempDir.h"
#include "core/testing/ToolRun.h"
#include "platform/audio/SndfileSampleFileReader.h"
#include "platform/audio/tests/EngineFixture.h"

namespace cadrillo {
namespace {

using namespace testsupport;

const std::filesystem::path sounds =
    std::filesystem::path(CADRILLO_SOURCE_DIR) / "resources/sounds";
const std::filesystem::path soundFont = "/usr/share/sounds/sf2/FluidR3_GM.sf2";

TEST(SoundLoader, LoadsEveryPresetTheBootstrapMade) {
    SoundLoader loader(sounds);
    for (const auto& [preset, name] : EnumNames<InstrumentPreset>::cases) {
        const auto bank = loader.bank(preset).get();
        ASSERT_TRUE(bank) << name;
        EXPECT_FALSE(bank->meta().zones.empty()) << name;
    }
}

TEST(SoundLoader, TheSharedLoaderReadsTheResourcesSoundsOnceForEveryone) {
    SoundLoader& loader = SoundLoader::shared();
    EXPECT_EQ(&loader, &SoundLoader::shared());
    const auto bank = loader.bank(InstrumentPreset::grandPiano).get();
    ASSERT_TRUE(bank);
    EXPECT_EQ(SoundLoader::shared().bank(InstrumentPreset::grandPiano).get(), bank);
}

TEST(SoundLoader, TwoRequestsMeanwhileReadOnceAndShareTheBank) {
    HeldSounds loads(sounds);
    SoundLoader& loader = loads.loader();
    std::shared_ptr<const SampleBank> first, second;
    std::thread a([&] { first = loader.bank(InstrumentPreset::flute).get(); });
    ASSERT_TRUE(loads.waitStarted(1));
    std::thread b([&] { second = loader.bank(InstrumentPreset::flute).get(); });
    // The second request waits on the first's load: it is answered only once that ends.
    EXPECT_FALSE(loader.isLoaded(InstrumentPreset::flute));
    loads.release();
    a.join();
    b.join();
    EXPECT_EQ(loads.started(), 1);
    ASSERT_TRUE(first);
    EXPECT_EQ(first, second);
    EXPECT_EQ(loader.bank(InstrumentPreset::flute).get(), first);
}

TEST(SoundLoader, AFailedLoadIsNotKeptAndKeepOnlyDropsBanks) {
    TempDir dir;
    SoundLoader loader(dir.path());
    try {
        loader.bank(InstrumentPreset::oboe).get();
        FAIL() << "nothing is there yet";
    } catch (const SoundLoadError& error) {
        EXPECT_EQ(error.kind(), SoundLoadError::Kind::missing);
        EXPECT_STREQ(error.what(), "The Oboe sound isn't in the app.");
    }
    for (const auto* suffix : {".json", ".pcm"})
        std::filesystem::copy_file(sounds / (std::string("oboe") + suffix),
                                   dir / (std::string("oboe") + suffix));
    EXPECT_TRUE(loader.bank(InstrumentPreset::oboe).get());
    loader.keepOnly({InstrumentPreset::oboe});
    EXPECT_TRUE(loader.isLoaded(InstrumentPreset::oboe));
    loader.keepOnly({});
    EXPECT_FALSE(loader.isLoaded(InstrumentPreset::oboe));
}

// The main thread asks and is answered by a queued call: never inline, never while the load
// is held, once for each ask, and not at all for a context that is gone.
TEST(SoundLoader, TheMainThreadIsAnsweredLaterAndNeverWaits) {
    HeldSounds loads(sounds);
    SoundLoader& loader = loads.loader();
    QObject context;
    auto gone = std::make_unique<QObject>();
    std::vector<SoundLoader::Bank> answers;
    int goneAnswers = 0;
    loader.whenLoaded(InstrumentPreset::flute, &context,
                      [&](SoundLoader::Bank bank, std::exception_ptr) { answers.push_back(bank); });
    loader.whenLoaded(InstrumentPreset::flute, gone.get(),
                      [&](SoundLoader::Bank, std::exception_ptr) { ++goneAnswers; });
    ASSERT_TRUE(loads.waitStarted(1));
    QCoreApplication::processEvents();
    EXPECT_TRUE(answers.empty()) << "the load is still held";
    EXPECT_FALSE(loader.loaded(InstrumentPreset::flute));
    gone.reset();
    loads.release();
    ASSERT_TRUE(loader.bank(InstrumentPreset::flute).get());
    EXPECT_TRUE(answers.empty()) << "answered by a queued call, not on the loading thread";
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (answers.empty() && std::chrono::steady_clock::now() < deadline)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    QCoreApplication::processEvents();
    ASSERT_EQ(answers.size(), 1u);
    EXPECT_EQ(answers[0], loader.loaded(InstrumentPreset::flute));
    EXPECT_EQ(goneAnswers, 0);
    // A loaded one is answered the same way: later.
    loader.whenLoaded(InstrumentPreset::flute, &context,
                      [&](SoundLoader::Bank bank, std::exception_ptr) { answers.push_back(bank); });
    EXPECT_EQ(answers.size(), 1u);
    QCoreApplication::processEvents();
    EXPECT_EQ(answers.size(), 2u);
    EXPECT_EQ(loader.loadsStarted(), 1);
}

TEST(SoundLoader, AFailedLoadIsAnsweredWithItsError) {
    TempDir dir;
    SoundLoader loader(dir.path());
    QObject context;
    std::optional<std::string> said;
    loader.whenLoaded(InstrumentPreset::oboe, &context,
                      [&](SoundLoader::Bank bank, std::exception_ptr error) {
                          EXPECT_FALSE(bank);
                          try {
                              std::rethrow_exception(error);
                          } catch (const SoundLoadError& failure) {
                              said = failure.what();
                          }
                      });
    EXPECT_THROW(loader.bank(InstrumentPreset::oboe).get(), SoundLoadError);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!said && std::chrono::steady_clock::now() < deadline)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    EXPECT_EQ(said, "The Oboe sound isn't in the app.");
}

// What a callback of the loader saw of the loader while it ran.
struct AskedMeanwhile {
    // Another thread's ask, made from the callback, answered within the bound.
    bool answered = false;
    bool sawItsBank = false;
    // The callback's own ask again, for the bank it got.
    SoundLoader::Bank again;
};

// Shared with the callback, which may outlive a test whose wait for it ran out.
struct CallbackAsks {
    std::promise<AskedMeanwhile> told;
    std::future<AskedMeanwhile> seen = told.get_future();
    // Outlives the callback: a loader that held its lock while it called back would keep
    // this ask waiting until the callback returned.
    std::future<bool> otherCaller;
};

// Asks for the preset with a callback the loader calls itself, which asks the loader again:
// from another thread, then, once that was answered, on its own (where a loader still
// holding its lock would never answer), keeping only `kept`.
std::shared_ptr<CallbackAsks> askFromACallback(SoundLoader& loader, InstrumentPreset preset,
                                               std::set<InstrumentPreset> kept) {
    auto asks = std::make_shared<CallbackAsks>();
    loader.whenReady(
        preset, [&loader, asks, preset, kept](SoundLoader::Bank bank, std::exception_ptr) {
            asks->otherCaller = std::async(std::launch::async,
                                           [&loader, preset] { return loader.isLoaded(preset); });
            const auto asked = std::make_shared<AskedMeanwhile>();
            asked->answered =
                asks->otherCaller.wait_for(std::chrono::seconds(20)) == std::future_status::ready;
            if (asked->answered) {
                asked->sawItsBank = bank && loader.loaded(preset) == bank;
                loader.keepOnly(kept);
                loader.whenReady(preset, [asked](SoundLoader::Bank same, std::exception_ptr) {
                    asked->again = std::move(same);
                });
            }
            asks->told.set_value(*asked);
        });
    return asks;
}

// A callback may ask the loader again, for the bank it got and for others, whether its
// bank was already in or only just arrived: answered on the main thread, and called by the
// loader itself (at once, or on the loading thread), which holds nothing while it calls
// back, so another caller meanwhile is answered too.
TEST(SoundLoader, ACallbackMayAskTheLoaderAgain) {
    SoundLoader loader(sounds);
    ASSERT_TRUE(loader.bank(InstrumentPreset::flute).get());
    QObject context;
    for (const auto preset : {InstrumentPreset::flute, InstrumentPreset::oboe}) {
        SCOPED_TRACE(displayName(preset));
        bool inside = false, again = false;
        loader.whenLoaded(
            preset, &context, [&, preset](SoundLoader::Bank bank, std::exception_ptr) {
                inside = bank && loader.loaded(preset) == bank && loader.isLoaded(preset);
                loader.keepOnly({InstrumentPreset::flute, InstrumentPreset::oboe});
                loader.whenLoaded(preset, &context,
                                  [&](SoundLoader::Bank, std::exception_ptr) { again = true; });
            });
        EXPECT_TRUE(runUntil([&] { return again; }, std::chrono::seconds(20)));
        EXPECT_TRUE(inside);
    }
    const std::set kept{InstrumentPreset::flute, InstrumentPreset::oboe, InstrumentPreset::bass};
    for (const auto preset : {InstrumentPreset::flute, InstrumentPreset::bass}) {
        SCOPED_TRACE(displayName(preset));
        const auto asks = askFromACallback(loader, preset, kept);
        ASSERT_EQ(asks->seen.wait_for(soundLoadBound), std::future_status::ready);
        const AskedMeanwhile asked = asks->seen.get();
        EXPECT_TRUE(asked.answered) << "another caller waited while the loader called back";
        ASSERT_EQ(asks->otherCaller.wait_for(soundLoadBound), std::future_status::ready);
        EXPECT_TRUE(asks->otherCaller.get());
        EXPECT_TRUE(asked.sawItsBank);
        EXPECT_TRUE(asked.again) << "the callback's own ask is answered at once";
    }
    EXPECT_EQ(loader.loadsStarted(), 3);
}

// More presets asked at once than the loader has threads: they wait their turn, each read
// once, and never more than the loader's threads read at once.
TEST(SoundLoader, ReadsOnlyAFewPresetsAtOnce) {
    HeldSounds loads(sounds);
    SoundLoader& loader = loads.loader();
    const std::vector presets{InstrumentPreset::flute, InstrumentPreset::oboe,
                              InstrumentPreset::bass, InstrumentPreset::strings,
                              InstrumentPreset::grandPiano};
    std::vector<SoundLoader::Result> results;
    for (const auto preset : presets)
        results.push_back(loader.bank(preset));
    const int threads = static_cast<int>(SoundLoader::threadCount);
    ASSERT_TRUE(loads.waitStarted(threads));
    for (int next = threads + 1; next <= static_cast<int>(presets.size()); ++next) {
        loads.releaseOne();
        ASSERT_TRUE(loads.waitStarted(next));
    }
    loads.release();
    for (auto& result : results)
        EXPECT_TRUE(result.get());
    EXPECT_EQ(loads.mostAtOnce(), threads);
    EXPECT_EQ(loader.loadsStarted(), static_cast<int>(presets.size()));
}

// A loader that stops lets its loads under way finish, never begins the others, and calls no
// one back: what waits on a bank it will not load hears so, and so does every later request.
TEST(SoundLoader, AStoppedLoaderEndsItsThreadsAndCallsNoOneBack) {
    HeldSounds loads(sounds);
    SoundLoader& loader = loads.loader();
    QObject context;
    int answers = 0;
    const std::vector presets{InstrumentPreset::flute, InstrumentPreset::oboe,
                              InstrumentPreset::bass};
    std::vector<SoundLoader::Result> results;
    for (const auto preset : presets) {
        loader.whenLoaded(preset, &context,
                          [&](SoundLoader::Bank, std::exception_ptr) { ++answers; });
        results.push_back(loader.bank(preset));
    }
    ASSERT_TRUE(loads.waitStarted(static_cast<int>(SoundLoader::threadCount)));
    std::thread stopping([&] { loader.stop(); });
    // The one not begun is answered at once; the stop then waits for those under way.
    ASSERT_EQ(results.back().wait_for(std::chrono::seconds(20)), std::future_status::ready);
    EXPECT_THROW(results.back().get(), SoundLoadError);
    loads.release();
    stopping.join();
    EXPECT_TRUE(results[0].get());
    EXPECT_TRUE(results[1].get());
    EXPECT_EQ(loader.loadsStarted(), 2);
    EXPECT_THROW(loader.bank(InstrumentPreset::strings).get(), SoundLoadError);
    loader.whenLoaded(InstrumentPreset::flute, &context,
                      [&](SoundLoader::Bank, std::exception_ptr) { ++answers; });
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents();
    EXPECT_EQ(answers, 0);
    EXPECT_EQ(loader.loadsStarted(), 2);
}

// One note of a General MIDI program as a Standard MIDI File.
std::string singleNote(int program, int key) {
    std::string track;
    const auto put = [&](std::initializer_list<int> bytes) {
        for (int b : bytes)
            track += static_cast<char>(b);
    };
    put({0x00, 0xC0, program, 0x00, 0x90, key, 100, 0x83, 0x60, 0x80, key, 0, 0x00, 0xFF, 0x2F, 0});
    std::string file = "MThd";
    file += std::string("\0\0\0\x06\0\0\0\x01\x01\xE0", 10);  // one track, 480 a quarter
    file += "MTrk";
    for (int shift : {24, 16, 8, 0})
        file += static_cast<char>(track.size() >> shift);
    return file + track;
}

// The fundamental the tuner hears in 8192 samples from 0.25 s into the sound.
double fundamental(const std::vector<float>& sound, double rate) {
    const auto from = static_cast<std::size_t>(0.25 * rate);
    const auto heard =
        TunerListener::reading(std::span<const float>(sound).subspan(from, 8192), rate, 440);
    return heard.reading ? heard.reading->frequency : 0;
}

TEST(SoundLoader, KeysSoundAtFluidSynthsPitchOnTheSameSoundFont) {
    SoundLoader loader(sounds);
    TempDir dir;
    for (const auto preset :
         {InstrumentPreset::grandPiano, InstrumentPreset::bass, InstrumentPreset::strings}) {
        for (const int key : {48, 60, 72}) {
            SoundSampler sampler(loader.bank(preset).get(), 44100);
            sampler.noteOn(static_cast<std::uint8_t>(key), 100, SampleFrames(0),
                           SampleFrames(44100), 1, 0, 0);
            std::vector<float> left(44100), right(44100);
            sampler.render(left.data(), right.data(), SampleFrames(44100));
            for (std::size_t i = 0; i < left.size(); ++i)
                left[i] = 0.5f * (left[i] + right[i]);

            const auto mid = dir / "note.mid";
            const auto wav = dir / "note.wav";
            writeFile(mid, singleNote(program(preset), key));
            ASSERT_EQ(runTool({"fluidsynth", "-ni", "-q", "-C", "0", "-R", "0", "-r", "44100", "-T",
                               "wav", "-F", wav.string(), soundFont.string(), mid.string()})
                          .status,
                      0);
            auto reader = openAudio(wav);
            AudioBlock block(reader->channelCount(), 44100);
            reader->read(block);
            std::vector<float> theirs(44100);
            for (std::size_t i = 0; i < theirs.size(); ++i)
                theirs[i] = 0.5f * (block.channel(0)[i] + block.channel(1)[i]);

            const double ours = fundamental(left, 44100), reference = fundamental(theirs, 44100);
            ASSERT_GT(reference, 0) << displayName(preset) << " " << key;
            EXPECT_NEAR(1200 * std::log2(ours / reference), 0, 5)
                << displayName(preset) << " key " << key << ": " << ours << " Hz against "
                << reference;
        }
    }
}

}  // namespace
}  // namespace cadrillo
