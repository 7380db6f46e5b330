// The lyric sheet button of an album page over a real library and the real renderer: the
// PDF it makes, read back with poppler's tools, the ready sheet's Done and Save…, the
// warning for texts still arriving, and a renderer that draws nothing.

#include <gtest/gtest.h>

#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>

#include "app/base/BundleFonts.h"
#include "app/base/QtArtImages.h"
#include "app/export/LyricSheetRenderer.h"
#include "app/export/views/LyricSheetButton.h"
#include "app/export/views/ReadySheet.h"
#include "app/export/views/ShareButton.h"
#include "app/testing/Pictures.h"
#include "app/testing/ShellFixture.h"
#include "core/library/PackageFolders.h"
#include "core/testing/EnvironmentOverride.h"
#include "core/testing/ToolRun.h"

using namespace cadrillo;
using namespace cadrillo::testsupport;
namespace fs = std::filesystem;

namespace {

// Draws nothing at all.
class BlankRenderer : public LyricSheetRenderer {
  public:
    using LyricSheetRenderer::LyricSheetRenderer;
    // Gives back no bytes at all, which the button has to treat as a failure rather than save as
    // an empty PDF.
    std::string render(const std::vector<Entry>&) const override { return {}; }
};

class LyricSheetButtonTest : public ShellTest {
  protected:
    // Album "Tides" of "Harbour Band" with the songs given, each with a verse of lyrics.
    // The first `arriving` songs' lyrics are still cloud placeholders.
    void openAlbum(const std::vector<std::string>& titles, bool blank = false, int arriving = 0) {
        Library library = makeLibrary(dir / "Lib");
        PackageFolders folders(library);
        const fs::path band = folders.createProject("Harbour Band");
        const fs::path tides = folders.createAlbum("Tides", band);
        for (const auto& title : titles) {
            // Each song is added to `songs` before its lyrics are written, so size() is its place
            // counted from 1. With `arriving` at 1 the first song gets a placeholder (1 <= 1) and
            // the second its real lyrics (2 > 1). Chords are there for every song.
            const fs::path song = folders.createSong(title, band, tides);
            songs.push_back(song);
            writeFile(song / (static_cast<int>(songs.size()) <= arriving ? ".lyrics.md.icloud"
                                                                         : "lyrics.md"),
                      "[Verse]\nThe harbour lights are low\n");
            writeFile(song / "chords.md", "[Verse]\nG       C\nThe harbour lights are low\n");
        }
        // The fonts have to be registered before registeredFaces() is asked for them below.
        registerBundleFonts(fs::path(CADRILLO_SOURCE_DIR) / "resources" / "fonts");
        auto s = services();
        s.images = std::make_shared<QtArtImageLoader>();
        s.lyricSheets =
            blank ? std::make_shared<BlankRenderer>(LyricSheetRenderer::registeredFaces())
                  : std::make_shared<LyricSheetRenderer>(LyricSheetRenderer::registeredFaces());
        makeModel(s);
        await(models->opening.open(dir / "Lib", false));
        // Ids come from the opened library, in the order of its snapshot, because the button takes
        // ids and not folders.
        for (const SongNode* song : model->snapshot().allSongs())
            ids.push_back(song->id());
        button = std::make_unique<LyricSheetButton>(*models, ids, "Tides");
        button->show();
    }

    // Chooses the menu item and waits, moving time, until the sheet is made or refused.
    void choose(const QString& item) {
        QAction* action = nullptr;
        // "\x01" holds the place of "&&" while single ampersands are removed, so "Lyrics &&
        // Chords" reads as "Lyrics & Chords". Removing ampersands straight away would lose both.
        for (QAction* candidate : button->sheetMenu()->actions())
            // As the menu shows it: "&&" is one ampersand, a lone "&" marks a mnemonic.
            if (candidate->text()
                    .replace(QStringLiteral("&&"), QStringLiteral("\x01"))
                    .remove(QLatin1Char('&'))
                    .replace(QStringLiteral("\x01"), QStringLiteral("&")) == item)
                action = candidate;
        ASSERT_NE(action, nullptr);
        // Either a ready sheet or a change of the error message counts as an answer, so a refusal
        // ends the wait as well as a success.
        bool answered = false;
        QObject::connect(button.get(), &LyricSheetButton::sheetReady, [&] { answered = true; });
        QObject::connect(model, &AppModel::errorMessageChanged, [&] { answered = true; });
        action->trigger();
        // Each step finishes the work under way and delivers its events, and moves the clock only
        // if there is still no answer. Time therefore stops where the answer came, and a test can
        // measure the wait. The limit of 1000 steps makes a missing answer a failure rather than a
        // hang.
        for (int step = 0; step < 1000 && !answered; ++step) {
            settle();
            QCoreApplication::processEvents();
            if (!answered) clock->advanceToNext();
        }
        ASSERT_TRUE(answered);
    }

