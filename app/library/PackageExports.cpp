/*
 * Takes a package from a reference to a copied folder in two stages. Asking for an export flushes
 * the pending texts, looks the folder up in the model and publishes a request from the event loop
 * through `exportingChanged`. The copy functions are static: they work only from the request and a
 * destination they are given, and leave the published request as it is.
 */
#include "app/library/PackageExports.h"

#include <QTimer>

#include <system_error>
#include <utility>

#include "app/library/AppModel.h"
#include "app/library/LibraryTexts.h"

namespace cadrillo {

namespace fs = std::filesystem;

PackageExports::PackageExports(AppModel& model, LibraryTexts& texts, QObject* parent)
    : QObject(parent), model_(model), texts_(texts) {}

void PackageExports::setExporting(std::optional<PackageExportRequest> request) {
    // An equal request is not signalled again. Every export draws a random id, so asking twice for
    // the same package still signals twice.
    if (exporting_ == request) return;
    exporting_ = std::move(request);
    emit exportingChanged();
}

void PackageExports::exportPackage(PackageRef ref) {
    texts_.flushPendingSaves();
    const auto folder = model_.url(ref);
    if (!folder) return;
    // Posted with `this` as context, so the call is dropped if the object is destroyed first.
    QTimer::singleShot(0, this, [this, folder = *folder] {
        // The name offered leaves the extension to the dialog.
        setExporting(PackageExportRequest{UUID::random(), folder, folder.stem().string()});
    });
}

fs::path PackageExports::writePackageExport(const PackageExportRequest& request,
                                            const fs::path& destinationFolder) {
    const fs::path destination = destinationFolder / request.url.filename();
    writePackageExportAs(request, destination);
    return destination;
}

void PackageExports::writePackageExportAs(const PackageExportRequest& request,
                                          const fs::path& destination) {
    std::error_code status;
    // The link itself is looked at, so even a dangling link counts as taken; a status that can't
    // be read also stops the export.
    if (fs::symlink_status(destination, status).type() != fs::file_type::not_found)
        throw fs::filesystem_error("The export's place is taken", destination,
                                   std::make_error_code(std::errc::file_exists));
    try {
        fs::copy(request.url, destination,
                 fs::copy_options::recursive | fs::copy_options::copy_symlinks);
    } catch (...) {
        // A failed export leaves nothing half-copied behind.
        fs::remove_all(destination, status);
        // Passes on the copy's own error; a failure of the removal only lands in `status`.
        throw;
    }
}

}  // namespace cadrillo
