/*
 * Reads the library's own text files under the size and line limits of a record, and sets damaged
 * ones aside. read gives no value past either limit; needsKeeping counts that, invalid UTF-8 or a
 * foreign form as a reason to keep the file, and keepDamagedText then copies it through keep. The
 * check looks at what is still stored, so it has to run before the caller writes.
 */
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

namespace {

// Nothing but blanks: a file cut before anything reached it, with nothing to keep.
bool isBlank(std::string_view bytes) {
    return bytes.find_first_not_of(" \t\r\n") == std::string_view::npos;
}

}  // namespace

std::optional<std::string> LibraryDocument::read(const Library& library, const fs::path& file) {
    std::string bytes;
    try {
        bytes = library.readData(file, Library::maxRecordSize);
    } catch (const CoordinatedFile::TooLarge&) {
        return std::nullopt;
    }
    // readData is given only a byte limit, so the line count is checked once the content is in
    // memory.
    if (!fitsRecord(bytes)) return std::nullopt;
    return bytes;
}

// Line breaks are counted, not lines, and the comparison is strict: with a limit of 3, two breaks
// (three lines) pass and three breaks don't, even when nothing follows the last one.
bool LibraryDocument::fitsRecord(std::string_view bytes) {
    return bytes.size() <= Library::maxRecordSize &&
           static_cast<std::size_t>(std::count(bytes.begin(), bytes.end(), '\n')) <
               Library::maxRecordValues;
}

void LibraryDocument::keep(const fs::path& file, std::string_view keptName) {
    CoordinatedFile::copy(file, FileNaming::uniqueFileURL(file.parent_path(), keptName));
}

std::vector<fs::path> LibraryDocument::damagedCopies(const fs::path& file) {
    const std::string kept = file.filename().string() + std::string(LibraryLayout::damagedSuffix);
    std::vector<fs::path> copies;
    std::error_code ec;
    for (fs::directory_iterator it(file.parent_path(), ec), end; !ec && it != end;
         it.increment(ec)) {
        const std::string name = it->path().filename().string();
        if (!name.starts_with(kept)) continue;
        // "<kept>" itself, or "<kept> N" as FileNaming::uniqueFileURL numbers it.
        const std::string_view number = std::string_view(name).substr(kept.size());
        if (number.empty() || (number.size() > 1 && number.front() == ' ' &&
                               std::all_of(number.begin() + 1, number.end(),
                                           [](char c) { return c >= '0' && c <= '9'; })))
            copies.push_back(it->path());
    }
    // Paths sort as text, so a copy numbered 10 comes before one numbered 2.
    std::sort(copies.begin(), copies.end());
    return copies;
}

void LibraryDocument::keepDamagedText(const Library& library, const fs::path& file,
                                      const std::function<bool(std::string_view)>& isOwnForm) {
    if (needsKeeping(library, file, isOwnForm))
        keep(file, file.filename().string() + std::string(LibraryLayout::damagedSuffix));
}

bool LibraryDocument::needsKeeping(const Library& library, const fs::path& file,
                                   const std::function<bool(std::string_view)>& isOwnForm,
                                   std::optional<std::string>* seen) {
    std::error_code ec;
    if (!fs::exists(fs::symlink_status(file, ec))) {
        // Any other error leaves open whether something is stored there, so it is thrown rather
        // than taken for nothing to keep.
        if (ec && ec != std::errc::no_such_file_or_directory)
            throw fs::filesystem_error("cannot look for the file", file, ec);
        return false;
    }
    const auto bytes = read(library, file);
    if (seen) *seen = bytes;
    // The order matters: isOwnForm is asked only about text that is within bounds, valid UTF-8 and
    // not blank.
    return !bytes || !text::isValidUTF8(*bytes) ||
           (isOwnForm && !isBlank(*bytes) && !isOwnForm(*bytes));
}

}  // namespace cadrillo
