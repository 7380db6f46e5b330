#include "core/library/TextHistory.h"

#include <algorithm>
#include <set>
#include <utility>

#include <fmt/format.h>

#include "core/library/CoordinatedFile.h"
#include "core/library/FileFacts.h"
#include "core/library/Library.h"
#include "core/library/LibraryError.h"
#include "core/library/OfflineCopies.h"
#include "core/library/RecentlyDeleted.h"
#include "core/model/CloudPlaceholder.h"
#include "core/model/FileNaming.h"
#include "core/text/UTF8.h"
#include "core/text/Unicode.h"

namespace cadrillo {

namespace fs = std::filesystem;
using namespace std::chrono;

namespace {

// Texts (and device names) are the same when they are canonically equivalent.
bool sameText(std::string_view a, std::string_view b) {
    return a == b || text::nfc(a) == text::nfc(b);
}

fs::path itemFolderOrRefuse(std::string_view fileName, const fs::path& folder) {
    auto item = HistoryVersion::itemFolder(fileName, folder);
    if (!item) throw LibraryError::unreadableText(std::string(fileName));
    return *item;
}

std::vector<HistoryVersion> versionsIn(const fs::path& itemFolder) {
    std::vector<HistoryVersion> out;
    std::error_code ec;
    for (fs::directory_iterator it(itemFolder, ec), end; !ec && it != end; it.increment(ec)) {
        if (auto version = HistoryVersion::parse(it->path().filename().string(), itemFolder))
            out.push_back(std::move(*version));
    }
    std::stable_sort(out.begin(), out.end(),
                     [](const auto& a, const auto& b) { return a.savedAt > b.savedAt; });
    return out;
}

// The date that lies `span` before `date`, held at the earliest date there is.
Date before(Date date, Date::duration span) {
    return date < Date::min() + span ? Date::min() : date - span;
}

void pruneItemFolder(const fs::path& itemFolder, Date now) {
    // Only real folders: a link could lead the removals out of the library.
    if (!isDirectory(itemFolder) || !isDirectory(itemFolder.parent_path())) return;
    const Date dayAgo = before(now, HistoryVersion::keepAllBand);
    const Date weekAgo = before(now, HistoryVersion::hourlyBand);
    // (0, UTC hour) or (1, UTC day): the newest version of each slot stays.
    std::set<std::pair<int, std::int64_t>> kept;
    for (const auto& version : versionsIn(itemFolder)) {
        std::pair<int, std::int64_t> slot;
        if (version.savedAt > dayAgo) continue;
        if (version.savedAt > weekAgo) {
            if (version.concurrent) continue;
            slot = {0, floor<hours>(version.savedAt).time_since_epoch().count()};
        } else {
            slot = {1, floor<days>(version.savedAt).time_since_epoch().count()};
        }
        if (!kept.insert(slot).second) CoordinatedFile::remove(version.url);
    }
}

// The name counts as taken by an entry of any letter case, or by its cloud placeholder,
// as on the case-insensitive drives that share libraries.
fs::path freeVersionURL(const fs::path& itemFolder, const std::string& base,
                        const std::string& extension) {
    std::set<std::string> taken;
    std::error_code ec;
    for (fs::directory_iterator it(itemFolder, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        taken.insert(text::caseFolded(placeholderTarget(name).value_or(name)));
    }
    for (int counter = 1;; ++counter) {
        const std::string name = counter == 1 ? fmt::format("{}.{}", base, extension)
                                              : fmt::format("{}__{}.{}", base, counter, extension);
        const fs::path candidate = itemFolder / name;
        if (!taken.contains(text::caseFolded(name)) && !fileOrPlaceholderExists(candidate))
            return candidate;
    }
}

}  // namespace

std::vector<HistoryVersion> TextHistory::versions(std::string_view fileName,
                                                  const fs::path& folder) const {
    const auto item = HistoryVersion::itemFolder(fileName, folder);
    if (!item) return {};
    return versionsIn(*item);
}

std::string TextHistory::readVersion(const fs::path& url) const {
    std::string bytes = library_.readData(url);
    if (!text::isValidUTF8(bytes)) throw LibraryError::unreadableText(url.filename().string());
    return bytes;
}

void TextHistory::saveVersion(std::string_view text, std::string_view fileName,
                              const fs::path& folder, std::string_view device, bool concurrent,
                              Date date) {
    const fs::path item = itemFolderOrRefuse(fileName, folder);
    fs::create_directories(item);
    std::string base =
        HistoryVersion::dateFormat(date) + "__" + HistoryVersion::deviceFileForm(device);
    if (concurrent) base += "__concurrent";
    library_.writeData(text,
                       freeVersionURL(item, base, HistoryVersion::versionExtension(fileName)));
}

void TextHistory::keepConcurrentVersion(std::string_view text, std::string_view fileName,
                                        const fs::path& folder, Date date) {
    saveVersion(text, fileName, folder, HistoryVersion::anotherDevice, true, date);
}

void TextHistory::pruneHistory(const fs::path& folder, Date now) {
    const fs::path history = folder / HistoryVersion::folderName;
    std::vector<fs::path> items;
    std::error_code ec;
    for (fs::directory_iterator it(history, ec), end; !ec && it != end; it.increment(ec))
        items.push_back(it->path());
    std::sort(items.begin(), items.end());
    for (const auto& item : items)
        pruneItemFolder(item, now);
}

void TextHistory::pruneItemHistory(std::string_view fileName, const fs::path& folder, Date now) {
    if (const auto item = HistoryVersion::itemFolder(fileName, folder)) pruneItemFolder(*item, now);
}

void TextHistory::removeCustomSection(std::string_view id, const fs::path& songFolder) {
    std::string file;
    {
        const auto lock = library_.lockForUpdate(songFolder / SongMeta::fileName);
        SongMeta meta = library_.readSongMeta(songFolder).meta;
        const auto section = std::find_if(meta.customSections.begin(), meta.customSections.end(),
                                          [&](const CustomSection& s) { return s.id == id; });
        if (section == meta.customSections.end()) return;
        file = section->file;

        std::erase_if(meta.customSections, [&](const CustomSection& s) { return s.id == id; });
        std::erase(meta.sectionOrder, id);
        library_.writeSongMeta(meta, songFolder);
    }

    auto removeQuietly = [](const std::optional<fs::path>& item) {
        if (!item) return;
        try {
            CoordinatedFile::remove(*item);
        } catch (...) {
            // Already gone, or left for a later clean-up; the record no longer names it.
        }
    };
    // A hand-edited record can name the song's own record or one of its folders
    // (its takes or parts): only a section's text, a plain file, is ever removed.
    auto text = FileNaming::resolveStoredName(songFolder, file);
    std::error_code ec;
    if (text && text->filename() != SongMeta::fileName &&
        std::filesystem::is_regular_file(std::filesystem::symlink_status(*text, ec)))
        removeQuietly(text);
    removeQuietly(HistoryVersion::itemFolder(file, songFolder));
}

SaveOutcome TextHistory::saveText(std::string_view text, std::string_view fileName,
                                  const fs::path& folder,
                                  const std::optional<std::string>& baseText,
                                  std::string_view device, Date date, Versioning versioning) {
    itemFolderOrRefuse(fileName, folder);
    // The file already there under another normalisation of the name is the one meant.
    const auto existing = FileNaming::resolveStoredName(folder, fileName);
    const fs::path file = existing ? *existing : folder / std::string(fileName);
    // Held from the look at the stored text until the new text and its version are in
    // place: a save of the same file elsewhere comes wholly before this one (and is kept
    // as a concurrent version when it is not the base) or wholly after it.
    const auto lock = library_.lockForUpdate(file);
    std::optional<std::string> stored = library_.readText(fileName, folder);

    // A file whose offline copy was served in place of it: this save is meant to win,
    // but first look at what the file holds now, so an edit made elsewhere is kept.
    bool force = false;
    if (const auto& offline = library_.offline()) {
        const auto path = library_.relativePath(file);
        if (path && offline->stalePaths().contains(*path)) {
            force = true;
            try {
                std::string bytes = CoordinatedFile::read(file, offline->readTimeout());
                if (text::isValidUTF8(bytes)) stored = std::move(bytes);
            } catch (...) {
                // The stored text read before stands.
            }
        }
    }

    const bool concurrentEdit =
        baseText && stored && !sameText(*stored, *baseText) && !sameText(*stored, text);
    std::string concurrentDevice;
    if (concurrentEdit) {
        concurrentDevice = HistoryVersion::anotherDevice;
        for (const auto& version : versions(fileName, folder)) {
            try {
                if (sameText(readVersion(version.url), *stored)) {
                    concurrentDevice = version.device;
                    break;
                }
            } catch (...) {
                // An unreadable version cannot tell whose edit this was.
            }
        }
        // The stored text is kept before it is replaced; when keeping fails, it stays.
        saveVersion(*stored, fileName, folder, concurrentDevice, true, date);
    }

    library_.writeText(text, fileName, folder, force);
    recordSavedVersion(text, fileName, folder, device,
                       concurrentEdit || versioning == Versioning::ownVersion, date);
    return concurrentEdit ? SaveOutcome::keptConcurrentEdit(std::move(concurrentDevice))
                          : SaveOutcome::saved();
}

void TextHistory::recordSavedVersion(std::string_view text, std::string_view fileName,
                                     const fs::path& folder, std::string_view device,
                                     bool keptConcurrentVersion, Date date) {
    if (!keptConcurrentVersion) {
        const std::string ownForm =
            HistoryVersion::deviceFromFileForm(HistoryVersion::deviceFileForm(device));
        const auto all = versions(fileName, folder);
        const auto own = std::find_if(all.begin(), all.end(), [&](const HistoryVersion& v) {
            return !v.concurrent && sameText(v.device, ownForm);
        });
        if (own != all.end()) {
            const std::string name = own->url.filename().string();
            const auto nameTime = HistoryVersion::parseDate(name.substr(0, name.find('_')));
            // Measured from the time in the name, so steady editing still adds one
            // version per window.
            if (nameTime && *nameTime > before(date, HistoryVersion::rewriteWindow)) {
                library_.writeData(text, own->url);
                return;
            }
        }
    }
    saveVersion(text, fileName, folder, device, false, date);
}

bool TextHistory::resolveCloudConflicts(std::string_view fileName, const fs::path& folder,
                                        const std::set<std::string>& reservedNames, Date date) {
    if (!HistoryVersion::itemFolder(fileName, folder))
        throw LibraryError::unreadableText(std::string(fileName));
    bool changed = false;

    // Conflict versions of the file itself: the cloud drives of Linux keep none (the
    // folder sync clients that share libraries leave numbered copies instead), so
    // there is nothing to keep or resolve before the numbered copies.

    std::set<std::string> reserved;
    for (const auto& name : reservedNames)
        reserved.insert(text::caseFolded(name));
    const fs::path name{std::string(fileName)};
    const std::string stem = name.stem().string();
    const std::string extension = name.extension().string();  // with its "."

    for (int number = 2; number <= 9; ++number) {
        const std::string copyName = fmt::format("{} {}{}", stem, number, extension);
        if (reserved.contains(text::caseFolded(copyName))) continue;
        const fs::path copy = folder / copyName;
        std::error_code ec;
        if (!fs::exists(fs::symlink_status(copy, ec))) continue;

        // The copy leaves the folder only once its text is safely kept.
        if (const auto text = library_.readText(copyName, folder))
            saveVersion(*text, fileName, folder, HistoryVersion::anotherDevice, true, date);
        RecentlyDeleted(library_).moveToRecentlyDeleted(copy, copyName, date);
        changed = true;
    }
    return changed;
}

}  // namespace cadrillo
