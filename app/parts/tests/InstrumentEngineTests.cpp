#include <gtest/gtest.h>

#include "app/audio/SoundLoader.h"
#include "app/metronome/ClickEngine.h"
#include "app/parts/InstrumentEngine.h"
#include "app/testing/MainThreadEvents.h"
#include "core/testing/MemoryDefaults.h"
#include "core/testing/PrivatePulseAudio.h"
#include "core/testing/TempDir.h"
#include "platform/audio/tests/MonitorRecording.h"
#include "platform/log/SystemLog.h"

namespace cadrillo {
namespace {

using namespace testsupport;

const std::filesystem::path soundsFolder =
    std::filesystem::path(CADRILLO_SOURCE_DIR) / "resources/sounds";
constexpr std::uint8_t sideStick = 37;

// Side sticks a second apart at 120 quarters a minute.
PartLoop sideSticks(int count) {
    std::vector<PartNote> notes;
    for (int i = 0; i < count; ++i)
        notes.emplace_back(sideStick, QuarterNotes(2.0 * i), QuarterNotes(0.5), 110);
    return PartLoop(std::move(notes), QuarterNotes(64));
}

float peak(const std::vector<float>& samples, std::size_t from = 0) {
    float most = 0;
    for (std::size_t i = from; i < samples.size(); ++i)
        most = std::max(most, std::abs(samples[i]));
    return most;
}

struct InstrumentEngineTest : ::testing::Test {
    std::unique_ptr<ClickEngine> click = ClickEngine::offline();
    SoundLoader loader{soundsFolder};
    std::unique_ptr<InstrumentEngine> instruments =
        std::make_unique<InstrumentEngine>(*click, InstrumentEngine::Sounds{loader, soundsFolder});
    const UUID piano = UUID::random(), drums = UUID::random();

