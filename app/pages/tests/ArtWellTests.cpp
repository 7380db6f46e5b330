/*
 * Tests how a picture becomes a project's art: thumbnails, the well that takes a file by drop or
 * choice, and the sheet that crops it to a square. A picture that is near enough to square goes
 * straight to the well's onSet; another opens the sheet, whose button writes a square file and
 * hands that on. The fixture's onSet plays the owner: it notes the file and passes it to the
 * library, so a test can check the handed path, the art kept in the project and the files left
 * behind.
 */
#include <QDropEvent>
#include <QImageReader>
#include <QMimeData>
#include <QPushButton>
#include <QSlider>
#include <QWheelEvent>
#include <QtTest/QTest>

#include "app/kit/ArtThumb.h"
#include "app/pages/ArtCropSheet.h"
#include "app/pages/ArtWell.h"
#include "app/pages/tests/PagesFixture.h"
#include "core/library/PackageFolders.h"

using namespace cadrillo;
using testsupport::PagesTest;
using testsupport::runProgram;

namespace {

QString qPath(const fs::path& path) {
    return QString::fromStdString(path.string());
}

// Points TMPDIR at an empty folder of the test's own, so that a test can prove nothing was left in
// the shared temporary folder.
class Art : public PagesTest {
  protected:
    void SetUp() override {
        temporary = dir / "tmp";
        fs::create_directories(temporary);
        // Saved before it is overwritten. qgetenv gives a null array for an unset variable and an
        // empty one for an empty value, which TearDown relies on.
        previousTemporary = qgetenv("TMPDIR");
        qputenv("TMPDIR", QByteArray::fromStdString(temporary.string()));
        Library library = makeLibrary(dir / "Lib");
        project = PackageFolders(library).createProject("Band");
        openLibrary(dir / "Lib");
        projectID = model->snapshot().projects.front().id();
    }
    // An empty TMPDIR is no folder at all: what was unset is unset again.
    void TearDown() override {
        if (previousTemporary.isNull())
            qunsetenv("TMPDIR");
        else
            qputenv("TMPDIR", previousTemporary);
    }

    // A picture of three upright bands, red, green and blue, saved in the format of the
    // file's extension.
    fs::path picture(const std::string& name, int width, int height, bool transparent = false) {
        // 32-bit formats, because the bands are written straight into the scan lines as QRgb
        // values.
        QImage image(width, height, transparent ? QImage::Format_ARGB32 : QImage::Format_RGB32);
        image.fill(transparent ? QColor(0, 0, 0, 0) : QColor(Qt::green));
        if (!transparent) {
            // The green middle is exactly the centred square: 3000 × 2000 gives 500 red, 2000
            // green and 500 blue columns. A crop that is off to one side therefore shows red or
            // blue. A picture no wider than it is high has no bands.
            const int band = (width - height) / 2;
            for (int y = 0; y < height; ++y) {
                auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
                for (int x = 0; x < band; ++x)
                    line[x] = qRgb(255, 0, 0);
                for (int x = width - band; x < width; ++x)
                    line[x] = qRgb(0, 0, 255);
            }
        }
        const fs::path file = dir / name;
        // Without a format name Qt goes by the extension. This is EXPECT and not ASSERT, since
        // ASSERT cannot be used in a function that returns a value.
        EXPECT_TRUE(image.save(qPath(file), nullptr, 90));
        return file;
    }

    // Made on first use and then kept, so handed gathers the files of several takes until a test
    // clears it.
    ArtWell& well() {
        if (!well_) {
            well_ = std::make_unique<ArtWell>(models->art, model->services().workFolder,
                                              std::nullopt, QStringLiteral("Band"), 120);
            well_->onSet = [this](const fs::path& file) {
                handed.push_back(file);
                // Noted during the call, because a cropped file is deleted afterwards and could
                // not be checked later.
                existedWhenHanded.push_back(fs::exists(file));
                models->items.setArt(PackageRef::project(projectID), file);
            };
        }
        return *well_;
    }

    fs::path temporary;
    QByteArray previousTemporary;
    fs::path project;
    UUID projectID;
    std::unique_ptr<ArtWell> well_;
    std::vector<fs::path> handed;
    std::vector<bool> existedWhenHanded;
};

// Asks the reader for the size without decoding the picture. The size is invalid for a file that
// is no image.
QSize sizeOf(const fs::path& file) {
    return QImageReader(qPath(file)).size();
}

}  // namespace

