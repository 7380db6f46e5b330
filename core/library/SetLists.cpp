// The library's "Set Lists" folder: one text file per set list.

#include <algorithm>
#include <memory>
#include <system_error>

#include "core/library/Library.h"
#include "core/model/CloudPlaceholder.h"
#include "core/model/FileNaming.h"
#include "core/model/FinderOrder.h"

namespace cadrillo {

namespace fs = std::filesystem;

namespace {

SetList parsed(std::string text, const fs::path& file) {
    SetList list = SetList::parse(text);
    if (list.title.empty()) list.title = file.stem().string();
    return list;
}

}  // namespace

fs::path Library::setListsFolder() const {
    return root_ / setListsFolderName;
}

fs::path Library::setListURL(std::string_view name) const {
    return setListsFolder() / fs::path(std::string(name));
}

std::vector<std::pair<fs::path, SetList>> Library::setLists() const {
    const fs::path folder = setListsFolder();
    std::error_code ec;
    if (!fs::exists(fs::symlink_status(folder, ec))) return {};

    const std::string suffix = "." + std::string(setListExtension);
    std::vector<std::pair<fs::path, SetList>> lists;
    for (const auto& entry : fs::directory_iterator(folder)) {
        const std::string name = entry.path().filename().string();
        if (!name.ends_with(suffix) || name.starts_with('.')) continue;
        try {
            if (auto text = readText(name, folder))
                lists.emplace_back(entry.path(), parsed(std::move(*text), entry.path()));
        } catch (...) {
            // A set list that cannot be read yet is simply not shown.
        }
    }

    std::stable_sort(lists.begin(), lists.end(), [](const auto& a, const auto& b) {
        const int byTitle = FinderOrder::compare(a.second.title, b.second.title);
        if (byTitle != 0) return byTitle < 0;
        return a.first.string() < b.first.string();
    });
    return lists;
}

SetList Library::readSetList(const fs::path& file) const {
    auto text = readText(file.filename().string(), file.parent_path());
    if (!text)
        throw fs::filesystem_error("cannot read", file,
                                   std::make_error_code(std::errc::no_such_file_or_directory));
    return parsed(std::move(*text), file);
}

fs::path Library::createSetList(std::string_view title) const {
    const fs::path folder = setListsFolder();
    fs::create_directories(folder);
    const fs::path file =
        FileNaming::uniqueFileURL(folder, FileNaming::safeName(title), setListExtension);
    SetList list{std::string(title)};
    writeText(list.text(), file.filename().string(), folder);
    return file;
}

void Library::saveSetList(const SetList& list, const fs::path& file) const {
    writeText(list.text(), file.filename().string(), file.parent_path());
}

}  // namespace cadrillo
