// The lyric sheet PDF, made through the library controller from a real library folder
// and read back with poppler's pdfinfo and pdftotext; the renderer's rules; cover art
// read upright by Qt's image readers.

#include <gtest/gtest.h>

#include <QBuffer>
#include <QCoreApplication>
#include <QFile>
#include <QFontDatabase>
#include <QImage>
#include <QProcess>
#include <QThreadPool>

#include "app/base/BundleFonts.h"
#include "app/base/FontRenaming.h"
#include "app/base/ManualClock.h"
#include "app/base/QtArtImages.h"
#include "app/export/LyricSheetRenderer.h"
#include "app/library/LibraryModels.h"
#include "core/library/PackageFolders.h"
#include "core/testing/MemoryDefaults.h"
#include "core/testing/TestNames.h"

using namespace cadrillo;

namespace {

// A program that can't be started, runs over 30 seconds or exits with an error gives "failed: "
// and its error output instead of an exception, so the reason turns up in the message of the
// expectation that then fails.
std::string run(const QString& program, const QStringList& arguments) {
    QProcess process;
    process.start(program, arguments);
    if (!process.waitForFinished(30000) || process.exitCode() != 0)
        return "failed: " + process.readAllStandardError().toStdString();
    return process.readAllStandardOutput().toStdString();
}

std::string pdfinfo(const fs::path& file) {
    return run("pdfinfo", {QString::fromStdString(file.string())});
}

std::string pdftotext(const fs::path& file) {
    // The lone "-" sends the text to standard output, where run() collects it, instead of to a
    // file.
    return run("pdftotext", {"-layout", QString::fromStdString(file.string()), "-"});
}

int pageCount(const std::string& info) {
    const auto at = info.find("Pages:");
    if (at == std::string::npos) return -1;
    // Skips the six characters of "Pages:"; stoi passes over the padding and stops at the line's
    // end, so "Pages:   3" gives 3. Output without that label, such as run()'s failure text, gives
    // -1 above.
    return std::stoi(info.substr(at + 6));
}

// The bundle's faces, registered as the application registers them at start.
LyricSheetRenderer::Faces faces() {
    // Must come before registeredFaces(), which would otherwise register the faces from the
    // application's resources; here they come from the source tree.
    registerBundleFonts(fs::path(CADRILLO_SOURCE_DIR) / "resources" / "fonts");
    return LyricSheetRenderer::registeredFaces();
}

// Builds a library on disk, opens it through the models as a user's folder would be, makes one
// sheet of two songs and checks the PDF only through outside tools, so that what is tested is the
// written file and not the renderer's own idea of it.
TEST(LyricSheetExport, TheSheetOfTwoSongsReadsBackWithPopplersTools) {
    TempDir dir;
    {
        // This library lives only inside the block: it is gone before the models open the same
        // folder, which they then have to read from disk.
        Library library(dir / "Lib", nullptr, AppModel::readTimeout);
        PackageFolders folders(library);
        folders.createStandardFolders();
        const fs::path band = folders.createProject("Harbour Band");
        const fs::path tides = folders.createAlbum("Tides", band);
        QImage cover(64, 64, QImage::Format_RGB32);
        cover.fill(QColor(200, 30, 30));
        ASSERT_TRUE(cover.save(QString::fromStdString((tides / "art.png").string())));
        // Saving the picture into the album's folder is not all: the album's meta is also made to
        // name it. The first song is put in this album and the second in none, so the sheet meets
        // both cases.
        library.updateMeta<AlbumMeta>(tides, [](AlbumMeta& meta) { meta.artFile = "art.png"; });

        const fs::path harbour = folders.createSong("Harbour Lights", band, tides);
        writeFile(harbour / "chords.md",
                  "[Verse]\nG             C\nThe harbour lights are low\n"
                  "Am            D\nand every boat is home\n");
        // The chart above also uses D, which is left out here, so one chord of the song comes
        // without a shape in this file.
        writeFile(harbour / "chord-shapes.md", "- G: 320003\n- C: x32010\n- Am: x02210\n");
        const fs::path blue = folders.createSong("Blue Hour", band, std::nullopt);
        std::string lyrics = "[Chorus]\n";
        // Ninety lines on a page 792 points high would leave under 9 points for each, even without
        // margins, so this song has to run on to another page.
        for (int i = 0; i < 90; ++i)
            lyrics += "blue hour line " + std::to_string(i) + "\n";
        writeFile(blue / "lyrics.md", lyrics);
    }

    // The services hold plain pointers to the defaults and the pool, so both are declared before
    // the models and are destroyed after them.
    testsupport::MemoryDefaults defaults;
    QThreadPool pool;
    AppModel::Services services;
    services.defaults = &defaults;
    services.clock = std::make_shared<ManualClock>();
    services.pool = &pool;
    services.images = std::make_shared<QtArtImageLoader>();
    services.lyricSheets = std::make_shared<LyricSheetRenderer>(faces());
    services.workFolder = dir / "work";
    LibraryModels models(services);
    AppModel& model = models.model;
    // Work finishes on the pool, but its results may come back as events posted to this thread,
    // and handling one can start more work. So each turn drains the pool and then delivers events,
    // until the future is done; the limit of 1000 turns makes a future that never finishes a
    // failure instead of a hang.
    const auto settle = [&](const auto& future) {
        for (int i = 0; i < 1000 && !future.isFinished(); ++i) {
            pool.waitForDone();
            QCoreApplication::sendPostedEvents();
        }
        ASSERT_TRUE(future.isFinished());
    };
    settle(models.opening.open(dir / "Lib", false));
    std::vector<UUID> ids;
    // The outer loop runs over the titles, so the ids come in this order whatever order the
    // snapshot lists the songs in. The count checked afterwards catches a song that is missing or
    // found twice.
    for (const std::string title : {"Harbour Lights", "Blue Hour"})
        for (const SongNode* song : model.snapshot().allSongs())
            if (song->title() == title) ids.push_back(song->id());
    ASSERT_EQ(ids.size(), 2u);

    const auto future = models.lyricSheets.makeLyricSheet(ids, "Title", true);
    settle(future);
    const LyricSheets::LyricSheet sheet = future.result();
    EXPECT_EQ(sheet.stillArriving, 0);
    EXPECT_EQ(sheet.url.filename(), "Title \u2014 Lyrics & Chords.pdf");

    const std::string info = pdfinfo(sheet.url);
    // A page for the first song, more for the second, which continues.
    EXPECT_GE(pageCount(info), 3) << info;
    const auto creator = info.find("Creator:");
    ASSERT_NE(creator, std::string::npos) << info;
    // Cut down to the one line, so that the name appearing elsewhere in the output can't satisfy
    // the check.
    const std::string creatorLine = info.substr(creator, info.find('\n', creator) - creator);
    EXPECT_NE(creatorLine.find("Cadrillo"), std::string::npos) << info;
    // Set CADRILLO_KEEP_SHEET to a file path to get a copy of the PDF to look at by eye; an older
    // copy there is overwritten.
    if (const char* keep = std::getenv("CADRILLO_KEEP_SHEET"))
        fs::copy_file(sheet.url, keep, fs::copy_options::overwrite_existing);
    // US Letter in points: 8.5 by 11 inches at 72 points an inch.
    EXPECT_NE(info.find("612 x 792 pts"), std::string::npos) << info;

    // The faces are embedded as text under their PostScript names.
    const std::string fonts = run("pdffonts", {QString::fromStdString(sheet.url.string())});
    for (const char* face : {"CourierPrime-Regular", "CourierPrime-Bold", "Anton-Regular"})
        EXPECT_NE(fonts.find(face), std::string::npos) << fonts;

    const std::string text = pdftotext(sheet.url);
    for (const char* expected :
         {"Harbour Lights", "Blue Hour", "VERSE", "[Chorus]", "The harbour lights are low",
          "blue hour line 89", "Blue Hour, continued", "Cadrillo", "HARBOUR BAND"})
        EXPECT_NE(text.find(expected), std::string::npos) << expected << "\n" << text;
}

TEST(LyricSheetRenderer, ASheetOfNoSongsIsOneBlankPage) {
    TempDir dir;
    const LyricSheetRenderer renderer(faces());
    // No entries must still give a PDF that opens, with one page: blank of songs, though the text
    // check below still finds a word on it.
    const std::string pdf = renderer.render({});
    ASSERT_TRUE(pdf.starts_with("%PDF-"));
    writeFile(dir / "empty.pdf", pdf);
    EXPECT_EQ(pageCount(pdfinfo(dir / "empty.pdf")), 1);
    EXPECT_NE(pdftotext(dir / "empty.pdf").find("Cadrillo"), std::string::npos);
}

TEST(LyricSheetRenderer, TitlesShrinkInStepsOfTwoDownToTwentyTwo) {
    // Widths proportional to the size: a title 600 points wide at 44 points.
    const auto width = [](double perPoint) {
        return [perPoint](double size) { return size * perPoint; };
    };
    // At 44 points the first title is 220 wide and keeps its size. The second is exactly 504 wide
    // at 30, which counts as fitting. The third is about 526 wide at 24 and takes the last step to
    // 22. The fourth would be 2200 wide even at 22, yet goes no lower.
    EXPECT_EQ(LyricSheetRenderer::titleSize(width(5), 504), 44);
    EXPECT_EQ(LyricSheetRenderer::titleSize(width(504.0 / 30), 504), 30);
    EXPECT_EQ(LyricSheetRenderer::titleSize(width(504.0 / 23), 504), 22);
    EXPECT_EQ(LyricSheetRenderer::titleSize(width(100), 404), 22);

    // 504 / 6.6 is 76.4, cut to 76, while 504 / 6 is exactly 84. An advance of zero must not be
    // divided by and gives the fallback.
    EXPECT_EQ(LyricSheetRenderer::columns(6.6), 76);
    EXPECT_EQ(LyricSheetRenderer::columns(6.0), 84);
    EXPECT_EQ(LyricSheetRenderer::columns(0), 76);
}

TEST(LyricSheetRenderer, DiagramsStartAtTheirBaseFretWithEnoughRows) {
    struct Case {
        const char* shape;
        int base;
        int rows;
    };
    // Four rows are the least shown, even for a shape with no strings played. "x2x557" starts at
    // fret 1 and reaches fret 7, so it needs seven rows; "x35543" starts at fret 3, where four
    // rows cover frets 3 to 6.
    for (const Case& c : std::vector<Case>{{"x35543", 3, 4},
                                           {"320003", 1, 4},
                                           {"x34433", 1, 4},
                                           {"x2x557", 1, 7},
                                           {"xxxxxx", 1, 4}}) {
        // The result is dereferenced unchecked, so a shape added to the table has to be one that
        // parses.
        const ChordShape shape = *ChordShape::parse(c.shape);
        EXPECT_EQ(LyricSheetRenderer::baseFret(shape), c.base) << c.shape;
        EXPECT_EQ(LyricSheetRenderer::diagramRows(shape, c.base), c.rows) << c.shape;
    }
}

// A JPEG with an EXIF segment saying its picture is turned a quarter to the right.
QByteArray rotatedJPEG(int width, int height) {
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(Qt::blue);
    QByteArray jpeg;
    QBuffer buffer(&jpeg);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPEG");
    const char tiff[] = {'I',  'I',  42, 0, 8, 0, 0, 0,  // little-endian header, IFD at 8
                         1,    0,                        // one entry
                         0x12, 0x01, 3,  0, 1, 0, 0, 0, 6, 0, 0, 0,  // orientation 6
                         0,    0,    0,  0};
    // The length is given because the zero bytes would otherwise end the string early; the same
    // goes for the TIFF bytes appended next.
    QByteArray exif("Exif\0\0", 6);
    exif.append(tiff, sizeof tiff);
    QByteArray segment("\xFF\xE1", 2);
    // A segment's length counts its own two bytes but not the marker: 6 + 26 + 2 = 34 here,
    // written high byte first, unlike the little-endian TIFF data inside.
    const int length = static_cast<int>(exif.size()) + 2;
    segment.append(static_cast<char>(length >> 8));
    segment.append(static_cast<char>(length & 0xFF));
    segment.append(exif);
    // Goes right behind the two-byte marker that every JPEG starts with, ahead of the segments Qt
    // wrote.
    jpeg.insert(2, segment);
    return jpeg;
}

TEST(QtArtImages, PicturesAreReadUprightAndNeverScaledUp) {
    TempDir dir;
    const fs::path photo = dir / "photo.jpg";
    const QByteArray bytes = rotatedJPEG(40, 20);
    writeFile(photo, std::string(bytes.constData(), static_cast<std::size_t>(bytes.size())));

    const QtArtImageLoader loader;
    // Stored as 40 by 20, the picture is 20 by 40 once upright. A limit of 600 must leave it at
    // that size, while a limit of 10 below brings the longer side to 10 and the other to 5.
    const auto upright = loader.thumbnail(photo, 600);
    ASSERT_TRUE(upright);
    EXPECT_EQ(upright->width(), 20);
    EXPECT_EQ(upright->height(), 40);
    const auto small = loader.thumbnail(photo, 10);
    EXPECT_EQ(small->width(), 5);
    EXPECT_EQ(small->height(), 10);
    // Sampled on a square grid, the picture stretched over it.
    const auto pixels = small->pixels(4);
    EXPECT_EQ(pixels.size(), 4u * 4u);
    // Not exactly 1, since JPEG compression shifts colors a little.
    EXPECT_GT(pixels[0].blue, 0.8);

    writeFile(dir / "not.jpg", "no picture");
    EXPECT_FALSE(loader.thumbnail(dir / "not.jpg", 600));

    const LyricSheetRenderer renderer(faces());
    QImage big(1000, 500, QImage::Format_RGB32);
    big.fill(Qt::red);
    ASSERT_TRUE(big.save(QString::fromStdString((dir / "big.png").string())));
    // The renderer has its own limit for cover art: 1000 by 500 comes out with its longer side at
    // 350 and its shape kept. No file and an unreadable file both give no art.
    const auto art = renderer.artImage(dir / "big.png");
    ASSERT_TRUE(art);
    EXPECT_EQ(art->width(), 350);
    EXPECT_EQ(art->height(), 175);
    EXPECT_FALSE(renderer.artImage(std::nullopt));
    EXPECT_FALSE(renderer.artImage(dir / "not.jpg"));
}

}  // namespace

