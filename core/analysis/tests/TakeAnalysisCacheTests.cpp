// The take analysis cache is a convenience: an entry that another program keeps locked
// reads as none instead of keeping the caller waiting.

#include <gtest/gtest.h>

#include "core/analysis/TakeAnalysisCache.h"
#include "core/library/tests/OtherProcessLock.h"
#include "core/testing/TempDir.h"

namespace cadrillo {
namespace {

using testsupport::TempDir;

TEST(TakeAnalysisCache, AnEntryLockedElsewhereReadsAsNone) {
    TempDir dir;
    const auto take = dir / "take.wav";
    testsupport::writeFile(take, "audio");
    const TakeAnalysisCache cache(dir / "cache");
    const UUID id = UUID::random();
    TakeAnalysis analysis;
    cache.save(analysis, id, take);
    ASSERT_TRUE(cache.load(id, take));

    testsupport::OtherProcessLock lock(cache.fileFor(id), F_WRLCK);
    EXPECT_FALSE(cache.load(id, take));
    lock.releaseLock();
    EXPECT_TRUE(cache.load(id, take));
}

}  // namespace
}  // namespace cadrillo
