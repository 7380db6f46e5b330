/*
 * Checks that an export document knows its type and file extension, writes its bytes whole and
 * refuses to be read back, and that the save dialog built on it writes to the path chosen in it.
 * The document tests call write directly and compare what is on disk; the dialog tests never show
 * the dialog, but select a path, accept, and look at the file and at the closed and failed
 * signals. The signal spies have to be attached before accept, because the counts are read right
 * after it.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QLineEdit>
#include <QSignalSpy>

#include "app/score/views/ScoreExportDocument.h"
#include "app/score/views/ScoreExporter.h"
#include "core/testing/TempDir.h"

namespace cadrillo {
namespace {

QByteArray contents(const QString& path) {
    // A file that can't be opened yields the word "unreadable", so a failed comparison tells a
    // missing file from an empty one.
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("unreadable");
}

QString qPath(const std::filesystem::path& path) {
    return QString::fromStdString(path.string());
}

TEST(ScoreExportDocument, TypesGiveTheExtensionOfTheSavedFile) {
    const QMimeType& musicXML = ScoreExportDocument::musicXML();
    EXPECT_TRUE(musicXML.inherits(QStringLiteral("application/xml")))
        << musicXML.name().toStdString();
    EXPECT_EQ((ScoreExportDocument{"<x/>", musicXML}.suffix()), QStringLiteral("musicxml"));
    EXPECT_EQ((ScoreExportDocument{"%PDF", ScoreExportDocument::pdf()}.suffix()),
              QStringLiteral("pdf"));
    // The order counts as well as the content: PDF comes first, then MusicXML.
    EXPECT_EQ(ScoreExportDocument::contentTypes(),
              (QList<QMimeType>{ScoreExportDocument::pdf(), musicXML}));
}

TEST(ScoreExportDocument, WritesOneWholeFileOverAnOldOne) {
    testsupport::TempDir dir;
    const QString path = qPath(dir / "Song - Lead.pdf");
    const ScoreExportDocument first{"first", ScoreExportDocument::pdf()};
    ASSERT_EQ(first.write(path), std::nullopt);
    ASSERT_EQ((ScoreExportDocument{"second", ScoreExportDocument::pdf()}.write(path)),
              std::nullopt);
    EXPECT_EQ(contents(path), "second");
    // The directory "missing" is never created, so the write has to return an error instead of
    // making the directory itself.
    EXPECT_NE((ScoreExportDocument{"third", ScoreExportDocument::pdf()}.write(
                  qPath(dir / "missing" / "a.pdf"))),
              std::nullopt);
}

TEST(ScoreExportDocument, IsNeverReadBack) {
    testsupport::TempDir dir;
    const QString path = qPath(dir / "a.musicxml");
    ASSERT_EQ((ScoreExportDocument{"<x/>", ScoreExportDocument::musicXML()}.write(path)),
              std::nullopt);
    QString error;
    EXPECT_EQ(ScoreExportDocument::read(path, &error), std::nullopt);
    EXPECT_FALSE(error.isEmpty());
}

TEST(ScoreExporter, SuggestsTheNameWithTheTypesExtensionAndSavesWhereChosen) {
    testsupport::TempDir dir;
    auto* exporter =
        new ScoreExporter({"<score/>", ScoreExportDocument::musicXML()}, "Song - Lead", nullptr);
    QSignalSpy closed(exporter, &ScoreExporter::closed);
    QSignalSpy failed(exporter, &ScoreExporter::failed);
    // The name field and the type box are found below by the object names Qt gives the widgets of
    // its own dialog; a native dialog would not have them filled in.
    EXPECT_TRUE(exporter->testOption(QFileDialog::DontUseNativeDialog));
    auto* name = exporter->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
    ASSERT_NE(name, nullptr);
    EXPECT_EQ(name->text(), QStringLiteral("Song - Lead.musicxml"));

    const QString path = qPath(dir / "Song - Lead.musicxml");
    exporter->selectFile(path);
    // accept is protected in QFileDialog but public in QDialog. The call is virtual, so through
    // the cast the exporter's own saving still runs.
    static_cast<QDialog*>(exporter)->accept();
    EXPECT_EQ(contents(path), "<score/>");
    EXPECT_EQ(closed.count(), 1);
    EXPECT_EQ(failed.count(), 0);
}

// The dialog's file type names what the file is, whatever the system's type database
// calls it ("application/vnd.recordare.musicxml3+xml" where it has no description).
TEST(ScoreExporter, NamesTheFileTypeInWords) {
    struct Case {
        QMimeType type;
        QString filter;
    };
    for (const Case& c : {Case{ScoreExportDocument::musicXML(), "MusicXML (*.musicxml)"},
                          Case{ScoreExportDocument::pdf(), "PDF (*.pdf)"}}) {
        auto* exporter = new ScoreExporter({"x", c.type}, "Song", nullptr);
        EXPECT_EQ(exporter->nameFilters(), QStringList{c.filter});
        EXPECT_EQ(exporter->selectedNameFilter(), c.filter);
        auto* types = exporter->findChild<QComboBox*>(QStringLiteral("fileTypeCombo"));
        ASSERT_NE(types, nullptr);
        EXPECT_EQ(types->currentText(), c.filter);
        // Closed without accepting, so this test writes no file.
        exporter->close();
    }
}

TEST(ScoreExporter, ReportsAFailedSave) {
    testsupport::TempDir dir;
    auto* exporter =
        new ScoreExporter({"%PDF", ScoreExportDocument::pdf()}, "Song - Parts", nullptr);
    QSignalSpy failed(exporter, &ScoreExporter::failed);
    exporter->selectFile(qPath(dir / "missing" / "Song - Parts.pdf"));
    static_cast<QDialog*>(exporter)->accept();
    // An assertion that ends the test here, since front() on an empty spy would be undefined.
    ASSERT_EQ(failed.count(), 1);
    EXPECT_TRUE(failed.front().front().toString().startsWith(QStringLiteral("Couldn't export: ")));
}

}  // namespace
}  // namespace cadrillo
