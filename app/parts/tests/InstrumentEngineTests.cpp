/*
 * Tests how the instrument engine loads sounds, plays parts on the click's transport and reports
 * failures. Most tests render an offline click engine by pulling frames, so timing can be checked
 * to the frame without a device. One fixture loads real sounds beforehand, another holds the loads
 * back so that the time before a sound arrives can be seen. The last test plays through a private
 * sound server and measures a recording of it.
 */
#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>

#include "app/audio/SoundLoader.h"
#include "app/metronome/ClickEngine.h"
#include "app/parts/InstrumentEngine.h"
#include "app/testing/MainThreadEvents.h"
#include "core/testing/MemoryDefaults.h"
#include "core/testing/PrivatePulseAudio.h"
#include "core/testing/TempDir.h"
#include "platform/audio/SndfileSampleFileReader.h"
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
    // Two quarters last a second at 120, so three notes at 0, 2 and 4 quarters fall at 0, 1 and 2
    // seconds. The loop of 64 quarters lasts 32 seconds and has room for 32 sticks before it
    // repeats.
    std::vector<PartNote> notes;
    for (int i = 0; i < count; ++i)
        notes.emplace_back(sideStick, QuarterNotes(2.0 * i), QuarterNotes(0.5), 110);
    return PartLoop(std::move(notes), QuarterNotes(64));
}

// Gives 0 for an empty buffer or when from lies past the end, so a check for silence needs enough
// samples to mean something.
float peak(const std::vector<float>& samples, std::size_t from = 0) {
    float most = 0;
    for (std::size_t i = from; i < samples.size(); ++i)
        most = std::max(most, std::abs(samples[i]));
    return most;
}

// The click engine and loader are declared before the instrument engine that is built on them, so
// they are also destroyed after it.
struct InstrumentEngineTest : ::testing::Test {
    std::unique_ptr<ClickEngine> click = ClickEngine::offline();
    SoundLoader loader{soundsFolder};
    std::unique_ptr<InstrumentEngine> instruments =
        std::make_unique<InstrumentEngine>(*click, InstrumentEngine::Sounds{loader, soundsFolder});
    const UUID piano = UUID::random(), drums = UUID::random();

    std::size_t attached() { return click->engine().mainMixer().inputs().size(); }
    // Loaded as a page's prefetch leaves them.
    void soundsIn(const std::vector<InstrumentPreset>& presets) {
        // get() waits for each load to end, so the engine finds the sounds in and the tests
        // needn't wait for them.
        for (const InstrumentPreset preset : presets)
            loader.bank(preset).get();
    }
    Rendered pull(std::size_t frames) {
        return renderFrames(click->engine(), frames, HostTime(1'000'000'000ULL));
    }
};

}  // namespace

// Sends the same schedule twice, then the same part with another preset. Inputs are counted
// against the number before, as the mixer may have some of its own.
TEST_F(InstrumentEngineTest, APartScheduledTwiceAttachesAndLoadsOnceAPresetChangeReloadsIt) {
    soundsIn({InstrumentPreset::grandPiano, InstrumentPreset::organ});
    const auto before = attached();
    const std::vector<InstrumentEngine::Entry> entries = {
        {piano, InstrumentPreset::grandPiano, sideSticks(1)}};
    instruments->setSchedule(entries, std::nullopt, QuarterNotes(0));
    instruments->setSchedule(entries, std::nullopt, QuarterNotes(0));
    EXPECT_EQ(attached(), before + 1);
    EXPECT_EQ(instruments->loads(), 1);
    // Kept to show that a new preset is loaded into the sampler already there, rather than into a
    // new one.
    const auto node = instruments->sampler(piano, InstrumentPreset::grandPiano);
    instruments->setSchedule({{piano, InstrumentPreset::organ, sideSticks(1)}}, std::nullopt,
                             QuarterNotes(0));
    EXPECT_EQ(instruments->sampler(piano, InstrumentPreset::organ), node) << "the same sampler";
    EXPECT_EQ(attached(), before + 1);
    EXPECT_EQ(instruments->loads(), 2);
}

TEST_F(InstrumentEngineTest, TwoKeysWithOnePresetLoadOnceAndSound) {
    soundsIn({InstrumentPreset::grandPiano});
    instruments->keyboardNoteOn(60, 100, InstrumentPreset::grandPiano);
    instruments->keyboardNoteOn(64, 100, InstrumentPreset::grandPiano);
    EXPECT_EQ(instruments->loads(), 1);
    EXPECT_EQ(instruments->keyboardPreset(), InstrumentPreset::grandPiano);
    // The test never starts the engine itself, so the key must have done it.
    EXPECT_TRUE(click->engineIsRunning());
    EXPECT_GT(peak(pull(4800).left), 0.01f);
}

TEST_F(InstrumentEngineTest, PartsPlayOnTheClicksTransport) {
    MetronomeSettings settings;
    // Mutes the metronome's own click, leaving the side sticks as the sound to be measured.
    settings.muted = true;
    click->renderer().setSettings(settings);
    click->renderer().setPlaying(true);
    click->startEngine();
    soundsIn({InstrumentPreset::standardKit});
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
        // Stops on silence, where a third of the peak would be 0 and frame 0 would pass for an
        // onset.
        ASSERT_GT(loud, 0.05f) << i;
        std::size_t onset = 0;
        // Needs no check for the end, as the peak itself lies in this window and is above a third
        // of itself.
        while (std::abs(around[onset]) < loud / 3)
            ++onset;
        heard.push_back(static_cast<double>(from + onset));
    }
    // The sample's own rise puts the onsets a little after the notes, alike for all.
    EXPECT_NEAR(heard[0], 0, 240);
    // Taking differences cancels the rise that the notes share, so the spacing can be held to 2
    // frames where the first onset is allowed 240, or 5 milliseconds.
    EXPECT_NEAR(heard[1] - heard[0], 48000, 2);
    EXPECT_NEAR(heard[2] - heard[0], 96000, 2);
}

