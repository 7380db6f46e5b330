// The shell as it looks: colours read back from grabbed pixels in both page tones, and
// PNG pictures of the main window, the Settings window, the start-up panel and the page
// controls written to the build folder, where CI keeps them for people to look at.

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

#include "app/entry/AppDelegate.h"
#include "app/entry/CadrillworkApp.h"
#include "app/kit/BrandMark.h"
#include "app/kit/BundledFonts.h"
#include "app/kit/Color.h"
#include "app/kit/DamagedBanner.h"
#include "app/kit/DetailView.h"
#include "app/kit/EmptyDetail.h"
#include "app/kit/LoadFailedNotice.h"
#include "app/kit/PageAccent.h"
#include "app/kit/PageButton.h"
#include "app/kit/StatusDot.h"
#include "app/shell/MainWindow.h"
#include "app/shell/SettingsView.h"
#include "app/shell/StartupPanel.h"
#include "app/testing/ShellFixture.h"

using namespace cadrillo;

namespace {

// Grabs live widgets into images and compares single pixels with the colours expected in the
// tinted and the neutral tone, saving the images as PNGs on the way. ToneBoard gathers the page
// controls on one widget, and pixel() turns a point inside a control into a point of the board's
// image. The neutral flag sits in the shared ThemeTone and outlives a board or a window, so the
// loops over the tones set it before they grab. The last test does the same with the main window
// of a whole application, then returns to the tinted tone for the Settings window and the start-up
// panel.
const fs::path pictures = fs::path(CADRILLO_BINARY_DIR) / "pictures";

// The assertion leaves just this helper: a picture that can't be written marks the test failed,
// but the caller goes on to its pixel checks.
void save(const QImage& image, const std::string& name) {
    fs::create_directories(pictures);
    ASSERT_TRUE(image.save(QString::fromStdString((pictures / (name + ".png")).string())));
}

using RGB = std::array<int, 3>;

RGB rgb(const QColor& color) {
    return {color.red(), color.green(), color.blue()};
}

// Page controls on the page ground: the two kinds of page button (and a disabled
// one), the brand mark in the default accent and in another, the status dots and a
// notice.
class ToneBoard : public QWidget {
  public:
    // The controls end up as children of the board, directly or through the tinted wrapper, so the
    // raw pointers kept below live as long as the board and nothing deletes them by hand.
    ToneBoard() {
        Color::followTone(this);
        auto* column = new QVBoxLayout(this);
        column->setContentsMargins(20, 20, 20, 20);
        column->setSpacing(16);
        auto* buttons = new QHBoxLayout;
        primary = new PageButton(QStringLiteral("Add Song"), true, this, "plus");
        secondary = new PageButton(QStringLiteral("Export"), false, this);
        disabled = new PageButton(QStringLiteral("Print"), true, this);
        // Made as a primary button like the first one, so its fill is the same accent and differs
        // by the fading alone.
        disabled->setEnabled(false);
        for (QWidget* button : {primary, secondary, disabled})
            buttons->addWidget(button);
        buttons->addStretch(1);
        column->addLayout(buttons);
        auto* marks = new QHBoxLayout;
        mark = new BrandMark(1, this);
        auto* tinted = new QWidget(this);
        // The accent is set on a wrapper and not on the board, so the mark inside the wrapper
        // turns pink while the one beside it keeps the default.
        PageAccent::set(tinted, QColor(255, 80, 200));
        auto* tintedLayout = new QHBoxLayout(tinted);
        tintedLayout->setContentsMargins(0, 0, 0, 0);
        tintedMark = new BrandMark(2, tinted);
        tintedLayout->addWidget(tintedMark);
        marks->addWidget(mark);
        marks->addSpacing(30);
        marks->addWidget(tinted);
        marks->addStretch(1);
        column->addLayout(marks);
        auto* dots = new QHBoxLayout;
        // The test looks dots up by position, so this order must match its list of colours: index
        // 3, for example, is the recording dot.
        for (SongStatus status : {SongStatus::idea, SongStatus::writing, SongStatus::demo,
                                  SongStatus::recording, SongStatus::mixing, SongStatus::done}) {
            auto* dot = new StatusDot(status, this);
            statusDots.push_back(dot);
            dots->addWidget(dot);
        }
        dots->addStretch(1);
        column->addLayout(dots);
        column->addWidget(
            new DamagedBanner(QStringLiteral("song"), QStringLiteral("song.json"), this));
        column->addWidget(new LoadFailedNotice(
            QStringLiteral("Verse.txt"), [] {}, this));
        resize(560, 300);
    }
    PageButton* primary;
    PageButton* secondary;
    PageButton* disabled;
    BrandMark* mark;
    BrandMark* tintedMark;
    std::vector<StatusDot*> statusDots;

