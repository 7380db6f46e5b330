#include <system_error>

#include "core/library/CoordinatedFile.h"
#include "core/library/DeletionRecord.h"
#include "core/library/Library.h"
#include "core/library/LibraryError.h"
#include "core/library/LibraryPaths.h"
#include "core/model/AlbumMeta.h"
#include "core/model/ProjectMeta.h"

namespace cadrillo {

namespace fs = std::filesystem;

namespace {

bool itemExists(const fs::path& item) {
    std::error_code ec;
    return fs::exists(fs::symlink_status(item, ec));
}

}  // namespace

std::string Library::originalParentPath(const fs::path& folder, const std::string& title) const {
    const std::string rootPath = standardizedPathText(root_);
    const std::string folderPath = standardizedPathText(folder);
    if (folderPath == rootPath) return {};
    const std::string prefix = rootPath == "/" ? rootPath : rootPath + "/";
    if (!folderPath.starts_with(prefix)) throw LibraryError::outsideLibrary(title);
    return folderPath.substr(prefix.size());
}

ContainerIDs Library::containerIDs(const fs::path& item) const {
    ContainerIDs ids;
    const fs::path parent = fs::path(standardizedPathText(item)).parent_path();
    auto projectOf = [&](const fs::path& folder) -> std::optional<UUID> {
        if (!itemExists(folder / ProjectMeta::fileName)) return std::nullopt;
        try {
            return readProjectMeta(folder).meta.id;
        } catch (...) {
            return std::nullopt;
        }
    };
    if (itemExists(parent / AlbumMeta::fileName)) {
        try {
            ids.albumID = readAlbumMeta(parent).meta.id;
        } catch (...) {
        }
        ids.projectID = projectOf(parent.parent_path());
    } else {
        ids.projectID = projectOf(parent);
    }
    return ids;
}

fs::path Library::moveToRecentlyDeleted(const fs::path& item, const std::string& title,
                                        Date deletedAt, const std::optional<InstrumentPart>& part,
                                        const std::optional<TabPartRef>& tab) const {
    const fs::path standardItem(standardizedPathText(item));
    const std::string originalParent = originalParentPath(standardItem.parent_path(), title);

    const fs::path wrapper = root_ / RecentlyDeleted::folderName / UUID::random().text();
    fs::create_directories(wrapper);

    DeletionRecord record;
    record.title = title;
    record.originalParent = originalParent;
    record.deletedAt = deletedAt;
    record.itemName = standardItem.filename().string();
    const ContainerIDs ids = containerIDs(standardItem);
    record.projectID = ids.projectID;
    record.albumID = ids.albumID;
    record.part = part;
    record.tab = tab;

    auto removeWrapper = [&] {
        std::error_code ignored;
        fs::remove_all(wrapper, ignored);
    };
    try {
        writeData(record.encoded(), wrapper / DeletionRecord::fileName);
    } catch (...) {
        // An empty wrapper would only ever be skipped by the listing.
        removeWrapper();
        throw;
    }

    const auto path = relativePath(standardItem);
    const fs::path destination = wrapper / standardItem.filename();
    try {
        CoordinatedFile::move(standardItem, destination);
    } catch (...) {
        removeWrapper();
        throw;
    }
    if (offline_ && path) offline_->removeCopy(*path);
    return destination;
}

}  // namespace cadrillo
