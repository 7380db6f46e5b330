/*
 * Sets up a Qt file dialog from a request, runs it modally and hands back the chosen paths.
 * QFileDialog on its own enters a chosen folder, so the dialog's accept() decides whether folders
 * count as the answer. The caller gets an empty list when the dialog is cancelled.
 */
#include "app/kit/FileDialogOpenPanel.h"

#include "app/kit/FileDialogFolder.h"

#include <QFileInfo>
#include <QGridLayout>
#include <QLabel>
#include <QStringList>

namespace cadrillo {

ItemFileDialog::ItemFileDialog(const OpenPanel::Request& request, QWidget* parent)
    : QFileDialog(parent), canChooseFolders_(request.canChooseFolders) {
    // This goes first: the grid that layout() returns below belongs to Qt's own dialog, not to a
    // native one.
    setOption(QFileDialog::DontUseNativeDialog);
    setWindowTitle(QString::fromStdString(request.title));
    setDirectory(FileDialogFolder::start());
    // Qt's dialog has no place for a message; it goes in a line of its own below.
    if (!request.message.empty())
        if (auto* grid = qobject_cast<QGridLayout*>(layout())) {
            auto* message = new QLabel(QString::fromStdString(request.message), this);
            message->setObjectName(QStringLiteral("panelMessage"));
            message->setWordWrap(true);
            // rowCount() is the first row past the existing ones, so the message spans the full
            // width under the dialog's own controls.
            grid->addWidget(message, grid->rowCount(), 0, 1, grid->columnCount());
        }
    setFileMode(request.allowsMultipleSelection ? QFileDialog::ExistingFiles
                                                : QFileDialog::ExistingFile);
    QStringList patterns;
    for (const std::string& extension : request.fileExtensions)
        patterns << QStringLiteral("*.") + QString::fromStdString(extension);
    // Without extensions no filter is set and files of every type show.
    if (!patterns.isEmpty()) setNameFilter(patterns.join(' '));
}

void ItemFileDialog::accept() {
    const QStringList chosen = selectedFiles();
    const bool folderChosen = std::any_of(
        chosen.begin(), chosen.end(), [](const QString& item) { return QFileInfo(item).isDir(); });
    // QDialog::accept() closes the dialog directly, passing over the step in QFileDialog::accept()
    // that would open the folder.
    if (canChooseFolders_ && folderChosen && !chosen.isEmpty()) {
        QDialog::accept();
        return;
    }
    QFileDialog::accept();
}

std::vector<std::filesystem::path> FileDialogOpenPanel::run(const Request& request) {
    ItemFileDialog dialog(request, parent_);
    if (dialog.exec() != QDialog::Accepted) return {};
    std::vector<std::filesystem::path> chosen;
    for (const QString& item : dialog.selectedFiles())
        chosen.emplace_back(item.toStdString());
    return chosen;
}

}  // namespace cadrillo
