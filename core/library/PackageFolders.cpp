// Renaming and moving package folders, and the stored orders of albums and songs.

#include <algorithm>
#include <functional>
#include <memory>
#include <system_error>

#include <unicode/coll.h>
#include <unicode/locid.h>

#include "core/library/CoordinatedFile.h"
#include "core/library/FileFacts.h"
#include "core/library/Library.h"
#include "core/library/LibraryPaths.h"
#include "core/model/FileNaming.h"

namespace cadrillo {

namespace fs = std::filesystem;

namespace {

struct ShownSong {
    fs::path url;
    UUID id;
    std::string title;
};

// Titles in the order a file manager shows names: numbers by value, letter case
// ignored; ties by path.
class TitleOrder {
  public:
    TitleOrder() {
        UErrorCode status = U_ZERO_ERROR;
        collator_.reset(icu::Collator::createInstance(icu::Locale::getRoot(), status));
        if (U_FAILURE(status)) {
            collator_.reset();
            return;
        }
        collator_->setStrength(icu::Collator::SECONDARY);
        collator_->setAttribute(UCOL_NUMERIC_COLLATION, UCOL_ON, status);
    }

    bool operator()(const ShownSong& a, const ShownSong& b) const {
        if (collator_) {
            UErrorCode status = U_ZERO_ERROR;
            const auto order = collator_->compareUTF8(a.title, b.title, status);
            if (U_SUCCESS(status) && order != UCOL_EQUAL) return order == UCOL_LESS;
        } else if (a.title != b.title) {
            return a.title < b.title;
        }
        return a.url.native() < b.url.native();
    }

  private:
    std::unique_ptr<icu::Collator> collator_;
};

}  // namespace

template <PackageMeta T>
fs::path Library::renamePackage(const fs::path& folder, const std::string& title) const {
    updateMeta<T>(folder, [&](T& meta) { meta.title = title; });
    const fs::path own(standardizedPathText(folder));
    const fs::path target = FileNaming::uniqueFileURL(
        own.parent_path(), FileNaming::safeName(title), T::folderExtension, own);
    return moveFolder(folder, target);
}

fs::path Library::moveFolder(const fs::path& from, const fs::path& to) const {
    const std::string source = standardizedPathText(from);
    const std::string destination = standardizedPathText(to);
    if (source == destination) return from;
    if (FileNaming::caseFoldKey(source) != FileNaming::caseFoldKey(destination)) {
        CoordinatedFile::move(from, to);
        return to;
    }
    // Only the letter case changes: a file system that ignores case would take the
    // destination for the source itself, so go through a name of its own.
    const fs::path temporary =
        fs::path(source).parent_path() / (".renaming-" + UUID::random().text());
    CoordinatedFile::move(from, temporary);
    try {
        CoordinatedFile::move(temporary, to);
    } catch (...) {
        try {
            CoordinatedFile::move(temporary, from);
        } catch (...) {
            // The first error is the one to report.
        }
        throw;
    }
    return to;
}

fs::path Library::moveSong(const fs::path& song, const fs::path& project,
                           const std::optional<fs::path>& album,
                           std::optional<std::int64_t> position) const {
    const UUID id = readSongMeta(song).meta.id;
    const fs::path destination = album ? *album : project;
    const fs::path oldParent = fs::path(standardizedPathText(song)).parent_path();

    fs::path result = song;
    if (oldParent.native() != standardizedPathText(destination)) {
        const std::string base = fs::path(standardizedPathText(song)).filename().stem().string();
        result = moveFolder(
            song, FileNaming::uniqueFileURL(destination, base, SongMeta::folderExtension));
        std::error_code ec;
        if (fs::exists(oldParent / std::string(AlbumMeta::fileName), ec)) {
            updateMeta<AlbumMeta>(oldParent,
                                  [&](AlbumMeta& meta) { std::erase(meta.trackOrder, id); });
        }
    }
    if (!album) return result;

    std::vector<UUID> order = albumTrackOrder(*album);
    std::erase(order, id);
    const auto count = static_cast<std::int64_t>(order.size());
    const std::int64_t index = position ? std::clamp<std::int64_t>(*position, 0, count) : count;
    order.insert(order.begin() + index, id);
    updateMeta<AlbumMeta>(*album, [&](AlbumMeta& meta) { meta.trackOrder = order; });
    return result;
}

std::vector<UUID> Library::albumTrackOrder(const fs::path& album) const {
    std::vector<ShownSong> songs;
    std::error_code ec;
    for (fs::directory_iterator it(album, ec), end; !ec && it != end; it.increment(ec)) {
        const fs::path url = it->path();
        if (url.filename().native().starts_with('.') || !isDirectory(url)) continue;
        if (!fs::exists(url / std::string(SongMeta::fileName))) continue;
        try {
            auto loaded = readSongMeta(url);
            songs.push_back({url, loaded.meta.id, loaded.meta.title});
        } catch (const std::exception&) {
            // A song whose record cannot be read is not shown, so it has no place.
        }
    }
    const auto trackOrder = readAlbumMeta(album).meta.trackOrder;

    std::vector<UUID> ids;
    std::vector<bool> placed(songs.size(), false);
    for (const auto& id : trackOrder) {
        for (std::size_t i = 0; i < songs.size(); ++i) {
            if (!placed[i] && songs[i].id == id) {
                placed[i] = true;
                ids.push_back(id);
                break;
            }
        }
    }
    std::vector<ShownSong> rest;
    for (std::size_t i = 0; i < songs.size(); ++i)
        if (!placed[i]) rest.push_back(songs[i]);
    const TitleOrder byTitle;
    std::sort(rest.begin(), rest.end(), std::cref(byTitle));
    for (const auto& s : rest)
        ids.push_back(s.id);
    return ids;
}

void Library::setTrackOrder(const fs::path& album, const std::vector<UUID>& ids) const {
    updateMeta<AlbumMeta>(album, [&](AlbumMeta& meta) { meta.trackOrder = ids; });
}

void Library::setAlbumOrder(const fs::path& project, const std::vector<UUID>& ids) const {
    updateMeta<ProjectMeta>(project, [&](ProjectMeta& meta) { meta.albumOrder = ids; });
}

template fs::path Library::renamePackage<ProjectMeta>(const fs::path&, const std::string&) const;
template fs::path Library::renamePackage<AlbumMeta>(const fs::path&, const std::string&) const;
template fs::path Library::renamePackage<SongMeta>(const fs::path&, const std::string&) const;

}  // namespace cadrillo
