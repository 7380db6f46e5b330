// Tab parts in a real library folder: creating, reading, writing, renaming, deleting and
// restoring them, and stored file names that try to leave the "tabs" folder.

#include <gtest/gtest.h>

#include "core/library/Library.h"
#include "core/library/LibraryError.h"
#include "core/library/RecentlyDeleted.h"
#include "core/model/SongMeta.h"
#include "core/tabs/TabFile.h"
#include "core/tabs/TabParts.h"
#include "core/testing/TempDir.h"

using namespace cadrillo;
namespace fs = std::filesystem;
using testsupport::readFile;
using testsupport::writeFile;

namespace {

// Every test starts with its own temporary library holding one song, "Demo", without any tab. The
// members depend on each other in the order they are declared: the library needs the temporary
// folder, the paths need the library's root, and the parts work through the library. Moving one
// above what it uses would read a member that is not yet built.
class TabPartsTest : public ::testing::Test {
  protected:
    testsupport::TempDir dir;
    Library library{dir.path(), nullptr, std::chrono::seconds(2)};
    fs::path song = library.root() / "Band.cwpr" / "Demo.cwso";
    fs::path tabs = song / "tabs";
    TabParts parts{library};

    // The song folder has to exist before its record is written into it. The "tabs" folder is not
    // made here, so creating the first tab has to cope without one.
    TabPartsTest() {
        fs::create_directories(song);
        library.writeSongMeta(SongMeta(UUID::random(), "Demo"), song);
    }

    // Asks the library on each call, so an assertion after a change sees the current record and
    // not a copy taken earlier.
    SongMeta meta() const { return library.readSongMeta(song).meta; }
    void setMeter(TimeSignature meter) {
        library.updateMeta<SongMeta>(song, [&](SongMeta& m) { m.timeSignature = meter; });
    }
    // A reference that is not added to the song's record, with the file name taken exactly as
    // given. This is how tests hand over names that createTabPart would not produce. Each call
    // draws a new id, so two references to the same file are still different tabs.
    TabPartRef ref(std::string file) const {
        TabPartRef r;
        r.id = UUID::random();
        r.title = "Odd";
        r.file = std::move(file);
        return r;
    }
};

}  // namespace

TEST_F(TabPartsTest, CreatesNumberedTabsInTheSongsMeter) {
    const TabPartRef first = parts.createTabPart(false, song);
    EXPECT_EQ(first.title, "Guitar 1");
    EXPECT_EQ(first.file, "Guitar 1.tab");
    // The whole text is compared, so this pins the file format: a rest is its duration followed by
    // two spaces, and 4/4 gives four quarter rests. Trimming the trailing spaces would break the
    // match.
    EXPECT_EQ(readFile(tabs / "Guitar 1.tab"),
              "cadrillo-tab 1\ntitle: Guitar 1\ntuning: E2 A2 D3 G3 B3 E4\ncapo: 0\n"
              "sound: Clean Guitar\n\n| 1\n4  \n4  \n4  \n4  \n");
    // The meter is changed after the first tab exists, so the second tab shows that the meter is
    // taken when a tab is created.
    setMeter({6, 8});
    const TabPartRef second = parts.createTabPart(false, song);
    EXPECT_EQ(second.title, "Guitar 2");
    EXPECT_EQ(parts.readTabPart(second, song).measures,
              std::vector<TabMeasure>{TabMeasure::rests(6, 8)});
    // Basses are counted apart from guitars: two guitar tabs exist, yet the first bass is number
    // 1.
    const TabPartRef bass = parts.createTabPart(true, song);
    EXPECT_EQ(bass.title, "Bass 1");
    // The references handed back are equal to the stored ones, and the record lists them in the
    // order of creation.
    EXPECT_EQ(meta().tabs, (std::vector<TabPartRef>{first, second, bass}));

    // A meter that cannot be divided by gives a bar of 4/4.
    setMeter({4, 0});
    EXPECT_EQ(parts.readTabPart(parts.createTabPart(false, song), song).measures,
              std::vector<TabMeasure>{TabMeasure::rests(4, 4)});
}

