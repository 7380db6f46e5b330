// The lane headers and the add-lane menu in the application main() builds: on the song
// page's multitrack area, "M" mutes the lane in "session.json", a drag on the pan knob
// stores the pan as one step, and the menu under the headers adds a lane.

#include <QAbstractButton>
#include <QMenu>
#include <QTest>
#include <QTimer>

#include "app/entry/tests/MultitrackAppFixture.h"
#include "app/multitrack/views/DAWAddLaneMenu.h"
#include "app/multitrack/views/DAWLaneHeader.h"
#include "app/multitrack/views/DAWLanes.h"
#include "app/multitrack/views/DAWPanKnob.h"

using namespace cadrillo;

namespace {

using LaneHeadersApp = testsupport::MultitrackAppTest;

TEST_F(LaneHeadersApp, HeadersMuteAndPanAndTheMenuAddsALane) {
    showSongWithSession();
    ASSERT_EQ(area->lanes()->headers().size(), 1u);
    DAWLaneHeader* header = area->lanes()->headers()[0];
    ASSERT_TRUE(header->isVisible());

    QTest::mouseClick(header->muteToggle(), Qt::LeftButton);
    for (int round = 0; round < 20 && !files().readSession().lanes[0].muted; ++round)
        pump();
    EXPECT_TRUE(files().readSession().lanes[0].muted);

    DAWPanKnob* knob = header->panKnob();
    const QPoint centre = knob->rect().center();
    QTest::mousePress(knob, Qt::LeftButton, {}, centre);
    QTest::mouseMove(knob, centre + QPoint(1, 0));
    QTest::mouseMove(knob, centre + QPoint(-25, 0));
    QTest::mouseRelease(knob, Qt::LeftButton, {}, centre + QPoint(-25, 0));
    for (int round = 0; round < 20 && files().readSession().lanes[0].pan == 0; ++round)
        pump();
    EXPECT_EQ(files().readSession().lanes[0].pan, -0.25);
    EXPECT_EQ(area->model()->editQueue().undoStack().back().name, "Change Pan");

    DAWAddLaneMenu* menu = area->lanes()->addLaneMenu();
    ASSERT_TRUE(menu->isVisible());
    bool chosen = false;
    QTimer::singleShot(0, [&] {
        auto* open = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        if (!open) return;
        for (QAction* action : open->actions())
            if (action->text() == "Drummer") {
                QTest::mouseClick(open, Qt::LeftButton, {}, open->actionGeometry(action).center());
                chosen = true;
                return;
            }
        open->close();
    });
    QTest::mouseClick(menu, Qt::LeftButton);
    ASSERT_TRUE(chosen);
    for (int round = 0; round < 50 && area->lanes()->headers().size() < 2; ++round)
        pump();
    ASSERT_EQ(files().readSession().lanes.size(), 2u);
    EXPECT_EQ(files().readSession().lanes[1].kind, DAWLaneKind::drummer);
    EXPECT_EQ(area->lanes()->headers().size(), 2u);
}

}  // namespace