TEST_F(Art, ThumbnailsAreUprightAndSampledOnASquareGrid) {
    const fs::path photo = dir / "photo.jpg";
    // Stored 40 wide and 20 high, to be shown turned a quarter clockwise.
    ASSERT_TRUE(
        runProgram("/usr/bin/python3 -c \"from PIL import Image; "
                   "im = Image.new('RGB', (40, 20), (255, 0, 0)); "
                   "ex = Image.Exif(); ex[0x0112] = 6; "
                   "im.save('" +
                   photo.string() + "', exif=ex.tobytes())\""));
    const QtArtImageLoader loader;
    // The stored 40 × 20 comes out as 20 × 40 once turned. A bound of 600 does not enlarge it.
    const auto upright = loader.thumbnail(photo, 600);
    ASSERT_TRUE(upright);
    EXPECT_EQ(upright->width(), 20);
    EXPECT_EQ(upright->height(), 40);
    // The bound holds for the longer side: 40 becomes 10, and 20 shrinks with it to 5.
    const auto bounded = loader.thumbnail(photo, 10);
    ASSERT_TRUE(bounded);
    EXPECT_EQ(bounded->width(), 5);
    EXPECT_EQ(bounded->height(), 10);
    EXPECT_EQ(loader.thumbnail(dir / "missing.png", 600), nullptr);

    // 24 × 24 samples whatever the shape; transparency reads as black.
    EXPECT_EQ(upright->pixels(24).size(), 576u);
    const auto clear = loader.thumbnail(picture("clear.png", 30, 10, true), 600);
    ASSERT_TRUE(clear);
    for (const RGBColor& pixel : clear->pixels(4))
        EXPECT_EQ(pixel, (RGBColor{0, 0, 0}));
    EXPECT_EQ(models->art.accentColor(photo), (RGBColor{1, 0, 0}));
}

TEST_F(Art, SquareEnoughPicturesAreSetAsPicked) {
    // One pixel in a thousand still passes as square, and the file is kept at 1001 × 1000,
    // uncropped. Two pixels, as in "wide.png" below, open the sheet.
    const fs::path nearly = picture("nearly.png", 1001, 1000);
    well().take(nearly);
    ASSERT_EQ(handed, std::vector<fs::path>{nearly});
    EXPECT_EQ(well().cropSheet(), nullptr);
    EXPECT_EQ(sizeOf(model->snapshot().projects.front().url / "art.png"), QSize(1001, 1000));

    // Not a picture: handed on as it is, for the owner to refuse.
    const fs::path text = dir / "notes.txt";
    writeFile(text, "no image");
    well().take(text);
    EXPECT_EQ(handed.back(), text);
    EXPECT_TRUE(model->errorMessage()) << "the library refuses a file that is not an image";

    // Emptied so that the next check proves that the well hands on nothing while the sheet is
    // open.
    handed.clear();
    well().take(picture("wide.png", 1002, 1000));
    EXPECT_TRUE(handed.empty());
    ASSERT_NE(well().cropSheet(), nullptr);
    EXPECT_TRUE(well().cropSheet()->isVisible());
    // A fresh sheet starts with the default crop for the picture's size.
    EXPECT_EQ(well().cropSheet()->crop(), SquareCrop(1002, 1000));
}