TEST_F(TabPartsTest, TitlesAndFileNames) {
    // The next number is one above the highest in use, and gaps stay open: 1 and 5 give 6, not 2.
    // "guitar 9" in lower case and "Guitar 9 riffs" with words after the number do not count, or
    // the result would be 10.
    library.updateMeta<SongMeta>(song, [&](SongMeta& m) {
        for (const char* title : {"Guitar 1", "Guitar 5", "guitar 9", "Guitar 9 riffs"}) {
            TabPartRef r = ref(std::string(title) + ".tab");
            r.title = title;
            m.tabs.push_back(r);
        }
    });
    EXPECT_EQ(parts.createTabPart(false, song).title, "Guitar 6");
    EXPECT_EQ(nextTabTitle({}, "Bass"), "Bass 1");

    // "tabs" holds an unlisted "Guitar 1.tab": the title is free, the name is not.
    fs::remove_all(tabs);
    // With the list empty, number 1 is free again as a title.
    library.updateMeta<SongMeta>(song, [](SongMeta& m) { m.tabs.clear(); });
    // The name differs from "Guitar 1.tab" only in case, which would be the same file on a file
    // system that ignores case. It must count as taken, and its content must survive.
    writeFile(tabs / "guitar 1.TAB", "not ours");
    const TabPartRef made = parts.createTabPart(false, song);
    EXPECT_EQ(made.title, "Guitar 1");
    // The number that makes the name unique goes before the extension, after the title's own
    // number: "Guitar 1", then " 2", then ".tab".
    EXPECT_EQ(made.file, "Guitar 1 2.tab");
    EXPECT_EQ(readFile(tabs / "guitar 1.TAB"), "not ours");
}

TEST_F(TabPartsTest, GuitarTabsTakeTheChordShapesTuning) {
    writeFile(song / "chord-shapes.md", "Tuning: D A D G B E\nCapo: 3\n\n- D: x x 0 2 3 2\n");
    // The bass is made while the chord shapes name a tuning and a capo, to show that it takes
    // neither.
    const TabPart bass = parts.readTabPart(parts.createTabPart(true, song), song);
    EXPECT_EQ(bass.tuning(), (Tuning{{28, 33, 38, 43}}));
    EXPECT_EQ(bass.capo(), 0);
    EXPECT_EQ(bass.sound(), InstrumentPreset::bass);
    const TabPart guitar = parts.readTabPart(parts.createTabPart(false, song), song);
    // The strings run from lowest to highest as MIDI notes. Only the lowest differs from standard
    // tuning: D2 is 38 where E2 would be 40.
    EXPECT_EQ(guitar.tuning(), (Tuning{{38, 45, 50, 55, 59, 64}}));
    EXPECT_EQ(guitar.capo(), 3);
    EXPECT_EQ(guitar.sound(), InstrumentPreset::cleanGuitar);

    // The byte FF never occurs in UTF-8. It stands in the capo line, but the well-formed tuning
    // line above it is ignored too: the file counts as a whole or not at all.
    writeFile(song / "chord-shapes.md", "Tuning: D A D G B E\nCapo: 3\xFF\n");
    const TabPart notText = parts.readTabPart(parts.createTabPart(false, song), song);
    EXPECT_EQ(notText.tuning(), Tuning::standard());
    EXPECT_EQ(notText.capo(), 0);
}

