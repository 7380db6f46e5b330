/*
 * Sets the dialog up, connects its signals and opens it, all in the constructor. Choosing a file
 * writes the document. Finishing, whether by saving or cancelling, reports closed().
 */
#include "app/score/views/ScoreExporter.h"

#include "app/kit/FileDialogFolder.h"

namespace cadrillo {

ScoreExporter::ScoreExporter(ScoreExportDocument document, const QString& suggestedName,
                             QWidget* parent)
    : QFileDialog(parent), document_(std::move(document)) {
    // Qt deletes the dialog on closing, so it has to be created with new, and a plain pointer kept
    // elsewhere dangles afterwards.
    setAttribute(Qt::WA_DeleteOnClose);
    setOption(QFileDialog::DontUseNativeDialog);
    setAcceptMode(QFileDialog::AcceptSave);
    setFileMode(QFileDialog::AnyFile);
    setWindowModality(Qt::WindowModal);
    setNameFilters({document_.nameFilter()});
    setDefaultSuffix(document_.suffix());
    setDirectory(FileDialogFolder::start());
    selectFile(suggestedName + QLatin1Char('.') + document_.suffix());
    connect(this, &QFileDialog::fileSelected, this, &ScoreExporter::save);
    connect(this, &QDialog::finished, this, &ScoreExporter::closed);
    open();
}

void ScoreExporter::save(const QString& path) {
    if (const auto error = document_.write(path))
        emit failed(QStringLiteral("Couldn't export: ") + *error);
}

}  // namespace cadrillo
