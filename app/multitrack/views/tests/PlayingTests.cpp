/*
 * Plays a session through a private sound server and checks how the timeline follows: a ruler
 * click sets the start or restarts playback, and the view scrolls on in blocks as the playhead
 * passes them. Playback runs in real time on another thread, so the test waits for conditions with
 * a time limit. Scroll animations are moved to their end by hand.
 */
#include <QPropertyAnimation>
#include <QScrollBar>

#include "app/multitrack/views/tests/DAWViewFixture.h"
#include "core/testing/PrivatePulseAudio.h"
#include "platform/audio/AudioDevices.h"

namespace cadrillo::testsupport {
namespace {

using PlayingTest = DAWViewTest;

TEST_F(PlayingTest, RulerClicksRestartPlaybackAndFollowKeepsThePlayheadInView) {
    PrivatePulseAudio server;
    // The output must be chosen before playback opens it.
    defaults->setData(AudioOutputDevice::choiceKey, PrivatePulseAudio::firstSink);
    createOutside("Mix");
    show(1300);
    ASSERT_TRUE(waitFor([&] { return daw().session().has_value(); }));
    ops().addLane(DAWLaneKind::instrument);
    idle();
    // A region up to quarter 140, so the timeline is long enough to follow.
    DAWClipFields fields;
    fields.start = QuarterNotes(120);
    fields.length = QuarterNotes(20);
    const UUID clip = daw().session()->clips.at(0).id;
    // The edit runs later from the queue and holds clip and fields by reference, so both must
    // outlive the wait below.
    daw().editQueue().enqueue(
        [&] { return daw().editQueue().apply({DAWEdit::setClip(clip, fields)}, "Set"); });
    idle();
    QScrollBar* scroller = section->lanes()->scroller()->horizontalScrollBar();
    QPropertyAnimation* follow = timeline().followAnimation();

    // Stopped, a ruler click only moves the start.
    QTest::mouseClick(&timeline(), Qt::LeftButton, {}, QPoint(40, 10));
    // A quarter is 26 points wide: 40 / 26 is 1.54, which goes to the nearest beat, 2.
    EXPECT_EQ(daw().transport().startAt(), QuarterNotes(2));
    EXPECT_FALSE(daw().transport().isPlaying());

    daw().transport().setStartAt(QuarterNotes(70));
    ASSERT_TRUE(daw().transport().play(std::nullopt, QuarterNotes(70)));
    // The output opens on the engine's own thread: the playhead moves once it plays.
    ASSERT_TRUE(QTest::qWaitFor([&] { return follow->endValue().toInt() == 1664; }, 5000));
    EXPECT_EQ(follow->duration(), 250);
    follow->setCurrentTime(250);
    EXPECT_EQ(scroller->value(), 1664);

    // Playing, a ruler click restarts playback at the beat under it.
    QTest::mouseClick(&timeline(), Qt::LeftButton, {}, QPoint(95 * 26 + 5, 10));
    EXPECT_EQ(daw().transport().startAt(), QuarterNotes(95));
    ASSERT_TRUE(QTest::qWaitFor([&] { return ops().playhead() >= QuarterNotes(95); }, 5000));
    EXPECT_TRUE(daw().transport().isPlaying());
    ASSERT_TRUE(QTest::qWaitFor([&] { return follow->endValue().toInt() == 2496; }, 10000))
        << "passing quarter 96 scrolls on one block";
    follow->setCurrentTime(250);
    EXPECT_EQ(scroller->value(), 2496);
    idle();
    // Counted after the idle wait, so that repaints from the scroll are already done.
    const std::int64_t paints = timeline().fullPaints();
    const int line = timeline().playheadLine()->x();
    ASSERT_TRUE(QTest::qWaitFor([&] { return timeline().playheadLine()->x() > line + 10; }, 5000));
    idle();
    EXPECT_EQ(timeline().fullPaints(), paints) << "only the playhead is drawn on each frame";

    daw().transport().stop();
    idle();
    EXPECT_FALSE(timeline().followAnimation()->state() == QAbstractAnimation::Running &&
                 follow->endValue().toInt() != 2496);
}

}  // namespace
}  // namespace cadrillo::testsupport