TEST_F(TabPartsTest, ReadsWritesAndRenames) {
    const TabPartRef tab = parts.createTabPart(false, song);
    TabPart part = parts.readTabPart(tab, song);
    part.measures[0].beats[0] = *TabFile::parseBeat("4 1:5 b1");
    parts.writeTab(part, tab, song);
    EXPECT_EQ(parts.readTabPart(tab, song), part);

    // Saving under a new title changes the title in the tab file and in the song's record, while
    // the file keeps the name it was created with. The measures must come through unchanged.
    parts.saveTab(tab, "Lead Riff", song);
    EXPECT_EQ(parts.readTabPart(tab, song).title, "Lead Riff");
    EXPECT_EQ(parts.readTabPart(tab, song).measures, part.measures);
    EXPECT_EQ(meta().tabs.at(0).title, "Lead Riff");
    EXPECT_EQ(meta().tabs.at(0).file, "Guitar 1.tab");
    EXPECT_TRUE(fs::exists(tabs / "Guitar 1.tab"));

    // Bytes that are not UTF-8 are our own error, and the file is left as it is.
    writeFile(tabs / "Guitar 1.tab", "cadrillo-tab 1\ntitle: \xC3\x28\n");
    // C3 opens a two-byte character, but 28 cannot continue one. The error is caught by hand
    // because its kind and value are checked too, and FAIL() covers a read that returns normally.
    try {
        parts.readTab(tab, song);
        FAIL();
    } catch (const LibraryError& e) {
        EXPECT_EQ(e.kind(), LibraryError::Kind::unreadableText);
        EXPECT_EQ(e.value(), "Guitar 1.tab");
    }
    EXPECT_EQ(readFile(tabs / "Guitar 1.tab"), "cadrillo-tab 1\ntitle: \xC3\x28\n");
    // A missing file stays a file system error and is not turned into a LibraryError.
    EXPECT_THROW(parts.readTab(ref("Missing.tab"), song), fs::filesystem_error);

    // A name stored decomposed finds the file written composed, and writes go there.
    writeFile(tabs / "Caf\xC3\xA9.tab", "cadrillo-tab 1\ntitle: Caf\xC3\xA9\n");
    // Here the accent is a character of its own after a plain "e" (65 CC 81), while the file on
    // disk has the single character C3 A9. The names look alike but differ in bytes, so comparing
    // bytes would not find the file.
    const TabPartRef decomposed = ref("Cafe\xCC\x81.tab");
    EXPECT_EQ(parts.readTabPart(decomposed, song).title, "Caf\xC3\xA9");
    parts.writeTab(TabPart(), decomposed, song);
    EXPECT_EQ(readFile(tabs / "Caf\xC3\xA9.tab"), TabFile::write(TabPart()));
    EXPECT_FALSE(fs::exists(tabs / "Cafe\xCC\x81.tab"));
}

// A tab file cut at a line break or mid-way still reads, as less than it held. Before it is
// written over, a text Cadrillo would not write as it stands is kept whole beside it, once;
// the copy goes to Recently Deleted with the tab and comes back with it.
TEST_F(TabPartsTest, ATabNotInItsOwnFormIsKeptBeforeItIsWrittenOver) {
    const TabPartRef tab = parts.createTabPart(false, song);
    TabPart part = parts.readTabPart(tab, song);
    part.measures[0].beats[0] = *TabFile::parseBeat("4 1:5 2:7");
    parts.writeTab(part, tab, song);
    const fs::path file = tabs / "Guitar 1.tab";
    const fs::path kept = tabs / "Guitar 1.tab.damaged";
    // The text that was written over came from createTabPart and was already in Cadrillo's own
    // form, so no copy is due.
    EXPECT_FALSE(fs::exists(kept)) << "its own form";
    const std::string whole = readFile(file);
    struct Cut {
        const char* what;
        std::string bytes;
    };
    // The first cut keeps the header with its last line break but loses the blank line and every
    // measure. The second ends in "2:", a string without its fret. The third loses nothing, but
    // two extra line breaks are enough to make it differ from what would be written.
    const std::vector<Cut> cuts{{"after its header", whole.substr(0, whole.find("\n\n") + 1)},
                                {"inside a beat", whole.substr(0, whole.find("2:7") + 2)},
                                {"by hand", whole + "\n\n"}};
    for (const Cut& cut : cuts) {
        SCOPED_TRACE(cut.what);
        writeFile(file, cut.bytes);
        // The first write meets the altered text and keeps it. The second meets the text just
        // written, which is in its own form, and must not add a copy or replace the kept one.
        parts.writeTab(part, tab, song);
        parts.writeTab(part, tab, song);
        EXPECT_EQ(readFile(kept), cut.bytes);
        EXPECT_EQ(readFile(file), whole);
        EXPECT_FALSE(fs::exists(tabs / "Guitar 1.tab.damaged 2")) << "kept once";
        // Removed so that the next round has to make its own copy.
        fs::remove(kept);
    }

    writeFile(file, cuts[0].bytes);
    parts.writeTab(part, tab, song);
    parts.deleteTab(tab, song);
    EXPECT_FALSE(fs::exists(kept));
    // Only the first deleted item is restored, yet both files must return: the copy belongs to the
    // tab's item and is not listed apart.
    RecentlyDeleted(library).restore(RecentlyDeleted(library).recentlyDeleted().at(0));
    EXPECT_EQ(readFile(kept), cuts[0].bytes);
    EXPECT_EQ(readFile(file), whole);
}

