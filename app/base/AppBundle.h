#pragma once

// Where the application's own files are: the fonts, the legal texts and the licences
// that scripts/bootstrap puts in resources/.

#include <QString>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace cadrillo::AppBundle {

// The environment variable that names the resources folder of an installed copy.
inline constexpr const char* resourcesVariable = "CADRILLO_RESOURCES";

// The first of: the folder named by CADRILLO_RESOURCES, "resources" beside the
// executable, "share/cadrillo/resources" above it, and the source tree's resources of a
// development build; none when none of them is a folder.
std::optional<std::filesystem::path> resourcesFolder();
// The resources folder, or with none the first place looked in: where a missing file of
// it is said to be looked for.
std::filesystem::path expectedResourcesFolder();
// The files, under the resources folder, that scripts/bootstrap fetches and the
// application needs: its fonts, the note model and the instrument sounds.
inline constexpr const char* neededResources[] = {
    "fonts/Anton-Regular.ttf",   "fonts/CourierPrime-Regular.otf", "fonts/CourierPrime-Bold.otf",
    "fonts/bravura/bravura.otf", "models/basic-pitch/model.json",  "sounds/grandPiano.json"};
// Those of them not in the folder.
std::vector<std::string> missingResources(const std::filesystem::path& folder);
// What the application says at start when some are missing: which, and where they were
// looked for; none when all are there.
std::optional<std::string> missingResourcesReport();
// The application's version text; empty when it has none.
QString versionString();

}  // namespace cadrillo::AppBundle
