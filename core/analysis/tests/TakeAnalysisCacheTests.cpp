// The take analysis cache is a convenience: an entry that another program keeps locked
// reads as none instead of keeping the caller waiting, and one an earlier analysis made
// reads as none so that the take is analysed again.

#include <gtest/gtest.h>

#include "core/analysis/TakeAnalysisCache.h"
#include "core/library/tests/OtherProcessLock.h"
#include "core/testing/TempDir.h"

namespace cadrillo {
namespace {

using testsupport::TempDir;

// A take's file and the cache of its analysis.
class TakeAnalysisCacheTest : public testing::Test {
  protected:
    void SetUp() override { testsupport::writeFile(take, "audio"); }

    TempDir dir;
    const std::filesystem::path take = dir / "take.wav";
    const TakeAnalysisCache cache{dir / "cache"};
    const UUID id = UUID::random();
};

TEST_F(TakeAnalysisCacheTest, AnEntryLockedElsewhereReadsAsNone) {
    cache.save(TakeAnalysis{}, id, take);
    ASSERT_TRUE(cache.load(id, take));

    testsupport::OtherProcessLock lock(cache.fileFor(id), F_WRLCK);
    EXPECT_FALSE(cache.load(id, take));
    lock.releaseLock();
    EXPECT_TRUE(cache.load(id, take));
}

TEST_F(TakeAnalysisCacheTest, AnEntryMadeByAnEarlierAnalysisReadsAsNone) {
    // A tempo found before the analysis changed would be shown as it was found then.
    TakeAnalysis earlier;
    earlier.formatVersion = TakeAnalysis::currentFormatVersion - 1;
    cache.save(earlier, id, take);
    EXPECT_FALSE(cache.load(id, take));
    cache.save(TakeAnalysis{}, id, take);
    EXPECT_TRUE(cache.load(id, take));
}

}  // namespace
}  // namespace cadrillo
