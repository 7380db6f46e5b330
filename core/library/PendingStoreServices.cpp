// Interim forms of record reading, part listing, the Inbox listing and the set lists
// listing, enough for the library load until their full versions arrive.

#include <algorithm>
#include <system_error>

#include "core/library/FileFacts.h"
#include "core/library/FinderOrder.h"
#include "core/library/Library.h"
#include "core/model/CloudPlaceholder.h"
#include "core/model/FileNaming.h"
#include "core/model/LibraryJSON.h"
#include "core/model/TakeList.h"
#include "core/model/UserError.h"

namespace fs = std::filesystem;

namespace cadrillo {

namespace {

// The flag in the result is false for a decoded record and true for one made up here because the
// bytes didn't decode.
template <class T>
LoadedMeta<T> readMeta(const Library& library, const fs::path& folder) {
    // Read outside the try, so a read error reaches the caller and only a DecodingError leads to a
    // made-up record.
    const std::string bytes = library.readData(folder / T::fileName);
    try {
        return {T::fromJSON(makeLibraryJSONDecoder().decode(bytes)), false};
    } catch (const DecodingError&) {
        // The id comes from the folder's path within the library where there is one, so it doesn't
        // depend on where the library lies. The title is the folder name without its extension.
        const auto relative = library.relativePath(folder);
        T meta(stableUUID(relative ? *relative : folder.string()), folder.stem().string());
        return {std::move(meta), true};
    }
}

}  // namespace

LoadedMeta<ProjectMeta> Library::readProjectMeta(const fs::path& folder) const {
    return readMeta<ProjectMeta>(*this, folder);
}
LoadedMeta<AlbumMeta> Library::readAlbumMeta(const fs::path& folder) const {
    return readMeta<AlbumMeta>(*this, folder);
}
LoadedMeta<SongMeta> Library::readSongMeta(const fs::path& folder) const {
    return readMeta<SongMeta>(*this, folder);
}

std::vector<std::string> Library::partFileNames(const fs::path& songFolder) const {
    std::vector<std::string> names;
    std::error_code ec;
    // A folder that is missing or can't be opened sets the error code and gives an empty list,
    // with no exception.
    fs::directory_iterator it(songFolder / "parts", ec);
    if (ec) return {};
    for (const fs::directory_iterator end; it != end; it.increment(ec)) {
        std::string name = it->path().filename().string();
        if (!name.starts_with(".")) names.push_back(std::move(name));
    }
    // A failed increment makes the iterator equal to the end, so the loop stops as if finished.
    // Only this check tells the two apart, and it drops the partial list.
    if (ec) return {};
    return names;
}

std::vector<InboxItem> Library::inbox() const {
    std::vector<InboxItem> items;
    std::error_code ec;
    fs::directory_iterator it(root_ / "Inbox", ec);
    if (ec) return {};
    for (const fs::directory_iterator end; it != end; it.increment(ec)) {
        std::string name = it->path().filename().string();
        bool downloaded = true;
        // The name is swapped before the filter below, so a placeholder is judged and listed by
        // its target's name, while its type, size and date come from the placeholder itself.
        if (auto target = placeholderTarget(name)) {
            name = *target;
            downloaded = false;
        }
        if (name.starts_with(".") || !isAudioFileName(name) || !isRegularFile(it->path())) continue;
        const auto stamp = fileSizeAndDate(it->path());
        // An item without a stamp gets distantPast and size 0, and so sorts after dated ones.
        items.push_back(
            {name, stamp ? stamp->modified : distantPast, stamp ? stamp->size : 0, downloaded});
    }
    if (ec) return {};
    // Newest first; equal dates fall back to the NFC name, so composed and decomposed spellings of
    // a letter sort alike.
    std::sort(items.begin(), items.end(), [](const InboxItem& a, const InboxItem& b) {
        if (a.modified != b.modified) return a.modified > b.modified;
        return FileNaming::nfc(a.file) < FileNaming::nfc(b.file);
    });
    return items;
}

std::vector<std::pair<fs::path, SetList>> Library::setLists() const {
    const fs::path folder = root_ / "Set Lists";
    std::vector<std::pair<fs::path, SetList>> lists;
    if (!fs::exists(folder)) return lists;
    for (const fs::directory_entry& entry : fs::directory_iterator(folder)) {
        const std::string name = entry.path().filename().string();
        if (name.starts_with(".") || !name.ends_with(".setlist")) continue;
        std::optional<std::string> text;
        // One list that can't be read is skipped, so the others still show.
        try {
            text = readText(name, folder);
        } catch (const std::exception&) {
            continue;
        }
        if (!text) continue;
        SetList list = SetList::parse(*text);
        // Filled in before the sort, which compares titles: an untitled "Road.setlist" sorts as
        // "Road".
        if (list.title.empty()) list.title = entry.path().stem().string();
        lists.emplace_back(entry.path(), std::move(list));
    }
    // Stable, so lists whose titles compare equal keep the order the directory gave them.
    std::stable_sort(lists.begin(), lists.end(), [](const auto& a, const auto& b) {
        return FinderOrder::compare(a.second.title, b.second.title) < 0;
    });
    return lists;
}

}  // namespace cadrillo
