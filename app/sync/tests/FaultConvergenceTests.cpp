// Two computers syncing through a proxy that breaks replies: connections dropped before
// and after the service acted, 500s, bodies cut short and damaged, the "missing" and
// commit replies more often than the rest. Every seeded run ends with both libraries the
// same within a bounded number of passes, and no edit lost.

#include <gtest/gtest.h>

#include <mutex>
#include <random>

#include <fmt/format.h>

#include "app/sync/tests/SyncDevices.h"
#include "core/cloud/CloudError.h"
#include "core/testing/TestNames.h"

namespace cadrillo {
namespace {

using testsupport::SyncDevice;

// Stands between a sync client and the service, breaking requests as its seed says.
class FaultyProxy final : public SyncTransport {
  public:
    FaultyProxy(std::shared_ptr<const SyncTransport> service, std::uint32_t seed)
        : service_(std::move(service)), random_(seed) {}

    CloudReply send(const std::string& method, const std::string& path,
                    const std::optional<std::string>& body,
                    const std::optional<std::string>& contentType,
                    std::stop_token stop) const override {
        const bool targeted =
            path.starts_with("api/sync/missing") || path.starts_with("api/sync/commit");
        const int fault = roll(targeted ? 30 : 12);
        if (fault == dropBefore) throw CloudError::unreachable();
        if (fault == unavailableBefore) return {R"({"error":"unavailable"})", 500};
        CloudReply reply = service_->send(method, path, body, contentType, std::move(stop));
        std::lock_guard lock(mutex_);
        ++faults_[fault];
        switch (fault) {
            case dropAfter:
                throw CloudError::unreachable();
            case unavailableAfter:
                return {"", 500};
            case cutShort:
                reply.body.resize(reply.body.empty() ? 0 : random_() % reply.body.size());
                break;
            case damaged:
                for (int i = 0; i < 3 && !reply.body.empty(); ++i)
                    reply.body[random_() % reply.body.size()] = '\xFF';
                break;
            default:
                break;
        }
        return reply;
    }

    int faults() const {
        std::lock_guard lock(mutex_);
        int n = 0;
        for (const auto& [kind, count] : faults_)
            if (kind != none) n += count;
        return n;
    }

  private:
    enum Fault {
        none,
        dropBefore,
        unavailableBefore,
        dropAfter,
        unavailableAfter,
        cutShort,
        damaged
    };

    // A fault with the given chance in percent, spread over the kinds.
    int roll(int percent) const {
        std::lock_guard lock(mutex_);
        if (static_cast<int>(random_() % 100) >= percent) return none;
        const int kind = 1 + static_cast<int>(random_() % 6);
        if (kind == dropBefore || kind == unavailableBefore) ++faults_[kind];
        return kind;
    }

    std::shared_ptr<const SyncTransport> service_;
    mutable std::mutex mutex_;
    mutable std::mt19937 random_;
    mutable std::map<int, int> faults_;
};

// One seeded run on a service of its own.
class FaultConvergenceTest : public testsupport::SyncDevicesTest,
                             public ::testing::WithParamInterface<std::uint32_t> {
  protected:
    // A device whose requests go through a proxy of its own.
    SyncDevice faultyDevice(const std::string& name, std::shared_ptr<FaultyProxy> proxy) {
        SyncDevice d = device(name);
        d.sync = std::make_unique<AppSync>(
            Library(d.root, nullptr, std::chrono::seconds(2)), std::string(testsupport::accountID),
            SyncClient(std::move(proxy)), d.hooks(), d.name,
            [this] { return Date(std::chrono::seconds(clockSeconds.load())); });
        return d;
    }
};

TEST_P(FaultConvergenceTest, ConvergesWithinBoundedPassesAndLosesNoEdit) {
    constexpr int rounds = 4;
    constexpr int passBound = 60;
    {
        const std::uint32_t seed = GetParam();
        const std::string run = "Run " + std::to_string(seed) + ".cwpr/";
        auto proxyA = std::make_shared<FaultyProxy>(transport, seed * 2);
        auto proxyB = std::make_shared<FaultyProxy>(transport, seed * 2 + 1);
        SyncDevice a = faultyDevice("A" + std::to_string(seed), proxyA);
        SyncDevice b = faultyDevice("B" + std::to_string(seed), proxyB);

        // What each device wrote last, by path: the edits that must arrive on both.
        std::map<std::string, std::string> expected;
        const auto put = [&](SyncDevice& d, const std::string& path, const std::string& bytes) {
            d.put(path, bytes);
            expected[path] = bytes;
        };
        for (int round = 0; round < rounds; ++round) {
            for (SyncDevice* d : {&a, &b}) {
                const std::string song = run + d->name + " " + std::to_string(round) + ".cwso/";
                // Every song an id of its own: one id in two folders reads as a move.
                const int number = static_cast<int>(seed) * 100 + (d == &a ? 0 : 10) + round;
                put(*d, song + "song.json",
                    fmt::format(R"({{"id":"6F9619FF-8B86-D011-B42D-00C04FC9{:04X}","title":"{}"}})",
                                number, d->name));
                put(*d, song + "lyrics.md", "new song of " + d->name + "\n");
                const std::string own = run + d->name + ".cwso/lyrics.md";
                std::string lines;
                for (int r = 0; r <= round; ++r)
                    lines += "round " + std::to_string(r) + "\n";
                put(*d, own, lines);
            }
            sync(a);
            sync(b);
            // Waits after failed uploads have run out by the next pass.
            clockSeconds += 4000;
        }

        int passes = 0;
        bool converged = false;
        while (!converged && passes < passBound) {
            const SyncStatusInfo infoA = sync(a);
            const SyncStatusInfo infoB = sync(b);
            passes += 2;
            clockSeconds += 4000;
            bool all = infoA.phase == SyncPhase::idle && infoB.phase == SyncPhase::idle;
            for (const auto& [path, bytes] : expected)
                all = all && a.has(path) && b.has(path) && a.get(path) == bytes &&
                      b.get(path) == bytes;
            converged =
                all && a.tree() == b.tree() && infoA.refused.empty() && infoB.refused.empty();
        }
        EXPECT_TRUE(converged) << "not the same after " << passes << " passes";
        EXPECT_GT(proxyA->faults() + proxyB->faults(), 10);
        // Nothing else appeared but versions kept in ".history" by merges whose common
        // version a lost reply took away: no conflict copies of edits that never met.
        for (const auto& [path, hash] : a.tree()) {
            if (path.find("/.history/") == std::string::npos) {
                EXPECT_TRUE(expected.contains(path)) << path;
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Seeds, FaultConvergenceTest, ::testing::Values(1u, 2u, 3u, 4u, 5u));

}  // namespace
}  // namespace cadrillo
