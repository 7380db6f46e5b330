#pragma once

// The library files the cloud service is about to deliver to this device, so that
// views can show a file as on its way instead of missing. Every path in it, and every
// path asked about, is taken in NFC.

#include <cstddef>
#include <filesystem>
#include <limits>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "core/sync/SyncAction.h"

namespace cadrillo {

class Library;

class ArrivingFiles {
  public:
    ArrivingFiles() = default;
    // The downloads and merges of a plan, recordings excepted.
    explicit ArrivingFiles(const std::vector<SyncAction>& actions);
    template <class Paths>
    static ArrivingFiles fromPaths(const Paths& paths) {
        ArrivingFiles files;
        for (const auto& path : paths)
            files.insert(path);
        return files;
    }

    static const ArrivingFiles& empty();

    const std::unordered_set<std::string>& paths() const { return paths_; }

    ArrivingFiles adding(const ArrivingFiles& other) const;
    void insert(std::string_view path);
    // Takes a path out, once it has arrived or is no longer on its way.
    void remove(std::string_view path);

    // How many arriving paths lie inside the folder ("" is the library root), counting
    // no further than the limit (at least 1).
    std::size_t count(std::string_view folder,
                      std::size_t limit = std::numeric_limits<std::size_t>::max()) const;
    bool hasAny(std::string_view folder) const;
    // A file name, or a path relative to the folder.
    bool contains(std::string_view file, std::string_view folder) const;

    // The same for a folder given as a place; false outside the library and for the
    // library's root itself.
    bool hasAny(const std::filesystem::path& folder, const Library& library) const;
    bool contains(std::string_view file, const std::filesystem::path& folder,
                  const Library& library) const;

    friend bool operator==(const ArrivingFiles&, const ArrivingFiles&) = default;

  private:
    std::unordered_set<std::string> paths_;
};

}  // namespace cadrillo
