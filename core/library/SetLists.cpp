/*
 * Keeps set lists as text files in one library folder and turns them into SetList values and back.
 * Listing walks the folder, parses what can be read and sorts the result; creating picks a free
 * file name and writes a list that has only a title. A list is known by its file, not by its
 * title, so the path returned by a listing or a creation is what later reads and saves need.
 */
#include "core/library/SetLists.h"

#include <algorithm>
#include <memory>
#include <system_error>

#include "core/library/Library.h"
#include "core/model/CloudPlaceholder.h"
#include "core/model/FileNaming.h"
#include "core/model/FinderOrder.h"
#include "core/model/LibraryLayout.h"

namespace cadrillo {

namespace fs = std::filesystem;

namespace {

SetList parsed(std::string text, const fs::path& file) {
    SetList list = SetList::parse(text);
    // A list read from "Spring Gig" plus the extension, with no title in its text, is shown as
    // "Spring Gig".
    if (list.title.empty()) list.title = file.stem().string();
    return list;
}

}  // namespace

fs::path SetLists::setListsFolder(const Library& library) {
    return LibraryLayout::setListsFolder(library.root());
}

fs::path SetLists::setListURL(const Library& library, std::string_view name) {
    return setListsFolder(library) / fs::path(std::string(name));
}

std::vector<std::pair<fs::path, SetList>> SetLists::setLists(const Library& library) {
    const fs::path folder = setListsFolder(library);
    std::error_code ec;
    // The link itself is tested, not its target: a folder that is a dangling link counts as there,
    // and listing it then throws instead of passing for an empty library.
    if (!fs::exists(fs::symlink_status(folder, ec))) return {};

    const std::string suffix = "." + std::string(LibraryLayout::setListExtension);
    std::vector<std::pair<fs::path, SetList>> lists;
    for (const auto& entry : fs::directory_iterator(folder)) {
        const std::string name = entry.path().filename().string();
        if (!name.ends_with(suffix) || name.starts_with('.')) continue;
        try {
            if (auto text = library.readText(name, folder))
                lists.emplace_back(entry.path(), parsed(std::move(*text), entry.path()));
        } catch (...) {
            // A set list that cannot be read yet is simply not shown.
        }
    }

    // The directory gives its entries in no fixed order, so equal titles are ordered by path to
    // come out the same on every load.
    std::stable_sort(lists.begin(), lists.end(), [](const auto& a, const auto& b) {
        const int byTitle = FinderOrder::compare(a.second.title, b.second.title);
        if (byTitle != 0) return byTitle < 0;
        return a.first.string() < b.first.string();
    });
    return lists;
}

SetList SetLists::readSetList(const Library& library, const fs::path& file) {
    auto text = library.readText(file.filename().string(), file.parent_path());
    // Unlike the listing, a caller asking for one file learns that it is missing.
    if (!text)
        throw fs::filesystem_error("cannot read", file,
                                   std::make_error_code(std::errc::no_such_file_or_directory));
    return parsed(std::move(*text), file);
}

fs::path SetLists::createSetList(std::string_view title) {
    const fs::path folder = setListsFolder(library_);
    fs::create_directories(folder);
    // Only the file name is made safe and unique; the title inside the text stays as given, so two
    // lists may share a title.
    const fs::path file = FileNaming::uniqueFileURL(folder, FileNaming::safeName(title),
                                                    LibraryLayout::setListExtension);
    SetList list{std::string(title)};
    library_.writeText(list.text(), file.filename().string(), folder);
    return file;
}

// The file keeps its name even when the list's title has changed, so paths held elsewhere stay
// valid.
void SetLists::saveSetList(const SetList& list, const fs::path& file) {
    library_.writeText(list.text(), file.filename().string(), file.parent_path());
}

}  // namespace cadrillo
