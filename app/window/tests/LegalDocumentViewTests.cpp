/*
 * Runs the legal pages on small files written into a resources folder of the test's own, so no
 * expected text rests on the real documents. The static functions are checked for what they read,
 * and the built view for the labels it makes of the same lines. The folder is filled before a view
 * is built, since the labels are read right after construction.
 */
#include <gtest/gtest.h>

#include <QLabel>

#include "app/window/LegalDocumentView.h"
#include "app/window/tests/WindowFixture.h"

namespace cadrillo::testsupport {
namespace {

using LegalTexts = WindowTest;

TEST_F(LegalTexts, LinesAreTheNonBlankLinesAsRead) {
    const fs::path resources = dir / "resources";
    // Nine lines go in and seven come out: the empty one and the one of spaces and a tab are
    // dropped. Splitting happens at the newline alone, so "## Part" keeps its carriage return.
    writeFile(resources / "TermsOfUse.md",
              "# Terms\n\n  \t\n## Part\r\n- item\n* star\n #not heading\n#tight\nplain *text*\n");
    const auto lines = LegalDocumentView::lines(LegalDocument::terms, resources);
    const std::vector<QString> expected{
        QStringLiteral("# Terms"),     QStringLiteral("## Part\r"),     QStringLiteral("- item"),
        QStringLiteral("* star"),      QStringLiteral(" #not heading"), QStringLiteral("#tight"),
        QStringLiteral("plain *text*")};
    EXPECT_EQ(lines, expected);

    LegalDocumentView view(LegalDocument::terms, resources);
    const auto& shown = view.shownLines();
    // Stops here on a wrong count, since text() below indexes without a check.
    ASSERT_EQ(shown.size(), expected.size());
    const auto text = [&](std::size_t index) { return static_cast<QLabel*>(shown[index])->text(); };
    EXPECT_EQ(text(0), QStringLiteral("Terms"));
    EXPECT_EQ(text(1), QStringLiteral("Part\r"));
    EXPECT_TRUE(text(2).contains(QStringLiteral("•  item")));
    // A star line goes to Markdown, which makes a list of it; the bullet is not ours.
    EXPECT_FALSE(text(3).contains(QStringLiteral("•")));
    // Spaces before the number sign, or none after it: no heading.
    EXPECT_TRUE(text(4).contains(QStringLiteral("#not heading")));
    EXPECT_TRUE(text(6).contains(QStringLiteral("<em>text</em>")) ||
                text(6).contains(QStringLiteral("font-style:italic")));
}

TEST_F(LegalTexts, MissingOrBrokenTextsSaySo) {
    const fs::path resources = dir / "resources";
    // The length is given so that exactly these six bytes are written. 0xff cannot occur in UTF-8,
    // so a file that exists but is unreadable as text gets the same sentence as a missing one.
    writeFile(resources / "PrivacyPolicy.md", std::string("\xff\xfe bad", 6));
    EXPECT_EQ(LegalDocumentView::lines(LegalDocument::privacy, resources),
              std::vector<QString>{QStringLiteral("This page couldn't be found.")});
    EXPECT_EQ(LegalDocumentView::lines(LegalDocument::terms, resources),
              std::vector<QString>{QStringLiteral("This page couldn't be found.")});
    EXPECT_EQ(LegalDocumentView::licenceText("fonts/missing.txt", resources),
              QStringLiteral("The license file couldn't be found."));
    writeFile(resources / "fonts" / "Anton-OFL.txt", "SIL Open Font License");
    EXPECT_EQ(LegalDocumentView::licenceText("fonts/Anton-OFL.txt", resources),
              QStringLiteral("SIL Open Font License"));
}

TEST_F(LegalTexts, OnlyTheAcknowledgementsEndWithTheLicences) {
    const fs::path resources = dir / "resources";
    // Blank lines alone leave no shown line, so the heading found below must come from the
    // licences part.
    writeFile(resources / "Acknowledgements.md", "\n \n");
    writeFile(resources / "TermsOfUse.md", "# Terms\n");
    LegalDocumentView thanks(LegalDocument::acknowledgements, resources);
    EXPECT_TRUE(thanks.shownLines().empty());
    QStringList names;
    for (QLabel* label : thanks.findChildren<QLabel*>())
        names << label->text();
    EXPECT_TRUE(names.contains(QStringLiteral("Licences")));
    LegalDocumentView terms(LegalDocument::terms, resources);
    names.clear();
    for (QLabel* label : terms.findChildren<QLabel*>())
        names << label->text();
    EXPECT_FALSE(names.contains(QStringLiteral("Licences")));
    // Every licence names a file the setup installs.
    for (const auto& licence : LegalDocumentView::licences())
        EXPECT_FALSE(licence.file.empty());
}

}  // namespace
}  // namespace cadrillo::testsupport
