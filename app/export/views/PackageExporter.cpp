/*
 * Keeps one save dialog in step with the request held by PackageExports. Each change of the
 * request leads to present, which opens a dialog or refits the one already open. A chosen file
 * goes to save, and the dialog's end clears the request, so save has to run before that: it reads
 * the request again.
 */
#include "app/export/views/PackageExporter.h"

#include <QFileDialog>
#include <QWidget>

#include <exception>

#include "app/kit/FileDialogFolder.h"
#include "app/library/AppModel.h"
#include "app/library/PackageExports.h"

namespace cadrillo {

PackageExporter::PackageExporter(PackageExports& exports, AppModel& model, QWidget* host)
    : QObject(host), exports_(exports), model_(model), host_(host) {
    connect(&exports_, &PackageExports::exportingChanged, this, &PackageExporter::present);
    // A request made before this object existed has already sent its signal, so it is looked for
    // once here.
    present();
}

void PackageExporter::present() {
    const auto& request = exports_.exporting();
    if (!request) return;
    // A new request while the dialog is open takes its place in it.
    if (!dialog_) {
        auto* dialog = new QFileDialog(host_->window(), QStringLiteral("Export"));
        dialog->setOption(QFileDialog::DontUseNativeDialog);
        dialog->setAcceptMode(QFileDialog::AcceptSave);
        dialog->setFileMode(QFileDialog::AnyFile);
        dialog->setLabelText(QFileDialog::Accept, QStringLiteral("Export"));
        dialog->setDirectory(FileDialogFolder::start());
        dialog->setAttribute(Qt::WA_DeleteOnClose);
        connect(dialog, &QFileDialog::fileSelected, this,
                [this](const QString& file) { save(file.toStdString()); });
        connect(dialog, &QDialog::finished, this, [this] { exports_.setExporting(std::nullopt); });
        dialog_ = dialog;
    }
    // extension() includes the dot, which the filter and the default suffix are given without:
    // ".zip" becomes "zip". An empty extension is cut at 0, since substr(1) on an empty string
    // throws.
    const std::string extension =
        request->url.extension().string().substr(request->url.extension().empty() ? 0 : 1);
    dialog_->setNameFilter(FileDialogFolder::filter(QStringLiteral("Package"), {extension}));
    dialog_->setDefaultSuffix(QString::fromStdString(extension));
    dialog_->selectFile(QString::fromStdString(request->name));
    dialog_->open();
}

void PackageExporter::save(const std::filesystem::path& destination) {
    // Copied, where present only refers to it, so the write keeps a whole request even if the
    // exporter's own is reset meanwhile.
    const auto request = exports_.exporting();
    if (!request) return;
    try {
        PackageExports::writePackageExportAs(*request, destination);
    } catch (const std::exception& error) {
        model_.setErrorMessage(QStringLiteral("Couldn't export: ") +
                               QString::fromUtf8(error.what()));
    }
}

}  // namespace cadrillo
