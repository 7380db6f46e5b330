// A sheet over a window on the offscreen platform, where no window manager draws a frame:
// while it shows, the window behind it is dimmed and the sheet has its outline on top of
// everything it holds.

#include <QDialog>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>

#include <filesystem>
#include <string>

#include "app/kit/SheetFrame.h"
#include "app/testing/ShellFixture.h"

using namespace cadrillo;

namespace {

// Writes the widget, as it draws itself now, to the build folder for people to look at; no check
// reads the picture back.
void savePicture(QWidget* widget, const std::string& name) {
    const auto folder = std::filesystem::path(CADRILLO_BINARY_DIR) / "pictures";
    std::filesystem::create_directories(folder);
    widget->grab().toImage().save(QString::fromStdString((folder / name).string()));
}

class SheetFrameTest : public testsupport::ShellTest {
  protected:
    // The label is a child of the window, so a sheet made on the label has an owner that is not
    // itself the window.
    SheetFrameTest() {
        auto* column = new QVBoxLayout(&window);
        page = new QLabel(QStringLiteral("The page's own words"));
        column->addWidget(page);
        window.resize(700, 500);
        window.show();
    }

    QWidget window;
    QLabel* page = nullptr;
};

TEST_F(SheetFrameTest, TheWindowIsShadedWhileTheSheetShowsAndTheOutlineStaysOnTop) {
    // Owned by the label, so the window's destruction takes the sheet along should a failed check
    // leave it open.
    auto* sheet = new QDialog(page);
    sheet->setAttribute(Qt::WA_DeleteOnClose);
    auto* column = new QVBoxLayout(sheet);
    column->addWidget(new QLabel(QStringLiteral("A sheet")));
    SheetFrame::attach(*sheet);
    // The second call is deliberate: attaching again must not stack another outline on the first.
    SheetFrame::attach(*sheet);
    EXPECT_EQ(sheet->findChildren<QWidget*>(QStringLiteral("sheetOutline")).size(), 1)
        << "attached once";
    EXPECT_EQ(SheetFrame::shade(*sheet), nullptr) << "nothing dims before the sheet shows";
    sheet->resize(300, 200);
    // Unlike exec(), open() returns at once, so the checks can run while the sheet is up.
    sheet->open();
    QApplication::processEvents();

    QWidget* shade = SheetFrame::shade(*sheet);
    ASSERT_TRUE(shade);
    EXPECT_EQ(shade->parentWidget(), &window) << "over the whole window, not only its owner";
    EXPECT_TRUE(shade->isVisible());
    // A child's geometry is in its parent's coordinates, so covering the window means equalling
    // its rect, 0,0 700x500 here.
    EXPECT_EQ(shade->geometry(), window.rect());
    // White has lightness 255, so a reading below 200 must come from something drawn over it; the
    // fixture's own background could be dark enough to pass without a shade.
    window.setAutoFillBackground(true);
    QPalette light = window.palette();
    light.setColor(QPalette::Window, Qt::white);
    window.setPalette(light);
    const QImage dimmed = testsupport::grabbed(window);
    EXPECT_LT(QColor(dimmed.pixel(2, 2)).lightness(), 200) << "white under the shade is grey";
    savePicture(&window, "sheet-shade.png");

    // The same shade pointer is checked again, so the existing widget has to grow to 900x600
    // rather than be replaced.
    window.resize(900, 600);
    QApplication::processEvents();
    EXPECT_EQ(shade->geometry(), window.rect()) << "the shade follows the window";

    // Content added after the sheet was made lies under the outline.
    auto* late = new QPushButton(QStringLiteral("Later"), sheet);
    // A new child goes on top of its siblings, so the outline has to be raised again after this.
    column->addWidget(late);
    QApplication::processEvents();
    QWidget* outline = SheetFrame::outline(*sheet);
    ASSERT_TRUE(outline);
    EXPECT_EQ(outline->geometry(), sheet->rect());
    // Qt keeps children in stacking order, the topmost last.
    EXPECT_EQ(sheet->children().last(), outline);
    const QImage drawn = testsupport::grabbed(*sheet);
    // Compares the edge with a pixel four further in on the same row, halfway down and so clear of
    // the corners.
    EXPECT_NE(drawn.pixel(0, drawn.height() / 2), drawn.pixel(4, drawn.height() / 2))
        << "the left edge is drawn in the card stroke";
    savePicture(sheet, "sheet-outline.png");

    // QPointer turns null when the widget is destroyed, so this tells deletion from mere hiding,
    // and no dangling pointer is read.
    const QPointer<QWidget> gone = shade;
    sheet->close();
    QApplication::processEvents();
    EXPECT_TRUE(gone.isNull()) << "the shade goes with the sheet";
}

// With no parent there is no window to dim, yet attaching must still give the outline. The dialog
// lives on the stack, so it must not be set to delete itself on close.
TEST_F(SheetFrameTest, ASheetWithoutAnOwnerHasOnlyItsOutline) {
    QDialog sheet;
    SheetFrame::attach(sheet);
    sheet.resize(200, 100);
    sheet.show();
    QApplication::processEvents();
    EXPECT_EQ(SheetFrame::shade(sheet), nullptr);
    ASSERT_TRUE(SheetFrame::outline(sheet));
    EXPECT_TRUE(SheetFrame::outline(sheet)->isVisible());
}

}  // namespace
