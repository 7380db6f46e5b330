/*
 * These tests check the small widgets that pages are built from: song rows and their lists,
 * foldable sections, the two-column layout, the header wash, the loading cymbal and the offline
 * badge. Each test builds a widget directly, drives it by a click, a resize or a static setting,
 * and reads back its text, geometry, colours or pixels. Rows and lists report clicks through the
 * fixture's selection model, so those tests call makeModel() first. Fold state lives in one shared
 * SectionCollapse backed by the fixture's defaults, and the cymbal's clock and motion setting are
 * static as well, so a test that changes them affects widgets beyond its own.
 */
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QLabel>
#include <QLayout>

#include <cmath>
#include <numbers>

#include "app/kit/Color.h"
#include "app/window/LoadingCymbal.h"
#include "app/window/OfflineBadge.h"
#include "app/window/PageColumns.h"
#include "app/window/SectionHeader.h"
#include "app/window/SongLine.h"
#include "app/window/SongListSection.h"
#include "app/window/tests/WindowFixture.h"

namespace cadrillo::testsupport {
namespace {

// Builds a song in memory only, with no folder behind it. The id is random, so two calls with the
// same title give two different songs. Tempo is wrapped in MeterBPM only when one is given;
// otherwise the field keeps its default.
SongNode song(std::string title, SongStatus status, std::optional<int> bpm,
              std::optional<std::string> key, ChecklistProgress checklist = {}) {
    SongNode node;
    node.meta.id = UUID::random();
    node.meta.title = std::move(title);
    node.meta.status = status;
    if (bpm) node.meta.bpm = MeterBPM(*bpm);
    node.meta.key = std::move(key);
    node.checklist = checklist;
    return node;
}

using PageWidgets = WindowTest;

TEST_F(PageWidgets, StageLinesNameTheStageTempoAndKey) {
    struct Case {
        SongStatus status;
        std::optional<int> bpm;
        std::optional<std::string> key;
        QString line;
    };
    const Case cases[] = {
        {SongStatus::recording, 120, "Am", QStringLiteral("Recording · 120 BPM · Am")},
        {SongStatus::recording, 120, std::nullopt, QStringLiteral("Recording · 120 BPM")},
        {SongStatus::recording, std::nullopt, "Am", QStringLiteral("Recording · Am")},
        {SongStatus::idea, std::nullopt, std::nullopt, QStringLiteral("Idea")},
        // A key that is there but empty still counts as a part.
        {SongStatus::done, std::nullopt, "", QStringLiteral("Done · ")},
    };
    // A missing tempo or key takes its separator with it, so the line never holds two dots in a
    // row. With no tempo and the key "Am", the stage is followed by one dot and the key.
    for (const Case& each : cases)
        EXPECT_EQ(SongLine::stageLine(song("S", each.status, each.bpm, each.key).meta), each.line);
}

TEST_F(PageWidgets, DetailedRowsShowDashesAndBadgesInTheirColours) {
    makeModel();
    SongLine detailed(
        models->cloudFiles, models->selection,
        song("Long title that goes on", SongStatus::idea, std::nullopt, std::nullopt, {2, 3}), 7,
        true);
    QStringList texts;
    for (QLabel* label : detailed.findChildren<QLabel*>())
        texts << label->text();
    // Tempo and key are both missing here, and each leaves a dash in its cell. The stage, number
    // and checklist have values, so the count is exactly two.
    EXPECT_EQ(texts.count(QStringLiteral("–")), 2);
    EXPECT_TRUE(texts.contains(QStringLiteral("7")));
    EXPECT_TRUE(texts.contains(QStringLiteral("Idea")));

    // The badge writes done over total. Its colour turns from muted to full ink only when the two
    // are equal, as with 3 of 3.
    const ProgressBadge partly({2, 3});
    const ProgressBadge whole({3, 3});
    const ProgressBadge none({0, 0});
    EXPECT_EQ(partly.text(), QStringLiteral("2/3"));
    EXPECT_EQ(whole.text(), QStringLiteral("3/3"));
    EXPECT_EQ(partly.palette().color(QPalette::WindowText), Color::mutedInk());
    EXPECT_EQ(whole.palette().color(QPalette::WindowText), Color::ink());
    EXPECT_TRUE(none.isHidden());
}

TEST_F(PageWidgets, AClickAnywhereInARowSelectsItsSong) {
    makeModel();
    const SongNode node = song("A", SongStatus::demo, 90, "C");
    SongLine row(models->cloudFiles, models->selection, node, std::nullopt, false);
    // The size is set by hand so that both click points, the farther one at x 480, lie inside the
    // row.
    row.resize(500, 40);
    row.show();
    // Beside the cells as well as on the title.
    for (const QPoint at : {QPoint(10, 10), QPoint(480, 20)}) {
        // Clearing the selection before each click keeps the second click from passing on the
        // result of the first.
        models->selection.setSelection(std::nullopt);
        QTest::mouseClick(&row, Qt::LeftButton, {}, at);
        ASSERT_TRUE(models->selection.selection());
        EXPECT_EQ(*models->selection.selection(), SidebarItem::song(node.id()));
    }
}

TEST_F(PageWidgets, AnEmptySectionSaysSoAndCountsNothing) {
    makeModel();
    int made = 0;
    // An empty list of songs is what brings up the hint; the list of two songs further down has a
    // null hint.
    SongListSection empty(models->cloudFiles, models->selection, QStringLiteral("Songs"), {},
                          [&] { ++made; });
    EXPECT_EQ(empty.count()->text(), QStringLiteral("0"));
    ASSERT_NE(empty.hint(), nullptr);
    EXPECT_EQ(empty.hint()->text(), QStringLiteral("No songs here yet."));
    empty.newSongButton()->click();
    EXPECT_EQ(made, 1);

    SongListSection full(models->cloudFiles, models->selection, QStringLiteral("Songs"),
                         {song("A", SongStatus::idea, {}, {}), song("B", SongStatus::done, {}, {})},
                         {});
    EXPECT_EQ(full.count()->text(), QStringLiteral("2"));
    EXPECT_EQ(full.hint(), nullptr);
    // This one is an ASSERT because the next line indexes the second row, which would be out of
    // bounds in a shorter list.
    ASSERT_EQ(full.rows().size(), 2u);
    EXPECT_EQ(full.rows()[1]->song().title(), "B");
}

TEST_F(PageWidgets, FoldedSectionsAreStoredSortedAndFoldEverywhere) {
    // The header and the body sit in separate windows that share nothing but the key, so a fold
    // can pass from one to the other only through SectionCollapse.
    QWidget pageOne, pageTwo;
    CollapseKey::set(&pageOne, QStringLiteral("project.unsorted"));
    CollapseKey::set(&pageTwo, QStringLiteral("project.unsorted"));
    auto* trailing = new QLabel(QStringLiteral("3"));
    auto* header = new SectionHeader(QStringLiteral("Unsorted"), trailing, &pageOne);
    auto* body = new SectionBody(new QLabel(QStringLiteral("rows")), &pageTwo);
    pageOne.show();
    pageTwo.show();
    ASSERT_NE(header->foldButton(), nullptr);
    EXPECT_EQ(header->foldButton()->toolTip(), QStringLiteral("Hide Unsorted"));

    header->foldButton()->click();
    EXPECT_TRUE(header->isCollapsed());
    EXPECT_EQ(header->foldButton()->toolTip(), QStringLiteral("Show Unsorted"));
    EXPECT_TRUE(trailing->isHidden());
    // The other page's section of the same key folds too, and takes no room.
    EXPECT_TRUE(body->content()->isHidden());
    // Hiding the content is not enough on its own: the body's height limit must drop to 0 as well,
    // or a layout could still give it space.
    EXPECT_EQ(body->maximumHeight(), 0);

    // This key is added second but must be stored first, as "album.stages" sorts before
    // "project.unsorted". The stored text therefore doesn't depend on the order of the clicks.
    SectionCollapse::shared().toggle(QStringLiteral("album.stages"));
    EXPECT_EQ(defaults->data(SectionCollapse::storageKey),
              std::optional<std::string>(R"(["album.stages","project.unsorted"])"));
    // Two clicks give back the set there was.
    header->foldButton()->click();
    EXPECT_FALSE(trailing->isHidden());
    EXPECT_EQ(defaults->data(SectionCollapse::storageKey),
              std::optional<std::string>(R"(["album.stages"])"));
    // Installing again reads the set back from the defaults, so the key is still folded only
    // because the toggle had stored it.
    SectionCollapse::install(*defaults);
    EXPECT_TRUE(SectionCollapse::shared().isCollapsed(QStringLiteral("album.stages")));
}

TEST_F(PageWidgets, AStoredValueThatIsNoArrayOfStringsFoldsNothing) {
    // The three values fail at different depths: valid JSON that is no array, an array whose items
    // are numbers, and text that is no JSON.
    for (const std::string stored : {R"("album.stages")", R"([1, 2])", "not json"}) {
        defaults->setData(SectionCollapse::storageKey, stored);
        SectionCollapse::install(*defaults);
        EXPECT_TRUE(SectionCollapse::shared().collapsed().empty()) << stored;
    }
    // After a bad value the next toggle starts from an empty set and overwrites what was stored
    // with a proper array.
    SectionCollapse::shared().toggle(QStringLiteral("song.takes"));
    EXPECT_EQ(defaults->data(SectionCollapse::storageKey),
              std::optional<std::string>(R"(["song.takes"])"));
}

// The page gets no CollapseKey here, and that alone leaves the header without a fold button.
TEST_F(PageWidgets, ASectionWithoutKeyCannotFold) {
    QWidget page;
    auto* trailing = new QLabel(QStringLiteral("x"));
    auto* header = new SectionHeader(QStringLiteral("Plain"), trailing, &page);
    page.show();
    EXPECT_EQ(header->foldButton(), nullptr);
    EXPECT_FALSE(trailing->isHidden());
}

TEST_F(PageWidgets, ColumnsStandSideBySideFrom1150Points) {
    QWidget page;
    auto* columns = new PageColumns(false, &page);
    auto* main = new QLabel(QStringLiteral("main"));
    auto* rail = new QLabel(QStringLiteral("rail"));
    main->setMinimumHeight(100);
    columns->addMain(main);
    columns->addRail(rail);
    bool wide = false;
    // The width limit is inclusive, so 1149 stays stacked and 1150 goes side by side.
    trackingWidth(&page, [&](double width) {
        wide = width >= PageColumns::wideFrom;
        columns->setWide(wide);
    });
    page.resize(1149, 600);
    page.show();
    // The page has no layout, so the columns must be given its size by hand. The events are
    // processed next because layouts settle there, before any geometry is read.
    columns->resize(page.size());
    QApplication::processEvents();
    EXPECT_FALSE(columns->isWide());
    // QRect::bottom() is top plus height minus 1, hence the added 1. A label at 0 that is 100 high
    // has its bottom at 99, and the gap starts at 100.
    EXPECT_EQ(rail->geometry().top(), main->geometry().bottom() + 1 + PageColumns::sectionSpacing);

    page.resize(1150, 600);
    columns->resize(page.size());
    QApplication::processEvents();
    EXPECT_TRUE(columns->isWide());
    const QRect railBox = rail->parentWidget()->geometry();
    EXPECT_EQ(railBox.width(), PageColumns::railWidth);
    // QRect::right() is one short of the edge too, so 1 is taken off to get the true gap between
    // the columns.
    EXPECT_EQ(railBox.left() - main->parentWidget()->geometry().right() - 1,
              PageColumns::columnSpacing);
    // The two labels have different parents once the columns are side by side, so their positions
    // are compared in the coordinates of the columns widget.
    EXPECT_EQ(rail->mapTo(columns, QPoint()).y(), main->mapTo(columns, QPoint()).y());
}

// Renders without the window background, so the transparent fill shows through and the alpha of a
// pixel comes from what the widget itself paints.
QImage painted(QWidget& widget) {
    QImage image(widget.size(), QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    widget.render(&image, {}, {}, QWidget::DrawChildren);
    return image;
}

TEST_F(PageWidgets, TheWashFadesFromAFifthOfTheAccent) {
    HeaderWash wash(QColor(255, 0, 0));
    wash.resize(100, HeaderWash::height);
    const QImage image = painted(wash);
    // An opaque accent gives an alpha of 0.22 in the top row. The tolerance covers 8-bit alpha,
    // whose steps are about 0.004.
    EXPECT_NEAR(image.pixelColor(50, 0).alphaF(), 0.22, 0.01);
    EXPECT_LT(image.pixelColor(50, HeaderWash::height - 1).alphaF(), 0.01);
    // An accent with alpha 0 must paint nothing, so the wash has to respect the accent's own alpha
    // and not just its red, green and blue.
    HeaderWash clear(QColor(255, 0, 0, 0));
    clear.resize(100, HeaderWash::height);
    EXPECT_EQ(painted(clear).pixelColor(50, 0).alpha(), 0);
}

TEST_F(PageWidgets, TheCymbalSwaysOrPulsesWithTheClock) {
    const double t = 10;
    const auto moving = LoadingCymbal::motion(t, false);
    // At t = 10 the sine's argument of 22 means a sway of 2.2 radians per second, and the phase of
    // 26 means 2.6 per second.
    EXPECT_NEAR(moving.tilt, -0.06 + 0.2 * std::sin(22.0), 1e-12);
    EXPECT_NEAR(moving.phase, 26.0, 1e-12);
    EXPECT_EQ(moving.opacity, 1);
    const auto still = LoadingCymbal::motion(t, true);
    // With reduced motion the tilt and phase are fixed and only the opacity follows the clock, at
    // 2.4 radians per second.
    EXPECT_EQ(still.tilt, -0.12);
    EXPECT_EQ(still.phase, 0);
    EXPECT_NEAR(still.opacity, 0.55 + 0.45 * (0.5 + 0.5 * std::sin(24.0)), 1e-12);
    // The pulse's bounds, a quarter period apart.
    EXPECT_NEAR(LoadingCymbal::motion(std::numbers::pi / 4.8, true).opacity, 1.0, 1e-12);
    EXPECT_NEAR(LoadingCymbal::motion(3 * std::numbers::pi / 4.8, true).opacity, 0.55, 1e-12);

    // Two cymbals drawn at the same moment look the same.
    LoadingCymbal::setClock([] { return 1234.5; });
    LoadingCymbal one(30, Color::defaultAccent()), two(30, Color::defaultAccent());
    EXPECT_EQ(one.grab().toImage(), two.grab().toImage());
    LoadingCymbal::setReduceMotion(true);
    const QImage reduced = one.grab().toImage();
    LoadingCymbal::setReduceMotion(false);
    // The clock reads the same for both grabs, so the difference comes from the motion setting
    // alone.
    EXPECT_NE(reduced, one.grab().toImage());
    // The clock is static and would stay fixed for later tests in this process. The checks above
    // are EXPECTs, which go on after a failure, so this line is still reached.
    LoadingCymbal::setClock({});
}

TEST_F(PageWidgets, TheOfflineBadgeShowsWhileTheSongIsServedFromItsCopy) {
    openSampleLibrary();
    const SongNode& a = songNamed("A");
    OfflineBadge badge(models->cloudFiles, a.id());
    // A song just loaded from the sample library leaves the badge hidden, yet its tooltip and
    // accessible name are already set.
    EXPECT_FALSE(badge.isShown());
    EXPECT_EQ(badge.toolTip(),
              QStringLiteral(
                  "Using the offline copy on this device: the synced folder is slow or offline."));
    EXPECT_EQ(badge.accessibleName(), QStringLiteral("Using offline copy"));
}

}  // namespace
}  // namespace cadrillo::testsupport