    std::size_t attached() { return click->engine().mainMixer().inputs().size(); }
    Rendered pull(std::size_t frames) {
        return renderFrames(click->engine(), frames, HostTime(1'000'000'000ULL));
    }
};

}  // namespace

TEST_F(InstrumentEngineTest, APartScheduledTwiceAttachesAndLoadsOnceAPresetChangeReloadsIt) {
    const auto before = attached();
    const std::vector<InstrumentEngine::Entry> entries = {
        {piano, InstrumentPreset::grandPiano, sideSticks(1)}};
    instruments->setSchedule(entries, std::nullopt, QuarterNotes(0));
    instruments->setSchedule(entries, std::nullopt, QuarterNotes(0));
    EXPECT_EQ(attached(), before + 1);
    EXPECT_EQ(instruments->loads(), 1);
    const auto node = instruments->sampler(piano, InstrumentPreset::grandPiano);
    instruments->setSchedule({{piano, InstrumentPreset::organ, sideSticks(1)}}, std::nullopt,
                             QuarterNotes(0));
    EXPECT_EQ(instruments->sampler(piano, InstrumentPreset::organ), node) << "the same sampler";
    EXPECT_EQ(attached(), before + 1);
    EXPECT_EQ(instruments->loads(), 2);
}

TEST_F(InstrumentEngineTest, TwoKeysWithOnePresetLoadOnceAndSound) {
    instruments->keyboardNoteOn(60, 100, InstrumentPreset::grandPiano);
    instruments->keyboardNoteOn(64, 100, InstrumentPreset::grandPiano);
    EXPECT_EQ(instruments->loads(), 1);
    EXPECT_EQ(instruments->keyboardPreset(), InstrumentPreset::grandPiano);
    EXPECT_TRUE(click->engineIsRunning());
    EXPECT_GT(peak(pull(4800).left), 0.01f);
}

TEST_F(InstrumentEngineTest, PartsPlayOnTheClicksTransport) {
    MetronomeSettings settings;
    settings.muted = true;
    click->renderer().setSettings(settings);
    click->renderer().setPlaying(true);
    click->startEngine();
    instruments->setSchedule({{drums, InstrumentPreset::standardKit, sideSticks(3)}}, std::nullopt,
                             QuarterNotes(0));
    const auto out = pull(3 * 48000);
    std::vector<double> heard;
    for (std::size_t i = 0; i < 3; ++i) {
        // The first frame of the note's neighbourhood that reaches a third of its peak.
        const std::size_t from = i == 0 ? 0 : i * 48000 - 4800;
        const std::vector<float> around(
            out.left.begin() + static_cast<std::ptrdiff_t>(from),
            out.left.begin() + static_cast<std::ptrdiff_t>(i * 48000 + 4800));
        const float loud = peak(around);
        ASSERT_GT(loud, 0.05f) << i;
        std::size_t onset = 0;
        while (std::abs(around[onset]) < loud / 3)
            ++onset;
        heard.push_back(static_cast<double>(from + onset));
    }
    // The sample's own rise puts the onsets a little after the notes, alike for all.
    EXPECT_NEAR(heard[0], 0, 240);
    EXPECT_NEAR(heard[1] - heard[0], 48000, 2);
    EXPECT_NEAR(heard[2] - heard[0], 96000, 2);
}

TEST_F(InstrumentEngineTest, AnEmptyScheduleSilencesEveryPartSamplerAtOnce) {
    click->startEngine();  // the transport stays stopped: only the message stops notes
    const std::uint8_t held[] = {0x90, 60, 100};
    for (const auto& id : {piano, drums}) {
        auto node = instruments->sampler(id, InstrumentPreset::organ);
        pull(256);
        node->sendNow(held, 3);
    }
    EXPECT_GT(peak(pull(4800).left), 0.01f);
    instruments->setSchedule({}, std::nullopt, QuarterNotes(0));
    const auto after = pull(48000 * 3);
    EXPECT_EQ(peak(after.left, 48000 * 2), 0.0f);
}

TEST(InstrumentEngine, WithoutTheSoundsFolderEveryLoadFailsAndTheNextKeyTriesAgain) {
    TempDir dir;
    auto click = ClickEngine::offline();
    SoundLoader loader{dir / "sounds"};
    InstrumentEngine instruments(*click, {loader, dir / "sounds"});
    const auto before = click->engine().mainMixer().inputs().size();
    const std::string text =
        "Cadrillo's installation is incomplete: its instrument sounds are missing. Install "
        "Cadrillo again.";
    std::vector<std::string> logged;
    SystemLog::setSink([&](SystemLog::Level, std::string_view line) { logged.emplace_back(line); });
    try {
        instruments.setSchedule({{UUID::random(), InstrumentPreset::bass, PartLoop()}},
                                std::nullopt, QuarterNotes(0));
        ADD_FAILURE() << "no failure";
    } catch (const InstrumentEngine::Failure& failure) {
        EXPECT_EQ(failure.what(), text);
        EXPECT_EQ(failure.kind(), InstrumentEngine::Failure::Kind::bankMissing);
    }
    SystemLog::setSink({});
    // The folder looked in goes to the log, never to the message.
    ASSERT_FALSE(logged.empty());
    EXPECT_EQ(logged.front(), "The instrument sounds are not in " + (dir / "sounds").string());
    EXPECT_EQ(click->engine().mainMixer().inputs().size(), before) << "taken out again";
    for (int key = 0; key < 2; ++key) {
        EXPECT_THROW(instruments.keyboardNoteOn(60, 100, InstrumentPreset::bass),
                     InstrumentEngine::Failure);
        EXPECT_FALSE(instruments.keyboardPreset());
    }
    EXPECT_EQ(instruments.loads(), 3);
    EXPECT_FALSE(click->engineIsRunning());
}

TEST(InstrumentEngineOnDevices, EightSideSticksSoundOnTheirTimesThroughTheNullSink) {
    PrivatePulseAudio server;
    MemoryDefaults defaults;
    AudioInputEngine input;
    Recording recording(input);
    input.select(std::string(PrivatePulseAudio::firstSink) + ".monitor");
    input.start();
    ASSERT_TRUE(server.waitUntilSettled(PrivatePulseAudio::firstSink));

    ClickEngine click(defaults);
    SoundLoader loader(soundsFolder);
    InstrumentEngine instruments(click, {loader, soundsFolder});
    MetronomeSettings settings;
    settings.muted = true;
    click.renderer().setSettings(settings);
    instruments.setSchedule({{UUID::random(), InstrumentPreset::standardKit, sideSticks(8)}},
                            std::nullopt, QuarterNotes(0));
    click.renderer().setPlaying(true);
    click.isRunning = true;
    click.startEngine();
    ASSERT_TRUE(recording.waitForClickAfter(0, std::chrono::seconds(5)));
    const auto first = onsets(recording.samples()).front().frame;
    ASSERT_TRUE(runUntil([&] { return recording.size() > first + 7 * 48000 + 9600; },
                         std::chrono::milliseconds(15000)));
    click.isRunning = false;
    click.pauseEngine();
    const auto heard = onsets(recording.samples());
    ASSERT_EQ(heard.size(), 8u);
    for (std::size_t i = 0; i < heard.size(); ++i)
        EXPECT_NEAR(static_cast<double>(heard[i].frame - first), 48000.0 * static_cast<double>(i),
                    240)
            << i;
}

}  // namespace cadrillo
