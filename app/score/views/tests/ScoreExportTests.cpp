/*
 * Exports parts and full scores from a real score view and checks the results with outside
 * programs. PDFs are made as bytes by the export menu or the printout, saved in a temporary folder
 * and read with the poppler tools for page size, text, fonts and ink; MusicXML goes through the
 * menu and the save dialog, then through a schema check and a notation program. In the menu tests
 * a choice leaves a document in the view's export state, an exporter appears as a child of the
 * view, and saving or cancelling has to clear that state again. The view is settled between these
 * steps before the exporter is looked up.
 */
#include <gtest/gtest.h>

#include <QLineEdit>
#include <QMenu>

#include <algorithm>
#include <fstream>
#include <sstream>

#include "app/library/AppModel.h"
#include "app/parts/PartRecords.h"
#include "app/score/views/ScoreExportMenu.h"
#include "app/score/views/ScoreExporter.h"
#include "app/score/views/ScorePartLayout.h"
#include "app/score/views/ScorePrintout.h"
#include "app/score/views/tests/ScoreViewFixture.h"
#include "app/testing/LoadLibraryNow.h"
#include "app/testing/MenuChoice.h"
#include "core/testing/TempDir.h"
#include "core/testing/ToolRun.h"

namespace cadrillo {
namespace {

using testsupport::runTool;

// Adds to the score view fixture a folder for the exported files, readers for what the PDF tools
// print, and ways to make the song very long or empty of parts.
class Exporting : public testsupport::ScoreViewTest {
  protected:
    // A part too long for one printed page: a note in each of its bars.
    void writeLongLead(int bars) {
        // The bar count is set before the notes are written. Bar 13, counted from 0, then gets
        // pitch 60 + 13 % 12 = 61 at quarter 52, three quarters long, which leaves a quarter free
        // before the next note.
        parts->records().setBars(part("Lead").id, song().id(), bars);
        std::vector<PartNote> notes;
        for (int bar = 0; bar < bars; ++bar)
            notes.push_back(PartNote(60 + bar % 12, QuarterNotes(bar * 4.0), QuarterNotes(3), 90));
        writeLead(notes);
    }
    std::filesystem::path save(const QByteArray& bytes, const std::string& name) {
        const auto path = folder / name;
        // The stream is a temporary, so it is flushed and closed at the end of this statement and
        // the file is complete before a tool opens it.
        std::ofstream(path, std::ios::binary).write(bytes.data(), bytes.size());
        return path;
    }
    // A field of what pdfinfo tells of the file, trimmed.
    std::string info(const std::filesystem::path& pdf, const std::string& field) {
        std::istringstream lines(runTool({"pdfinfo", pdf.string()}).out);
        for (std::string line; std::getline(lines, line);) {
            // The colon belongs to the match, so a field is found only by its whole name.
            if (!line.starts_with(field + ":")) continue;
            // Skips the name, the colon and the padding: in "Pages:   3" the search starts at
            // index 6 and the value is "3". A field with nothing after its colon gives an empty
            // string.
            const auto value = line.find_first_not_of(' ', field.size() + 1);
            return value == std::string::npos ? "" : line.substr(value);
        }
        // A field that isn't listed gives "no Title", for example, which differs from the empty
        // value of a listed field. A test that expects "" therefore also checks that pdfinfo
        // printed the field.
        return "no " + field;
    }
    // The text of one page, or of the whole file.
    std::string text(const std::filesystem::path& pdf, int page = 0) {
        std::vector<std::string> arguments{"pdftotext", "-layout"};
        // Page numbers start at 1, so 0 can stand for the whole file. The same number as first and
        // last page limits the output to that page.
        if (page > 0)
            arguments.insert(arguments.end(),
                             {"-f", std::to_string(page), "-l", std::to_string(page)});
        // The dash sends the text to standard output, where runTool picks it up, instead of to a
        // file beside the PDF.
        arguments.insert(arguments.end(), {pdf.string(), "-"});
        return runTool(arguments).out;
    }
    // Looked up afresh at each call, because every export opens a new dialog; null while the view
    // has none.
    ScoreExporter* exporter() { return view->findChild<ScoreExporter*>(); }
    void removeParts() {
        for (const InstrumentPart& one : song().parts())
            parts->records().deletePart(one.id, song().id());
        written();
        // The deletions are in the records only; the model has to be loaded again before song()
        // shows the song without parts.
        loadLibraryNow(*model);
        ASSERT_TRUE(song().parts().empty());
    }

