// The metronome's settings rule, its transport over an offline click engine, taps on
// fake time and the songs the selection hands it.

#include <gtest/gtest.h>

#include "app/base/ManualClock.h"
#include "app/metronome/MetronomeModel.h"
#include "app/testing/MainThreadEvents.h"
#include "core/model/JSONValue.h"
#include "core/testing/MemoryDefaults.h"
#include "platform/audio/tests/EngineFixture.h"

namespace cadrillo {
namespace {

using namespace testsupport;
using namespace std::chrono_literals;

// Counts a model's announcements of one kind.
struct Spy {
    // Takes the signal as a template argument, so one type serves the model's signals whatever
    // arguments they carry: the lambda takes none and Qt drops the extras, as with the reason in
    // startFailed.
    template <class Signal>
    Spy(MetronomeModel& model, Signal signal) {
        QObject::connect(&model, signal, [this] { ++n; });
    }
    int count() const { return n; }
    int n = 0;
};

// Settings that count how often each key is written.
class CountingDefaults : public MemoryDefaults {
  public:
    // Counts first, then stores as the base does, so reads still see the value. Writes a test
    // makes itself are counted along with the model's.
    void setData(std::string_view key, std::string_view bytes) override {
        ++writes[std::string(key)];
        MemoryDefaults::setData(key, bytes);
    }
    std::map<std::string, int> writes;
};

// Builds the model over an offline engine, a store in memory and a clock moved by hand, so nothing
// here waits for a device or real time. Sound time moves only in play() and tap time only in
// clock->advance(); the two are independent.
struct Metronome : ::testing::Test {
    MetronomeModel& make() {
        auto engine = ClickEngine::offline();
        // Taken before the engine moves into the model, which owns it from then on; the pointer
        // holds until the next make() replaces the model.
        click = engine.get();
        metronome = std::make_unique<MetronomeModel>(defaults, std::move(engine), clock);
        return *metronome;
    }
    // Renders the next stretch of the offline engine, as the device would pull it.
    void play(double seconds) {
        const auto frames = static_cast<std::size_t>(seconds * click->engine().sampleRate());
        renderFrames(click->engine(), frames, HostTime(position), 480);
        // Host time is in nanoseconds and moves on by what was rendered, so the next call carries
        // on where this one ended: play(0.5) takes it from 1,000,000,000 to 1,500,000,000.
        position += static_cast<std::uint64_t>(seconds * 1e9);
    }
    JSONValue stored() const {
        // Needs settings already written to the store, by the model or by the test; the value is
        // dereferenced without a check.
        return JSONValue::parse(*defaults.data(MetronomeModel::settingsKey));
    }

