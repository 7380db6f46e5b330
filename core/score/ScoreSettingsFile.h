#pragma once

// The score settings file of a part: a small line format of our own, matched by key
// without regard to case, that keeps every line it does not understand. It lives beside
// the part's MIDI file (ScoreFile::url) and is read and written through the library.

#include <filesystem>
#include <string>
#include <string_view>

#include "core/library/Library.h"
#include "core/library/ScoreFile.h"
#include "core/model/InstrumentPart.h"
#include "core/score/ScoreSettings.h"

namespace cadrillo::ScoreFile {

// The file's text: one line per setting, mark and text, then the unknown lines; every
// line ends with "\n".
std::string text(const ScoreSettings& settings);
// Never fails: lines that do not fit are kept in unknownLines.
ScoreSettings parse(std::string_view text);

// The part's settings; the defaults when there is no file (or its stored name is no
// plain file name). Throws the library's read errors, and LibraryError unreadableText
// for a file that is not UTF-8 or past the bounds of a record (LibraryDocument).
ScoreSettings load(const InstrumentPart& part, const std::filesystem::path& songFolder,
                   const Library& library);
// load, with the defaults in place of any error.
ScoreSettings loadOrDefault(const InstrumentPart& part, const std::filesystem::path& songFolder,
                            const Library& library) noexcept;
// Writes the settings without forcing past a stale offline copy. A file there that is
// damaged (as load tells) is first kept beside it as "<name>.damaged". A stored name that is no
// plain file name is refused with LibraryError unsafeFileName.
void save(const ScoreSettings& settings, const InstrumentPart& part,
          const std::filesystem::path& songFolder, Library& library);

}  // namespace cadrillo::ScoreFile
