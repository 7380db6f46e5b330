// The full score sheet over a song of two parts: its zoom steps, its layout at each zoom,
// Escape, and both exports saved through the file exporter and read back by xmllint,
// MuseScore, pdfinfo and pdftotext.

#include <gtest/gtest.h>

#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>

#include <set>
#include <sstream>

#include "app/kit/SheetFrame.h"
#include "app/pages/PartView.h"
#include "app/parts/views/KeyboardView.h"
#include "app/parts/views/PartKeyboard.h"
#include "app/parts/views/StepInputPanel.h"
#include "app/score/views/FullScoreView.h"
#include "app/score/views/ScoreExportMenu.h"
#include "app/score/views/ScoreExporter.h"
#include "app/score/views/ScoreRowCanvas.h"
#include "app/score/views/ScoreView.h"
#include "app/testing/MenuChoice.h"
#include "app/testing/PartEditorFixture.h"
#include "app/testing/Pictures.h"
#include "core/testing/TempDir.h"
#include "core/testing/ToolRun.h"

namespace cadrillo {
namespace {

using namespace testsupport;

// Holds the sheet under test and a temporary folder for its exports. A test opens the sheet, picks
// an item of the export menu and saves through the exporter, with the event loop pumped after each
// step so that the dialogs have reacted before the next check.
class FullScore : public PartEditorTest {
  protected:
    // The bass gets a half note on the first beat of 16 bars, its pitches cycling through 40 to
    // 44. That is enough music for several rows, and it stays clear of the other part's pitches
    // 60, 64 and 67.
    void SetUp() override {
        PartEditorTest::SetUp();
        std::vector<PartNote> line;
        for (int bar = 0; bar < 16; ++bar)
            line.push_back(PartNote(40 + bar % 5, QuarterNotes(bar * 4.0), QuarterNotes(2), 90));
        addPart("Bass", InstrumentPreset::bass, line);
    }
    // The window owns the sheet as its parent, and a second call points `sheet` at a new one, so a
    // test that opens several closes the earlier one first.
    FullScoreView& open() {
        sheet = new FullScoreView(environment, song(), window.get());
        window->show();
        sheet->open();
        pump();
        return *sheet;
    }
    void choose(const QString& item) {
        // The assertion returns from this helper only; the calling test runs on, so callers check
        // the outcome themselves.
        ASSERT_TRUE(chooseFromMenu(sheet->exportButton(), item));
        pump();
    }
    // Saves what the exporter holds under the name it proposes, checked first.
    fs::path saveAs(const QString& proposed) {
        ScoreExporter* exporter = sheet->exporter();
        EXPECT_TRUE(exporter);
        // EXPECT_TRUE does not stop the function, so this return prevents the null dereference
        // below; the empty path it gives then fails the caller's check that the file exists.
        if (!exporter) return {};
        // The name field looked up next is a child widget of Qt's own file dialog; a native dialog
        // would have none to find.
        EXPECT_TRUE(exporter->testOption(QFileDialog::DontUseNativeDialog));
        EXPECT_EQ(exporter->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))->text(),
                  proposed);
        const fs::path path = folder.path() / proposed.toStdString();
        exporter->selectFile(QString::fromStdString(path.string()));
        // QFileDialog declares accept() protected while QDialog has it public; the call is
        // virtual, so the file dialog's own version still runs.
        static_cast<QDialog*>(exporter)->accept();
        pump();
        return path;
    }

    FullScoreView* sheet = nullptr;
    TempDir folder;
};

TEST_F(FullScore, ZoomStepsInPlainDoublesBetweenItsLimits) {
    // The values are those of 0.2 added or taken away in doubles from 1: five steps up give
    // 1.9999999999999998, and the sixth would pass 2 and is cut to 2.0. Two steps down give
    // 0.6000000000000001, the third is held at 0.6.
    const struct {
        bool bigger;
        int presses;
        double zoom;
    } cases[] = {{true, 5, 1.9999999999999998},  {true, 6, 2.0},  {true, 9, 2.0},
                 {false, 2, 0.6000000000000001}, {false, 3, 0.6}, {false, 5, 0.6}};
    for (const auto& c : cases) {
        FullScoreView& view = open();
        for (int press = 0; press < c.presses; ++press)
            (c.bigger ? view.biggerButton() : view.smallerButton())->click();
        // EXPECT_EQ compares exactly; EXPECT_DOUBLE_EQ would take 2.0 for 1.9999999999999998 and
        // miss the difference between five presses and six.
        EXPECT_EQ(view.zoom(), c.zoom) << (c.bigger ? "Bigger x" : "Smaller x") << c.presses;
        view.reject();
        pump();
    }
}

