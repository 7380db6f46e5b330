// The library's "Inbox": recordings that belong to no song yet.

#include <algorithm>
#include <array>
#include <memory>
#include <system_error>

#include <unicode/gregocal.h>
#include <unicode/timezone.h>
#include <unicode/unistr.h>

#include "core/library/CoordinatedFile.h"
#include "core/library/FileFacts.h"
#include "core/library/InboxItem.h"
#include "core/library/Library.h"
#include "core/library/LibraryError.h"
#include "core/model/CloudPlaceholder.h"
#include "core/model/FileNaming.h"
#include "core/model/TakeList.h"
#include "core/text/Unicode.h"

namespace cadrillo {

namespace fs = std::filesystem;

std::string InboxItem::title() const {
    return fileNameWithoutExtension(file);
}

std::string newIdeaTitle(Date date, std::string_view timeZoneID) {
    static constexpr std::array<std::string_view, 12> months{
        "Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    int day = 1, month = 0, hour = 0, minute = 0;
    UErrorCode status = U_ZERO_ERROR;
    icu::TimeZone* zone = icu::TimeZone::createTimeZone(icu::UnicodeString::fromUTF8(
        icu::StringPiece(timeZoneID.data(), static_cast<std::int32_t>(timeZoneID.size()))));
    icu::GregorianCalendar calendar(zone, status);  // takes the zone
    if (U_SUCCESS(status)) {
        const auto ms =
            std::chrono::duration_cast<std::chrono::milliseconds>(date.time_since_epoch());
        calendar.setTime(static_cast<UDate>(ms.count()), status);
        auto field = [&](UCalendarDateFields f, int fallback) {
            UErrorCode s = U_ZERO_ERROR;
            const int value = calendar.get(f, s);
            return U_SUCCESS(s) && U_SUCCESS(status) ? value : fallback;
        };
        day = field(UCAL_DATE, 1);
        month = field(UCAL_MONTH, 0);
        hour = field(UCAL_HOUR_OF_DAY, 0);
        minute = field(UCAL_MINUTE, 0);
    }
    if (month < 0 || month > 11) month = 0;
    const int hour12 = hour % 12 == 0 ? 12 : hour % 12;
    std::string title = "Idea " + std::to_string(day) + " " + std::string(months[month]) + " " +
                        std::to_string(hour12) + ".";
    if (minute < 10) title += "0";
    title += std::to_string(minute);
    title += hour < 12 ? " am" : " pm";
    return title;
}

fs::path Library::inboxFolder() const {
    return root_ / inboxFolderName;
}

std::vector<InboxItem> Library::inbox() const {
    std::vector<InboxItem> items;
    std::error_code ec;
    for (fs::directory_iterator it(inboxFolder(), ec), end; !ec && it != end; it.increment(ec)) {
        InboxItem item;
        item.file = it->path().filename().string();
        if (auto target = placeholderTarget(item.file)) {
            item.file = std::move(*target);
            item.downloaded = false;
        }
        if (item.file.starts_with('.')) continue;
        if (!isAudioFileName(item.file) || !isRegularFile(it->path())) continue;
        if (const auto stamp = fileSizeAndDate(it->path())) {
            item.modified = stamp->modified;
            item.size = stamp->size;
        }
        items.push_back(std::move(item));
    }
    if (ec) return {};

    std::vector<std::pair<std::string, InboxItem>> keyed;
    keyed.reserve(items.size());
    for (auto& item : items)
        keyed.emplace_back(text::nfc(item.file), std::move(item));
    // UTF-8 byte order is code-point order.
    std::stable_sort(keyed.begin(), keyed.end(), [](const auto& a, const auto& b) {
        if (a.second.modified != b.second.modified) return a.second.modified > b.second.modified;
        return a.first < b.first;
    });
    items.clear();
    for (auto& [key, item] : keyed)
        items.push_back(std::move(item));
    return items;
}

fs::path Library::inboxURL(const InboxItem& item) const {
    // Items come from the listing; a name that is no plain name points nowhere useful.
    if (auto file = FileNaming::joinStoredName(inboxFolder(), item.file)) return *file;
    return inboxFolder() / ".";
}

bool Library::inboxItemExists(const InboxItem& item) const {
    const auto file = FileNaming::joinStoredName(inboxFolder(), item.file);
    return file && fileOrPlaceholderExists(*file);
}

namespace {

template <class Transfer>
InboxItem putIntoInbox(const fs::path& folder, const fs::path& source, std::string_view title,
                       Transfer transfer) {
    fs::create_directories(folder);
    std::string extension = source.extension().string();
    if (!extension.empty()) extension.erase(0, 1);
    const std::string base = FileNaming::safeName(title);
    const fs::path destination = extension.empty()
                                     ? FileNaming::uniqueFileURL(folder, base)
                                     : FileNaming::uniqueFileURL(folder, base, extension);
    transfer(source, destination);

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

InboxItem Library::moveToInbox(const fs::path& source, std::string_view title) const {
    return putIntoInbox(inboxFolder(), source, title, CoordinatedFile::move);
}

InboxItem Library::copyToInbox(const fs::path& source, std::string_view title) const {
    return putIntoInbox(inboxFolder(), source, title, CoordinatedFile::copy);
}

Take Library::fileInboxItem(const InboxItem& item, const fs::path& songFolder, Date date) const {
    if (!inboxItemExists(item)) throw LibraryError::inboxItemGone(item.title());

    Take take(UUID::random(), item.file, item.title(), date);
    take.imported = true;

    std::string extension = fs::path(item.file).extension().string();
    if (!extension.empty()) extension.erase(0, 1);
    const std::string name = freeTakeFileName(take.title, extension, songFolder);
    const fs::path source = inboxURL(item);
    const fs::path destination = songFolder / "takes" / name;
    CoordinatedFile::move(source, destination);

    take.file = name;
    try {
        return recordTake(take, songFolder);
    } catch (...) {
        // Unrecorded, the recording goes back to where the user last saw it.
        try {
            CoordinatedFile::move(destination, source);
        } catch (...) {
        }
        throw;
    }
}

void Library::deleteInboxItem(const InboxItem& item, Date date) const {
    if (!inboxItemExists(item)) throw LibraryError::inboxItemGone(item.title());
    moveToRecentlyDeleted(inboxURL(item), item.title(), date);
}

}  // namespace cadrillo
