// Work that writes nothing is called off at a quit and is not waited for: what else the
// pools run is.

#include <gtest/gtest.h>

#include <QThreadPool>

#include <atomic>
#include <future>
#include <thread>

#include "app/base/DispensableWork.h"

namespace cadrillo {
namespace {

struct Resumed {
    ~Resumed() { DispensableWork::resume(); }
};

// Held work is asked to stop at the quit, and held work begun after it at once; only
// holds on a pool's threads are counted as the pool's.
TEST(DispensableWork, AQuitCallsOffHeldWorkAndLaterWorkAtOnce) {
    const Resumed resumed;
    std::stop_source before;
    std::promise<void> entered;
    std::promise<void> release;
    std::thread own([&] {
        const DispensableWork::Hold hold(before);
        entered.set_value();
        release.get_future().wait();
    });
    entered.get_future().wait();
    EXPECT_EQ(DispensableWork::running(), 1);
    EXPECT_EQ(DispensableWork::runningOnPools(), 0) << "a thread of its own";
    DispensableWork::callOff();
    EXPECT_TRUE(before.stop_requested());
    std::stop_source after;
    {
        const DispensableWork::Hold late(after);
        EXPECT_TRUE(after.stop_requested());
    }
    release.set_value();
    own.join();
    EXPECT_EQ(DispensableWork::running(), 0);

    DispensableWork::resume();
    std::stop_source again;
    const DispensableWork::Hold next(again);
    EXPECT_FALSE(again.stop_requested()) << "another application's work goes on";
}

// The wait at the end is for the pool's other work, begun or queued, never for held work.
TEST(DispensableWork, TheEndWaitsForThePoolsOtherWorkOnly) {
    QThreadPool pool;
    pool.setMaxThreadCount(1);
    std::promise<void> heldEntered;
    std::promise<void> letHeldGo;
    std::shared_future<void> heldGoes = letHeldGo.get_future().share();
    pool.start([&] {
        const DispensableWork::Hold hold;
        heldEntered.set_value();
        heldGoes.wait();
    });
    heldEntered.get_future().wait();
    EXPECT_EQ(DispensableWork::runningOnPools(), 1);
    // Queued behind the held work on the pool's one thread: it must still run.
    std::promise<void> letOtherGo;
    std::shared_future<void> otherGoes = letOtherGo.get_future().share();
    std::atomic<bool> otherBegun = false;
    std::atomic<bool> otherDone = false;
    pool.start([&] {
        otherBegun = true;
        otherGoes.wait();
        otherDone = true;
    });
    std::atomic<bool> waited = false;
    std::thread end([&] {
        DispensableWork::waitForTheRest({&pool});
        waited = true;
    });
    while (!otherBegun)
        std::this_thread::yield();
    EXPECT_FALSE(waited) << "the other work still runs";
    letOtherGo.set_value();
    end.join();
    EXPECT_TRUE(otherDone);
    EXPECT_EQ(DispensableWork::runningOnPools(), 1) << "left running";
    letHeldGo.set_value();
    pool.waitForDone();
}

}  // namespace
}  // namespace cadrillo
