#include "core/library/LibraryDocument.h"

#include <algorithm>
#include <system_error>

#include "core/library/CoordinatedFile.h"
#include "core/library/Library.h"
#include "core/model/FileNaming.h"
#include "core/model/LibraryLayout.h"
#include "core/text/UTF8.h"

namespace cadrillo {

namespace fs = std::filesystem;

std::optional<std::string> LibraryDocument::read(const Library& library, const fs::path& file) {
    std::string bytes;
    try {
        bytes = library.readData(file, Library::maxRecordSize);
    } catch (const CoordinatedFile::TooLarge&) {
        return std::nullopt;
    }
    if (static_cast<std::size_t>(std::count(bytes.begin(), bytes.end(), '\n')) >=
        Library::maxRecordValues)
        return std::nullopt;
    return bytes;
}

void LibraryDocument::keep(const fs::path& file, std::string_view keptName) {
    CoordinatedFile::copy(file, FileNaming::uniqueFileURL(file.parent_path(), keptName));
}

void LibraryDocument::keepDamagedText(const Library& library, const fs::path& file) {
    std::error_code ec;
    if (!fs::exists(fs::symlink_status(file, ec))) {
        if (ec && ec != std::errc::no_such_file_or_directory)
            throw fs::filesystem_error("cannot look for the file", file, ec);
        return;
    }
    const auto bytes = read(library, file);
    if (bytes && text::isValidUTF8(*bytes)) return;
    keep(file, file.filename().string() + std::string(LibraryLayout::damagedSuffix));
}

}  // namespace cadrillo
