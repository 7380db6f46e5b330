/*
 * Keeps a process-wide register of running work that a quit may abandon. Each Hold enters its stop
 * source on construction and leaves on destruction; callOff signals those entered and sets a flag
 * that stops later ones as they arrive. waitForTheRest then compares the pools' active threads
 * with the holds on pool threads, and returns when nothing else is active.
 */
#include "app/base/DispensableWork.h"

#include <QThread>
#include <QThreadPool>

#include <chrono>
#include <map>
#include <mutex>
#include <string_view>
#include <thread>
#include <typeinfo>

namespace cadrillo::DispensableWork {

namespace {

struct Held {
    std::stop_source stop;
    bool onPool = false;
};

struct State {
    std::mutex mutex;
    std::map<unsigned long, Held> holds;
    unsigned long next = 0;
    bool calledOff = false;
};

State& state() {
    // Never deleted, so a Hold that ends during static destruction still finds a live mutex.
    static auto* made = new State;
    return *made;
}

// A QThreadPool's threads are of its own thread class, which has no name of its own.
bool onPoolThread() {
    const QThread* thread = QThread::currentThread();
    // Searches for a part of the name because typeid names are implementation-defined and may
    // carry mangling around the class name.
    return thread && std::string_view(typeid(*thread).name()).find("QThreadPoolThread") !=
                         std::string_view::npos;
}

}  // namespace

Hold::Hold(std::stop_source stop) {
    State& all = state();
    const bool pooled = onPoolThread();
    bool stopNow = false;
    {
        // The flag is read and the entry made under one lock, so a Hold either sees the quit or is
        // in the map callOff copies; none slips between.
        const std::lock_guard lock(all.mutex);
        id_ = all.next++;
        stopNow = all.calledOff;
        all.holds.emplace(id_, Held{stop, pooled});
    }
    if (stopNow) stop.request_stop();
}

Hold::~Hold() {
    State& all = state();
    const std::lock_guard lock(all.mutex);
    all.holds.erase(id_);
}

void callOff() {
    State& all = state();
    std::map<unsigned long, Held> held;
    {
        const std::lock_guard lock(all.mutex);
        all.calledOff = true;
        // Copies share their stop state, so stopping a copy stops the work. The requests go out
        // unlocked because stop callbacks run inside request_stop, and one that destroyed a Hold
        // would need this mutex.
        held = all.holds;
    }
    for (auto& [id, hold] : held)
        hold.stop.request_stop();
}

void resume() {
    State& all = state();
    const std::lock_guard lock(all.mutex);
    all.calledOff = false;
}

bool calledOff() {
    State& all = state();
    const std::lock_guard lock(all.mutex);
    return all.calledOff;
}

int running() {
    State& all = state();
    const std::lock_guard lock(all.mutex);
    return static_cast<int>(all.holds.size());
}

int runningOnPools() {
    State& all = state();
    const std::lock_guard lock(all.mutex);
    int count = 0;
    for (const auto& [id, hold] : all.holds)
        count += hold.onPool ? 1 : 0;
    return count;
}

void waitForTheRest(const std::vector<QThreadPool*>& pools) {
    const int held = runningOnPools();
    // With 4 of 4 threads held and 2 tasks queued, the limit becomes 8 and both can start. Every
    // pool gets the full count because a hold doesn't record its pool.
    for (QThreadPool* pool : pools)
        pool->setMaxThreadCount(pool->maxThreadCount() + held);
    for (;;) {
        int active = 0;
        for (const QThreadPool* pool : pools)
            active += pool->activeThreadCount();
        // Threads are compared with holds, which relies on a pool thread keeping at most one Hold
        // at a time.
        if (active <= runningOnPools()) return;
        // Only at the end of the process, when nothing else is left to do.
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
}

}  // namespace cadrillo::DispensableWork
