#pragma once

// One value waiting for the render thread, and one handed back from it.
//
// The control side stores a value under the lock, blocking; the render side only tries
// the lock, and when it gets a waiting value it swaps what it needs out of it. What it
// swapped in (the state it replaced) stays in the slot, so that memory is freed on the
// control side at its next call, never on the render thread. Swapping the standard
// containers neither allocates nor frees, and a default T must own no memory.

#include <mutex>
#include <utility>

namespace cadrillo {

template <class T>
class PendingSlot {
  public:
    // Control side. Replaces a value still waiting; `carry` (replacement, replaced) may move
    // parts of the replaced one into the new one first.
    template <class Carry>
    void put(T value, Carry&& carry) {
        T released;
        {
            std::lock_guard lock(mutex_);
            if (waiting_) carry(value, pending_);
            std::swap(pending_, value);
            waiting_ = true;
            std::swap(retired_, released);
            handedBack_ = false;
        }
        // The replaced value and what the render side handed back die here, unlocked.
    }
    void put(T value) {
        put(std::move(value), [](T&, T&) {});
    }

    // Control side: frees what the render side handed back.
    void releaseHandedBack() {
        T released;
        std::lock_guard lock(mutex_);
        std::swap(retired_, released);
        handedBack_ = false;
    }

    // Control side: keeps the render side out while the lock lives, as a busy writer would.
    [[nodiscard]] std::unique_lock<std::mutex> hold() { return std::unique_lock(mutex_); }

    // Render side, never waits: when the lock is free and a value waits, runs
    // take(value), which swaps its parts into the render state. False when nothing was taken.
    template <class Take>
    bool tryTake(Take&& take) {
        std::unique_lock lock(mutex_, std::try_to_lock);
        if (!lock.owns_lock() || !waiting_ || handedBack_) return false;
        take(pending_);
        std::swap(pending_, retired_);
        waiting_ = false;
        handedBack_ = true;
        return true;
    }

  private:
    std::mutex mutex_;
    T pending_{};
    T retired_{};
    bool waiting_ = false;
    bool handedBack_ = false;
};

}  // namespace cadrillo
