/*
 * Exercises set list files in a library on disk: creating, saving, reading and listing them. Each
 * test builds its own SongLibrary, puts files into the set lists folder through SetLists or
 * directly with writeFile, and checks what SetLists reports back. File name and title are separate
 * things throughout: the title comes from the heading in the file if there is one, while the name
 * only has to be free and storable.
 */
#include <gtest/gtest.h>

#include "core/library/SetListNode.h"
#include "core/library/SetLists.h"
#include "core/library/tests/LibraryFixtures.h"
#include "core/testing/TestNames.h"

using namespace cadrillo;
using testsupport::SongLibrary;

namespace {

// Keeps the order in which setLists returns the lists, so a comparison with the result checks the
// sorting as well as the contents.
std::vector<std::pair<std::string, std::string>> namesAndTitles(const Library& library) {
    std::vector<std::pair<std::string, std::string>> out;
    for (const auto& [url, list] : SetLists::setLists(library))
        out.emplace_back(url.filename().string(), list.title);
    return out;
}

}  // namespace

TEST(SetLists, CreatingMakesTheFolderAndFreeNames) {
    SongLibrary s;
    EXPECT_TRUE(SetLists::setLists(s.library).empty());

    const fs::path first = SetLists(s.library).createSetList("Friday");
    const fs::path second = SetLists(s.library).createSetList("Friday");
    EXPECT_EQ(first, SetLists::setListURL(s.library, "Friday.setlist"));
    // The counter goes into the file name only; the heading, and so the title, stays "Friday" in
    // both files.
    EXPECT_EQ(second.filename(), "Friday 2.setlist");
    EXPECT_EQ(readFile(first), "# Friday\n\n");
    EXPECT_EQ(SetLists::readSetList(s.library, second).title, "Friday");

    // The colon and the slash become "-" in the file name, while the title read back still has
    // them.
    const fs::path odd = SetLists(s.library).createSetList("Late: a/b");
    EXPECT_EQ(odd.filename(), "Late- a-b.setlist");
    EXPECT_EQ(SetLists::readSetList(s.library, odd).title, "Late: a/b");

    SetList changed = SetLists::readSetList(s.library, first);
    changed.place = "The Hall";
    SetLists(s.library).saveSetList(changed, first);
    EXPECT_EQ(SetLists::readSetList(s.library, first), changed);
    EXPECT_THROW(SetLists::readSetList(s.library, SetLists::setListURL(s.library, "None.setlist")),
                 fs::filesystem_error);
}

TEST(SetLists, APlaceholderTakesTheName) {
    SongLibrary s;
    // This name stands for a "Friday.setlist" that is not on this disk yet. Its name has to count
    // as taken, or a new file would collide with it once it arrives.
    writeFile(SetLists::setListsFolder(s.library) / ".Friday.setlist.icloud", "");
    EXPECT_EQ(SetLists(s.library).createSetList("Friday").filename(), "Friday 2.setlist");
    // A set list that is only a placeholder is not listed until it is here.
    EXPECT_EQ(namesAndTitles(s.library),
              (std::vector<std::pair<std::string, std::string>>{{"Friday 2.setlist", "Friday"}}));
}

TEST(SetLists, ListsReadableSetListFilesByTitle) {
    SongLibrary s;
    const fs::path folder = SetLists::setListsFolder(s.library);
    // Without a heading the title falls back on the file name less its extension.
    writeFile(folder / "Gig.setlist", "1. Song\n");
    // Numbers in titles sort by value and case is ignored: "Set 1", "set 2", "Set 10". Plain byte
    // order would put "Set 10" before "set 2".
    writeFile(folder / "b.setlist", "# Set 10\n");
    writeFile(folder / "c.setlist", "# set 2\n");
    writeFile(folder / "d.setlist", "# Set 1\n");
    // UTF-16 little-endian with a byte order mark, reading "# W" and a newline. The length of 10
    // is passed because the text holds zero bytes, at which a plain literal would end.
    writeFile(folder / "wide.setlist", std::string("\xFF\xFE#\0 \0W\0\n\0", 10));
    // 0xC3 opens a two-byte UTF-8 sequence that 0x28 cannot continue, so the text does not decode
    // and the file is left out of the list.
    writeFile(folder / "bad.setlist", "# \xC3\x28\n");
    for (const auto* skipped :
         {"Notes.txt", ".Gig.setlist", "Gig.SETLIST", ".Other.setlist.icloud"})
        writeFile(folder / skipped, "# Skipped\n");

    EXPECT_EQ(namesAndTitles(s.library), (std::vector<std::pair<std::string, std::string>>{
                                             {"Gig.setlist", "Gig"},
                                             {"d.setlist", "Set 1"},
                                             {"c.setlist", "set 2"},
                                             {"b.setlist", "Set 10"},
                                             {"wide.setlist", "W"},
                                         }));
}

// The listing reads each file through the stored-name check, so a name that could not be
// joined back to the folder never reaches the set list pages.
TEST(SetLists, NamesThatAreNoPlainNamesAreNotListed) {
    SongLibrary s;
    const fs::path folder = SetLists::setListsFolder(s.library);
    writeFile(folder / "Gig.setlist", "# Gig\n");
    for (const char* odd : {"a\\b.setlist", "tab\there.setlist", "bell\a.setlist"})
        writeFile(folder / odd, "# Odd\n");
    EXPECT_EQ(namesAndTitles(s.library),
              (std::vector<std::pair<std::string, std::string>>{{"Gig.setlist", "Gig"}}));
}
