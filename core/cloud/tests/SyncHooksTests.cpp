/*
 * Pins down the text key built from an account's plan and how sync status values start out,
 * compare and resolve from names.
 */
#include <gtest/gtest.h>

#include "core/cloud/SyncHooks.h"
#include "core/cloud/SyncStatusInfo.h"

namespace cadrillo {
namespace {

TEST(SyncHooks, ThePlanKeyIsUsedSlashLimitWithZeroForWhatIsAbsent) {
    EXPECT_EQ(SyncHooks::planKeyOf(std::nullopt), "0/0");
    CloudMe me;
    EXPECT_EQ(SyncHooks::planKeyOf(me), "0/0");
    me.plan = CloudMe::Plan{"free", 1200, std::nullopt, std::nullopt};
    EXPECT_EQ(SyncHooks::planKeyOf(me), "1200/0");
    // Above the 32-bit range, so a limit narrowed on its way into the key would show up here.
    me.plan->limit = 5'000'000'000;
    EXPECT_EQ(SyncHooks::planKeyOf(me), "1200/5000000000");
}

TEST(SyncStatusInfo, StartsOffAndComparesEveryField) {
    const SyncStatusInfo start;
    EXPECT_EQ(start.phase, SyncPhase::off);
    EXPECT_EQ(start, SyncStatusInfo{});
    SyncStatusInfo later = start;
    later.lastSyncedAt = Date(std::chrono::seconds(1));
    EXPECT_NE(later, start);
    SyncStatusInfo other = later;
    // One millisecond past the other date, so a comparison rounded to seconds would fail.
    other.lastSyncedAt = Date(std::chrono::milliseconds(1001));
    EXPECT_NE(later, other);
    EXPECT_EQ(enumFromName<SyncPhase>("signedOut"), SyncPhase::signedOut);
    EXPECT_FALSE(enumFromName<SyncPhase>("Syncing"));
}

}  // namespace
}  // namespace cadrillo
