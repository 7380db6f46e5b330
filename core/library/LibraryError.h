#pragma once

// The library store's own refusals, each with the one sentence the user is shown.
// Failures of the file system, of coordinated reads and of JSON coding are never
// wrapped in it.

#include <string>
#include <string_view>

#include "core/model/UserError.h"

namespace cadrillo {

class LibraryError : public UserError {
  public:
    enum class Kind {
        originalLocationMissing,  // title, location
        outsideLibrary,           // title
        unreadableText,           // file
        notAnImage,               // file
        notAudio,                 // file
        takeGone,                 // title
        inboxItemGone,            // title
        takeFileMissing,          // file
        outOfDate,                // file
        notADrumPart,             // title
        unsafeFileName,           // file
        busy,                     // file
        tooLarge,                 // file
        tooLargeToSave,           // file
    };

    static LibraryError originalLocationMissing(std::string title, std::string location);
    static LibraryError outsideLibrary(std::string title);
    static LibraryError unreadableText(std::string file);
    static LibraryError notAnImage(std::string file);
    static LibraryError notAudio(std::string file);
    static LibraryError takeGone(std::string title);
    static LibraryError inboxItemGone(std::string title);
    static LibraryError takeFileMissing(std::string file);
    static LibraryError outOfDate(std::string file);
    static LibraryError notADrumPart(std::string title);
    // A file name read from a record that is no single plain name inside its folder.
    static LibraryError unsafeFileName(std::string file);
    // A change of a file that another change (in this or another program) kept locked
    // past the library's read deadline; nothing was written.
    static LibraryError busy(std::string file);
    // A file far larger than any of its kind holds; it was neither read nor written over.
    static LibraryError tooLarge(std::string file);
    // A change that would make a file larger than Cadrillo reads back; nothing was written.
    static LibraryError tooLargeToSave(std::string file);

    Kind kind() const { return kind_; }
    // The case's first value: the title or file name it carries.
    const std::string& value() const { return value_; }
    // The folder name of `originalLocationMissing`; empty for every other case.
    const std::string& location() const { return location_; }
    // The message shown to the user (the same text as what()).
    std::string errorDescription() const { return what(); }

    // Same case and the same values.
    friend bool operator==(const LibraryError& a, const LibraryError& b) {
        return a.kind_ == b.kind_ && a.value_ == b.value_ && a.location_ == b.location_;
    }

  private:
    LibraryError(Kind kind, std::string value, std::string location = {});

    Kind kind_;
    std::string value_;
    std::string location_;
};

}  // namespace cadrillo
