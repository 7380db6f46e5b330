#pragma once

// The library store value: the library folder, its optional offline copies and the
// deadline of its reads. Every read and write of a file inside the library goes
// through readData and writeData.

#include <chrono>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "core/library/OfflineCopies.h"
#include "core/model/SectionLoad.h"

namespace cadrillo {

class Library {
  public:
    // The root is made absolute with symbolic links resolved. The offline copies, when
    // given, are shared by every copy of this value.
    Library(const std::filesystem::path& root, std::shared_ptr<OfflineCopies> offline,
            std::chrono::nanoseconds readTimeout);

    const std::filesystem::path& root() const { return root_; }
    const std::shared_ptr<OfflineCopies>& offline() const { return offline_; }
    std::chrono::nanoseconds readTimeout() const { return readTimeout_; }

    // The file's whole contents. Throws CoordinatedFile::TimedOut when the file could
    // not be read in time and nothing could be served in its place, or the file
    // system's error.
    std::string readData(const std::filesystem::path& file) const;

    // Replaces the file's contents. Without `force`, a file whose offline copy was
    // served in place of it is refused with LibraryError outOfDate and left as it is.
    void writeData(std::string_view bytes, const std::filesystem::path& file,
                   bool force = false) const;

    // The path below the root, "/" between components; none for the root itself and
    // for anything outside it.
    std::optional<std::string> relativePath(const std::filesystem::path& url) const;

    // The text of a file in a folder; none when neither the file nor its cloud
    // placeholder exists. UTF-16 with a byte-order mark (either order) is read as
    // such, anything else as UTF-8; bytes that do not decode throw LibraryError
    // unreadableText.
    std::optional<std::string> readText(std::string_view name,
                                        const std::filesystem::path& folder) const;

    // Writes the text as UTF-8 without a byte-order mark through writeData.
    void writeText(std::string_view text, std::string_view name,
                   const std::filesystem::path& folder, bool force = false) const;

    // The state of a song page card for a section file; `arriving` when the cloud sync
    // says the file is still on its way.
    SectionLoad loadSection(std::string_view name, const std::filesystem::path& folder,
                            bool arriving) const;

  private:
    std::string readWithOfflineCopies(const std::filesystem::path& file,
                                      OfflineCopies& offline) const;

    std::filesystem::path root_;
    std::shared_ptr<OfflineCopies> offline_;
    std::chrono::nanoseconds readTimeout_;
};

}  // namespace cadrillo