    testsupport::TempDir folder;
};

// Without a region the paper is A4, as for Germany; only the US case here gets letter.
TEST_F(Exporting, PagesOfThePaperOfTheRegionWithoutTitleOrCreator) {
    struct Case {
        std::optional<std::string> region;
        std::string size;
    };
    // Sizes in points, 72 to the inch: letter is 8.5 × 72 = 612 by 11 × 72 = 792, and A4 is 210 /
    // 25.4 × 72 = 595.28 by 297 / 25.4 × 72 = 841.89.
    const Case cases[] = {{"US", "612 x 792 pts"},
                          {"DE", "595.28 x 841.89 pts"},
                          {std::nullopt, "595.28 x 841.89 pts"}};
    for (const Case& c : cases) {
        const auto bytes = ScoreExportMenu::partsPDF({part("Lead")}, song(), *parts, c.region);
        ASSERT_TRUE(bytes);
        const auto pdf = save(*bytes, "lead.pdf");
        // Only the start is compared, since pdfinfo may add the name of the paper after the
        // numbers.
        EXPECT_TRUE(info(pdf, "Page size").starts_with(c.size)) << info(pdf, "Page size");
        EXPECT_EQ(info(pdf, "Pages"), "1");
        EXPECT_EQ(info(pdf, "Title"), "");
        EXPECT_EQ(info(pdf, "Creator"), "");
    }
}

TEST_F(Exporting, LaterPagesAreHeadedAndEveryPartStartsAfresh) {
    // Lead is made long enough to run over its first page. Keys then takes page 1 of the file, and
    // Lead goes from page 2 to at least page 3.
    writeLongLead(90);
    const auto bytes =
        ScoreExportMenu::partsPDF({part("Keys"), part("Lead")}, song(), *parts, "US");
    ASSERT_TRUE(bytes);
    const auto pdf = save(*bytes, "parts.pdf");
    // The checks below read page 3, so a shorter file ends the test here.
    ASSERT_GE(std::stoi(info(pdf, "Pages")), 3);
    EXPECT_NE(text(pdf, 1).find("Keys"), std::string::npos);
    EXPECT_EQ(text(pdf, 1).find("page"), std::string::npos);
    EXPECT_NE(text(pdf, 2).find("Lead"), std::string::npos);
    EXPECT_EQ(text(pdf, 2).find("\u00B7 page"), std::string::npos) << "the part's first page";
    // The heading counts pages within the part, not within the file: page 3 of the file is page 2
    // of Lead.
    EXPECT_NE(text(pdf, 3).find("Song \u2014 Lead \u00B7 page 2"), std::string::npos)
        << text(pdf, 3);
    const auto pictures = std::filesystem::path(CADRILLO_BINARY_DIR) / "pictures";
    std::filesystem::create_directories(pictures);
    // Leaves a picture of the headed page in the build directory for people to look at; no check
    // depends on it.
    runTool({"pdftoppm", "-png", "-r", "60", "-f", "3", "-l", "3", "-singlefile", pdf.string(),
             (pictures / "score-printed-page").string()});
}

// The music font goes into the file once, as a font: drawn as paths it cost a copy of
// each glyph's outline for every note (a 200-bar part made 1.6 MB), and printing must
// still show the glyphs through it.
TEST_F(Exporting, TheMusicFontIsEmbeddedOnceAndItsGlyphsPrint) {
    writeLongLead(90);
    const ScorePrint::Paper paper = ScorePrint::letter;
    const double sp = ScorePrint::staffSpace;
    // Laid out for the content width of the paper at the same staff space that the printout is
    // given below, so both PDFs are drawn at the scale the layout was made for.
    const ScoreRows rows(
        ScorePartLayout{paper.contentWidth(sp), true, false}.layOut(*parts, part("Lead"), song()));
    ASSERT_FALSE(rows.rows.empty());
    // A copy that differs only in its missing glyphs. Whatever ink the first PDF has beyond the
    // second must then come from the music font.
    ScoreRows withoutGlyphs = rows;
    for (ScoreRows::Row& row : withoutGlyphs.rows)
        row.glyphs.clear();
    const auto printed =
        ScorePrintout::pdf({{rows, sp, QStringLiteral("Song \u2014 Lead")}}, paper);
    const auto bare =
        ScorePrintout::pdf({{withoutGlyphs, sp, QStringLiteral("Song \u2014 Lead")}}, paper);
    ASSERT_TRUE(printed && bare);
    const auto pdf = save(*printed, "lead.pdf");

    std::istringstream fonts(runTool({"pdffonts", pdf.string()}).out);
    // pdffonts prints a line for each font in the file, so a font embedded once for each page or
    // each row would show up as a higher count.
    int musicFonts = 0;
    for (std::string line; std::getline(fonts, line);)
        if (line.find("Bravura") != std::string::npos) {
            ++musicFonts;
            EXPECT_NE(line.find(" yes "), std::string::npos) << line;
        }
    EXPECT_EQ(musicFonts, 1);

    // The ink of the first page: the glyphs add to what the lines and texts leave.
    const auto ink = [&](const std::filesystem::path& file) {
        // With -singlefile the tool adds ".pgm" to the name it is given and no page number. It
        // therefore gets the path without an extension, while the full name is kept here for
        // reading.
        const auto image = folder / (file.stem().string() + ".pgm");
        runTool({"pdftoppm", "-gray", "-r", "150", "-f", "1", "-l", "1", "-singlefile",
                 file.string(), (folder / file.stem()).string()});
        std::ifstream in(image, std::ios::binary);
        std::string magic;
        int width = 0, height = 0, depth = 0;
        in >> magic >> width >> height >> depth;
        // One whitespace byte separates the header of a binary PGM from its pixels. Left unread,
        // it would be taken for the first pixel and shift all the others.
        in.get();
        // One byte for each pixel: a letter page at 150 dots to the inch is 1275 × 1650, or
        // 2,103,750 bytes.
        std::string pixels(static_cast<std::size_t>(width * height), '\0');
        in.read(pixels.data(), static_cast<std::streamsize>(pixels.size()));
        // Counts pixels darker than middle grey. The cast matters where char is signed: there
        // white, 255, would read as -1 and count as ink.
        return std::count_if(pixels.begin(), pixels.end(),
                             [](char p) { return static_cast<unsigned char>(p) < 128; });
    };
    const auto withGlyphs = ink(pdf);
    const auto linesOnly = ink(save(*bare, "bare.pdf"));
    // The glyphs must add more than a seventh: where the lines and texts leave 70,000 dark pixels,
    // the whole page needs more than 80,000. A few stray pixels are not enough to pass.
    EXPECT_GT(withGlyphs, linesOnly + linesOnly / 7) << withGlyphs << " against " << linesOnly;
}

TEST_F(Exporting, TheFullScoresStaffSpaceFollowsItsStaves) {
    removeParts();
    // A song without parts gives no bytes at all, not an empty document.
    EXPECT_EQ(ScoreExportMenu::fullScorePDF(song(), *parts, "US"), std::nullopt);
    struct Case {
        std::vector<InstrumentPreset> presets;
        double millimetres;
    };
    // More staves get a smaller staff space. A piano on the grand clef takes two staves, so the
    // cases have 3, 4 and 7 staves for 1.75, 1.5 and 1.25 millimetres.
    const Case cases[] = {
        {{InstrumentPreset::flute, InstrumentPreset::trumpet, InstrumentPreset::cello}, 1.75},
        {{InstrumentPreset::grandPiano, InstrumentPreset::flute, InstrumentPreset::cello}, 1.5},
        {{InstrumentPreset::grandPiano, InstrumentPreset::grandPiano, InstrumentPreset::flute,
          InstrumentPreset::trumpet, InstrumentPreset::cello},
         1.25},
    };
    for (const Case& c : cases) {
        // Each case starts from a song without parts, or the staves of the case before would be
        // counted too.
        removeParts();
        int made = 0;
        for (const InstrumentPreset preset : c.presets) {
            const InstrumentPart added =
                addPart("Part " + std::to_string(++made), preset,
                        {PartNote(60, QuarterNotes(0), QuarterNotes(1), 90)});
            if (preset != InstrumentPreset::grandPiano) continue;
            // The grand clef is set here and stored for the piano alone; the other parts keep the
            // settings they were added with.
            ScoreSettings settings = parts->scores().scoreSettings(added, song());
            settings.clef = ScoreClef::grand;
            parts->scores().updateScoreSettings(settings, added.id, song().id());
        }
        // Converts millimetres to points: 1.75 / 25.4 × 72 is about 4.96.
        EXPECT_DOUBLE_EQ(ScoreExportMenu::fullScoreSpace(song(), *parts),
                         c.millimetres / 25.4 * 72);
        const auto bytes = ScoreExportMenu::fullScorePDF(song(), *parts, "DE");
        ASSERT_TRUE(bytes);
        EXPECT_NE(text(save(*bytes, "full.pdf")).find("Song"), std::string::npos);
    }
}

TEST_F(Exporting, NoPartsMakeNoPDF) {
    open();
    // Called directly, an empty list gives no bytes and touches no error message; the message
    // further down comes from going through the menu.
    EXPECT_EQ(ScoreExportMenu::partsPDF({}, song(), *parts, "US"), std::nullopt);
    removeParts();
    reloadFromOutside();
    settleView();
    view->exportMenu()->exportAllParts();
    EXPECT_EQ(model->errorMessage(), QStringLiteral("The PDF couldn't be made."));
    // After a failure no document may be left in the export state, as that is what stands for an
    // export under way.
    EXPECT_FALSE(view->exports().document);
}

TEST_F(Exporting, MusicXMLSavedThroughTheExporterValidatesAndImports) {
    writeLead({PartNote(60, QuarterNotes(0), QuarterNotes(1), 90),
               PartNote(64, QuarterNotes(1), QuarterNotes(1), 90),
               PartNote(67, QuarterNotes(2), QuarterNotes(2), 90)});
    open();
    ASSERT_TRUE(testsupport::chooseFromMenu(view->exportMenu(), QStringLiteral("MusicXML\u2026")));
    settleView();
    ASSERT_NE(exporter(), nullptr);
    EXPECT_EQ(exporter()->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))->text(),
              QStringLiteral("Song - Lead.musicxml"));
    const auto path = folder / "Song - Lead.musicxml";
    exporter()->selectFile(QString::fromStdString(path.string()));
    static_cast<QDialog*>(exporter())->accept();
    settleView();
    // Saving ends the export: the state is cleared once the dialog has been accepted.
    EXPECT_FALSE(view->exports().document);
    ASSERT_TRUE(std::filesystem::exists(path));

