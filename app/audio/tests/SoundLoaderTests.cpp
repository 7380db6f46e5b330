#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QObject>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "app/audio/SoundLoader.h"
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

// A load that waits until the test lets it go, counting how often it ran.
struct HeldLoads {
    std::mutex mutex;
    std::condition_variable changed;
    bool released = false;
    int started = 0;
    std::optional<std::filesystem::path> folder;

    SoundLoader::Load load() {
        return [this](InstrumentPreset preset) {
            std::unique_lock lock(mutex);
            ++started;
            changed.notify_all();
            changed.wait(lock, [&] { return released; });
            const SndfileSampleFileReader reader;
            return LoadedSound::load(*folder, preset, reader);
        };
    }
    bool waitStarted(int count) {
        std::unique_lock lock(mutex);
        return changed.wait_for(lock, std::chrono::seconds(20), [&] { return started >= count; });
    }
    void release() {
        std::lock_guard lock(mutex);
        released = true;
        changed.notify_all();
    }
};

TEST(SoundLoader, TwoRequestsMeanwhileReadOnceAndShareTheBank) {
    HeldLoads loads;
    loads.folder = sounds;
    SoundLoader loader(loads.load());
    std::shared_ptr<const SampleBank> first, second;
    std::thread a([&] { first = loader.bank(InstrumentPreset::flute).get(); });
    ASSERT_TRUE(loads.waitStarted(1));
    std::thread b([&] { second = loader.bank(InstrumentPreset::flute).get(); });
    // The second request waits on the first's load: it is answered only once that ends.
    EXPECT_FALSE(loader.isLoaded(InstrumentPreset::flute));
    loads.release();
    a.join();
    b.join();
    EXPECT_EQ(loads.started, 1);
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
    HeldLoads loads;
    loads.folder = sounds;
    SoundLoader loader(loads.load());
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
