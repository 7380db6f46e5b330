// Pictures of the metronome's views for people to look at: the circle at rest, at the
// peak of a pulse and with its badge, and the panel with its settings open.

#include <QScrollArea>

#include "app/metronome/views/FrameTimeline.h"
#include "app/metronome/views/tests/MetronomeViewFixture.h"

namespace cadrillo {
namespace {

using namespace testsupport;

using Pictures = MetronomeViewTest;

TEST_F(Pictures, TheCircleAtRestAtAPeakAndWithTheBadge) {
    openWindow(300, 120);
    // The corner around the circle, drawn four times as dense.
    const auto corner = [this](const std::string& name) {
        const QRect around = circle->geometry().adjusted(-12, -6, 6, 12);
        QImage image(around.size() * 4, QImage::Format_ARGB32_Premultiplied);
        image.setDevicePixelRatio(4);
        image.fill(window->palette().window().color());
        window->render(&image, QPoint(), QRegion(around));
        image.save(QString::fromStdString(
            (fs::path(CADRILLO_BINARY_DIR) / "pictures" / (name + ".png")).string()));
        return image;
    };
    fs::create_directories(fs::path(CADRILLO_BINARY_DIR) / "pictures");
    const QImage rest = corner("circle-rest");

    metronome->toggle();
    play(0.01);
    clock->advance(circle->face()->timeline().interval());
    ASSERT_DOUBLE_EQ(circle->face()->level(), 1);
    const QImage peak = corner("circle-peak");
    EXPECT_NE(peak, rest);

    models->selection.setSelection(SidebarItem::song(songA));
    metronome->adoptSong(songA, model->snapshot().song(songA)->meta);
    metronome->toggle();
    const QImage badge = corner("circle-badge");
    EXPECT_NE(badge, rest);
}

TEST_F(Pictures, ThePanelWithItsSettingsOpen) {
    models->selection.setSelection(SidebarItem::song(songB));
    openWindow(700, 860);
    MetronomePanel& panel = openPanel();
    panel.setShowingMore(true);
    settleWidgets();
    savePicture(*window, "panel-settings");
    EXPECT_TRUE(panel.settingsScroll()->isVisible());
}

}  // namespace
}  // namespace cadrillo
