// The symbol table: every symbol the score, tab, Drummer and part editors name is drawn (a
// missing one would leave a blank button), drawn into strips in the build folder for
// people to look at, and a mark cut out of a filled symbol really is see-through.

#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>

#include <filesystem>
#include <string_view>
#include <vector>

#include "app/kit/SymbolIcons.h"
#include "app/testing/ShellFixture.h"

namespace cadrillo {
namespace {

// Symbols come as pixmaps, which Qt allows only while a GUI application exists. WidgetApplication
// is listed first, so it is constructed before the test base and destroyed after it.
class SymbolTable : protected testsupport::WidgetApplication, public ::testing::Test {};

// Counts the pixels more than half opaque, whatever their colour, so faint smoothed edges don't
// count. A null image has no pixels and gives 0.
int inkedPixels(const QImage& image) {
    int inked = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            inked += image.pixelColor(x, y).alpha() > 128;
    return inked;
}

// One strip picture and the symbols drawn in it, left to right. The views point at string
// literals, so they stay valid; a name may appear in several areas.
struct Area {
    const char* picture;
    std::vector<std::string_view> names;
};

TEST_F(SymbolTable, EverySymbolTheEditorsNameIsDrawn) {
    const std::vector<Area> areas{
        {"score-symbols.png",
         {"pencil", "link", "arrow.up", "arrow.down", "delete.left", "arrow.uturn.backward",
          "arrow.uturn.forward", "point.topleft.down.to.point.bottomright.curvepath", "eraser",
          "ellipsis", "textformat", "exclamationmark.triangle.fill", "minus.magnifyingglass",
          "plus.magnifyingglass", "square.and.arrow.up", "chevron.left", "chevron.right"}},
        {"tab-symbols.png",
         {"chevron.left", "chevron.up", "chevron.down", "chevron.right", "delete.left", "minus",
          "plus", "circle.fill", "arrow.uturn.backward", "arrow.uturn.forward", "playpause.fill",
          "play.fill", "stop.fill", "gauge.with.dots.needle.33percent", "hand.point.up.left",
          "slider.horizontal.3"}},
        {"drummer-symbols.png",
         {"lock.fill", "lock.open", "square.grid.3x3.square", "square.grid.4x3.fill",
          "slider.horizontal.3", "arrow.triangle.2.circlepath", "arrow.clockwise",
          "chevron.up.chevron.down", "checkmark", "chevron.left", "chevron.right",
          "speaker.slash.fill", "speaker.wave.2.fill", "plus", "hand.point.up.left"}},
        {"part-editor-symbols.png",
         {"chevron.left", "pianokeys", "music.note.list", "record.circle", "stop.circle.fill",
          "backward.end.fill", "play.fill", "stop.fill", "repeat", "ellipsis.circle",
          "clock.arrow.circlepath", "waveform", "minus", "plus"}},
        {"transport-symbols.png",
         {"play.fill", "stop.fill", "record.circle", "stop.circle.fill", "metronome",
          "backward.end.fill", "square.and.arrow.down", "arrow.right.to.line"}},
        {"take-row-symbols.png",
         {"star", "star.fill", "play.fill", "stop.fill", "chevron.right", "chevron.down",
          "square.stack", "ellipsis"}},
    };
    const std::filesystem::path folder = std::filesystem::path(CADRILLO_BINARY_DIR) / "pictures";
    std::filesystem::create_directories(folder);
    for (const Area& area : areas) {
        // Each symbol gets a 40-pixel cell: the eight take-row names make a strip 320 wide.
        QImage strip(int(area.names.size()) * 40, 40, QImage::Format_ARGB32);
        // A new QImage holds undefined pixels, so it must be filled before drawing; the dark
        // ground lets the white symbols show.
        strip.fill(QColor(30, 30, 30));
        QPainter painter(&strip);
        for (std::size_t index = 0; index < area.names.size(); ++index) {
            const std::string_view name = area.names[index];
            const QImage image = SymbolIcons::symbol(name, 13, Qt::white, 2).toImage();
            // A missing symbol ends the whole test here, before this strip is saved; a symbol with
            // too little ink only records a failure and the loop goes on.
            ASSERT_FALSE(image.isNull()) << name;
            EXPECT_GT(inkedPixels(image), 10) << name;
            // The strip shows the symbol at 32, larger than the 13 checked above, with 4 pixels
            // left around it: index 2 starts at x = 2 * 40 + 4 = 84.
            painter.drawPixmap(int(index) * 40 + 4, 4, SymbolIcons::symbol(name, 32, Qt::white));
        }
        // The painter would otherwise stay active on the strip until the end of the loop body,
        // after the save.
        painter.end();
        strip.save(QString::fromStdString((folder / area.picture).string()));
    }
}

// Both stars are made with the same size arguments, so a coordinate in one can be looked up in the
// other.
TEST_F(SymbolTable, TheFilledStarCoversTheEmptyOneAndItsMiddle) {
    const QImage empty = SymbolIcons::symbol("star", 13, Qt::white, 2).toImage();
    const QImage filled = SymbolIcons::symbol("star.fill", 13, Qt::white, 2).toImage();
    // The middle tells the two apart: fully clear in the outline, fully opaque in the fill.
    EXPECT_EQ(empty.pixelColor(empty.width() / 2, empty.height() / 2).alpha(), 0);
    EXPECT_EQ(filled.pixelColor(filled.width() / 2, filled.height() / 2).alpha(), 255);
    for (int y = 0; y < empty.height(); ++y)
        for (int x = 0; x < empty.width(); ++x)
            if (empty.pixelColor(x, y).alpha() > 200) {
                // The limits differ on purpose: where the outline is strong (above 200), the fill
                // need only be more than half opaque, which leaves room for differently smoothed
                // edges.
                ASSERT_GT(filled.pixelColor(x, y).alpha(), 128) << x << "," << y;
            }
}

// An unknown name gives a null pixmap and a null icon, not a placeholder. The null check in the
// strip test relies on this to catch a symbol that isn't in the table.
TEST_F(SymbolTable, AnUnknownNameDrawsNothing) {
    EXPECT_TRUE(SymbolIcons::symbol("no.such.symbol", 13, Qt::white).isNull());
    EXPECT_TRUE(SymbolIcons::icon("no.such.symbol", 13, Qt::white).isNull());
}

// The filled warning triangle shows its exclamation mark as a hole through the fill, so it
// reads on any background.
TEST_F(SymbolTable, TheFilledWarningTriangleCutsItsMarkOut) {
    // Drawn at 100 so that the points below fall well inside the mark or the fill, away from
    // smoothed edges.
    const QImage filled =
        SymbolIcons::symbol("exclamationmark.triangle.fill", 100, Qt::black).toImage();
    // Three heights down the middle column, all within the mark, must be completely clear.
    for (const QPoint mark : {QPoint(50, 45), QPoint(50, 55), QPoint(50, 75)})
        EXPECT_EQ(filled.pixelColor(mark).alpha(), 0) << mark.x() << "," << mark.y();
    // Two points flank the lowest one at the same height and one lies above the mark in its own
    // column, so a hole that is too wide or too tall fails.
    for (const QPoint beside : {QPoint(35, 75), QPoint(65, 75), QPoint(50, 25)})
        EXPECT_GT(filled.pixelColor(beside).alpha(), 200) << beside.x() << "," << beside.y();
}

}  // namespace
}  // namespace cadrillo
