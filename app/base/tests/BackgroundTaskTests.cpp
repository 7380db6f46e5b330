// Work done elsewhere answers the object that asked on the main thread, and no one once that
// object has gone: a page closed while its work runs is never called back.

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QObject>
#include <QThreadPool>

#include <atomic>
#include <exception>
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
    // What the work threw is what the asker hears.
    try {
        std::rethrow_exception(failure->error);
    } catch (const std::runtime_error& error) {
        EXPECT_STREQ(error.what(), "unreadable");
    } catch (...) {
        ADD_FAILURE() << "another exception";
    }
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

// An object whose steps count on it: a step that reached it once freed is a use of freed
// memory, which the sanitizers report.
class Asker : public QObject {
  public:
    explicit Asker(std::atomic<int>& reached) : reached_(reached) {}
    void step() {
        ++steps;
        ++reached_;
    }
    int steps = 0;

  private:
    std::atomic<int>& reached_;
};

// A worker thread posts to an asker that the main thread frees meanwhile: steps posted
// before the asker went reach it, none after, whether posted before or after it went
// (the guard is read on the main thread, never turned into a pointer on the worker).
TEST(MainThreadAnswer, AnAskerFreedWhileAWorkerPostsIsNeverReached) {
    std::atomic<int> reached{0};
    auto asker = std::make_unique<Asker>(reached);
    Asker* const raw = asker.get();
    const MainThreadAnswer answer(raw);
    std::promise<void> freed;
    std::shared_future<void> gone = freed.get_future().share();
    std::atomic<int> posted{0};
    std::thread worker([&, answer, gone] {
        for (int i = 0; i < 50; ++i) {
            answer.post([raw] { raw->step(); });
            ++posted;
        }
        // Posting on while the main thread frees the asker, then once it surely has.
        while (gone.wait_for(std::chrono::seconds(0)) != std::future_status::ready)
            answer.post([raw] { raw->step(); });
        for (int i = 0; i < 50; ++i)
            answer.post([raw] { raw->step(); });
    });
    ASSERT_TRUE(testsupport::runUntil([&] { return raw->steps >= 50; }, std::chrono::seconds(20)));
    EXPECT_EQ(posted.load(), 50);
    // What was posted meanwhile is dropped with the asker.
    QCoreApplication::sendPostedEvents();
    const int before = reached.load();
    asker.reset();
    freed.set_value();
    worker.join();
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
    EXPECT_EQ(reached.load(), before) << "a step reached the freed asker";
}

// Work that throws while its asker is gone is dropped like any answer; one whose asker
// stays hears the exception.
TEST(BackgroundTask, AFailureOfWorkWhoseAskerWentIsDroppedAndOneWhoseAskerStaysIsHeard) {
    QThreadPool pool;
    std::promise<void> gate;
    std::shared_future<void> opened = gate.get_future().share();
    auto gone = std::make_unique<QObject>();
    QObject stays;
    int heardByGone = 0;
    std::exception_ptr heard;
    const auto failing = [opened]() -> int {
        opened.wait();
        throw std::runtime_error("no room on the disk");
    };
    runInBackground(pool, gone.get(), TaskPriority::userInitiated, failing,
                    [&](Outcome<int>) { ++heardByGone; });
    runInBackground(pool, &stays, TaskPriority::userInitiated, failing,
                    [&](Outcome<int> outcome) { heard = outcome.error; });
    gone.reset();
    gate.set_value();
    ASSERT_TRUE(testsupport::runUntil([&] { return heard != nullptr; }, std::chrono::seconds(20)));
    pool.waitForDone();
    QCoreApplication::sendPostedEvents();
    EXPECT_EQ(heardByGone, 0);
    EXPECT_THROW(std::rethrow_exception(heard), std::runtime_error);
}

}  // namespace
}  // namespace cadrillo
