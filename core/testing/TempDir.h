#pragma once

// A fresh folder under the system's temporary folder, removed with everything in it.

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "core/testing/EnvironmentOverride.h"

namespace cadrillo::testsupport {

class TempDir {
  public:
    TempDir() {
        std::string pattern =
            (std::filesystem::temp_directory_path() / "cadrillo-test-XXXXXX").string();
        if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
        path_ = pattern;
    }
    ~TempDir() {
        std::error_code ec;
        std::filesystem::permissions(path_, std::filesystem::perms::owner_all,
                                     std::filesystem::perm_options::add, ec);
        std::filesystem::remove_all(path_, ec);
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::filesystem::path& path() const { return path_; }
    std::filesystem::path operator/(const std::filesystem::path& p) const { return path_ / p; }

  private:
    std::filesystem::path path_;
};

inline void writeFile(const std::filesystem::path& p, std::string_view bytes) {
    std::filesystem::create_directories(p.parent_path());
    std::ofstream out(p, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!out) throw std::runtime_error("cannot write " + p.string());
}

inline std::string readFile(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    if (!in) throw std::runtime_error("cannot read " + p.string());
    // In bulk: a character at a time takes seconds over a recording under the sanitizers.
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return std::move(bytes).str();
}

// Whether any file below the folder holds the text (to show that a secret was not
// written anywhere).
inline bool anyFileBelowHolds(const std::filesystem::path& folder, std::string_view text) {
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder)) {
        if (!entry.is_regular_file()) continue;
        if (readFile(entry.path()).find(text) != std::string::npos) return true;
    }
    return false;
}

// The names of the folder's entries, sorted, hidden ones included; throws when the
// folder cannot be listed.
inline std::vector<std::string> folderEntryNames(const std::filesystem::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// Every entry below the folder by its path relative to it: a file's bytes, "<folder>" for a
// folder. Two of them compared show that nothing in the folder changed, byte for byte.
inline std::map<std::string, std::string> folderContents(const std::filesystem::path& folder) {
    std::map<std::string, std::string> found;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder))
        found[std::filesystem::relative(entry.path(), folder).string()] =
            entry.is_directory() ? std::string("<folder>") : readFile(entry.path());
    return found;
}

// Points the process's temporary folder (TMPDIR) at the folder while it lives, so what
// the code under test leaves there can be seen; the old setting comes back afterwards.
class TemporaryFolderOverride {
  public:
    explicit TemporaryFolderOverride(const std::filesystem::path& folder)
        : variable_("TMPDIR", folder.string()) {}

  private:
    EnvironmentOverride variable_;
};

}  // namespace cadrillo::testsupport
