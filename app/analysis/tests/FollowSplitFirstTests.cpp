// Following a whole band take that is split into stems first by the application's split
// model: the chords are heard on the Other stem with the Bass stem beside it.

#include <gtest/gtest.h>

#include <cstdio>

#include "app/analysis/FollowSplitting.h"
#include "app/analysis/StemSplitModel.h"
#include "app/audio/tests/FollowFixture.h"
#include "app/audio/tests/FollowSongs.h"

namespace cadrillo {
namespace {

class FollowSplitFirst : public testsupport::FollowTest {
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

    std::unique_ptr<StemSplitModel> stems;
};

TEST_F(FollowSplitFirst, TheChordsOfABandTakeAreHeardOnItsStems) {
    const double bpm = 120;
    const auto band = testsupport::renderBand(dir / "band.wav", bpm, 8);
    writeSongText(LibraryLayout::chordShapesFileName, "- C\n- Am\n- F\n- G\n- Em\n- Dm\n");
    const Take take = add("band.wav");
    fs::copy_file(band, song().takesFolder() / "band.wav", fs::copy_options::overwrite_existing);

    following->follow(take, song(), true);
    ASSERT_TRUE(following->followJob());
    EXPECT_EQ(following->followJob()->stage, "Splitting before following");
    runFollow();
    EXPECT_EQ(following->followMessage(), std::nullopt);

    std::vector<StemPart> parts;
    for (const auto& stem : song().takes())
        if (stem.stemOf == take.id && stem.stemPart) parts.push_back(*stem.stemPart);
    EXPECT_EQ(parts.size(), 3u) << "drums, bass and other";
    const auto spans = stored(take.id).chordTimeline.value_or(std::vector<ChordSpan>{});
    const double share = testsupport::rightShare(spans, bpm, 0, 8 * 2.0);
    std::printf("Chords right %.1f %% of the time, split first\n", 100 * share);
    EXPECT_GE(share, 0.85) << testsupport::spansText(spans);
}

}  // namespace
}  // namespace cadrillo
