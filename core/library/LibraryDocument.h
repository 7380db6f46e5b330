#pragma once

// The files of the library's own formats beside the package records (multitrack
// sessions, part sidecars, drum, tab and score settings files) read with the bounds of a
// record, so that a huge file costs no more time and memory than a damaged record; and
// a damaged one kept beside it before it is written over, as a record is.

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace cadrillo {

class Library;

namespace LibraryDocument {

// The file's bytes through the library's read; none when it holds more bytes than a
// record may (Library::maxRecordSize) or more lines than a record may hold values
// (Library::maxRecordValues): such a file is damaged. Other read failures are thrown.
std::optional<std::string> read(const Library& library, const std::filesystem::path& file);

// Whether `read` would take these bytes back: within the bytes and lines of a record.
// A save checks this before it writes, so that it never leaves a file it would refuse.
bool fitsRecord(std::string_view bytes);

// Copies the stored file beside itself under `keptName` (the first free numbered form of
// it when taken) without holding it in memory.
void keep(const std::filesystem::path& file, std::string_view keptName);

// The copies of the file kept beside it as "<name>.damaged" (or a numbered form of it, as
// `keep` names them), in name order. None when the folder can't be listed.
std::vector<std::filesystem::path> damagedCopies(const std::filesystem::path& file);

// Before a text document is written over: a stored one that is damaged (past the bounds,
// or not UTF-8), or, given `isOwnForm`, one whose text it does not take as exactly what
// Cadrillo writes (a file cut at a line break, or edited by hand), is kept as
// "<name>.damaged". A missing file, a placeholder or a blank one has nothing to keep; a
// failure to read or keep it is thrown, so nothing is written blind.
void keepDamagedText(const Library& library, const std::filesystem::path& file,
                     const std::function<bool(std::string_view)>& isOwnForm = {});
// Whether keepDamagedText would keep the file; a failure to read it is thrown. `seen`, when
// given, receives what was read (none for a missing file).
bool needsKeeping(const Library& library, const std::filesystem::path& file,
                  const std::function<bool(std::string_view)>& isOwnForm = {},
                  std::optional<std::string>* seen = nullptr);

}  // namespace LibraryDocument

}  // namespace cadrillo