  protected:
    // The ground is asked for at each paint rather than stored, so a repaint after a change of
    // tone uses the new colour.
    void paintEvent(QPaintEvent*) override { QPainter(this).fillRect(rect(), Color::ground()); }
};

// The pixel of a widget's image at a point given in the widget's own coordinates.
RGB pixel(const QImage& board, QWidget* boardWidget, QWidget* child, QPoint at) {
    // mapTo() needs boardWidget to be an ancestor of child.
    const QPoint p = child->mapTo(boardWidget, at);
    return testsupport::rgbAt(board, p.x(), p.y());
}

class Pictures : public testsupport::ShellTest {};

TEST_F(Pictures, PageControlsDrawWithTheToneColours) {
    registerBundleFonts();
    struct Tone {
        bool neutral;
        const char* name;
        RGB ground;
        RGB primaryInk;
        RGB mutedInk;
    };
    const Tone tones[] = {{false, "tinted", {5, 17, 5}, {5, 17, 5}, {127, 151, 126}},
                          {true, "neutral", {12, 12, 12}, {12, 12, 12}, {142, 142, 147}}};
    for (const Tone& tone : tones) {
        SCOPED_TRACE(tone.name);
        // Set before the board is built, so its controls never see the tone of the previous pass.
        ThemeTone::shared().setNeutral(tone.neutral);
        ToneBoard board;
        board.show();
        const QImage image = testsupport::grabbed(board);
        save(image, std::string("page-controls-") + tone.name);

        EXPECT_EQ(testsupport::rgbAt(image, 2, 2), tone.ground);
        // Primary fill is the accent, at 40 % over the ground when disabled.
        const int mid = board.primary->height() / 2;
        // Three pixels in at half height is on the button's fill, clear of its corners and its
        // text.
        EXPECT_EQ(pixel(image, &board, board.primary, {3, mid}), (RGB{57, 255, 20}));
        const RGB faded = pixel(image, &board, board.disabled, {3, mid});
        // In the tinted tone the red channel should be 5 + 0.4 * (57 - 5) = 25.8 and the green 17
        // + 0.4 * (255 - 17) = 112.2; the tolerance of 2 takes up the rounding of the blend.
        for (int c = 0; c < 3; ++c)
            EXPECT_NEAR(faded[c], tone.ground[c] + 0.4 * ((RGB{57, 255, 20})[c] - tone.ground[c]),
                        2);
        // The secondary fill is the ink at 7 % over the ground.
        const RGB ink = tone.neutral ? RGB{236, 236, 236} : RGB{228, 239, 226};
        const RGB card = pixel(image, &board, board.secondary, {3, mid});
        // For the tinted tone this gives red 5 + 0.07 * (228 - 5) = 20.6, and for the neutral one
        // 12 + 0.07 * (236 - 12) = 27.7.
        for (int c = 0; c < 3; ++c)
            EXPECT_NEAR(card[c], tone.ground[c] + 0.07 * (ink[c] - tone.ground[c]), 2);
        // Only the idea dot follows the tone.
        const std::vector<RGB> dots{tone.mutedInk, {242, 217, 78}, {255, 159, 67},
                                    {255, 69, 58}, {79, 216, 255}, {57, 255, 20}};
        for (std::size_t i = 0; i < dots.size(); ++i) {
            StatusDot* dot = board.statusDots[i];
            // The dots are 8 by 8, so (4, 4) is in the middle, away from the softened rim.
            EXPECT_EQ(pixel(image, &board, dot, {4, 4}), dots[i]) << i;
        }
        EXPECT_EQ(board.statusDots[3]->toolTip(), "Recording");
        EXPECT_EQ(board.statusDots[3]->size(), QSize(8, 8));
        EXPECT_EQ(rgb(Color::ground()), tone.ground);
    }
}

TEST_F(Pictures, BrandMarkTakesTheAccentsHueOnlyWhenItDiffers) {
    registerBundleFonts();
    ToneBoard board;
    board.show();
    const QImage image = testsupport::grabbed(board);
    // The logo's own colours in the default accent; the pink accent's hue otherwise.
    auto logoHues = [&](BrandMark* mark) {
        std::vector<int> hues;
        const int side = static_cast<int>(BrandMark::logoSide * mark->scale());
        // The logo is a square centred in the mark's height, so the scan starts half the spare
        // height down.
        const int top = (mark->height() - side) / 2;
        for (int y = 0; y < side; y += 2)
            for (int x = 0; x < side; x += 2) {
                const QPoint p = mark->mapTo(&board, QPoint(x, top + y));
                const QColor color = image.pixelColor(p);
                // Dark and greyish pixels have no hue worth comparing. The ground, with a value of
                // at most 17, is dropped here, and so are faint edge pixels.
                if (color.hsvSaturation() > 80 && color.value() > 80)
                    hues.push_back(color.hsvHue());
            }
        return hues;
    };
    const std::vector<int> own = logoHues(board.mark);
    const std::vector<int> tinted = logoHues(board.tintedMark);
    ASSERT_FALSE(own.empty());
    ASSERT_FALSE(tinted.empty());
    // The accent's hue is about 319 degrees, 41 short of the wrap at 360, so plain differences
    // serve for both the limit of 8 and the limit of 30 below.
    const int pink = QColor(255, 80, 200).hsvHue();
    for (int hue : tinted)
        EXPECT_NEAR(hue, pink, 8);
    // One hue far from the pink is enough, since the logo has colours of its own and some may lie
    // near it.
    EXPECT_TRUE(
        std::any_of(own.begin(), own.end(), [&](int hue) { return std::abs(hue - pink) > 30; }));
}

TEST_F(Pictures, WindowSettingsAndPanel) {
    Library library = makeLibrary(dir / "Lib");
    PackageFolders(library).createProject("Band");
    CadrillworkApp app(*defaults, services());
    LibraryModels& models = app.delegate().models();
    await(models.opening.open(dir / "Lib", false));
    MainWindow& window = app.mainWindow();
    window.resize(900, 560);
    window.show();
    // The same open window goes through both tones, so this also shows that widgets already on
    // screen take up a change.
    for (bool neutral : {false, true}) {
        ThemeTone::shared().setNeutral(neutral);
        const QImage image = testsupport::grabbed(window);
        save(image, std::string("main-window-") + (neutral ? "neutral" : "tinted"));
        auto* detail = window.findChild<DetailView*>();
        ASSERT_TRUE(detail);
        // Nothing has been selected in the sidebar, so the detail pane holds the placeholder page.
        auto* empty = qobject_cast<EmptyDetail*>(detail->page());
        ASSERT_TRUE(empty);
        // The pane's ground, and the placeholder text in the muted ink.
        const QPoint corner = detail->mapTo(&window, QPoint(3, 3));
        EXPECT_EQ(testsupport::rgbAt(image, corner.x(), corner.y()),
                  (neutral ? RGB{12, 12, 12} : RGB{5, 17, 5}));
        EXPECT_EQ(rgb(empty->message()->palette().color(QPalette::WindowText)),
                  (neutral ? RGB{142, 142, 147} : RGB{127, 151, 126}));
    }
    // The panel's expected colour below is the tinted ground, and the loop ended in the neutral
    // tone.
    ThemeTone::shared().setNeutral(false);

    SettingsView& settings = app.settingsWindow();
    settings.show();
    save(testsupport::grabbed(settings), "settings");

    // The panel keeps to the application's opening model; declared after the application, it is
    // destroyed before it.
    StartupPanelView panel(&models.opening);
    panel.show();
    const QImage shownPanel = testsupport::grabbed(panel);
    save(shownPanel, "startup-panel");
    EXPECT_EQ(shownPanel.size(), QSize(540, 300));
    EXPECT_EQ(testsupport::rgbAt(shownPanel, 270, 150), (RGB{5, 17, 5}));
    // The corner is fully transparent: the panel does not fill its whole rectangle, and the
    // grabbed image has to keep its alpha.
    EXPECT_EQ(qAlpha(shownPanel.pixel(0, 0)), 0);
}

}  // namespace
