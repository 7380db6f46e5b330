#pragma once

// Two channels of frames handed from one producer thread to one consumer thread without
// a lock. The capacity is fixed at creation; neither side allocates afterwards.

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <vector>

namespace cadrillo {

class StereoRing {
  public:
    explicit StereoRing(std::size_t capacityFrames)
        : left_(capacityFrames), right_(capacityFrames), capacity_(capacityFrames) {}

    std::size_t capacity() const { return capacity_; }

    // Producer side.
    std::size_t writable() const {
        return capacity_ -
               (head_.load(std::memory_order_relaxed) - tail_.load(std::memory_order_acquire));
    }
    // Writes at most `writable()` frames; returns how many it wrote.
    std::size_t write(const float* left, const float* right, std::size_t frames) {
        const std::size_t head = head_.load(std::memory_order_relaxed);
        const std::size_t n = std::min(frames, writable());
        for (std::size_t i = 0; i < n; ++i) {
            const std::size_t at = (head + i) % capacity_;
            left_[at] = left[i];
            right_[at] = right[i];
        }
        head_.store(head + n, std::memory_order_release);
        return n;
    }

    // Consumer side.
    std::size_t readable() const {
        return head_.load(std::memory_order_acquire) - tail_.load(std::memory_order_relaxed);
    }
    // Adds `gain` × up to `frames` frames into the two outputs; returns how many it read.
    std::size_t readAdding(float* left, float* right, std::size_t frames, float gain) {
        const std::size_t tail = tail_.load(std::memory_order_relaxed);
        const std::size_t n = std::min(frames, readable());
        for (std::size_t i = 0; i < n; ++i) {
            const std::size_t at = (tail + i) % capacity_;
            left[i] += gain * left_[at];
            right[i] += gain * right_[at];
        }
        tail_.store(tail + n, std::memory_order_release);
        return n;
    }
    // Drops up to `frames` frames; returns how many it dropped.
    std::size_t skip(std::size_t frames) {
        const std::size_t tail = tail_.load(std::memory_order_relaxed);
        const std::size_t n = std::min(frames, readable());
        tail_.store(tail + n, std::memory_order_release);
        return n;
    }

  private:
    std::vector<float> left_;
    std::vector<float> right_;
    const std::size_t capacity_;
    // Frames written and read since creation; their difference is the fill.
    std::atomic<std::size_t> head_{0};
    std::atomic<std::size_t> tail_{0};
};

}  // namespace cadrillo