    // Declared before the model, which keeps a reference to it, so that it is destroyed after it.
    // One store serves each make() of a test, so settings saved by one model are loaded by the
    // next.
    CountingDefaults defaults;
    std::shared_ptr<ManualClock> clock = std::make_shared<ManualClock>();
    ClickEngine* click = nullptr;
    std::unique_ptr<MetronomeModel> metronome;
    // Starts above zero so that the host time of a real downbeat can't be mistaken for the 0 that
    // the tests read as nothing armed.
    std::uint64_t position = 1'000'000'000;
};

TEST_F(Metronome, EveryTransitionTellsTheRendererAndTheEngine) {
    MetronomeModel& m = make();
    ClickRenderer& renderer = click->renderer();
    struct Step {
        const char* name;
        std::function<void()> act;
        bool isPlaying, partsPlaying, rendererPlaying, audible, running;
    };
    // The order matters: each step starts in the state the one before left. Audibility keeps its
    // last value when the transport stops, so idle expects true after a click but false after
    // silent parts.
    const Step steps[] = {
        {"idle -> click by toggle", [&] { m.toggle(); }, true, false, true, true, true},
        {"click -> both by start", [&] { m.start(QuarterNotes(3)); }, true, true, true, true, true},
        {"both -> parts by toggle", [&] { m.toggle(); }, false, true, true, false, true},
        {"parts -> both by toggle", [&] { m.toggle(); }, true, true, true, true, true},
        {"both -> parts by stop", [&] { m.stop(); }, false, true, true, false, true},
        {"parts -> both by startClick", [&] { m.startClick(1); }, true, true, true, true, true},
        {"both -> click by stopParts", [&] { m.stopParts(); }, true, false, true, true, true},
        {"click -> idle by stop", [&] { m.stop(); }, false, false, false, true, false},
        {"stop while idle does nothing", [&] { m.stop(); }, false, false, false, true, false},
        {"idle -> parts by start", [&] { m.start(QuarterNotes(2)); }, false, true, true, false,
         true},
        {"parts -> idle by stopParts", [&] { m.stopParts(); }, false, false, false, false, false},
        {"idle -> click by startClick", [&] { m.startClick(0); }, true, false, true, true, true},
        {"click -> idle by toggle", [&] { m.toggle(); }, false, false, false, true, false},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        step.act();
        play(0.05);
        EXPECT_EQ(m.isPlaying(), step.isPlaying);
        EXPECT_EQ(m.partsPlaying(), step.partsPlaying);
        EXPECT_EQ(renderer.playing(), step.rendererPlaying);
        EXPECT_EQ(renderer.audible(), step.audible);
        EXPECT_EQ(click->isRunning, step.running);
        // The same expectation serves for the flag and the engine because no takes play in this
        // test; with takes the engine would outlast the flag.
        EXPECT_EQ(click->engineIsRunning(), step.running);
    }
}

TEST_F(Metronome, PartsStartWhereAskedAndTheClickJoinsThemWithoutARestart) {
    MetronomeModel& m = make();
    m.start(QuarterNotes(6));
    play(0.5);  // one quarter at 120
    EXPECT_NEAR(click->signal()->quarter().value(), 7, 1e-6);
    m.toggle();
    play(0.5);
    // Half a second at 120 is one quarter, so 6 becomes 7 and then 8. A click that restarted the
    // transport from its beginning would read about 1 here.
    EXPECT_NEAR(click->signal()->quarter().value(), 8, 1e-6) << "joined, not restarted";
    EXPECT_TRUE(click->renderer().audible());
}

TEST_F(Metronome, AStopLeavesTheEngineRunningWhileTakesPlay) {
    MetronomeModel& m = make();
    m.toggle();
    // Takes share the engine with the click. Stopping clears the click's own flag, but the engine
    // may pause only when neither needs it.
    click->isPlayingTakes = true;
    m.toggle();
    EXPECT_FALSE(click->isRunning);
    EXPECT_TRUE(click->engineIsRunning());
}

TEST_F(Metronome, StartClickFromIdleCountsInTwoBarsFromTheFirstBeat) {
    MetronomeModel& m = make();
    m.startClick(2);
    play(0.01);
    // A fresh start stands on a bar line at quarter 0, so two bars of four quarters put the
    // downbeat at 8.
    EXPECT_EQ(click->signal()->downbeatQuarter().value(), 8);
    EXPECT_GT(click->signal()->downbeat().value(), 0u);
}

TEST_F(Metronome, StartClickWhileClickingArmsABarLineAtLeastAQuarterSecondAhead) {
    MetronomeModel& m = make();
    m.toggle();
    play(1.9);  // quarter 3.8 at 120: the bar line at 4 lies only 0.1 s ahead
    m.startClick(0);
    play(0.01);
    // The line at 4 is nearer than runningArmLead (0.25 s), so the next one is armed: 8 lies 4.2
    // quarters, or 2.1 s, ahead. Zero bars adds nothing to that.
    EXPECT_EQ(click->signal()->downbeatQuarter().value(), 8);
    EXPECT_TRUE(m.isPlaying());
}

TEST_F(Metronome, StoppingDisarmsAPendingCountIn) {
    MetronomeModel& m = make();
    m.startClick(1);
    // Stopped before anything is rendered, so the armed downbeat is still waiting when the click
    // starts again.
    m.stop();
    m.toggle();
    play(0.5);
    // Half a second doesn't reach the bar line at quarter 4, but an armed downbeat shows in the
    // signal well before it sounds, as the two-bar count-in above does after 10 ms.
    EXPECT_EQ(click->signal()->downbeat().value(), 0u) << "nothing was armed any more";
}

// The device opens in the background: the press comes back at once, and a device that
// cannot open stops the transport again and says so.
TEST_F(Metronome, AFailedStartStopsTheTransportAgainAndSaysWhy) {
    // No sound server answers in the tests: the device engine cannot start.
    qputenv("PULSE_SERVER", "unix:/nonexistent/cadrillo-test");
    // Made directly rather than by make(), since a null engine gives the model one on a real
    // device, the only kind whose opening can fail here.
    MetronomeModel m(defaults, nullptr, clock);
    Spy failed(m, &MetronomeModel::startFailed);
    m.toggle();
    ASSERT_TRUE(runUntil([&] { return failed.count() > 0; }, 10s));
    ASSERT_TRUE(m.errorMessage());
    EXPECT_TRUE(m.errorMessage()->startsWith("The click couldn't start: "));
    EXPECT_FALSE(m.isPlaying());
    EXPECT_FALSE(m.engine().isRunning);
    EXPECT_FALSE(m.engine().engineIsRunning());

    // The parts' transport alone: the metronome says nothing of it, its users do.
    m.setErrorMessage(std::nullopt);
    m.start(QuarterNotes(0));
    // The transport counts as playing from the call on; the failure is only heard later, once
    // runUntil lets the main thread's events through.
    EXPECT_TRUE(m.partsPlaying());
    // The spy's count runs on from the first failure, so the second one is awaited as more than 1.
    ASSERT_TRUE(runUntil([&] { return failed.count() > 1; }, 10s));
    EXPECT_FALSE(m.partsPlaying());
    EXPECT_FALSE(m.errorMessage());
    qunsetenv("PULSE_SERVER");
}

TEST_F(Metronome, SettingsAreClampedSavedOnceAndEqualOnesDoNothing) {
    MetronomeModel& m = make();
    Spy changed(m, &MetronomeModel::settingsChanged);

    MetronomeSettings fast = m.settings();
    fast.bpm = MeterBPM(1000);
    m.setSettings(fast);
    EXPECT_EQ(m.settings().bpm, MeterBPM(400));
    EXPECT_EQ(defaults.writes[std::string(MetronomeModel::settingsKey)], 1);
    EXPECT_EQ(*stored().find("bpm")->asNumber(), 400);
    EXPECT_EQ(defaults.data(MetronomeModel::settingsKey)->find('\n'), std::string::npos)
        << "compact";
    EXPECT_EQ(changed.count(), 1);

    m.setSettings(m.settings());
    // Clamping comes before the comparison: 1000 becomes 400, which equals the current tempo.
    // Compared unclamped, it would be saved and announced again.
    m.setSettings(fast);  // clamps to what is there
    EXPECT_EQ(defaults.writes[std::string(MetronomeModel::settingsKey)], 1);
    EXPECT_EQ(changed.count(), 1);

    MetronomeSettings accented = m.settings();
    accented.accents = {BeatAccent::mute, BeatAccent::accent};
    // No beats in a bar is invalid and falls back to four-four, while the two accents are kept as
    // given, not filled up to four.
    accented.timeSignature = TimeSignature{0, 4};
    m.setSettings(accented);
    EXPECT_EQ(m.settings().timeSignature, TimeSignature::fourFour);
    EXPECT_EQ(m.settings().accents, accented.accents);
}

TEST_F(Metronome, AStoredTempoThatIsTextLoadsAsTheDefaultAndTheRestAsStored) {
    defaults.setData(MetronomeModel::settingsKey,
                     R"({"bpm":"fast","timeSignature":{"beats":7,"unit":8},"subdivision":)"
                     R"("triplets","accents":["accent","mute"],"countInBars":2,)"
                     R"("clickWhileRecording":true,"sound":"wood","volume":0.5,"muted":true})");
    // Made only after the store is filled, since the constructor is what reads the settings.
    MetronomeModel& m = make();
    MetronomeSettings expected;
    expected.bpm = MeterBPM(120);
    expected.timeSignature = TimeSignature{7, 8};
    expected.subdivision = Subdivision::triplets;
    expected.accents = {BeatAccent::accent, BeatAccent::mute};
    expected.countInBars = 2;
    expected.clickWhileRecording = true;
    expected.sound = ClickSound::wood;
    expected.volume = 0.5;
    expected.muted = true;
    EXPECT_EQ(m.settings(), expected);
    // The single write is the test's own setData above; loading adds none, even with a field
    // replaced by its default.
    EXPECT_EQ(defaults.writes[std::string(MetronomeModel::settingsKey)], 1) << "not saved";
}

TEST_F(Metronome, TapsSetTheTempoFromTheSecondAndJudgeFromTheThird) {
    MetronomeModel& m = make();
    MetronomeSettings slow = m.settings();
    // Away from the default of 120, so that the 120 tapped below can only come from the taps.
    slow.bpm = MeterBPM(90);
    m.setSettings(slow);

    m.tap();
    EXPECT_EQ(m.settings().bpm, MeterBPM(90)) << "one tap is no tempo";
    clock->advance(500ms);
    m.tap();
    // One interval of 500 ms gives 60 / 0.5 = 120, but steadiness needs a second interval to
    // compare it with.
    EXPECT_EQ(m.settings().bpm, MeterBPM(120));
    EXPECT_FALSE(m.tapSteadiness());
    clock->advance(500ms);
    m.tap();
    EXPECT_EQ(m.tapSteadiness(), TapTempo::Steadiness::steady);

    clock->advance(3s);
    m.tap();
    EXPECT_FALSE(m.tapSteadiness()) << "a long pause starts over";
    // Taken as an interval, the 3 s pause would mean 20 a minute; the tap begins a new run instead
    // and leaves the tempo alone.
    EXPECT_EQ(m.settings().bpm, MeterBPM(120));
    clock->advance(250ms);
    m.tap();
    // 60 / 0.25 = 240 comes from the new run only; the earlier 500 ms intervals would have pulled
    // it down.
    EXPECT_EQ(m.settings().bpm, MeterBPM(240));
}

TEST_F(Metronome, AdoptingASongTakesItsTempoOrKeepsItPendingWhileTheClickPlays) {
    MetronomeModel& m = make();
    Spy pending(m, &MetronomeModel::pendingSongChanged);
    const UUID id = UUID::random();
    SongMeta song;
    song.bpm = MeterBPM(96);
    song.timeSignature = TimeSignature{3, 4};
    song.subdivision = Subdivision::eighths;
    song.accents = {BeatAccent::accent, BeatAccent::normal, BeatAccent::mute};

    SongMeta noTempo;
    m.adoptSong(id, noTempo);
    EXPECT_EQ(pending.count(), 1) << "every assignment is announced";
    EXPECT_EQ(m.settings(), MetronomeSettings());

    m.toggle();
    m.adoptSong(id, song);
    ASSERT_TRUE(m.pendingSong());
    EXPECT_EQ(m.pendingSong()->id, id);
    EXPECT_EQ(m.settings().bpm, MeterBPM(120)) << "the running click is left alone";

    // A song without a tempo still replaces the selection, so the song that was waiting is dropped
    // and has to be adopted again below.
    m.adoptSong(id, noTempo);
    EXPECT_FALSE(m.pendingSong());
    m.adoptSong(id, song);
    m.switchToPendingSong();
    EXPECT_FALSE(m.pendingSong());
    EXPECT_TRUE(m.settings().matches(song));

    // The click still plays here, yet a song that already matches the settings has nothing to wait
    // for. The count is compared relatively, as the assignments above were announced too.
    const int before = pending.count();
    m.adoptSong(id, song);  // matches: only cleared
    EXPECT_EQ(pending.count(), before + 1);
    EXPECT_FALSE(m.pendingSong());

    m.toggle();
    SongMeta other = song;
    other.bpm = MeterBPM(500);
    m.adoptSong(id, other);
    EXPECT_FALSE(m.pendingSong()) << "idle: taken at once";
    // A song's tempo passes the same clamp as any other change, so 500 becomes 400, and it is
    // saved that way.
    EXPECT_EQ(m.settings().bpm, MeterBPM(400));
    EXPECT_EQ(*stored().find("bpm")->asNumber(), 400);
}

// Parts playing on the transport keep their own song's tempo as a playing click does; the
// song selected meanwhile is taken over once they stop, unless the user's click still plays
// (then it waits as any pending song does).
TEST_F(Metronome, ASongSelectedWhilePartsPlayWaitsUntilTheyStop) {
    enum class Step { parts, click, adopt, stopParts, stopClick };
    struct Case {
        const char* what;
        std::vector<Step> steps;
        int bpmAfter;
        bool pendingAfter;
    };
    // Only parts that played without the click hand the song over, giving 96. Once the click has
    // joined, the song stays pending even if the click stops before the parts do.
    const Case cases[] = {
        {"parts alone", {Step::parts, Step::adopt, Step::stopParts}, 96, false},
        {"the click joined after the selection",
         {Step::parts, Step::adopt, Step::click, Step::stopParts},
         120,
         true},
        {"the click joined, then stopped before the parts",
         {Step::parts, Step::adopt, Step::click, Step::stopClick, Step::stopParts},
         120,
         true},
        {"parts over the click",
         {Step::click, Step::parts, Step::adopt, Step::stopParts},
         120,
         true},
    };
    const UUID id = UUID::random();
    SongMeta song;
    song.bpm = MeterBPM(96);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        MetronomeModel& m = make();
        // The store outlives each model, so the 96 taken over in the first case would otherwise be
        // loaded by the next.
        m.setSettings(MetronomeSettings());  // 120 a minute
        for (const Step step : c.steps) {
            switch (step) {
                case Step::parts:
                    m.start(QuarterNotes(0));
                    break;
                case Step::click:
                    m.toggle();
                    break;
                case Step::adopt:
                    m.adoptSong(id, song);
                    EXPECT_EQ(m.settings().bpm, MeterBPM(120)) << "the playing parts' tempo";
                    ASSERT_TRUE(m.pendingSong());
                    break;
                case Step::stopParts:
                    m.stopParts();
                    break;
                case Step::stopClick:
                    m.stop();
                    break;
            }
        }
        EXPECT_EQ(m.settings().bpm, MeterBPM(c.bpmAfter));
        EXPECT_EQ(m.pendingSong().has_value(), c.pendingAfter);
        // The cases that end with the click still on are brought to idle before the next make()
        // replaces the model.
        if (m.isPlaying()) m.toggle();
    }
}

}  // namespace
}  // namespace cadrillo