    const auto schema =
        std::filesystem::path(CADRILLO_SOURCE_DIR) / "testdata/musicxml/musicxml-local.xsd";
    // xmllint exits with 0 only if the file is well formed and fits the schema. Its output is
    // shown on failure, because it names the offending element.
    const auto valid = runTool({"xmllint", "--noout", "--schema", schema.string(), path.string()});
    EXPECT_EQ(valid.status, 0) << valid.out;

    const auto midi = folder / "lead.mid";
    // Importing is tested by converting to MIDI, which can then be read note by note. The timeout
    // stops a hanging program after 120 seconds, and the conversion is judged by whether the MIDI
    // file exists.
    const auto imported =
        runTool({"timeout", "120", "mscore3", "-o", midi.string(), path.string()});
    ASSERT_TRUE(std::filesystem::exists(midi)) << imported.out;
    const std::vector<std::string> read = testsupport::midoNotes(midi);
    // Four lines are expected: the ticks of a quarter, then one for each of the three notes. The
    // first line is printed on a mismatch to show what came instead.
    ASSERT_EQ(read.size(), 4u) << (read.empty() ? "" : read.front());
    const int quarter = std::stoi(read[0]);
    const int starts[] = {0, 1, 2};
    const int pitches[] = {60, 64, 67};
    for (int i = 0; i < 3; ++i) {
        std::istringstream line(read[i + 1]);
        int pitch = 0, start = 0;
        line >> pitch >> start;
        EXPECT_EQ(pitch, pitches[i]);
        // Starts are compared in ticks, so they hold for whatever resolution the program chose: at
        // 480 ticks to the quarter the notes start at 0, 480 and 960.
        EXPECT_EQ(start, starts[i] * quarter);
    }
}

