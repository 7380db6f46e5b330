/*
 * Tests the tuner on fake time, where the clock moves only when a test advances it and `settle`
 * brings back the pool's results. Tests that need no input of their own put the takes in a phase
 * other than idle and write sines into the feed. Those that start an engine run against a private
 * sound server, which they can hold back, freeze or leave out.
 */
#include <gtest/gtest.h>

#include "app/tuner/tests/TunerFixture.h"
#include "core/testing/PrivatePulseAudio.h"

namespace cadrillo {
namespace {

using namespace std::chrono_literals;
using testsupport::PrivatePulseAudio;

using Tuner = testsupport::TunerTest;

TEST_F(Tuner, TheReferenceIsRoundedKeptInRangeAndSavedAsADouble) {
    struct Case {
        double set;
        double shown;
    };
    auto& model = makeTuner();
    EXPECT_EQ(model.reference(), 440);
    // No case shows the same value as the one before it, so each one saves. With 440.4 first,
    // nothing would be written, as the model already stands at 440.
    for (const auto& c : std::vector<Case>{{414, 415}, {470, 466}, {440.4, 440}, {441.5, 442}}) {
        model.setReference(c.set);
        EXPECT_EQ(model.reference(), c.shown) << c.set;
        EXPECT_EQ(defaults->data(TunerModel::referenceKey),
                  QByteArray::number(c.shown).toStdString());
    }
    // With the key gone, a needless save would show. The model is at 442, and 441.6 rounds to 442
    // as well.
    defaults->remove(TunerModel::referenceKey);
    int notices = 0;
    QObject::connect(&model, &TunerModel::referenceChanged, [&] { ++notices; });
    model.setReference(442);
    model.setReference(441.6);
    EXPECT_EQ(notices, 0);
    EXPECT_FALSE(defaults->data(TunerModel::referenceKey)) << "the same value saves nothing";
}

TEST_F(Tuner, AStoredReferenceIsTakenOnlyInRange) {
    // The constructor is what reads the key, so each row makes a new model. 415 is the lower bound
    // itself, and 466.5 lies just past the upper one.
    for (const auto& [stored, shown] : std::vector<std::pair<std::string, double>>{
             {"500", 440}, {"442", 442}, {"415", 415}, {"fast", 440}, {"466.5", 440}}) {
        defaults->setData(TunerModel::referenceKey, stored);
        EXPECT_EQ(makeTuner().reference(), shown) << stored;
    }
}

// With the recorder owning the input, the tuner listens to what its tap writes.
TEST_F(Tuner, ReadsTheFeedWhileARecordingRunsAndStartsNoEngineOfItsOwn) {
    // Set before opening, because `open` takes its first step at once and would start an engine if
    // the takes were idle.
    takes->setPhase(TakesModel::Phase::recording);
    auto& model = makeTuner();
    model.open();
    EXPECT_FALSE(model.engineIsRunning());
    // One sample short of the window: 48000 * 0.22 = 10560. The single sample written next
    // completes it.
    writeSine(440, 10559);
    step();
    EXPECT_EQ(model.listener().smoother.recent.size(), 0u) << "a window is 0.22 s";
    writeSine(440, 1);
    step();
    ASSERT_TRUE(model.reading());
    // 69 is the MIDI number of the A at 440 Hz.
    EXPECT_EQ(model.reading()->note, 69);
    EXPECT_NEAR(model.reading()->frequency, 440, 0.5);
    EXPECT_FALSE(model.engineIsRunning());
    EXPECT_FALSE(model.noSound());
}

TEST_F(Tuner, OpeningAndClosingTwiceChangeNothingAndAResultAfterReopeningIsDropped) {
    takes->setPhase(TakesModel::Phase::recording);
    auto& model = makeTuner();
    model.open();
    int notices = 0;
    // Connected after the first opening, so the count covers just the repeated calls.
    QObject::connect(&model, &TunerModel::isOpenChanged, [&] { ++notices; });
    model.open();
    EXPECT_EQ(notices, 0);
    EXPECT_EQ(clock->pendingCount(), 1u) << "one loop";

    writeSine(440, 12000);
    // Advanced without `settle`, so the result is still to come when the tuner closes and reopens.
    clock->advance(TunerModel::stepInterval);  // an analysis starts
    model.close();
    model.close();
    EXPECT_EQ(notices, 1);
    EXPECT_EQ(clock->pendingCount(), 0u);
    model.open();
    settle();
    EXPECT_FALSE(model.reading()) << "the earlier opening's result is dropped";
    EXPECT_EQ(model.listener().smoother.recent.size(), 0u);

    // A reading here also shows that the dropped result let go of `detecting_`; otherwise this
    // step would start no analysis.
    writeSine(440, 12000);
    step();
    EXPECT_TRUE(model.reading());
    model.close();
    EXPECT_FALSE(model.reading());
    writeSine(440, 100);
    EXPECT_EQ(feed.counts().received, 0) << "a closed tuner's feed takes nothing";
}

TEST_F(Tuner, HidingTheApplicationClosesTheTuner) {
    takes->setPhase(TakesModel::Phase::saving);
    auto& model = makeTuner();
    model.open();
    // Called directly, so the event filter and its check of the windows are not part of this test.
    model.applicationDidHide();
    EXPECT_FALSE(model.isOpen());
    EXPECT_EQ(clock->pendingCount(), 0u);
}

TEST_F(Tuner, ARefusedMicrophoneStopsEverythingUntilTheNextOpening) {
    auto& model = makeTuner();
    bool answer = false;
    model.requestMicrophoneAccess = [&] { return answer; };
    model.open();
    EXPECT_TRUE(model.micRefused());
    EXPECT_EQ(clock->pendingCount(), 0u) << "no loop runs";
    EXPECT_FALSE(model.engineIsRunning());
    model.close();
    EXPECT_TRUE(model.micRefused()) << "kept until the next answer";
    answer = true;
    // Keeps the second opening from starting an engine, as only the answer is tested.
    takes->setPhase(TakesModel::Phase::recording);
    model.open();
    EXPECT_FALSE(model.micRefused());
}

// No sound server at all: the input cannot start.
class TunerWithoutServer : public Tuner {
  protected:
    void SetUp() override {
        Tuner::SetUp();
        leaveNoServer();
    }
};

TEST_F(TunerWithoutServer, MarksTheMicrophoneUnavailableAtOnceAndTriesAgainASecondLater) {
    auto& model = makeTuner();
    model.open();
    // The input opens on the pool, with no time passing.
    settle();
    // The first try is made by `open` itself, so the failure shows before the clock has moved.
    EXPECT_TRUE(model.micUnavailable());
    EXPECT_EQ(model.unavailable(), TunerModel::Unavailable::noSoundServer);
    EXPECT_FALSE(model.engineIsRunning());

    // The server is there from now on, so the delay is all that holds the next try back.
    PrivatePulseAudio server;
    // Covers 50 to 950 ms, 19 steps without a try. The step after the loop reaches 1000 ms, when
    // the try is due.
    for (auto passed = TunerModel::stepInterval; passed < TunerModel::retryDelay;
         passed += TunerModel::stepInterval) {
        step();
        ASSERT_FALSE(model.engineIsRunning()) << "tried again after " << passed.count() << " ms";
    }
    step();
    EXPECT_TRUE(model.engineIsRunning());
    EXPECT_FALSE(model.micUnavailable());
    model.close();
    EXPECT_FALSE(model.engineIsRunning());
}

class TunerWithServer : public Tuner {
  protected:
    // Built with the fixture, before `SetUp`, and destroyed after `TearDown` has let the tuner go.
    PrivatePulseAudio server;
};

TEST_F(TunerWithServer, TheOwnEngineStopsAtTheStepAfterTheTakesLeaveIdleAndComesBack) {
    auto& model = makeTuner();
    model.open();
    settle();
    ASSERT_TRUE(model.engineIsRunning());
    for (auto phase : {TakesModel::Phase::countingIn, TakesModel::Phase::recording}) {
        // On the second pass this brings back the engine the first one lost. No start has failed,
        // so there is no delay to wait out.
        takes->setPhase(TakesModel::Phase::idle);
        step();
        ASSERT_TRUE(model.engineIsRunning());
        // The tuner isn't told of a phase; it asks at its next tick, so the engine outlives the
        // change until then.
        takes->setPhase(phase);
        EXPECT_TRUE(model.engineIsRunning()) << "until the next step";
        step();
        EXPECT_FALSE(model.engineIsRunning());
    }
    takes->setPhase(TakesModel::Phase::idle);
    step();
    EXPECT_TRUE(model.engineIsRunning());
}

// A sound server that hangs holds the input's opening on the pool, never the window:
// opening the tuner returns, and the engine comes in once the server answers again.
TEST_F(TunerWithServer, OpensItsInputOnThePoolWhileTheSoundServerHangs) {
    auto& model = makeTuner();
    // Frozen before opening: if the input opened on this thread, `open` would wait for the server
    // and the thaw below would not be reached.
    server.freeze();
    model.open();
    EXPECT_TRUE(model.isOpen());
    EXPECT_FALSE(model.engineIsRunning());
    server.thaw();
    // No time passes here: the engine is taken in when its start returns, not at a step.
    settle();
    EXPECT_TRUE(model.engineIsRunning());
    EXPECT_FALSE(model.micUnavailable());
}

}  // namespace
}  // namespace cadrillo