TEST_F(InstrumentEngineTest, AnEmptyScheduleSilencesEveryPartSamplerAtOnce) {
    click->startEngine();  // the transport stays stopped: only the message stops notes
    soundsIn({InstrumentPreset::organ});
    // A MIDI note-on for key 60 at velocity 100. No note-off follows, so the organ would go on
    // sounding until something stops it.
    const std::uint8_t held[] = {0x90, 60, 100};
    for (const auto& id : {piano, drums}) {
        auto node = instruments->sampler(id, InstrumentPreset::organ);
        pull(256);
        node->sendNow(held, 3);
    }
    // Proves the notes are sounding first; without it the silence below would show nothing.
    EXPECT_GT(peak(pull(4800).left), 0.01f);
    instruments->setSchedule({}, std::nullopt, QuarterNotes(0));
    // Leaves two seconds for the notes to die away, then wants the third, frames 96000 to 144000,
    // to be exactly silent.
    const auto after = pull(48000 * 3);
    EXPECT_EQ(peak(after.left, 48000 * 2), 0.0f);
}

// Loads that wait until the test lets them go, failing when told to.
struct HeldSounds {
    std::mutex mutex;
    std::condition_variable changed;
    bool released = false;
    bool failing = false;
    int started = 0;

    // The returned function uses this object's members, so the object has to outlive the loader it
    // is given to.
    SoundLoader::Load load() {
        return [this](InstrumentPreset preset) {
            std::unique_lock lock(mutex);
            // Counted before the wait, so loads still held back are included.
            ++started;
            // released is never set back, so loads begun after release() go straight through.
            changed.wait(lock, [&] { return released; });
            if (failing)
                throw SoundLoadError(SoundLoadError::Kind::unreadable, "Couldn't read it.");
            const SndfileSampleFileReader reader;
            return LoadedSound::load(soundsFolder, preset, reader);
        };
    }
    void release() {
        std::lock_guard lock(mutex);
        released = true;
        changed.notify_all();
    }
};

// held comes first because the loader's function points to it; being declared first, it is
// destroyed last.
struct HeldInstrumentEngine : ::testing::Test {
    HeldSounds held;
    std::unique_ptr<ClickEngine> click = ClickEngine::offline();
    SoundLoader loader{held.load()};
    InstrumentEngine instruments{*click, InstrumentEngine::Sounds{loader, soundsFolder}};

