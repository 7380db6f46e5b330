// The devices' questions over a private sound server, stopped as a hung one would be: one
// question in flight however many ask, its answer shared, the deadline answered with what
// was last known, and no asker reached once it has gone.

#include <gtest/gtest.h>

#include <QObject>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <future>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "app/audio/DeviceQuestions.h"
#include "app/base/ManualClock.h"
#include "app/testing/MainThreadEvents.h"
#include "core/testing/HungServer.h"
#include "core/testing/PrivatePulseAudio.h"

namespace cadrillo {
namespace {

using testsupport::HungServer;
using testsupport::PrivatePulseAudio;
using testsupport::runUntil;

constexpr std::chrono::seconds bound{20};

bool lists(const AudioDeviceList& devices, const std::string& uid) {
    return std::ranges::any_of(devices.outputs,
                               [&](const AudioOutputDevice& device) { return device.uid == uid; });
}

// What one asker heard, in order.
struct Heard {
    QObject asker;
    std::vector<AudioDeviceList> answers;

    DeviceQuestions::Answer answer() {
        return [this](const AudioDeviceList& devices) { answers.push_back(devices); };
    }
};

class DeviceQuestionsTest : public ::testing::Test {
  protected:
    PrivatePulseAudio server;
    std::shared_ptr<ManualClock> clock = std::make_shared<ManualClock>();
    std::atomic<int> reads{0};
    DeviceQuestions questions{clock, [this] {
                                  ++reads;
                                  return AudioDeviceList::read();
                              }};
};

TEST_F(DeviceQuestionsTest, AStoppedServerHoldsOneQuestionAndItsAskersHearWhatWasLastKnown) {
    Heard first;
    questions.ask(&first.asker, first.answer());
    ASSERT_TRUE(runUntil([&] { return !first.answers.empty(); }, bound));
    ASSERT_TRUE(lists(questions.lastKnown(), PrivatePulseAudio::firstSink));
    server.loadSink("late", "Late");

    HungServer hung(server, std::chrono::seconds(60));
    Heard page, other;
    questions.ask(&page.asker, page.answer());
    questions.ask(&other.asker, other.answer());
    EXPECT_TRUE(questions.isAsking());
    // Nothing is told before the deadline, however long the server takes.
    QCoreApplication::processEvents();
    EXPECT_TRUE(page.answers.empty() && other.answers.empty());
    clock->advance(DeviceQuestions::deadline);
    ASSERT_EQ(page.answers.size(), 1u);
    ASSERT_EQ(other.answers.size(), 1u);
    EXPECT_EQ(page.answers[0], first.answers[0]) << "what was last known";
    EXPECT_FALSE(lists(page.answers[0], "late"));

    EXPECT_TRUE(hung.thaw()) << "nothing here waited for the server";
    ASSERT_TRUE(runUntil([&] { return !questions.isAsking(); }, bound));
    ASSERT_EQ(page.answers.size(), 2u);
    ASSERT_EQ(other.answers.size(), 2u);
    EXPECT_TRUE(lists(page.answers[1], "late")) << "the answer, once in";
    EXPECT_EQ(other.answers[1], page.answers[1]);
    EXPECT_EQ(reads.load(), 2) << "the askers shared one question";
}

// An asker freed while its question hangs is never reached (the sanitizers see a use of
// freed memory otherwise); one that stays hears the answer.
TEST_F(DeviceQuestionsTest, AnAskerGoneWhileTheQuestionHangsIsNeverReached) {
    HungServer hung(server, std::chrono::seconds(60));
    int reachedGone = 0;
    auto gone = std::make_unique<QObject>();
    questions.ask(gone.get(), [&](const AudioDeviceList&) { ++reachedGone; });
    Heard stays;
    questions.ask(&stays.asker, stays.answer());
    gone.reset();
    clock->advance(DeviceQuestions::deadline);
    ASSERT_EQ(stays.answers.size(), 1u);
    EXPECT_EQ(stays.answers[0], AudioDeviceList{}) << "nothing known yet: the default alone";
    EXPECT_TRUE(hung.thaw());
    ASSERT_TRUE(runUntil([&] { return !questions.isAsking(); }, bound));
    EXPECT_EQ(reachedGone, 0);
    ASSERT_EQ(stays.answers.size(), 2u);
    EXPECT_TRUE(lists(stays.answers[1], PrivatePulseAudio::firstSink));
}

// A question that fails (a sound server that let its own bound pass) tells what was last
// known, at once: its askers are never left waiting, nor is what they knew lost.
TEST(DeviceQuestions, AFailedQuestionTellsWhatWasLastKnown) {
    auto clock = std::make_shared<ManualClock>();
    AudioDeviceList known;
    known.outputs.push_back(AudioOutputDevice{0, "speakers", "Speakers"});
    std::atomic<bool> fails{false};
    DeviceQuestions questions(clock, [&] {
        if (fails) throw AudioDeviceList::Unanswered();
        return known;
    });
    Heard heard;
    questions.ask(&heard.asker, heard.answer());
    ASSERT_TRUE(runUntil([&] { return heard.answers.size() == 1; }, bound));
    fails = true;
    questions.ask(&heard.asker, heard.answer());
    ASSERT_TRUE(runUntil([&] { return heard.answers.size() == 2; }, bound));
    EXPECT_EQ(heard.answers[1], known);
    EXPECT_EQ(questions.lastKnown(), known);
    EXPECT_EQ(clock->pendingCount(), 0u) << "the deadline goes with the answer";
}

}  // namespace
}  // namespace cadrillo
