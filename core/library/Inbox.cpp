/*
 * Lists the recordings waiting in the library's inbox folder, takes new ones in, and moves them on
 * to a song or to the recently deleted. The folder itself is the only record: a listing is built
 * from its files, and an item leads back to its file by name alone. Since a file may vanish after
 * it was listed, filing and deleting first check that it or its placeholder is still there.
 */
#include "core/library/Inbox.h"

#include <algorithm>
#include <memory>
#include <system_error>

#include "core/library/CoordinatedFile.h"
#include "core/library/FileFacts.h"
#include "core/library/Library.h"
#include "core/library/LibraryError.h"
#include "core/library/RecentlyDeleted.h"
#include "core/library/SongTakes.h"
#include "core/model/CloudPlaceholder.h"
#include "core/model/FileNaming.h"
#include "core/model/LibraryLayout.h"
#include "core/model/TakeList.h"
#include "core/text/Unicode.h"

namespace cadrillo {

namespace fs = std::filesystem;

fs::path Inbox::inboxFolder(const Library& library) {
    return LibraryLayout::inboxFolder(library.root());
}

std::vector<InboxItem> Inbox::inbox(const Library& library) {
    std::vector<InboxItem> items;
    std::error_code ec;
    for (fs::directory_iterator it(inboxFolder(library), ec), end; !ec && it != end;
         it.increment(ec)) {
        InboxItem item;
        item.file = it->path().filename().string();
        // A placeholder is listed under the name of the file it stands for. This has to come
        // before the checks for hidden and audio names, which are meant for that name.
        if (auto target = placeholderTarget(item.file)) {
            item.file = std::move(*target);
            item.downloaded = false;
        }
        if (item.file.starts_with('.')) continue;
        if (!isAudioFileName(item.file) || !isRegularFile(it->path())) continue;
        // For a placeholder, the date and size are those of the placeholder file, since the path
        // is still its own.
        if (const auto stamp = fileSizeAndDate(it->path())) {
            item.modified = stamp->modified;
            item.size = stamp->size;
        }
        items.push_back(std::move(item));
    }
    // A listing that breaks off counts as empty rather than showing part of the inbox.
    if (ec) return {};

    // The normalised names are worked out once per item instead of in every comparison. With them,
    // names that differ only in how accents are composed sort alike.
    std::vector<std::pair<std::string, InboxItem>> keyed;
    keyed.reserve(items.size());
    // nfc can still read the name here: std::move is only a cast, and the item is moved inside
    // emplace_back, after both arguments are ready.
    for (auto& item : items)
        keyed.emplace_back(text::nfc(item.file), std::move(item));
    // UTF-8 byte order is code-point order.
    std::stable_sort(keyed.begin(), keyed.end(), [](const auto& a, const auto& b) {
        // Newest first; the name decides between equal dates.
        if (a.second.modified != b.second.modified) return a.second.modified > b.second.modified;
        return a.first < b.first;
    });
    items.clear();
    for (auto& [key, item] : keyed)
        items.push_back(std::move(item));
    return items;
}

fs::path Inbox::inboxURL(const Library& library, const InboxItem& item) {
    // Items come from the listing; a name that is no plain name points nowhere useful.
    if (auto file = FileNaming::joinStoredName(inboxFolder(library), item.file)) return *file;
    return inboxFolder(library) / ".";
}

bool Inbox::inboxItemExists(const Library& library, const InboxItem& item) {
    const auto file = FileNaming::joinStoredName(inboxFolder(library), item.file);
    return file && fileOrPlaceholderExists(*file);
}

namespace {

// Moving and copying differ only in `transfer`. The new name takes its stem from the title and its
// extension from the source.
template <class Transfer>
InboxItem putIntoInbox(const fs::path& folder, const fs::path& source, std::string_view title,
                       Transfer transfer) {
    fs::create_directories(folder);
    const std::string extension = fileExtension(source);
    const std::string base = FileNaming::safeName(title);
    const fs::path destination = extension.empty()
                                     ? FileNaming::uniqueFileURL(folder, base)
                                     : FileNaming::uniqueFileURL(folder, base, extension);
    transfer(source, destination);

    // The item is described from the destination, whose name may differ from the title once made
    // safe and unique.
    InboxItem item;
    item.file = destination.filename().string();
    item.downloaded = true;
    if (const auto stamp = fileSizeAndDate(destination)) {
        item.modified = stamp->modified;
        item.size = stamp->size;
    } else {
        item.modified = std::chrono::system_clock::now();
    }
    return item;
}

}  // namespace

InboxItem Inbox::moveToInbox(const fs::path& source, std::string_view title) {
    return putIntoInbox(inboxFolder(library_), source, title, CoordinatedFile::move);
}

InboxItem Inbox::copyToInbox(const fs::path& source, std::string_view title) {
    return putIntoInbox(inboxFolder(library_), source, title, CoordinatedFile::copy);
}

// The file is moved first and recorded second, so the song's record does not name a file that has
// yet to arrive. If recording fails, the move is undone and the error passed on.
Take Inbox::fileInboxItem(const InboxItem& item, const fs::path& songFolder, Date date) {
    if (!inboxItemExists(library_, item)) throw LibraryError::inboxItemGone(item.title());

    Take take(UUID::random(), item.file, item.title(), date);
    take.imported = true;

    SongTakes takes(library_);
    const std::string name =
        takes.freeTakeFileName(take.title, fileExtension(item.file), songFolder);
    const fs::path source = inboxURL(library_, item);
    const fs::path destination = LibraryLayout::takesFolder(songFolder) / name;
    CoordinatedFile::move(source, destination);

    // Until here the take carried the inbox name; the record must hold the name in the takes
    // folder.
    take.file = name;
    try {
        return takes.recordTake(take, songFolder);
    } catch (...) {
        // Unrecorded, the recording goes back to where the user last saw it.
        try {
            // A failure to move back is swallowed, so that the `throw` below passes on the error
            // of the recording, which is the one the caller needs.
            CoordinatedFile::move(destination, source);
        } catch (...) {
        }
        throw;
    }
}

// The file is handed to RecentlyDeleted rather than removed here, under the item's title and the
// given date.
void Inbox::deleteInboxItem(const InboxItem& item, Date date) {
    if (!inboxItemExists(library_, item)) throw LibraryError::inboxItemGone(item.title());
    RecentlyDeleted(library_).moveToRecentlyDeleted(inboxURL(library_, item), item.title(), date);
}

}  // namespace cadrillo
