#pragma once

// A song's guitar and bass tabs on disk: one tab file per tab in the song folder's
// "tabs" folder, listed in "song.json" by a TabPartRef. A companion of the Library; the
// song is given by its folder and "song.json" is read afresh before every change.
// A stored file name that is no single plain name never reaches the disk: reading finds
// no file, writing refuses with LibraryError unsafeFileName.

#include <chrono>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "core/library/Library.h"
#include "core/model/Date.h"
#include "core/model/LibraryLayout.h"
#include "core/model/TabPartRef.h"
#include "core/tabs/TabPart.h"

namespace cadrillo {

// "Guitar 1", "Bass 2", …: one more than the largest number of the titles that are
// exactly the base word and a number.
std::string nextTabTitle(const std::vector<TabPartRef>& tabs, std::string_view base);

class TabParts {
  public:
    static constexpr std::string_view folderName = LibraryLayout::tabsFolderName;
    static constexpr std::string_view extension = LibraryLayout::tabExtension;

    explicit TabParts(Library& library) : library_(library) {}
    explicit TabParts(Library&&) = delete;

    // A new tab titled by nextTabTitle with one bar of rests in the song's meter, its
    // file under a free name made from the title, added to "song.json". A bass tab is
    // tuned E1 A1 D2 G2; a guitar tab takes the tuning and capo of the song's chord
    // shapes (standard tuning, no capo when they cannot be read).
    TabPartRef createTabPart(bool bass, const std::filesystem::path& songFolder);

    // The tab file's text. Throws the read's error (a missing file included), or
    // LibraryError unreadableText for bytes that are not UTF-8 or past the bounds of a
    // record (LibraryDocument).
    std::string readTab(const TabPartRef& tab, const std::filesystem::path& songFolder) const;
    TabPart readTabPart(const TabPartRef& tab, const std::filesystem::path& songFolder) const;
    // A stored file that can't be read, or whose text is not exactly what Cadrillo writes
    // for what it reads (cut at a line break, edited by hand), is kept beside it as
    // ".damaged" first. LibraryError tooLargeToSave, writing nothing, for a tab too large
    // to be read back.
    void writeTab(const TabPart& part, const TabPartRef& tab,
                  const std::filesystem::path& songFolder);
    // Renames the tab in its file and in "song.json"; the file keeps its name.
    void saveTab(const TabPartRef& tab, const std::string& title,
                 const std::filesystem::path& songFolder);
    // Moves the tab file (when there is one) and its ".damaged" copies to Recently Deleted
    // with the record, so they can be restored, and removes the record from "song.json".
    void deleteTab(const TabPartRef& tab, const std::filesystem::path& songFolder,
                   Date deletedAt = std::chrono::system_clock::now());

    // Where the tab's file lies, or none for a stored name that is no plain name.
    static std::optional<std::filesystem::path> fileURL(const TabPartRef& tab,
                                                        const std::filesystem::path& songFolder);

  private:
    Library& library_;
};

}  // namespace cadrillo