// A notation program reading the file shows what the score and its PDF print: G flat
// before F, the flat marked and the F plain.
TEST_F(Exporting, TheMusicXMLSpellsAndMarksTheNotesAsTheScoreShowsThem) {
    writeLead({PartNote(66, QuarterNotes(0), QuarterNotes(1), 90),
               PartNote(65, QuarterNotes(1), QuarterNotes(1), 90)});
    open();
    const ScorePage page = ScorePartLayout{100, false, false}.layOut(*parts, part("Lead"), song());
    // Collects the glyphs that are accidentals, from double flat at -2 to double sharp at 2, and
    // passes over noteheads, clefs and the rest. Naturals count too, so a needless one before the
    // F would fail the test.
    std::vector<std::uint32_t> accidentals;
    for (const ScoreGlyph& glyph : page.glyphs)
        for (int alter = -2; alter <= 2; ++alter)
            if (glyph.symbol == ScoreSymbols::codePoint(ScoreSymbols::accidental(alter)))
                accidentals.push_back(glyph.symbol);
    EXPECT_EQ(accidentals, std::vector{ScoreSymbols::codePoint(ScoreSymbol::flat)});

    ASSERT_TRUE(testsupport::chooseFromMenu(view->exportMenu(), QStringLiteral("MusicXML\u2026")));
    settleView();
    ASSERT_NE(exporter(), nullptr);
    const auto path = folder / "Song - Lead.musicxml";
    exporter()->selectFile(QString::fromStdString(path.string()));
    static_cast<QDialog*>(exporter())->accept();
    settleView();
    const std::string xml = testsupport::readFile(path);
    const auto flat = xml.find("<pitch><step>G</step><alter>-1</alter><octave>4</octave></pitch>");
    ASSERT_NE(flat, std::string::npos) << xml;
    // The search starts at the G flat, so an accidental written before that note isn't taken for
    // its own.
    EXPECT_NE(xml.find("<accidental>flat</accidental>", flat), std::string::npos);
    // The step is followed directly by the octave, so an F with an alter element between them
    // would not match.
    EXPECT_NE(xml.find("<pitch><step>F</step><octave>4</octave></pitch>"), std::string::npos);
    // The first and the last match lie at the same place only if there is just one.
    EXPECT_EQ(xml.find("<accidental>"), xml.rfind("<accidental>")) << "one accidental only";
}

