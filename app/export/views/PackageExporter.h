#pragma once

// The save dialog of a package export, kept on the detail pane whichever page it shows:
// open while an export is asked for, offering the package's name, and copying the folder,
// as it is at that moment, under the name chosen. Closing it ends the request.

#include <QFileDialog>
#include <QPointer>

#include <filesystem>

class QWidget;

namespace cadrillo {

class AppModel;
class PackageExports;

class PackageExporter : public QObject {
    Q_OBJECT

  public:
    PackageExporter(PackageExports& exports, AppModel& model, QWidget* host);

    QFileDialog* dialog() const { return dialog_; }

    // Copies the requested folder to the destination; a failure shows in the library
    // window's alert.
    void save(const std::filesystem::path& destination);

  private:
    void present();

    PackageExports& exports_;
    AppModel& model_;
    QWidget* host_;
    QPointer<QFileDialog> dialog_;
};

}  // namespace cadrillo
