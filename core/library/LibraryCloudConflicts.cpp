// What a cloud drive leaves behind when one text was edited on two computers, kept as
// concurrent versions of the text before the text is read.

#include <fmt/format.h>

#include "core/library/Library.h"
#include "core/library/LibraryError.h"
#include "core/model/FileNaming.h"
#include "core/text/Unicode.h"

namespace cadrillo {

namespace fs = std::filesystem;

bool Library::resolveCloudConflicts(std::string_view fileName, const fs::path& folder,
                                    const std::set<std::string>& reservedNames, Date date) const {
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
        if (const auto text = readText(copyName, folder))
            saveVersion(*text, fileName, folder, HistoryVersion::anotherDevice, true, date);
        moveToRecentlyDeleted(copy, copyName, date);
        changed = true;
    }
    return changed;
}

}  // namespace cadrillo
