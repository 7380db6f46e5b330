#pragma once

// The takes model's following with the application's split model as its splitter: a take
// without stems is split first, as the application does by default.

#include <memory>

#include "app/analysis/FollowSplitting.h"
#include "app/analysis/StemSplitModel.h"
#include "app/testing/FollowFixture.h"

namespace cadrillo::testsupport {

class FollowSplitTest : public FollowTest {
  protected:
    void SetUp() override {
        FollowTest::SetUp();
        stems = std::make_unique<StemSplitModel>(*model);
        stems->takes = takes.get();
        takes->stems = stems.get();
        following->splitter = FollowSplitting::through(*stems);
    }
    void TearDown() override {
        FollowTest::TearDown();
        stems.reset();
    }

    // Lets the beat searches started by a split end, moving time to each wait they start.
    void settleBeats() {
        for (int step = 0; step < 1000; ++step) {
            settle();
            if (takes->beats().findingBeats().empty()) return;
            clock->advanceToNext();
        }
        FAIL() << "the beat job did not end";
    }

    std::unique_ptr<StemSplitModel> stems;
};

}  // namespace cadrillo::testsupport
