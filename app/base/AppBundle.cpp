#include "app/base/AppBundle.h"

#include <QCoreApplication>

#include <cstdlib>
#include <system_error>
#include <vector>

namespace cadrillo::AppBundle {

namespace fs = std::filesystem;

std::optional<fs::path> resourcesFolder() {
    std::vector<fs::path> candidates;
    if (const char* named = std::getenv(resourcesVariable); named && *named)
        candidates.emplace_back(named);
    if (QCoreApplication::instance()) {
        const fs::path executable = QCoreApplication::applicationDirPath().toStdString();
        candidates.push_back(executable / "resources");
        candidates.push_back(executable.parent_path() / "share" / "cadrillo" / "resources");
    }
    candidates.emplace_back(CADRILLO_RESOURCES_DIR);
    for (const fs::path& candidate : candidates) {
        std::error_code error;
        if (fs::is_directory(candidate, error)) return candidate;
    }
    return std::nullopt;
}

QString versionString() {
    return QCoreApplication::applicationVersion();
}

}  // namespace cadrillo::AppBundle