    Rendered pull(std::size_t frames) {
        return renderFrames(click->engine(), frames, HostTime(1'000'000'000ULL));
    }
};

TEST_F(HeldInstrumentEngine, AScheduleWhoseSoundIsNotInGoesOnAtOnceAndSoundsOnceItComes) {
    MetronomeSettings settings;
    settings.muted = true;
    click->renderer().setSettings(settings);
    click->renderer().setPlaying(true);
    click->startEngine();
    // Handed over while the load is held: a wait here would never end.
    instruments.setSchedule({{UUID::random(), InstrumentPreset::standardKit, sideSticks(32)}},
                            std::nullopt, QuarterNotes(0));
    // A load counts once its sound has come in, not when it is asked for.
    EXPECT_EQ(instruments.loads(), 0);
    // The first side stick falls at frame 0, so this second of output would not be silent if its
    // sound were there.
    EXPECT_EQ(peak(pull(48000).left), 0.0f) << "silent while its sound loads";
    held.release();
    ASSERT_TRUE(runUntil([&] { return instruments.loads() == 1; }, soundLoadBound));
    // The one sent just before it came went to the silent sampler; the next sounds.
    EXPECT_GT(peak(pull(2 * 48000).left), 0.05f) << "the next side stick sounds";
}

TEST_F(HeldInstrumentEngine, PrepareAnswersOnceTheSoundsAreInOrOneFailed) {
    const std::vector<InstrumentEngine::Entry> entries = {
        {UUID::random(), InstrumentPreset::standardKit, PartLoop()},
        {UUID::random(), InstrumentPreset::bass, PartLoop()}};
    std::vector<std::exception_ptr> answers;
    const auto answer = [&](std::exception_ptr error) { answers.push_back(error); };
    // False means the answer comes later through the callback; true, as seen further down, means
    // the sounds are in and the callback isn't used.
    EXPECT_FALSE(instruments.prepare(entries, answer));
    EXPECT_FALSE(instruments.ready(entries));
    held.release();
    ASSERT_TRUE(runUntil([&] { return !answers.empty(); }, soundLoadBound));
    ASSERT_EQ(answers.size(), 1u) << "one answer once both are in";
    // An empty exception pointer is the sign of success.
    EXPECT_FALSE(answers[0]);
    EXPECT_TRUE(instruments.ready(entries));
    // Kept here, whatever the loader lets go of since (a session keeps only its own).
    loader.keepOnly({});
    EXPECT_TRUE(instruments.ready(entries));
    EXPECT_TRUE(instruments.prepare(entries, answer)) << "in: nothing to wait for";
    EXPECT_EQ(answers.size(), 1u);

    // The loads were released above, so the flute fails without another release().
    held.failing = true;
    EXPECT_FALSE(
        instruments.prepare({{UUID::random(), InstrumentPreset::flute, PartLoop()}}, answer));
    ASSERT_TRUE(runUntil([&] { return answers.size() == 2; }, soundLoadBound));
    ASSERT_TRUE(answers[1]);
    EXPECT_THROW(std::rethrow_exception(answers[1]), SoundLoadError);
    // The kit, the bass and the flute: asking again for the first two started nothing new.
    EXPECT_EQ(held.started, 3) << "one load each";
}

// Checks what a missing folder leaves behind: a message for the user, the path in the log, no
// extra sampler in the mixer and nothing remembered that would stop a later try.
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
    // The sink writes to a local vector by reference, so it has to be taken out before the test
    // ends.
    SystemLog::setSink({});
    // The folder looked in goes to the log, never to the message.
    ASSERT_FALSE(logged.empty());
    EXPECT_EQ(logged.front(), "The instrument sounds are not in " + (dir / "sounds").string());
    EXPECT_EQ(click->engine().mainMixer().inputs().size(), before) << "taken out again";
    // The second key shows that the failure isn't kept as a loaded preset: it throws again, and
    // the keyboard still has none.
    for (int key = 0; key < 2; ++key) {
        EXPECT_THROW(instruments.keyboardNoteOn(60, 100, InstrumentPreset::bass),
                     InstrumentEngine::Failure);
        EXPECT_FALSE(instruments.keyboardPreset());
    }
    EXPECT_EQ(instruments.loads(), 0) << "nothing asked of the loader";
    // A key that fails to load doesn't start the engine, unlike one that sounds.
    EXPECT_FALSE(click->engineIsRunning());
}

TEST(InstrumentEngineOnDevices, EightSideSticksSoundOnTheirTimesThroughTheNullSink) {
    PrivatePulseAudio server;
    MemoryDefaults defaults;
    AudioInputEngine input;
    Recording recording(input);
    // Records the sink's monitor, which carries what is played into that sink. Recording starts
    // before playback so that the first stick is caught.
    input.select(std::string(PrivatePulseAudio::firstSink) + ".monitor");
    input.start();
    ASSERT_TRUE(server.waitUntilSettled(PrivatePulseAudio::firstSink));

    ClickEngine click(defaults);
    SoundLoader loader(soundsFolder);
    // Loaded before the schedule is set, as a stick sent to a sampler without its sound would be
    // missing from the eight.
    loader.bank(InstrumentPreset::standardKit).get();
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
    // Later times are measured from the first onset heard, because the delay through the server
    // isn't known.
    const auto first = onsets(recording.samples()).front().frame;
    // The eighth stick comes 7 seconds, or 336000 frames, after the first; the extra 9600 frames
    // let it be recorded in full.
    ASSERT_TRUE(runUntil([&] { return recording.size() > first + 7 * 48000 + 9600; },
                         std::chrono::milliseconds(15000)));
    click.isRunning = false;
    click.pauseEngine();
    const auto heard = onsets(recording.samples());
    ASSERT_EQ(heard.size(), 8u);
    // Each onset is compared with the first rather than with the one before, so a small drift
    // would add up and show by the eighth. The tolerance is 5 milliseconds.
    for (std::size_t i = 0; i < heard.size(); ++i)
        EXPECT_NEAR(static_cast<double>(heard[i].frame - first), 48000.0 * static_cast<double>(i),
                    240)
            << i;
}

}  // namespace cadrillo