TEST_F(Exporting, ThePDFItemOpensTheExporterAgainAfterACancel) {
    open();
    // The second round shows that a cancel leaves nothing behind that would keep the exporter from
    // opening again.
    for (int round = 0; round < 2; ++round) {
        ASSERT_TRUE(testsupport::chooseFromMenu(view->exportMenu(), QStringLiteral("PDF\u2026")));
        settleView();
        ASSERT_NE(exporter(), nullptr) << round;
        EXPECT_EQ(exporter()->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))->text(),
                  QStringLiteral("Song - Lead.pdf"));
        ASSERT_TRUE(view->exports().document);
        // The state holds only the name of the part; the title of the song appears in front of it
        // in the dialog's file name.
        EXPECT_EQ(view->exports().fileName, QStringLiteral("Lead"));
        exporter()->reject();
        settleView();
        EXPECT_FALSE(view->exports().document);
    }
    ASSERT_TRUE(
        testsupport::chooseFromMenu(view->exportMenu(), QStringLiteral("All Parts as PDF\u2026")));
    settleView();
    EXPECT_EQ(view->exports().fileName, QStringLiteral("Parts"));
    ASSERT_NE(exporter(), nullptr);
    EXPECT_EQ(exporter()->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))->text(),
              QStringLiteral("Song - Parts.pdf"));
    exporter()->reject();

    // Titles are made safe as a file name.
    ASSERT_TRUE(models->records.changeSong(songID, [](SongMeta& meta) { meta.title = "A/B: C"; }));
    loadLibraryNow(*model);
    settleView();
    ASSERT_TRUE(testsupport::chooseFromMenu(view->exportMenu(), QStringLiteral("PDF\u2026")));
    settleView();
    ASSERT_NE(exporter(), nullptr);
    // The slash and the colon each become a hyphen and the space after the colon stays, so "A/B:
    // C" turns into "A-B- C".
    EXPECT_EQ(exporter()->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))->text(),
              QStringLiteral("A-B- C - Lead.pdf"));
    exporter()->reject();
}

