#pragma once

// Exporting a package's folder: the pending saves are written, the window asks where
// the copy goes, and the folder is copied there.

#include <QObject>

#include <filesystem>
#include <optional>

#include "app/library/PackageExportRequest.h"
#include "app/library/PackageRef.h"

namespace cadrillo {

class AppModel;
class LibraryTexts;

class PackageExports : public QObject {
    Q_OBJECT

  public:
    PackageExports(AppModel& model, LibraryTexts& texts, QObject* parent = nullptr);

    // Writes the pending saves, then asks where the package's folder goes (through
    // `exporting`); nothing when the package is not in the library.
    void exportPackage(PackageRef ref);
    const std::optional<PackageExportRequest>& exporting() const { return exporting_; }
    void setExporting(std::optional<PackageExportRequest> request);
    // Copies the request's folder into the destination folder under its own name, links
    // as links; an entry of that name already there is an error and stays untouched.
    static std::filesystem::path writePackageExport(const PackageExportRequest& request,
                                                    const std::filesystem::path& destinationFolder);
    // The same copy under the name the user chose.
    static void writePackageExportAs(const PackageExportRequest& request,
                                     const std::filesystem::path& destination);

  signals:
    void exportingChanged();

  private:
    AppModel& model_;
    LibraryTexts& texts_;
    std::optional<PackageExportRequest> exporting_;
};

}  // namespace cadrillo
