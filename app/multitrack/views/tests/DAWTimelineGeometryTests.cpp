/*
 * Checks the arithmetic that turns quarter notes, lanes and meters into points on the timeline,
 * and pointer positions back into beats, lanes and drags. Two helpers build small sessions and
 * clips, and no window is needed. The expected numbers rest on 26 points a quarter and on lanes 61
 * points high, the first starting at 24.
 */
#include <gtest/gtest.h>

#include "app/multitrack/views/DAWTimelineGeometry.h"

namespace cadrillo {
namespace {

namespace G = DAWTimelineGeometry;

DAWSession sessionIn(TimeSignature meter, std::vector<DAWClip> clips = {}) {
    DAWSession session(UUID::random(), "Mix", QuarterBPM(120), meter);
    session.lanes.emplace_back(UUID::random(), DAWLaneKind::instrument, "Keys",
                               InstrumentPreset::grandPiano, 0, false, false);
    // clipAt gives a clip a random lane id, so the clips are put on the one lane this session has.
    for (auto& clip : clips)
        clip.lane = session.lanes[0].id;
    session.clips = std::move(clips);
    return session;
}

DAWClip clipAt(double start, double length, std::int64_t loops = 1) {
    return DAWClip(UUID::random(), UUID::random(), QuarterNotes(start), QuarterNotes(length),
                   QuarterNotes(0), loops, 0, "a.mid", std::nullopt);
}

TEST(DAWTimelineGeometry, ShownLengthIsWholeBarsAtLeastEightAndFourMore) {
    struct Case {
        TimeSignature meter;
        std::vector<DAWClip> clips;
        double quarters;
        double width;
        std::int64_t anchors;
    };
    // The end is rounded up to whole bars, held to at least 8, then 4 bars are added: a region
    // from 29 to 33 reaches into bar 9, and 13 bars of 4 quarters are 52. Anchors come one for
    // each started block of 32 quarters, so 136 needs 5.
    const Case cases[] = {
        {TimeSignature(4, 4), {}, 48, 1248, 2},
        {TimeSignature(4, 4), {clipAt(29, 4)}, 52, 1352, 2},
        {TimeSignature(6, 8), {clipAt(21, 4)}, 39, 1014, 2},
        {TimeSignature(4, 4), {clipAt(0, 4, 30)}, 136, 3536, 5},
        // A meter of 0 beats or a 0 unit counts as 1.
        {TimeSignature(0, 0), {}, 48, 1248, 2},
    };
    for (const auto& c : cases) {
        const auto session = sessionIn(c.meter, c.clips);
        const QuarterNotes shown = G::shownQuarters(session);
        EXPECT_DOUBLE_EQ(shown.value(), c.quarters);
        EXPECT_DOUBLE_EQ(G::timelineWidth(shown), c.width);
        EXPECT_EQ(G::anchorCount(shown), c.anchors);
    }
}

TEST(DAWTimelineGeometry, RegionsSpanEveryRepeatAndAreAtLeastSixPointsWide) {
    struct Case {
        double start, length;
        std::int64_t loops, lane;
        QRectF frame;
    };
    // Three passes of 4 quarters are 12 * 26 = 312 points. A length of 0.1 would be 2.6 points and
    // is widened to 6. Lane 2 starts at 24 + 2 * 61, with the region 8 below that.
    const Case cases[] = {
        {0, 4, 3, 0, QRectF(0, 32, 312, 44)},
        {2, 0.1, 1, 0, QRectF(52, 32, 6, 44)},
        {4, 4, 1, 2, QRectF(104, 24 + 122 + 8, 104, 44)},
    };
    for (const auto& c : cases)
        EXPECT_EQ(G::regionFrame(clipAt(c.start, c.length, c.loops), c.lane), c.frame);
}

TEST(DAWTimelineGeometry, APressPicksTheDragFromTheFirstPass) {
    // A region at 0, 4 quarters looped twice: 208 points on screen, 104 a pass.
    auto session = sessionIn(TimeSignature(4, 4), {clipAt(0, 4, 2)});
    const DAWClip clip = session.clips[0];
    const double top = G::laneTop(0) + G::regionTop;
    struct Case {
        double x, below;
        DAWClipDrag::Kind kind;
    };
    // x 150 lies in the second pass, where the height decides: 10 below the top loops, 30 trims. x
    // 100 is 4 points before the end of the first pass and already counts as its right edge.
    const Case cases[] = {
        {150, 10, DAWClipDrag::Kind::loop}, {150, 30, DAWClipDrag::Kind::trimRight},
        {50, 20, DAWClipDrag::Kind::move},  {4, 20, DAWClipDrag::Kind::trimLeft},
        {100, 10, DAWClipDrag::Kind::loop},
    };
    for (const auto& c : cases)
        EXPECT_EQ(G::pressKind(session, clip, c.x, top + c.below), c.kind) << c.x << " " << c.below;
    // 13 points wide: only moves, wherever it is pressed.
    session = sessionIn(TimeSignature(4, 4), {clipAt(0, 0.5)});
    for (const double x : {1.0, 6.0, 12.0})
        EXPECT_EQ(G::pressKind(session, session.clips[0], x, top + 5), DAWClipDrag::Kind::move);
}

TEST(DAWTimelineGeometry, RulerClicksLandOnTheNearestBeat) {
    struct Case {
        double x;
        TimeSignature meter;
        double quarters;
    };
    // 40 points are 1.54 quarters: the nearest beat is 2 in 4/4 but 1.5 in 6/8, whose beats are
    // half a quarter. A click left of the start is held at 0.
    const Case cases[] = {
        {40, TimeSignature(4, 4), 2},
        {12, TimeSignature(4, 4), 0},
        {40, TimeSignature(6, 8), 1.5},
        {-30, TimeSignature(4, 4), 0},
    };
    for (const auto& c : cases)
        EXPECT_DOUBLE_EQ(G::rulerPosition(c.x, c.meter).value(), c.quarters) << c.x;
}

TEST(DAWTimelineGeometry, FollowKeyIsTheBlockOfThirtyTwoQuartersWhilePlaying) {
    struct Case {
        bool playing;
        double at;
        std::int64_t key;
        double scroll;
    };
    // 70 / 32 rounds down to block 2, which scrolls to 2 * 32 * 26 = 1664. Stopped, the key is -1
    // and there is no scroll to check.
    const Case cases[] = {
        {false, 70, -1, 0},
        {true, 70, 2, 1664},
        {true, 96.01, 3, 2496},
        {true, 31.99, 0, 0},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(G::followKey(c.playing, QuarterNotes(c.at)), c.key);
        if (c.key >= 0) {
            EXPECT_DOUBLE_EQ(G::followScroll(c.key), c.scroll);
        }
    }
}

TEST(DAWTimelineGeometry, CrossLaneShiftAndLaneUnderThePointer) {
    auto session = sessionIn(TimeSignature(4, 4), {clipAt(0, 4)});
    for (int i = 0; i < 2; ++i)
        session.lanes.emplace_back(UUID::random(), DAWLaneKind::instrument, "More",
                                   InstrumentPreset::grandPiano, 0, false, false);
    DAWClipFields fields;
    // No lane in the fields, or one the session does not have, means no shift; two lanes down is 2
    // * 61 = 122.
    EXPECT_EQ(G::crossLaneShift(session, session.clips[0], fields), 0);
    fields.lane = session.lanes[2].id;
    EXPECT_EQ(G::crossLaneShift(session, session.clips[0], fields), 122);
    fields.lane = UUID::random();
    EXPECT_EQ(G::crossLaneShift(session, session.clips[0], fields), 0);

    EXPECT_EQ(G::laneAt(10, 3), std::nullopt);
    // A lane includes its top edge but not its bottom one: 24 is lane 0, while 24 + 3 * 61 is
    // already past the last of three.
    EXPECT_EQ(G::laneAt(24, 3), 0);
    EXPECT_EQ(G::laneAt(24 + 61, 3), 1);
    EXPECT_EQ(G::laneAt(24 + 3 * 61, 3), std::nullopt);
}

TEST(DAWTimelineGeometry, WaveformsTakeOneColumnPerDevicePixel) {
    // Width times pixel ratio, held between 1 and 16384: 20000 * 2 would be 40000.
    EXPECT_EQ(G::waveColumns(104, 2), 208);
    EXPECT_EQ(G::waveColumns(104, 1), 104);
    EXPECT_EQ(G::waveColumns(0.3, 1), 1);
    EXPECT_EQ(G::waveColumns(20'000, 2), 16'384);
}

}  // namespace
}  // namespace cadrillo