namespace {

TEST(FontRenaming, ACopyAnswersToItsNewNamesOnly) {
    QFile file("/usr/share/fonts/opentype/courier-prime/Courier Prime Bold.otf");
    ASSERT_TRUE(file.open(QIODevice::ReadOnly))
        << "fonts-courier-prime is missing: scripts/bootstrap installs it";
    const QByteArray original = file.readAll();
    // The numbers are the font name table's ids: 1 is the family, 6 the PostScript name and 16 the
    // typographic family.
    EXPECT_EQ(FontRenaming::names(original, 1), QStringList{"Courier Prime"});

    const QByteArray copy =
        FontRenaming::renamed(original, "Cadrillo CourierPrime-Bold", "CourierPrime-Bold");
    ASSERT_FALSE(copy.isEmpty());
    EXPECT_EQ(FontRenaming::names(copy, 1), QStringList{"Cadrillo CourierPrime-Bold"});
    EXPECT_EQ(FontRenaming::names(copy, 6), QStringList{"CourierPrime-Bold"});
    // A typographic family left in the copy could be preferred to the new family name, and the
    // font would still answer to the old one.
    EXPECT_TRUE(FontRenaming::names(copy, 16).isEmpty());

    // The copy is a font the font database takes under its new family.
    const int id = QFontDatabase::addApplicationFontFromData(copy);
    EXPECT_EQ(QFontDatabase::applicationFontFamilies(id),
              QStringList{"Cadrillo CourierPrime-Bold"});

    EXPECT_TRUE(FontRenaming::renamed("not a font at all", "A", "A").isEmpty());
    // Twelve bytes are a font header that announces no tables: well-formed at the start, but
    // without any names to find.
    EXPECT_TRUE(FontRenaming::names(QByteArray("OTTO\0\0\0\0\0\0\0\0", 12), 1).isEmpty());
}

}  // namespace