TEST_F(Art, UseSquareWritesTheMiddleAndTheWellRemovesIt) {
    struct Case {
        int width, height, side;
    };
    // The first case keeps its full height of 2000. The second has a square of 3000, which is
    // scaled down to 2048.
    for (const Case& c : {Case{3000, 2000, 2000}, Case{4096, 3000, 2048}}) {
        SCOPED_TRACE(c.width);
        handed.clear();
        well().take(picture("wide.jpg", c.width, c.height));
        ArtCropSheet* sheet = well().cropSheet();
        ASSERT_NE(sheet, nullptr);
        // The crop is in picture pixels and centred: it starts at x = 500 for the first case and
        // at 548 for the second, and takes the full height.
        EXPECT_EQ(sheet->crop().rect(),
                  (SquareCrop::Rect{(c.width - c.height) / 2.0, 0, static_cast<double>(c.height)}));
        // Rendering, handing on and deleting all happen within the click, so the checks follow
        // without waiting.
        QTest::mouseClick(sheet->useButton(), Qt::LeftButton);
        ASSERT_EQ(handed.size(), 1u);
        const fs::path file = handed.front();
        EXPECT_TRUE(existedWhenHanded.front());
        EXPECT_FALSE(fs::exists(file)) << "the well deletes the temporary file";
        EXPECT_EQ(file.parent_path(), model->services().workFolder) << "not the shared folder";
        // The name is "art-", a UUID and the extension. rfind from position 0 tests the prefix;
        // substr(4) skips it, and parsing the rest and printing it again must give the same text.
        EXPECT_EQ(file.filename().string().rfind("art-", 0), 0u);
        EXPECT_EQ(file.extension(), ".jpg");
        EXPECT_EQ(UUID::parse(file.stem().string().substr(4))->text(),
                  file.stem().string().substr(4));
        // The art the library keeps is the square, all of it from the green middle.
        const fs::path art = model->snapshot().projects.front().url / "art.jpg";
        QImage kept(qPath(art));
        ASSERT_EQ(kept.size(), QSize(c.side, c.side));
        // Two points near opposite corners and the centre. The corners would turn red or blue if
        // the crop were shifted by more than a few pixels, and the loose colour limits allow for
        // JPEG losses.
        for (QPoint at :
             {QPoint(2, 2), QPoint(c.side / 2, c.side / 2), QPoint(c.side - 3, c.side - 3)}) {
            const QColor color = kept.pixelColor(at);
            EXPECT_GT(color.green(), 200);
            EXPECT_LT(color.red(), 60);
            EXPECT_LT(color.blue(), 60);
        }
        EXPECT_EQ(well().cropSheet(), nullptr);
    }
    // The rendered files were made in the work folder, so the temporary folder was left untouched.
    EXPECT_TRUE(fs::is_empty(temporary));
}

TEST_F(Art, TransparentPicturesBecomePNGAndCancelSetsNothing) {
    well().take(picture("clear.png", 300, 200, true));
    ASSERT_NE(well().cropSheet(), nullptr);
    // Calling this directly writes a file without handing it to the well, so the test has to
    // remove it. A picture with transparency keeps it as PNG, where the opaque ones above became
    // JPEG.
    const auto written = well().cropSheet()->renderedFile();
    ASSERT_TRUE(written);
    EXPECT_EQ(written->extension(), ".png");
    EXPECT_EQ(sizeOf(*written), QSize(200, 200));
    fs::remove(*written);

    // Cancelling closes the sheet without a call of onSet.
    QTest::keyClick(well().cropSheet(), Qt::Key_Escape);
    EXPECT_TRUE(handed.empty());
    EXPECT_EQ(well().cropSheet(), nullptr);
    EXPECT_TRUE(fs::is_empty(temporary));
}