TEST_F(FullScore, AtTwiceTheZoomTheScoreIsHalfAsWideInStaffSpacesAndHoldsFewerBarsARow) {
    FullScoreView& view = open();
    EXPECT_GE(view.width(), 720);
    EXPECT_GE(view.height(), 520);
    EXPECT_EQ(view.windowModality(), Qt::WindowModal);
    const double wide = view.layoutWidth();
    const std::size_t rowsAtOne = view.rows().size();
    ASSERT_GT(rowsAtOne, 0u);
    // At zoom 1 the sheet has 6 points to a staff space, so a viewport of 720 points would be laid
    // out 120 spaces wide.
    EXPECT_EQ(wide, view.scoreArea()->viewport()->width() / 6.0);
    EXPECT_EQ(view.rows().front()->drawing().sp, 6);
    savePicture(&view, "full-score.png");
    for (int press = 0; press < 5; ++press)
        view.biggerButton()->click();
    EXPECT_DOUBLE_EQ(view.layoutWidth(), wide / 1.9999999999999998);
    // Half the width in spaces fits fewer bars in a row, so the same 16 bars need more rows.
    EXPECT_GT(view.rows().size(), rowsAtOne);
    EXPECT_DOUBLE_EQ(view.rows().front()->drawing().sp, 6 * 1.9999999999999998);
    // Rows below the fold are not drawn until scrolled to.
    EXPECT_TRUE(view.rows().back()->visibleRegion().isEmpty());
}

TEST_F(FullScore, TheWindowBehindIsDimmedAndTheSheetHasItsOutlineAsEveryOtherSheet) {
    // The part editor behind it, a white key of its keyboard showing.
    PartView& page = show(new PartView(environment, song(), part()));
    QWidget* keys = page.keyboard()->keyboard();
    // Four pixels in from the lower left corner of the keyboard lies a white key, below the reach
    // of the black ones.
    const QPoint whiteKey = keys->mapTo(window.get(), QPoint(4, keys->height() - 4));
    const int before = QColor(window->grab().toImage().pixel(whiteKey)).lightness();
    // Proves the sampled pixel really is a bright key; on a dark one the drop of 60 expected later
    // could not be measured.
    ASSERT_GT(before, 200);
    FullScoreView& view = open();
    QWidget* shade = SheetFrame::shade(view);
    ASSERT_TRUE(shade);
    EXPECT_TRUE(shade->isVisible());
    EXPECT_EQ(shade->geometry(), window->rect());
    EXPECT_LT(QColor(window->grab().toImage().pixel(whiteKey)).lightness(), before - 60)
        << "the white key under it is grey";
    QWidget* outline = SheetFrame::outline(view);
    ASSERT_TRUE(outline);
    // The outline is placed in the sheet's own coordinates, whereas the shade above is measured
    // against the window's.
    EXPECT_EQ(outline->geometry(), view.rect());
    savePicture(window.get(), "full-score-behind.png");
    savePicture(&view, "full-score-sheet.png");
    view.reject();
    pump();
    EXPECT_FALSE(SheetFrame::shade(view)) << "the shade goes with the sheet";
}

TEST_F(FullScore, EscapeClosesTheSheetLikeDone) {
    FullScoreView& view = open();
    ASSERT_TRUE(view.isVisible());
    QTest::keyClick(&view, Qt::Key_Escape);
    pump();
    EXPECT_FALSE(view.isVisible());
}

