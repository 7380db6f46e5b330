#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <stdexcept>
#include <string>
#include <tuple>
#include <vector>

#include "core/library/Parallel.h"

namespace cadrillo {
namespace {

// Every way of spreading work: each index once, whatever the count, also from inside a call.
TEST(Parallel, EveryIndexRunsOnceAlsoInsideAnotherCall) {
    using Spread = std::function<void(std::size_t, const std::function<void(std::size_t)>&)>;
    const std::vector<std::pair<std::string, Spread>> ways{
        {"kept threads", [](std::size_t n, const auto& w) { Parallel::forEachIndex(n, w); }},
        {"every core", [](std::size_t n, const auto& w) { Parallel::forEachOnCores(n, w); }},
        {"reading", [](std::size_t n, const auto& w) { Parallel::forEachReading(n, w); }},
    };
    for (const auto& [name, spread] : ways)
        for (const std::size_t count : {0u, 1u, 7u, 1000u}) {
            SCOPED_TRACE(name + " over " + std::to_string(count));
            std::vector<std::atomic<int>> runs(count);
            std::vector<std::atomic<int>> inner(count);
            spread(count, [&](std::size_t i) {
                ++runs[i];
                spread(3, [&](std::size_t) { ++inner[i]; });
            });
            for (std::size_t i = 0; i < count; ++i) {
                EXPECT_EQ(runs[i].load(), 1) << i;
                EXPECT_EQ(inner[i].load(), 3) << i;
            }
        }
}

// Per-thread things are indexed by the worker: never two calls at once under one index,
// and no index past the workers asked for.
TEST(Parallel, AWorkerIndexBelongsToOneThreadAtATime) {
    for (const std::size_t workers : {1u, 2u, 64u}) {
        SCOPED_TRACE(workers);
        std::vector<std::atomic<int>> busy(workers);
        std::atomic<bool> clash = false, beyond = false;
        Parallel::forEachOnCores(500, workers, [&](std::size_t, std::size_t worker) {
            if (worker >= workers) {
                beyond = true;
                return;
            }
            if (++busy[worker] != 1) clash = true;
            volatile double spin = 0;
            for (int k = 0; k < 2000; ++k)
                spin = spin + k;
            --busy[worker];
        });
        EXPECT_FALSE(clash.load());
        EXPECT_FALSE(beyond.load());
    }
}

// The first error comes back to the caller once the calls under way have ended, and a thread
// that has met an error starts no further call. How far other threads get before they see
// the error depends on the machine's load, so only what holds on any machine is asserted.
TEST(Parallel, AnErrorReachesTheCaller) {
    // On one thread the calls after the failing one are never made.
    std::atomic<int> ran = 0;
    try {
        Parallel::forEachOnCores(100'000, 1, [&](std::size_t i, std::size_t) {
            ++ran;
            if (i == 3) throw std::runtime_error("the fourth");
        });
        ADD_FAILURE() << "no error came back";
    } catch (const std::runtime_error& error) {
        EXPECT_STREQ(error.what(), "the fourth");
    }
    EXPECT_EQ(ran.load(), 4);

    // On several threads, where every call fails, each thread makes one call at most and the
    // caller gets one of the errors.
    using Spread = std::function<void(std::size_t, const std::function<void(std::size_t)>&)>;
    const std::vector<std::tuple<std::string, Spread, std::size_t>> ways{
        {"kept threads", [](std::size_t n, const auto& w) { Parallel::forEachIndex(n, w); },
         Parallel::threadCount()},
        {"every core", [](std::size_t n, const auto& w) { Parallel::forEachOnCores(n, w); },
         Parallel::coreCount()},
        {"reading", [](std::size_t n, const auto& w) { Parallel::forEachReading(n, w); },
         Parallel::readerCount()},
    };
    for (const auto& [name, spread, threads] : ways) {
        SCOPED_TRACE(name);
        ran = 0;
        try {
            spread(100'000, [&](std::size_t i) {
                ++ran;
                throw std::runtime_error("call " + std::to_string(i));
            });
            ADD_FAILURE() << "no error came back";
        } catch (const std::runtime_error& error) {
            EXPECT_EQ(std::string(error.what()).rfind("call ", 0), 0u) << error.what();
        }
        EXPECT_GE(ran.load(), 1);
        EXPECT_LE(static_cast<std::size_t>(ran.load()), threads);
    }
}

}  // namespace
}  // namespace cadrillo