    // The folders under "work" that hold sheets not yet saved or thrown away. No "work" folder
    // counts as none.
    std::vector<fs::path> temporaryFolders() {
        std::vector<fs::path> found;
        if (fs::exists(dir / "work"))
            for (const auto& entry : fs::directory_iterator(dir / "work"))
                if (entry.path().filename().string().starts_with("LyricSheet-"))
                    found.push_back(entry.path());
        return found;
    }

    // openAlbum adds to both lists and counts `songs` to place the placeholders, so a test that
    // calls it again has to clear them first.
    std::vector<fs::path> songs;
    std::vector<UUID> ids;
    std::unique_ptr<LyricSheetButton> button;
};

TEST_F(LyricSheetButtonTest, LyricsAndChordsMakesALetterPDFThatDoneThrowsAway) {
    openAlbum({"Harbour Lights", "Blue Hour"});
    EXPECT_TRUE(button->isEnabled());
    EXPECT_EQ(button->toolTip(),
              "A printable PDF of the lyrics, or the lyrics with chords and chord shapes");
    choose("Lyrics & Chords");
    ReadySheet* ready = button->readySheet();
    ASSERT_NE(ready, nullptr);
    EXPECT_TRUE(ready->isVisible());
    EXPECT_FALSE(model->errorMessage());
    const fs::path pdf = ready->file();
    EXPECT_EQ(pdf.filename(), "Tides \u2014 Lyrics & Chords.pdf");
    EXPECT_EQ(ready->nameLabel()->text().toStdString(), pdf.filename().string());
    ready->resize(420, ready->sizeHint().height());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    const auto pictures = fs::path(CADRILLO_BINARY_DIR) / "pictures";
    fs::create_directories(pictures);
    grabbed(*ready).save(QString::fromStdString((pictures / "ready-sheet.png").string()));

    const std::string info = runTool({"pdfinfo", pdf.string()}).out;
    EXPECT_NE(info.find("Creator:         Cadrillo\n"), std::string::npos) << info;
    // Letter paper in points, 72 to the inch: 8.5 * 72 = 612 and 11 * 72 = 792.
    EXPECT_NE(info.find("612 x 792 pts"), std::string::npos) << info;
    // "Pages:" is six characters long, and stoi skips the blanks between it and the number.
    const int pages = std::stoi(info.substr(info.find("Pages:") + 6));
    // Pages are read one at a time, since the text of the whole PDF would hold the name even if a
    // single page carried it.
    for (int page = 1; page <= pages; ++page)
        EXPECT_NE(runTool({"pdftotext", "-f", std::to_string(page), "-l", std::to_string(page),
                           pdf.string(), "-"})
                      .out.find("Cadrillo"),
                  std::string::npos)
            << "page " << page;

    QTest::mouseClick(ready->doneButton(), Qt::LeftButton);
    // No event loop runs between the click and the checks, so the sheet's deletion has to be
    // delivered by hand.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(button->readySheet(), nullptr);
    EXPECT_FALSE(fs::exists(pdf.parent_path())) << "the folder goes with the sheet";
}

TEST_F(LyricSheetButtonTest, SaveMovesThePDFAndACancelledSaveKeepsTheSheet) {
    openAlbum({"Harbour Lights"});
    choose("Lyrics");
    ReadySheet* ready = button->readySheet();
    ASSERT_NE(ready, nullptr);
    const fs::path pdf = ready->file();
    EXPECT_EQ(pdf.filename(), "Tides \u2014 Lyrics.pdf");
    std::optional<fs::path> chosen;
    // Stands in for the save dialog and reads `chosen` at each click: nullopt is a cancel, and a
    // path names the file itself, not just its folder.
    ready->setSaveChooser([&](QWidget*, const fs::path&) { return chosen; });
    QTest::mouseClick(ready->saveButton(), Qt::LeftButton);
    EXPECT_TRUE(ready->isVisible());
    EXPECT_FALSE(model->errorMessage()) << "a cancel is silent";

    writeFile(dir / "taken.pdf", "mine");
    chosen = dir / "taken.pdf";
    QTest::mouseClick(ready->saveButton(), Qt::LeftButton);
    EXPECT_TRUE(ready->isVisible());
    EXPECT_TRUE(model->errorMessage()) << "a file in the way is reported";
    EXPECT_EQ(readFile(dir / "taken.pdf"), "mine");
    model->setErrorMessage(std::nullopt);

    // A free name, different from the one the PDF was made under. The sheet then closes, and the
    // folder it used is gone too.
    chosen = dir / "Tides.pdf";
    QTest::mouseClick(ready->saveButton(), Qt::LeftButton);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(button->readySheet(), nullptr);
    // The first five bytes of any PDF, so what arrived is the document and not an empty file.
    EXPECT_EQ(readFile(dir / "Tides.pdf").substr(0, 5), "%PDF-");
    EXPECT_TRUE(temporaryFolders().empty());
}

TEST_F(LyricSheetButtonTest, SongsStillDownloadingAreCountedInTheWarning) {
    struct Case {
        int placeholders;
        std::string message;
    };
    for (const Case& c :
         {Case{1,
               "One song hasn't downloaded yet, so its page may be empty. Try again in a "
               "moment."},
          Case{3,
               "3 songs haven't downloaded yet, so their pages may be empty. Try again in a "
               "moment."}}) {
        // Each case starts over. The button was made from the models, so it goes before them, and
        // the models go before the folder of their library is removed.
        songs.clear();
        ids.clear();
        button.reset();
        models.reset();
        fs::remove_all(dir / "Lib");
        openAlbum({"A", "B", "C"}, false, c.placeholders);
        const auto start = clock->now();
        choose("Lyrics");
        // Twenty seconds on the test's clock, which choose() moves, so the test itself doesn't
        // take that long.
        EXPECT_GE(clock->now() - start, std::chrono::seconds(20)) << "it waits for the texts";
        ASSERT_TRUE(model->errorMessage());
        EXPECT_EQ(model->errorMessage()->toStdString(), c.message);
        EXPECT_NE(button->readySheet(), nullptr) << "the sheet is made with what is there";
        // Closes the sheet and has it deleted now, before the next case takes the button and
        // models away.
        button->readySheet()->reject();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

TEST_F(LyricSheetButtonTest, ARendererThatDrawsNothingIsReportedAndLeavesNothing) {
    openAlbum({"Harbour Lights"}, true);
    choose("Lyrics");
    // The failure is reported, no sheet opens, and the folder made for the PDF is cleaned up.
    EXPECT_TRUE(model->errorMessage());
    EXPECT_EQ(button->readySheet(), nullptr);
    EXPECT_TRUE(temporaryFolders().empty());
}

// The sheet's folder goes when the sheet closes: "Show in File Manager" says to save the PDF
// first rather than show that folder, and nothing is asked of the desktop.
TEST_F(LyricSheetButtonTest, ShowInFileManagerSaysToSaveTheSheetFirst) {
    // No such folder is made here, so xdg-open can't be found on the machine that runs the test.
    const EnvironmentOverride path("PATH", (dir / "bin").string());
    openAlbum({"Harbour Lights"});
    choose("Lyrics");
    ReadySheet* ready = button->readySheet();
    ASSERT_NE(ready, nullptr);
    QAction* show = nullptr;
    for (QAction* action : ready->shareButton()->menu()->actions())
        if (action->text() == QStringLiteral("Show in File Manager")) show = action;
    ASSERT_NE(show, nullptr);
    show->trigger();
    QCoreApplication::processEvents();
    auto* note = ready->findChild<QMessageBox*>(QStringLiteral("keptOnlyForNow"));
    ASSERT_NE(note, nullptr);
    EXPECT_TRUE(note->isVisible());
    EXPECT_EQ(note->text(),
              QStringLiteral("The lyric sheet is kept only while this sheet is open. Use "
                             "Save\u2026 to put it in a folder of your choosing, where your file "
                             "manager shows it."));
    // These are the names of the share button's message when nothing opens a folder and of an
    // opening under way. With neither present, the note came in place of asking the desktop.
    EXPECT_EQ(ready->findChild<QMessageBox*>(QStringLiteral("noFileManager")), nullptr);
    EXPECT_EQ(ready->findChild<QObject*>(QStringLiteral("openingFolders")), nullptr);
    savePicture(note, "ready-sheet-show-in-file-manager.png");
    note->accept();
    EXPECT_TRUE(ready->isVisible()) << "the sheet stays for Save\u2026";
}

TEST_F(LyricSheetButtonTest, WithoutSongsTheButtonIsDisabled) {
    // An album with no songs gives the button an empty list of ids, and there is nothing to print.
    openAlbum({});
    EXPECT_FALSE(button->isEnabled());
}

}  // namespace
