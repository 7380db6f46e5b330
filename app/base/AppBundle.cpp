/*
 * Looks for the resources folder in a fixed order of places and words a report of what it lacks.
 * Nothing is remembered between calls: each one reads the environment and the disk again.
 */
#include "app/base/AppBundle.h"

#include <QCoreApplication>

#include <cstdlib>
#include <system_error>
#include <vector>

namespace cadrillo::AppBundle {

namespace fs = std::filesystem;

namespace {

// The list is never empty, since the built-in path is added unconditionally;
// expectedResourcesFolder relies on that when it takes the front.
std::vector<fs::path> candidates() {
    std::vector<fs::path> places;
    // A variable set to an empty text counts as not set.
    if (const char* named = std::getenv(resourcesVariable); named && *named)
        places.emplace_back(named);
    // The executable's folder is known only through the application object, so before that exists
    // these two places are left out.
    if (QCoreApplication::instance()) {
        const fs::path executable = QCoreApplication::applicationDirPath().toStdString();
        places.push_back(executable / "resources");
        // For an executable in /opt/app/bin this is /opt/app/share/cadrillo/resources.
        places.push_back(executable.parent_path() / "share" / "cadrillo" / "resources");
    }
    places.emplace_back(CADRILLO_RESOURCES_DIR);
    return places;
}

}  // namespace

std::optional<fs::path> resourcesFolder() {
    for (const fs::path& candidate : candidates()) {
        std::error_code error;
        // With the error code given, a place that can't be read counts as no folder instead of
        // throwing.
        if (fs::is_directory(candidate, error)) return candidate;
    }
    return std::nullopt;
}

fs::path expectedResourcesFolder() {
    if (auto found = resourcesFolder()) return *found;
    return candidates().front();
}

// A folder that doesn't exist lacks every needed file, so all of them are listed.
std::vector<std::string> missingResources(const fs::path& folder) {
    std::vector<std::string> missing;
    for (const char* file : neededResources) {
        std::error_code error;
        if (!fs::is_regular_file(folder / file, error)) missing.emplace_back(file);
    }
    return missing;
}

std::optional<std::string> missingResourcesReport() {
    const fs::path folder = expectedResourcesFolder();
    const auto missing = missingResources(folder);
    if (missing.empty()) return std::nullopt;
    std::string files;
    for (const auto& file : missing)
        files += (files.empty() ? "" : ", ") + file;
    return "Cadrillo's installation is incomplete: some of its files are missing from " +
           folder.string() + ": " + files +
           ". Titles and labels fall back to the system's fonts, and what needs the others "
           "won't work until Cadrillo is installed again.";
}

QString versionString() {
    return QCoreApplication::applicationVersion();
}

}  // namespace cadrillo::AppBundle
