// Pooled work answers the object that asked on the main thread, and no one once that
// object has gone: a page closed while its work runs is never called back.

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QObject>
#include <QThreadPool>

#include <future>
#include <memory>
#include <optional>
#include <stdexcept>
#include <thread>

#include "app/base/BackgroundTask.h"
#include "app/testing/MainThreadEvents.h"

namespace cadrillo {
namespace {

TEST(BackgroundTask, TheAskerHearsTheOutcomeOrItsErrorOnTheMainThread) {
    QThreadPool pool;
    QObject asker;
    std::optional<Outcome<int>> value, failure;
    std::thread::id answeredOn;
    runInBackground(
        pool, &asker, TaskPriority::userInitiated, [] { return 7; },
        [&](Outcome<int> outcome) {
            answeredOn = std::this_thread::get_id();
            value = std::move(outcome);
        });
    runInBackground(
        pool, &asker, TaskPriority::userInitiated,
        []() -> int { throw std::runtime_error("unreadable"); },
        [&](Outcome<int> outcome) { failure = std::move(outcome); });
    ASSERT_TRUE(testsupport::runUntil([&] { return value && failure; }, std::chrono::seconds(20)));
    EXPECT_EQ(value->value, 7);
    EXPECT_EQ(answeredOn, std::this_thread::get_id());
    EXPECT_TRUE(failure->failed());
    EXPECT_FALSE(failure->value);
}

// The asker is freed while its work runs; the work's end must neither reach the freed object
// nor call back (the sanitizers see a use of freed memory otherwise).
TEST(BackgroundTask, AnAskerGoneBeforeTheWorkEndsIsNeverAnswered) {
    QThreadPool pool;
    auto asker = std::make_unique<QObject>();
    std::promise<void> gate;
    std::shared_future<void> opened = gate.get_future().share();
    bool answered = false;
    runInBackground(
        pool, asker.get(), TaskPriority::userInitiated,
        [opened] {
            opened.wait();
            return 1;
        },
        [&](Outcome<int>) { answered = true; });
    asker.reset();
    gate.set_value();
    pool.waitForDone();
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents();
    EXPECT_FALSE(answered);
    // The pool still answers those who remain.
    QObject remaining;
    bool heard = false;
    runInBackground(
        pool, &remaining, TaskPriority::userInitiated, [] { return 2; },
        [&](Outcome<int>) { heard = true; });
    EXPECT_TRUE(testsupport::runUntil([&] { return heard; }, std::chrono::seconds(20)));
}

}  // namespace
}  // namespace cadrillo
