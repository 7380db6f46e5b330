#pragma once

// Trusting what was read of a file or folder while its times are unchanged: a file
// system's clock moves in ticks, so a change made in the same tick as the one before it
// leaves the times as they were. What was changed so shortly before it was read is
// therefore never trusted on its times alone.

#include <ctime>

namespace cadrillo::FileTimes {

// How far the times a file system gives changes may lag behind the clock.
inline constexpr long long clockTickNanoseconds = 100'000'000;

inline struct timespec now() {
    struct timespec t {};
    ::clock_gettime(CLOCK_REALTIME, &t);
    return t;
}

// Whether the change time lies within a clock tick before the moment it was read.
inline bool isRecent(const struct timespec& changed, const struct timespec& readAt) {
    const long long lag =
        (static_cast<long long>(readAt.tv_sec) - changed.tv_sec) * 1'000'000'000LL +
        (readAt.tv_nsec - changed.tv_nsec);
    return lag < clockTickNanoseconds;
}

inline bool same(const struct timespec& a, const struct timespec& b) {
    return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
}

}  // namespace cadrillo::FileTimes
