#pragma once

// A package's section file read as a song page card shows it: the cloud drive's conflict
// copies beside it kept as saved versions first, then its text, the failure to show or word
// that it is on its way from sync. `later` reads on the model's pool, for a card that must
// not hold the window while the file is read.

#include <QObject>

#include <filesystem>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <string_view>

#include "app/library/PackageRef.h"
#include "core/library/Library.h"
#include "core/model/SectionLoad.h"

namespace cadrillo {

class AppModel;
class LibraryCloudFiles;
class LibraryTexts;
struct LibrarySnapshot;

namespace SectionFileRead {

struct Read {
    SectionLoad load = SectionLoad::arriving();
    // Conflict copies were kept as saved versions.
    bool keptConflicts = false;
    // Why the file could not be read, for the log.
    std::optional<std::string> failure;
};

// The names in the package's folder that are never a conflict copy.
std::set<std::string> knownTextFiles(const LibrarySnapshot& snapshot, const PackageRef& ref);
// Reads on the calling thread; `arriving` says the file is on its way from sync.
Read read(Library library, const std::filesystem::path& folder, const std::string& fileName,
          bool arriving, const std::set<std::string>& known);
// What the read means for the library's texts and the log, on the main thread.
void adopt(const Read& read, std::string_view fileName, LibraryTexts& texts);
// The read on the model's pool: `done` gets it on the main thread, unless `context` is gone
// by then (or the texts are). Whether the file is on its way from sync is decided as the
// read starts.
void later(AppModel& model, LibraryCloudFiles& cloudFiles, LibraryTexts& texts,
           std::string fileName, PackageRef ref, const QObject* context,
           std::function<void(SectionLoad)> done);

}  // namespace SectionFileRead

}  // namespace cadrillo
