#pragma once

// The library's "Set Lists" folder: one text file per set list. Listing needs only a
// const Library, so that the load can show the set lists.

#include <filesystem>
#include <string_view>
#include <utility>
#include <vector>

#include "core/model/SetList.h"

namespace cadrillo {

class Library;

class SetLists {
  public:
    explicit SetLists(Library& library) : library_(library) {}
    explicit SetLists(Library&&) = delete;

    static std::filesystem::path setListsFolder(const Library& library);
    static std::filesystem::path setListURL(const Library& library, std::string_view name);
    // By title, as a file browser orders them. Throws only when the folder exists but
    // cannot be listed; files that cannot be read are left out.
    static std::vector<std::pair<std::filesystem::path, SetList>> setLists(const Library& library);
    static SetList readSetList(const Library& library, const std::filesystem::path& file);

    // A new set list file with the title under a free name; returns its location.
    std::filesystem::path createSetList(std::string_view title);
    void saveSetList(const SetList& list, const std::filesystem::path& file);

  private:
    Library& library_;
};

}  // namespace cadrillo