// A tab cut inside a beat, opened and changed: a note or code cut short where it ends is not
// written back, while a whole word the beat keeps stays; the old bytes are kept as ".damaged".
TEST_F(TabPartsTest, ATabCutInsideABeatDropsTheCutWordAtTheNextSave) {
    const TabPartRef tab = parts.createTabPart(false, song);
    const fs::path file = tabs / "Guitar 1.tab";
    // The header up to the first measure is reused as it is, so the cases differ only in their
    // single beat.
    const std::string head = readFile(file).substr(0, readFile(file).find("| 1"));
    struct Case {
        const char* what;
        std::string last, saved;
    };
    // Each case gives the last line as cut, without a line break, and the line expected once 1:9
    // is added. In "4  2:7 1" the final "1" could be the start of a note and is dropped, while 2:7
    // stays. "ta" goes as the start of "tap", but "zz" stays even at the very end.
    const Case cases[] = {
        {"a note cut after its string", "4  1:", "4  1:9\n"},
        {"a note cut before its colon", "4  2:7 1", "4  1:9 2:7\n"},
        {"a technique cut short", "4  2:7 nh ta", "4  1:9 2:7 nh\n"},
        {"cut after a whole note", "4  2:7", "4  1:9 2:7\n"},
        {"a kept word before the cut", "4  zz 2:", "4  zz 1:9\n"},
        {"a whole word it keeps", "4  2:7 zz", "4  1:9 2:7 zz\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string cut = head + "| 1\n" + c.last;
        writeFile(file, cut);
        TabPart part = parts.readTabPart(tab, song);
        // These two must stop the case on failure, since the next lines index the first measure
        // and beat.
        ASSERT_EQ(part.measures.size(), 1u);
        ASSERT_EQ(part.measures[0].beats.size(), 1u);
        part.measures[0].beats[0].notes.emplace_back(1, 9);
        // The new note was appended last, so sorting by string puts 1:9 before 2:7, as the
        // expected lines have it.
        std::stable_sort(part.measures[0].beats[0].notes.begin(),
                         part.measures[0].beats[0].notes.end(),
                         [](const TabNote& a, const TabNote& b) { return a.string < b.string; });
        parts.writeTab(part, tab, song);
        EXPECT_EQ(readFile(file), head + "| 1\n" + c.saved);
        EXPECT_EQ(readFile(tabs / "Guitar 1.tab.damaged"), cut);
        fs::remove(tabs / "Guitar 1.tab.damaged");
    }
}

TEST_F(TabPartsTest, StoredNamesStayInsideTheTabsFolder) {
    parts.createTabPart(false, song);
    // A real tab just outside "tabs", so a followed "../x.tab" would show: the read would succeed
    // and the write would change this text.
    writeFile(song / "x.tab", "cadrillo-tab 1\ntitle: Outside\n");
    const std::string record = readFile(song / "song.json");
    for (const char* name : {"../x.tab", "..", ".", "", "a/b.tab", "..\\x.tab", "x\n.tab"}) {
        const TabPartRef bad = ref(name);
        // Reading treats such a name like a file that is not there, while writing reports it as
        // unsafe. Callers therefore see two different errors for the same name.
        EXPECT_THROW(parts.readTab(bad, song), fs::filesystem_error) << name;
        try {
            parts.writeTab(TabPart(), bad, song);
            // Unlike FAIL(), this records the failure and lets the loop go on to the other names.
            ADD_FAILURE() << name;
        } catch (const LibraryError& e) {
            EXPECT_EQ(e.kind(), LibraryError::Kind::unsafeFileName) << name;
        }
        EXPECT_THROW(parts.saveTab(bad, "New", song), fs::filesystem_error) << name;
    }
    EXPECT_EQ(readFile(song / "x.tab"), "cadrillo-tab 1\ntitle: Outside\n");
    EXPECT_EQ(readFile(song / "song.json"), record);

    // A listed "../x.tab" is dropped from the record on delete; nothing is moved.
    TabPartRef bad = ref("../x.tab");
    // The name is put into the record directly, to stand for a song that already lists it. The one
    // tab left after the delete is the one created at the start.
    library.updateMeta<SongMeta>(song, [&](SongMeta& m) { m.tabs.push_back(bad); });
    parts.deleteTab(bad, song);
    EXPECT_EQ(meta().tabs.size(), 1u);
    EXPECT_TRUE(fs::exists(song / "x.tab"));
    EXPECT_FALSE(fs::exists(library.root() / "Recently Deleted"));

    // "song.json" as a tab's name is the file of that name in "tabs", never the record.
    parts.writeTab(TabPart(), ref("song.json"), song);
    // The stored name is used without adding or requiring ".tab".
    EXPECT_EQ(readFile(tabs / "song.json"), TabFile::write(TabPart()));
    EXPECT_EQ(meta().tabs.size(), 1u);
}

TEST_F(TabPartsTest, DeletedTabsRestore) {
    const TabPartRef keep = parts.createTabPart(false, song);
    const TabPartRef tab = parts.createTabPart(true, song);
    TabPart part = parts.readTabPart(tab, song);
    // A change no new tab would have, so the restored tab is known by its content and not just by
    // its name.
    part.measures[0].section = "Intro";
    parts.writeTab(part, tab, song);

    parts.deleteTab(tab, song);
    EXPECT_EQ(meta().tabs, std::vector<TabPartRef>{keep});
    EXPECT_FALSE(fs::exists(tabs / tab.file));
    const auto items = RecentlyDeleted(library).recentlyDeleted();
    ASSERT_EQ(items.size(), 1u);
    EXPECT_EQ(items[0].title, "Bass 1");
    // The item carries the whole reference, so restoring can list the tab again under the same id,
    // title and file. Its original place is relative to the library's root.
    EXPECT_EQ(items[0].tab, tab);
    EXPECT_EQ(items[0].originalParent, "Band.cwpr/Demo.cwso/tabs");

    RecentlyDeleted(library).restore(items[0]);
    EXPECT_EQ(meta().tabs, (std::vector<TabPartRef>{keep, tab}));
    EXPECT_EQ(parts.readTabPart(tab, song), part);
    EXPECT_TRUE(RecentlyDeleted(library).recentlyDeleted().empty());

    // A tab whose file is gone only leaves the record.
    fs::remove(tabs / keep.file);
    parts.deleteTab(keep, song);
    EXPECT_EQ(meta().tabs, std::vector<TabPartRef>{tab});
    EXPECT_TRUE(RecentlyDeleted(library).recentlyDeleted().empty());
}