TEST_F(FullScore, MusicXMLSavedThroughTheExporterValidatesAndImports) {
    open();
    choose(QStringLiteral("MusicXML…"));
    ASSERT_TRUE(sheet->exported());
    const fs::path path = saveAs(QStringLiteral("Song - Full Score.musicxml"));
    EXPECT_FALSE(sheet->exported());
    ASSERT_TRUE(fs::exists(path));
    const auto schema = fs::path(CADRILLO_SOURCE_DIR) / "testdata/musicxml/musicxml-local.xsd";
    // xmllint exits with 0 only when the file satisfies the schema; its output is kept to explain
    // a failure.
    const auto valid = runTool({"xmllint", "--noout", "--schema", schema.string(), path.string()});
    EXPECT_EQ(valid.status, 0) << valid.out;

    const fs::path midi = folder.path() / "full.mid";
    // MuseScore turns the MusicXML into MIDI, which makes the notes it understood countable. The
    // limit of 120 seconds ends a run that hangs, and the missing MIDI file then fails the test.
    const auto imported =
        runTool({"timeout", "120", "mscore3", "-o", midi.string(), path.string()});
    ASSERT_TRUE(fs::exists(midi)) << imported.out;
    std::multiset<int> pitches;
    const std::vector<std::string> read = midoNotes(midi);
    // The first entry is skipped; the others begin with the pitch, which is the only number read
    // from them.
    for (std::size_t i = 1; i < read.size(); ++i) {
        std::istringstream line(read[i]);
        int pitch = 0;
        line >> pitch;
        pitches.insert(pitch);
    }
    EXPECT_EQ(pitches.size(), 3u + 16u) << "both parts' notes";
    // The bass stays within 40 to 44, so finding these pitches once each shows that the upper part
    // arrived without doubled or lost notes.
    for (const int keysPitch : {60, 64, 67})
        EXPECT_EQ(pitches.count(keysPitch), 1u);
}

// "AC/DC: Live" becomes "AC-DC- Live". With the slash left in, the path built by saveAs would
// point into a folder "AC" that does not exist.
TEST_F(FullScore, ItsExportsAreOfferedUnderANameSafeFromTheTitlesSlashes) {
    SongNode titled = song();
    titled.meta.title = "AC/DC: Live";
    sheet = new FullScoreView(environment, titled, window.get());
    window->show();
    sheet->open();
    pump();
    choose(QStringLiteral("MusicXML…"));
    EXPECT_TRUE(fs::exists(saveAs(QStringLiteral("AC-DC- Live - Full Score.musicxml"))));
}

TEST_F(FullScore, ThePDFSavesAndAfterACancelPDFShowsTheExporterAgain) {
    open();
    choose(QStringLiteral("PDF…"));
    ASSERT_TRUE(sheet->exporter());
    sheet->exporter()->reject();
    pump();
    // Both pointers have to be empty after the cancel, so the second choice below cannot succeed
    // on leftovers of the first.
    EXPECT_FALSE(sheet->exported());
    EXPECT_FALSE(sheet->exporter());
    choose(QStringLiteral("PDF…"));
    const fs::path path = saveAs(QStringLiteral("Song - Full Score.pdf"));
    ASSERT_TRUE(fs::exists(path));
    const std::string info = runTool({"pdfinfo", path.string()}).out;
    EXPECT_NE(info.find("Pages:"), std::string::npos) << info;
    // The final "-" sends the text to standard output, where runTool collects it.
    const std::string text = runTool({"pdftotext", "-layout", path.string(), "-"}).out;
    EXPECT_NE(text.find("Song"), std::string::npos) << "the song's title heads it: " << text;
}

TEST_F(FullScore, ThePartEditorShowsTheScoreAndItsExportMenuOpensTheSheet) {
    FullScoreView::install();
    // Set before the part view is built, so that it comes up with the score instead of the step
    // panel.
    defaults->setData(PartView::editorKey, "score");
    PartView& view = show(new PartView(environment, song(), keys));
    ASSERT_TRUE(view.score());
    EXPECT_TRUE(view.score()->isVisible());
    EXPECT_FALSE(view.stepPanel()->isVisible());
    savePicture(window.get(), "editor-score.png");
    QWidget* opened = ScoreExportMenu::openFullScore(*view.score());
    ASSERT_TRUE(qobject_cast<FullScoreView*>(opened));
    pump();
    EXPECT_TRUE(opened->isVisible());
    static_cast<QDialog*>(opened)->reject();
    pump();
    // The factory is static and outlives the test; an empty one keeps later tests from opening the
    // sheet through it.
    ScoreExportMenu::setFullScoreFactory({});
}

}  // namespace
}  // namespace cadrillo
