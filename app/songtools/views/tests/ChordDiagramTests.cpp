/*
 * Renders chord diagrams into images and checks single pixels, along with size hints, fitted name
 * sizes and accessible names. Pixel positions are counted from gridTop, which works back from the
 * size hint, and colours are compared through near, which forgives small blending differences. The
 * sample points assume a diagram 60 wide whose grid starts at the nut, with the first string at x
 * 20 and 6.8 between strings. The tone test changes the shared ThemeTone, so it has to read the
 * tinted colours before it switches.
 */
#include <QHBoxLayout>

#include "app/base/ThemeTone.h"
#include "app/kit/Color.h"
#include "app/kit/PageAccent.h"
#include "app/songtools/views/ChordDiagram.h"
#include "app/songtools/views/tests/ToolsFixture.h"

namespace cadrillo {
namespace {

class ChordDiagramView : public testsupport::ToolsTest {};

// One entry for each string from the lowest, with x for a muted one. The text must parse, as the
// result is unwrapped without a check.
ChordShape shape(const char* text) {
    return ChordShape::parse(text).value();
}

// The top of the grid in the widget: the name's line and the spacing above it.
int gridTop(const ChordDiagram& diagram) {
    // The part below the name is 60 * 1.15 = 69 high, and what remains of the size hint lies above
    // it. This holds only for a diagram 60 wide without a caption, since a caption adds height
    // too.
    return diagram.sizeHint().height() - static_cast<int>(std::ceil(60 * 1.15));
}

// Each channel may differ by up to 7, which allows for antialiased edges. Alpha is not compared.
bool near(QColor a, QColor b) {
    return std::abs(a.red() - b.red()) < 8 && std::abs(a.green() - b.green()) < 8 &&
           std::abs(a.blue() - b.blue()) < 8;
}

TEST_F(ChordDiagramView, TheCapoBarShowsFromTheNutOnlyInTheAccent) {
    const QColor accent(255, 159, 10);
    struct Case {
        const char* shape;
        int capo;
        bool bar;
    };
    // The bar needs both a capo and a grid that starts at the nut: the shape from fret 7 has none
    // even with the capo on 2, and the open C has none with the capo on 0.
    for (const Case& c : {Case{"x 3 2 0 1 0", 2, true}, Case{"7 9 9 8 7 7", 2, false},
                          Case{"x 3 2 0 1 0", 0, false}}) {
        SCOPED_TRACE(std::string(c.shape) + " capo " + std::to_string(c.capo));
        ChordDiagram diagram(QStringLiteral("C"), shape(c.shape), c.capo, std::nullopt, 60);
        // The accent has to be set before the rendering, as the image is what gets checked.
        PageAccent::set(&diagram, accent);
        const QImage image = render(&diagram);
        // The middle of the capo bar, between two strings.
        EXPECT_EQ(near(image.pixelColor(30, gridTop(diagram) + 14), accent), c.bar);
    }
}

TEST_F(ChordDiagramView, FretsOneAndSevenDrawSevenRowsFromTheNut) {
    ChordDiagram diagram(QStringLiteral("Odd"), shape("x 1 7 x x x"), 0, std::nullopt, 60);
    const QImage image = render(&diagram);
    const int top = gridTop(diagram);
    // The nut: three points of ink at the top of the grid.
    EXPECT_TRUE(near(image.pixelColor(36, top + 14), Color::ink()));
    // The dot on fret 7 in the seventh of seven rows (each (69 − 18) / 7 high).
    const double row = (69.0 - 18) / 7;
    const QPointF dot(20 + 2 * 6.8, top + 14 + row * 6.5);
    // No page accent is set on this diagram, so the dot takes the default one.
    EXPECT_TRUE(near(image.pixelColor(dot.toPoint()), Color::defaultAccent()));
}

TEST_F(ChordDiagramView, TheGridFollowsThePageTone) {
    ChordDiagram diagram(QStringLiteral("G"), shape("3 2 0 0 0 3"), 0, std::nullopt, 60);
    // The brightest pixel where the second fret line crosses between two strings: green
    // muted ink in the tinted tone, grey with a touch of blue in the neutral one.
    const auto line = [&] {
        const QImage image = render(&diagram);
        QColor brightest = image.pixelColor(30, gridTop(diagram) + 22);
        // A thin line can fall across two pixel rows and be blended in both, so the search covers
        // five rows and keeps the lightest.
        for (int y = gridTop(diagram) + 22; y <= gridTop(diagram) + 26; ++y)
            if (image.pixelColor(30, y).lightness() > brightest.lightness())
                brightest = image.pixelColor(30, y);
        return brightest;
    };
    const QColor tinted = line();
    EXPECT_GT(tinted.green(), tinted.blue() + 10);
    ThemeTone::shared().setNeutral(true);
    // The same diagram is rendered again after the switch, so a colour kept from the first
    // rendering would fail here.
    const QColor neutral = line();
    EXPECT_GE(neutral.blue(), neutral.green());
    EXPECT_LT(std::abs(neutral.red() - neutral.green()), 6);
}

TEST_F(ChordDiagramView, NamesShrinkToFitAndCaptionsAddALine) {
    ChordDiagram plain(QStringLiteral("Am"), shape("x 0 2 2 1 0"), 0, std::nullopt, 60);
    ChordDiagram captioned(QStringLiteral("Am"), shape("x 0 2 2 1 0"), 1, QStringLiteral("verse"),
                           60);
    ChordDiagram long_(QStringLiteral("Cmaj7(#11)/G"), shape("3 3 2 0 0 0"), 0, std::nullopt, 60);
    EXPECT_EQ(plain.nameSize(), 14);
    EXPECT_LT(long_.nameSize(), 14);
    // The name may shrink to 60% of the full 14, which is 8.4, and no further.
    EXPECT_GE(long_.nameSize(), 14 * 0.6);
    EXPECT_GT(captioned.sizeHint().height(), plain.sizeHint().height());
    EXPECT_EQ(plain.sizeHint().width(), 60);
    EXPECT_EQ(plain.accessibleName(), "Am, x 0 2 2 1 0");
    // The capo and the caption are spoken after the frets, and each is left out when the diagram
    // has none, as in the plain one above.
    EXPECT_EQ(captioned.accessibleName(), "Am, x 0 2 2 1 0, capo 1, verse");
}

TEST_F(ChordDiagramView, Pictures) {
    struct Case {
        const char* file;
        const char* name;
        const char* shape;
        int capo;
        std::optional<QString> caption;
    };
    const Case cases[] = {
        {"chord-diagram-frets-1-and-7.png", "Odd", "x 1 7 x x x", 0, std::nullopt},
        {"chord-diagram-from-fret-7.png", "B", "7 9 9 8 7 7", 0, QStringLiteral("barre")},
        {"chord-diagram-capo-2.png", "C", "x 3 2 0 1 0", 2, QStringLiteral("sounds as D")},
    };
    QWidget row;
    auto* layout = new QHBoxLayout(&row);
    for (const Case& c : cases) {
        ChordDiagram diagram(QString::fromLatin1(c.name), shape(c.shape), c.capo, c.caption, 96);
        savePicture(&diagram, c.file);
        // The row takes ownership of what is added to its layout. The diagram saved above is a
        // local that ends with this pass of the loop, so the row gets a second one made from the
        // same values.
        layout->addWidget(
            new ChordDiagram(QString::fromLatin1(c.name), shape(c.shape), c.capo, c.caption, 96));
    }
    savePicture(&row, "chord-diagrams.png");
}

}  // namespace
}  // namespace cadrillo
