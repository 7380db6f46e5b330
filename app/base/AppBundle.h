#pragma once

// Where the application's own files are: the fonts, the legal texts and the licences
// that scripts/bootstrap puts in resources/.

#include <QString>

#include <filesystem>
#include <optional>

namespace cadrillo::AppBundle {

// The environment variable that names the resources folder of an installed copy.
inline constexpr const char* resourcesVariable = "CADRILLO_RESOURCES";

// The first of: the folder named by CADRILLO_RESOURCES, "resources" beside the
// executable, "share/cadrillo/resources" above it, and the source tree's resources of a
// development build; none when none of them is a folder.
std::optional<std::filesystem::path> resourcesFolder();
// The application's version text; empty when it has none.
QString versionString();

}  // namespace cadrillo::AppBundle
