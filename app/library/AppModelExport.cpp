/*
 * Exports a package in two steps: one call flushes pending saves and posts a request naming the
 * package's folder, and another copies that folder into a given destination.
 */
#include <QTimer>

#include <system_error>

#include "app/library/AppModel.h"

namespace cadrillo {

namespace fs = std::filesystem;

void AppModel::exportPackage(PackageRef ref) {
    flushPendingSaves();
    const auto folder = url(ref);
    if (!folder) return;
    // Runs once control is back in the event loop; with the model as context, the call is dropped
    // if the model goes first.
    QTimer::singleShot(0, this, [this, folder = *folder] {
        setExporting(PackageExportRequest{UUID::random(), folder, folder.filename().string()});
    });
}

fs::path AppModel::writePackageExport(const PackageExportRequest& request,
                                      const fs::path& destinationFolder) {
    const fs::path destination = destinationFolder / request.url.filename();
    std::error_code status;
    // symlink_status doesn't follow links, so even a dangling link counts as taken.
    if (fs::symlink_status(destination, status).type() != fs::file_type::not_found)
        throw fs::filesystem_error("The export's place is taken", destination,
                                   std::make_error_code(std::errc::file_exists));
    try {
        fs::copy(request.url, destination,
                 fs::copy_options::recursive | fs::copy_options::copy_symlinks);
    } catch (...) {
        // A failed export leaves nothing half-copied behind.
        fs::remove_all(destination, status);
        // The cleanup reports through the error code instead of throwing, so the copy's own error
        // is what reaches the caller.
        throw;
    }
    return destination;
}

}  // namespace cadrillo