TEST_F(Art, TheSheetZoomsAndPansWithinThePicture) {
    well().take(picture("wide.jpg", 1000, 600));
    ArtCropSheet& sheet = *well().cropSheet();
    sheet.resize(480, 680);
    QApplication::processEvents();
    EXPECT_EQ(sheet.squareSide(), 420);

    // The slider's end is zoom 8, where the crop is 600 / 8 = 75 pixels across. The file has just
    // those 75 pixels and is not enlarged.
    sheet.zoomSlider()->setValue(sheet.zoomSlider()->maximum());
    EXPECT_EQ(sheet.crop().zoom, 8);
    EXPECT_EQ(sheet.crop().side(), 75);
    const auto file = sheet.renderedFile();
    ASSERT_TRUE(file);
    EXPECT_EQ(sizeOf(*file), QSize(75, 75));
    fs::remove(*file);

    // Ctrl and the wheel zoom as a pinch does; the zoom stays within 1 to 8.
    sheet.setZoom(2);
    QWidget* view = sheet.cropView();
    const QPointF middle = QRectF(view->rect()).center();
    // Twenty notches of 120 downwards, far more than it takes to get from 2 to 1, so the zoom must
    // stop at its lower limit.
    QWheelEvent out(middle, view->mapToGlobal(middle), {}, {0, -120 * 20}, Qt::NoButton,
                    Qt::ControlModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(view, &out);
    EXPECT_EQ(sheet.crop().zoom, 1);

    // Dragging far past an edge stops at it, and the rest of the way is not stored up.
    sheet.setZoom(2);
    QTest::mousePress(view, Qt::LeftButton, {}, middle.toPoint());
    QTest::mouseMove(view, (middle + QPointF(2000, 0)).toPoint());
    QTest::mouseRelease(view, Qt::LeftButton, {}, (middle + QPointF(2000, 0)).toPoint());
    EXPECT_EQ(sheet.crop().rect().x, 0);
    // A small drag back must show at once. Had the overshoot been stored up, these 10 would be
    // swallowed and x would still be 0.
    sheet.dragBy({-10, 0});
    EXPECT_GT(sheet.crop().rect().x, 0);

    savePicture(sheet, "crop-sheet");
    ThemeTone::shared().setNeutral(true);
    savePicture(sheet, "crop-sheet-neutral");
}

TEST_F(Art, DropsTakeTheFirstLocalFileOnly) {
    const fs::path first = picture("first.png", 100, 100);
    const fs::path second = picture("second.png", 100, 100);
    const auto drop = [&](QList<QUrl> urls) {
        QMimeData data;
        data.setUrls(urls);
        QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, &data, Qt::LeftButton, {});
        QApplication::sendEvent(&well(), &enter);
        // Read between the two events, since the drop ends the highlight. The lambda is true only
        // if the well both lit up and accepted the drop.
        const bool targeted = well().isDropTargeted();
        QDropEvent dropped(QPointF(5, 5), Qt::CopyAction, &data, Qt::LeftButton, {});
        QApplication::sendEvent(&well(), &dropped);
        EXPECT_FALSE(well().isDropTargeted());
        return targeted && dropped.isAccepted();
    };
    // The pictures are square, so the first goes straight to onSet with no sheet between.
    EXPECT_TRUE(drop({QUrl::fromLocalFile(qPath(first)), QUrl::fromLocalFile(qPath(second)),
                      QUrl::fromLocalFile(qPath(second))}));
    EXPECT_EQ(handed, std::vector<fs::path>{first});
    // A web address is no local file, so the well neither lights up nor accepts it; the same goes
    // for a drop without URLs.
    EXPECT_FALSE(drop({QUrl(QStringLiteral("https://example.com/cover.png"))}));
    EXPECT_FALSE(drop({}));
    EXPECT_EQ(handed.size(), 1u);

    EXPECT_EQ(well().menuItems(), QStringList{QStringLiteral("Choose Image\u2026")});
    // The menu offers removal only when the owner has set a handler for it.
    well().onRemove = [] {};
    EXPECT_EQ(well().menuItems(),
              (QStringList{QStringLiteral("Choose Image\u2026"), QStringLiteral("Remove Art")}));
    // Stands in for the file dialog, which would otherwise wait for a person.
    well().chooseImage = [&] { return std::optional<fs::path>(second); };
    QTest::mouseClick(&well(), Qt::LeftButton);
    EXPECT_EQ(handed.back(), second);
}

TEST_F(Art, ThumbnailsShowThePictureOrAPlaceholder) {
    // Small thumbnails get a relatively larger note: 44 for 200 is 0.22 of the side, which would
    // make only 6.6 for 30, but 9 is expected.
    EXPECT_EQ(ArtThumb::noteSize(30), 9);
    EXPECT_NEAR(ArtThumb::noteSize(200), 44, 1e-9);
    const fs::path cover = picture("cover.png", 60, 60);
    ArtThumb thumb(models->art, cover, QStringLiteral("Band"), 60);
    EXPECT_FALSE(thumb.showsPlaceholder());
    fs::remove(cover);
    // The same path as before, so the thumbnail has to notice that the file is gone and not show
    // the picture it already had.
    thumb.setURL(cover);
    EXPECT_TRUE(thumb.showsPlaceholder()) << "a deleted file shows the placeholder";
    // Sampled near the top edge, away from the centre.
    const QImage shown = thumb.grab().toImage();
    EXPECT_EQ(shown.pixelColor(30, 5), QColor(11, 28, 11)) << "the surface colour";
}
