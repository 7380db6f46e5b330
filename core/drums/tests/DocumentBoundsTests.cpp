// Part sidecars, drum, tab and score settings files past the bounds of a record: each
// reads as damaged at once, and the next save keeps its bytes beside it.

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>

#include "core/drums/DrumParts.h"
#include "core/library/Library.h"
#include "core/library/LibraryError.h"
#include "core/library/SongParts.h"
#include "core/library/tests/LibraryFixtures.h"
#include "core/model/PartExtras.h"
#include "core/score/ScoreSettingsFile.h"
#include "core/tabs/TabFile.h"
#include "core/tabs/TabParts.h"
#include "core/testing/TestNames.h"

namespace cadrillo {
namespace {

// The base class is built first, so the members can use its library and song. The order of the
// members matters too: the part and the tab are created through the DrumParts and TabParts objects
// declared above them.
struct Song : testsupport::SongLibrary {
    SongParts parts{library};
    DrumParts drums{library};
    TabParts tabs{library};
    InstrumentPart part = drums.createDrumPart(song, false, 1);
    TabPartRef tab = tabs.createTabPart(false, song);
};

// One file format, described by the calls that find, read and save its file. Each call takes the
// Song as an argument, so a case can run again on a fresh one.
struct Case {
    std::string name;
    std::function<fs::path(const Song&)> file;
    // When empty, the kept name is the file's own name with ".damaged" added.
    std::string keptName;
    // True when the read took the file as damaged.
    std::function<bool(Song&)> readsAsDamaged;
    std::function<void(Song&)> save;
};

// A LibraryError of another kind, or no error, counts as not damaged. Exceptions of other types
// pass through and fail the test.
bool throwsUnreadable(const std::function<void()>& read) {
    try {
        read();
    } catch (const LibraryError& e) {
        return e.kind() == LibraryError::Kind::unreadableText;
    }
    return false;
}

TEST(DocumentBounds, AFilePastTheBoundsOfARecordIsDamagedAndKeptAtTheNextSave) {
    const Case cases[] = {
        {"part sidecar", [](const Song& s) { return *PartExtras::fileURL(s.part.file, s.song); },
         PartExtras::damagedFileName("Beat 1.mid"),
         [](Song& s) { return s.parts.loadPartExtras(s.part, s.song).isEmpty(); },
         [](Song& s) {
             // Damage to a sidecar shows as empty extras, not as an error. The save must therefore
             // write at least one note, or the last check of the test would take the new file for
             // a damaged one.
             s.parts.writePartExtras(s.part, s.song,
                                     {PartNote(40, QuarterNotes(0), QuarterNotes(1), 90)}, {});
         }},
        {"drum file", [](const Song& s) { return *DrumParts::drumFileURL(s.part, s.song); },
         "Beat 1.drums.damaged",
         [](Song& s) { return throwsUnreadable([&] { s.drums.readDrumFile(s.part, s.song); }); },
         [](Song& s) { s.drums.saveDrumPart(DrumMachine::starter(), {}, s.part, s.song); }},
        {"tab file", [](const Song& s) { return *TabParts::fileURL(s.tab, s.song); },
         "Guitar 1.tab.damaged",
         [](Song& s) { return throwsUnreadable([&] { s.tabs.readTab(s.tab, s.song); }); },
         [](Song& s) { s.tabs.writeTab(TabPart{}, s.tab, s.song); }},
        {"score settings", [](const Song& s) { return *ScoreFile::url(s.part, s.song); }, "",
         [](Song& s) {
             return throwsUnreadable([&] { ScoreFile::load(s.part, s.song, s.library); });
         },
         [](Song& s) { ScoreFile::save(ScoreSettings{}, s.part, s.song, s.library); }},
    };
    // Many small lines well within the size limit, and one line past it.
    std::string manyLines;
    for (std::size_t i = 0; i < Library::maxRecordValues; ++i)
        manyLines += "x\n";
    const std::string tooLarge(Library::maxRecordSize + 1, 'x');

    for (const Case& c : cases) {
        // Both pointers need the same type for the list to be deduced, hence the as_const. The
        // address then also tells which text is in use.
        for (const std::string* bytes : {&std::as_const(manyLines), &tooLarge}) {
            // Every format reads the bytes alike: one is enough to show the size limit.
            if (bytes == &tooLarge && c.name != "part sidecar") continue;
            // A new library for each run, so a damaged copy kept by an earlier case cannot satisfy
            // the checks.
            Song s;
            const fs::path file = c.file(s);
            SCOPED_TRACE(c.name + (bytes == &manyLines ? ", many lines" : ", too large"));
            writeFile(file, *bytes);
            EXPECT_TRUE(c.readsAsDamaged(s));

            c.save(s);
            const std::string keptName =
                c.keptName.empty() ? file.filename().string() + ".damaged" : c.keptName;
            const fs::path kept = file.parent_path() / keptName;
            ASSERT_TRUE(fs::exists(kept)) << kept;
            // Compared inside EXPECT_TRUE, so a failure does not print the whole text.
            EXPECT_TRUE(readFile(kept) == *bytes);
            // After the save the file under the original name must read well again, which shows
            // that the damaged bytes were moved aside and not merely copied.
            EXPECT_FALSE(c.readsAsDamaged(s));
        }
    }
}

}  // namespace
}  // namespace cadrillo
