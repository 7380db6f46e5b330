// Following a whole band take that is split into stems first by the application's split
// model: the split makes no chord worse than the whole take names it.

#include <gtest/gtest.h>

#include <cstdio>
#include <map>

#include "app/analysis/tests/FollowSplitFixture.h"
#include "app/testing/FollowSongs.h"

namespace cadrillo {
namespace {

using FollowSplitFirst = testsupport::FollowSplitTest;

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

TEST_F(FollowSplitFirst, TriadsStayTriadsAndNoWorseThanOnTheWholeTake) {
    // No chord shapes: the chords are named from what is heard alone.
    const double bpm = 120;
    const auto band = testsupport::renderBand(dir / "band.wav", bpm, 8);
    std::map<bool, std::vector<ChordSpan>> followed;
    for (const bool split : {false, true}) {
        const std::string name = split ? "split.wav" : "whole.wav";
        const Take take = add(name);
        fs::copy_file(band, song().takesFolder() / name, fs::copy_options::overwrite_existing);
        following->follow(take, song(), split);
        runFollow();
        EXPECT_EQ(following->followMessage(), std::nullopt);
        followed[split] = stored(take.id).chordTimeline.value_or(std::vector<ChordSpan>{});
    }
    const double whole = testsupport::rightShare(followed[false], bpm, 0, 8 * 2.0);
    const double split = testsupport::rightShare(followed[true], bpm, 0, 8 * 2.0);
    std::printf("Chords right without shapes: whole take %.1f %%, split first %.1f %%\n",
                100 * whole, 100 * split);
    EXPECT_GE(split, whole) << testsupport::spansText(followed[true]);
    // The band plays triads for eight bars; what rings on after them is no chord of its.
    for (const auto& span : followed[true]) {
        if (span.start >= Seconds(8 * 2.0)) continue;
        EXPECT_EQ(span.chord.find('7'), std::string::npos)
            << testsupport::spansText(followed[true]);
    }
}

}  // namespace
}  // namespace cadrillo
