/*
 * Prints set lists to PDF and reads the files back with poppler's command line tools, so the
 * checks see what ends up on the page. The fixture puts a small library on disk and opens it; its
 * tests then go from gig() through setListPDF and write to pdfinfo or textLines. Type size is
 * tested apart, as a plain function of the row count.
 */
#include <QFile>

#include <sstream>
#include <vector>

#include "app/pages/SetListPrint.h"
#include "app/pages/tests/PagesFixture.h"
#include "app/testing/LoadLibraryNow.h"
#include "core/library/PackageFolders.h"

using namespace cadrillo;
using testsupport::PagesTest;
using testsupport::runProgram;

namespace {

class SetListPrinting : public PagesTest {
  protected:
    // The songs are created before the library is opened, so the model finds them there. There is
    // no C, which gives gig() a song the library does not have.
    void SetUp() override {
        Library library = makeLibrary(dir / "Lib");
        PackageFolders folders(library);
        const fs::path band = folders.createProject("Band");
        songA = folders.createSong("A", band, std::nullopt);
        folders.createSong("B", band, std::nullopt);
        openLibrary(dir / "Lib");
    }

    fs::path songA;

    fs::path write(const QByteArray& pdf, const std::string& name) {
        const fs::path file = dir / name;
        // WriteOnly empties an existing file, so a loop can use one name again. The file closes as
        // the method returns, before a program is started on it.
        QFile out(QString::fromStdString(file.string()));
        EXPECT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(pdf);
        return file;
    }

    // The page's text lines as poppler reads them, blank lines left out.
    std::vector<std::string> textLines(const fs::path& pdf) {
        const auto text = runProgram("pdftotext -q '" + pdf.string() + "' -");
        EXPECT_TRUE(text);
        std::vector<std::string> lines;
        std::istringstream in(text.value_or(""));
        for (std::string line; std::getline(in, line);) {
            // pdftotext ends a page with a form feed, which can stand alone after the last
            // newline. Taken off first, it leaves an empty line that the next check drops.
            if (!line.empty() && line.back() == '\f') line.pop_back();
            if (!line.empty()) lines.push_back(line);
        }
        return lines;
    }

    // The note "capo 2" and the Other entry are here to be left out of the print. The divider
    // shows that numbering runs on past it: C is still 3.
    static SetList gig() {
        SetList list("Friday Gig");
        list.entries = {SetListSong{std::nullopt, "A", "capo 2"},
                        SetListSong{std::nullopt, "B", ""}, SetList::Other{"% kept as written"},
                        SetList::Divider{"Break"}, SetListSong{std::nullopt, "C", ""}};
        return list;
    }
};

}  // namespace

TEST(SetListPrint, TypeSizeShrinksWithTheRows) {
    struct Case {
        std::size_t rows;
        double size;
    };
    // Between the limits the size is 347.2 divided by the rows: 347.2 / 11 = 31.5636. Ten rows
    // would give 34.72 and are held at 34; 22 would give 15.78 and are held at 16.
    for (const Case& c : {Case{0, 34}, Case{1, 34}, Case{10, 34}, Case{11, 31.5636},
                          Case{15, 23.1467}, Case{20, 17.36}, Case{22, 16}, Case{200, 16}})
        EXPECT_NEAR(SetListPrint::typeSize(c.rows), c.size, 0.001) << c.rows;
}

TEST_F(SetListPrinting, OnePageOfThePaperOfTheRegion) {
    struct Case {
        std::optional<QString> region;
        const char* size;
    };
    for (const Case& c :
         {Case{QStringLiteral("US"), "612 x 792 pts"}, Case{QStringLiteral("PR"), "612 x 792 pts"},
          Case{std::nullopt, "595.28 x 841.89 pts"},
          Case{QStringLiteral("DE"), "595.28 x 841.89 pts"}}) {
        const auto pdf = setListPDF(gig(), models->setLists, c.region);
        ASSERT_TRUE(pdf);
        const auto info = runProgram("pdfinfo '" + write(*pdf, "list.pdf").string() + "'");
        ASSERT_TRUE(info) << "pdfinfo refused the file";
        EXPECT_NE(info->find("Pages:           1\n"), std::string::npos) << *info;
        // Only the start of the line is compared, as pdfinfo may add the paper's name after the
        // size.
        EXPECT_NE(info->find(std::string("Page size:       ") + c.size), std::string::npos)
            << *info;
    }
}

TEST_F(SetListPrinting, PrintsTitleSongsAndBreaksOnly) {
    const auto pdf = setListPDF(gig(), models->setLists, QStringLiteral("US"));
    ASSERT_TRUE(pdf);
    const fs::path file = write(*pdf, "gig.pdf");
    EXPECT_EQ(textLines(file),
              (std::vector<std::string>{"Friday Gig", "1 A", "2 B", "Break", "3 C"}));

    // The picture of the page, for people to look at.
    fs::create_directories(fs::path(CADRILLO_BINARY_DIR) / "pictures");
    EXPECT_TRUE(runProgram(
        "pdftoppm -png -r 60 -singlefile '" + file.string() + "' '" +
        (fs::path(CADRILLO_BINARY_DIR) / "pictures" / "setlist-printout").string() + "'"));

    struct Case {
        std::string date, place, line;
    };
    for (const Case& c : {Case{"", "The Cellar", "The Cellar"},
                          Case{"Sat 8 Nov", "The Cellar", "Sat 8 Nov \u00B7 The Cellar"},
                          Case{"Sat 8 Nov", "", "Sat 8 Nov"}}) {
        SetList list = gig();
        list.date = c.date;
        list.place = c.place;
        const auto lines =
            textLines(write(*setListPDF(list, models->setLists, std::nullopt), "dated.pdf"));
        // Stops here on a short page, before lines[1] is read.
        ASSERT_GE(lines.size(), 2u);
        EXPECT_EQ(lines[0], "Friday Gig");
        EXPECT_EQ(lines[1], c.line);
        // Title, date line and the four printed entries; an empty date or place leaves no line or
        // separator behind.
        EXPECT_EQ(lines.size(), 6u);
    }

    // A library song's key stands after its title; C, not in the library, has none.
    Library(*model->library()).updateMeta<SongMeta>(songA, [](SongMeta& meta) { meta.key = "Em"; });
    // The key was written through a separate Library object, so the model is loaded again before
    // it prints.
    loadLibraryNow(*model);
    EXPECT_EQ(textLines(write(*setListPDF(gig(), models->setLists, std::nullopt), "keys.pdf")),
              (std::vector<std::string>{"Friday Gig", "1 A Em", "2 B", "Break", "3 C"}));

    // An empty list still prints its title on one page.
    const auto empty = setListPDF(SetList("Empty"), models->setLists, std::nullopt);
    ASSERT_TRUE(empty);
    EXPECT_EQ(textLines(write(*empty, "empty.pdf")), (std::vector<std::string>{"Empty"}));
}