TEST_F(Exporting, TheFullScoreOpensThroughTheRegisteredSheet) {
    int opened = 0;
    // The factory is set on the class, not on one menu, and holds a reference to the local
    // counter. It has to be taken out again before this test returns.
    ScoreExportMenu::setFullScoreFactory(
        [&opened](const ViewEnvironment&, const SongNode& shown, QWidget* parent) -> QWidget* {
            EXPECT_EQ(shown.meta.title, "Song");
            ++opened;
            auto* sheet = new QWidget(parent, Qt::Dialog);
            // Closing destroys the sheet, and the view must then stop reporting that a full score
            // is showing.
            sheet->setAttribute(Qt::WA_DeleteOnClose);
            sheet->show();
            return sheet;
        });
    open();
    QMenu& menu = *view->exportMenu()->menu();
    menu.popup(view->mapToGlobal(QPoint(20, 20)));
    settleView();
    picture(menu, "score-export-menu");
    menu.close();
    ASSERT_TRUE(
        testsupport::chooseFromMenu(view->exportMenu(), QStringLiteral("Full Score\u2026")));
    settleView();
    EXPECT_EQ(opened, 1);
    EXPECT_TRUE(view->exports().showingFullScore);
    // The sheet is found by its window type, as the factory keeps no pointer to it. Closing defers
    // the deletion to the event loop, so the list stays valid during the loop.
    for (QWidget* sheet : view->findChildren<QWidget*>())
        if (sheet->windowType() == Qt::Dialog && !qobject_cast<QMenu*>(sheet)) sheet->close();
    settleView();
    EXPECT_FALSE(view->exports().showingFullScore);

    // With "debugFullScore" on, the sheet is open as soon as a view shows.
    defaults->setData(ScoreZoom::fullScoreKey, "true");
    open();
    // Counts the sheet from the menu and the one opened by the setting alone, with no menu choice
    // in between.
    EXPECT_EQ(opened, 2);
    EXPECT_TRUE(view->exports().showingFullScore);
    ScoreExportMenu::setFullScoreFactory({});
}

}  // namespace
}  // namespace cadrillo
