/*
 * Pins down how versions of a song's texts are named, dated, listed, thinned and removed. The
 * plain tests give HistoryVersion names and dates as strings, while the HistoryFixture tests put
 * files into a temporary song folder and run TextHistory over them. A version's time comes from
 * both its name and its file's modification time, so the tests set the two separately. Saves and
 * thinnings are handed their time as an argument, which keeps the results independent of the day
 * the tests run. Outcomes are mostly checked as sorted folder listings with hidden names included,
 * so a leftover file fails a test just as a lost one does.
 */
#include <chrono>

#include <gtest/gtest.h>

#include "core/library/CoordinatedFile.h"
#include "core/library/HistoryVersion.h"
#include "core/library/Library.h"
#include "core/library/LibraryError.h"
#include "core/library/TextHistory.h"
#include "core/library/tests/HistoryTestSupport.h"
#include "core/library/tests/LibraryFixtures.h"
#include "core/model/SongMeta.h"
#include "core/testing/TestNames.h"

using namespace cadrillo;
using testsupport::namesIn;
using testsupport::setModified;
using testsupport::utc;

namespace {

// 42 milliseconds, so that the padding to three digits shows in the names: ".042Z".
const Date studioTime = testsupport::t0;

// GoogleTest builds a new fixture for each test, so none sees another's files. At the start there
// is just the empty song folder; `lyricsHistory` is a path where nothing exists until a test
// writes there.
struct HistoryFixture : ::testing::Test, testsupport::SongWithHistory {
    // A version file as another device's sync would leave it, modified at its name's time.
    fs::path putVersion(const std::string& name, Date modified, const std::string& text = "x") {
        const fs::path file = lyricsHistory / name;
        writeFile(file, text);
        // Set after the write, because writing moves the modification time to the present.
        setModified(file, modified);
        return file;
    }
};

}  // namespace

TEST(HistoryVersion, DateTexts) {
    // The time's parts are joined by hyphens where ISO 8601 has colons, and the text is always in
    // UTC.
    EXPECT_EQ(HistoryVersion::dateFormat(studioTime), "2026-03-07T14-05-09.042Z");
    // What lies below a millisecond is cut off, not rounded: rounding 59.999999 up would carry
    // into the next year and name the version 2027-01-01.
    EXPECT_EQ(HistoryVersion::dateFormat(utc(2026, 12, 31, 23, 59, 59, 999) + 999us),
              "2026-12-31T23-59-59.999Z");
    EXPECT_EQ(HistoryVersion::dateFormat(utc(1970, 1, 1)), "1970-01-01T00-00-00.000Z");
    EXPECT_EQ(HistoryVersion::parseDate("2026-03-07T14-05-09.042Z"), studioTime);
    // 2024 is a leap year, so this day exists; the same day of 2025 is refused below.
    EXPECT_EQ(HistoryVersion::parseDate("2024-02-29T00-00-00.000Z"), utc(2024, 2, 29));

    // Nearly all of these are one step away from a valid text: a part missing, a blank too many, a
    // digit too few, a value out of range or a sign where a digit belongs. Parsing is strict
    // because a name whose first piece isn't a date is still a version, just an undated one, and
    // its time is then worked out differently.
    for (const char* text :
         {"", "2026-03-07T14-05-09Z", "2026-03-07T14:05:09.042Z", "2026-03-07T14-05-09.042",
          "2026-03-07T14-05-09.042Z ", " 2026-03-07T14-05-09.042Z", "2026-3-07T14-05-09.042Z",
          "2026-13-07T14-05-09.042Z", "2025-02-29T14-05-09.042Z", "2026-03-07T24-00-00.000Z",
          "2026-03-07T14-60-09.042Z", "2026-03-07t14-05-09.042Z", "2026-03-07T14-05-09.04Z",
          "-2026-03-07T14-05-09.042Z", "9999-03-07T14-05-09.042Z",  // beyond what Date holds
          "2026-03-07T14-05-+9.042Z", "notes"})
        EXPECT_EQ(HistoryVersion::parseDate(text), std::nullopt) << text;
}

TEST(HistoryVersion, DeviceFileForms) {
    // Blanks become single low lines, since a double one separates the pieces of a version's name.
    // "  Kitchen/Pi  " loses its outer blanks and its slash turns into a hyphen, giving
    // "Kitchen-Pi". The way back is not exact: "my_laptop" stays as it is in the file name but
    // reads back as "my laptop", because a low line always reads as a blank.
    const struct {
        const char* device;
        const char* form;
        const char* readBack;
    } cases[] = {
        {"Studio Mac", "Studio_Mac", "Studio Mac"},
        {"A__B", "A-B", "A-B"},
        {"my_laptop", "my_laptop", "my laptop"},
        {"", "Untitled", "Untitled"},
        {"  Kitchen/Pi  ", "Kitchen-Pi", "Kitchen-Pi"},
        // A blank beside a low line, or a last low line, would otherwise make a "__"
        // that splits the device piece (and could read as "concurrent").
        {"x _concurrent", "x-concurrent", "x-concurrent"},
        {"a  b", "a-b", "a-b"},
        {"Mac_", "Mac-", "Mac-"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(HistoryVersion::deviceFileForm(c.device), c.form) << c.device;
        // Reads back from the form, not from the device's own name, as that is what a version's
        // file name holds.
        EXPECT_EQ(HistoryVersion::deviceFromFileForm(HistoryVersion::deviceFileForm(c.device)),
                  c.readBack)
            << c.device;
    }
}

TEST(HistoryVersion, NamesReadBack) {
    // Names split at "__" into a date, a device and then optional pieces.
    // "…Z__another_device__concurrent__2.md" gives the device "another device", the flag and a
    // counter. In "…Z____concurrent.md" the device piece is empty and the flag follows it, whereas
    // in "…Z__concurrent.md" that word stands in the device's place and is the device. The first
    // piece need not be a date, but without any "__", with a leading dot or with a control
    // character the name is no version.
    const struct {
        const char* name;
        bool isVersion;
        const char* device;
        bool concurrent;
    } cases[] = {
        {"2026-03-07T14-05-09.042Z__Studio_Mac.md", true, "Studio Mac", false},
        {"2026-03-07T14-05-09.042Z__another_device__concurrent__2.md", true, "another device",
         true},
        {"2026-03-07T14-05-09.042Z__Studio_Mac__3.txt", true, "Studio Mac", false},
        // The device piece is never the flag.
        {"2026-03-07T14-05-09.042Z__concurrent.md", true, "concurrent", false},
        {"2026-03-07T14-05-09.042Z____concurrent.md", true, "", true},
        {"2026-03-07T14-05-09.042Z__a__b__concurrent.md", true, "a", true},
        {"whenever__Laptop.md", true, "Laptop", false},
        {"notes.md", false, "", false},
        {".2026-03-07T14-05-09.042Z__Studio_Mac.md", false, "", false},
        {".2026-03-07T14-05-09.042Z__Studio_Mac.md.1234.tmp", false, "", false},
        {"2026-03-07T14-05-09.042Z__Studio\x01Mac.md", false, "", false},
    };
    for (const auto& c : cases) {
        // The test creates nothing in this folder, so the pieces have to come from the name alone.
        const auto version = HistoryVersion::parse(c.name, "/lib/S.cwso/.history/lyrics");
        // Rows that are no version end here; their device and flag columns are never compared.
        ASSERT_EQ(version.has_value(), c.isVersion) << c.name;
        if (!version) continue;
        EXPECT_EQ(version->url, fs::path("/lib/S.cwso/.history/lyrics") / c.name);
        EXPECT_EQ(version->device, c.device) << c.name;
        EXPECT_EQ(version->concurrent, c.concurrent) << c.name;
    }
}

TEST_F(HistoryFixture, SavedAtIsTheLastRewriteButNoMoreThanTheWindowAfterTheName) {
    const Date named = utc(2026, 3, 7, 10);
    // With both times known, savedAt is the earlier of the modification time and the name's time
    // plus 180 seconds. A was last written at 10:02:30, inside the window, and keeps that time; B
    // at 10:05 is cut back to 10:03; C at 9:00 lies before its name and is taken as it is. An
    // undated name sets no limit, so D has its modification time, and with neither time to go by F
    // falls to distantPast, the oldest end of the list.
    const struct {
        const char* name;
        std::optional<Date> modified;
        Date savedAt;
    } cases[] = {
        {"2026-03-07T10-00-00.000Z__A.md", utc(2026, 3, 7, 10, 2, 30), utc(2026, 3, 7, 10, 2, 30)},
        {"2026-03-07T10-00-00.000Z__B.md", utc(2026, 3, 7, 10, 5), utc(2026, 3, 7, 10, 3)},
        {"2026-03-07T10-00-00.000Z__C.md", utc(2026, 3, 7, 9), utc(2026, 3, 7, 9)},
        {"sometime__D.md", utc(2025, 1, 2), utc(2025, 1, 2)},
        // A dangling link has no attributes: the name's time plus the window.
        {"2026-03-07T10-00-00.000Z__E.md", std::nullopt, named + 180s},
        {"sometime__F.md", std::nullopt, distantPast},
    };
    fs::create_directories(lyricsHistory);
    for (const auto& c : cases) {
        // The link's name is in the folder, but reading its attributes follows it to a target that
        // doesn't exist and fails.
        if (c.modified)
            putVersion(c.name, *c.modified);
        else
            fs::create_symlink(dir / "nowhere", lyricsHistory / c.name);
        const auto version = HistoryVersion::parse(c.name, lyricsHistory);
        ASSERT_TRUE(version) << c.name;
        EXPECT_EQ(version->savedAt, c.savedAt) << c.name;
    }
}

TEST_F(HistoryFixture, VersionNamesTakeCountersAndTheTextsExtension) {
    // Three saves by one device in the same millisecond want the same name. Each goes through a
    // new TextHistory, so no count kept in that object could tell them apart.
    TextHistory(library).saveVersion("one", "lyrics.md", song, "Studio Mac", false, studioTime);
    TextHistory(library).saveVersion("two", "lyrics.md", song, "Studio Mac", false, studioTime);
    TextHistory(library).saveVersion("three", "lyrics.md", song, "Studio Mac", false, studioTime);
    // Has a device piece of its own, so it meets no taken name and gets no counter.
    TextHistory(library).keepConcurrentVersion("theirs", "lyrics.md", song, studioTime);
    // A text without an extension gives its whole name to the history folder, and its versions end
    // in ".md".
    TextHistory(library).saveVersion("plain", "NOTES", song, "Studio Mac", false, studioTime);
    // Here the extension is left off the folder's name, "verse", and goes to the version instead.
    TextHistory(library).saveVersion("text", "verse.txt", song, "Studio Mac", false, studioTime);

    // Sorted by bytes, where "." comes before "_", so the name without a counter is first.
    EXPECT_EQ(namesIn(lyricsHistory), (std::vector<std::string>{
                                          "2026-03-07T14-05-09.042Z__Studio_Mac.md",
                                          "2026-03-07T14-05-09.042Z__Studio_Mac__2.md",
                                          "2026-03-07T14-05-09.042Z__Studio_Mac__3.md",
                                          "2026-03-07T14-05-09.042Z__another_device__concurrent.md",
                                      }));
    // Counters follow the order of saving, and an earlier version is not overwritten by a later
    // one.
    EXPECT_EQ(readFile(lyricsHistory / "2026-03-07T14-05-09.042Z__Studio_Mac__3.md"), "three");
    EXPECT_EQ(namesIn(song / ".history" / "NOTES"),
              std::vector<std::string>{"2026-03-07T14-05-09.042Z__Studio_Mac.md"});
    EXPECT_EQ(namesIn(song / ".history" / "verse"),
              std::vector<std::string>{"2026-03-07T14-05-09.042Z__Studio_Mac.txt"});

    const auto kept = HistoryVersion::parse(
        "2026-03-07T14-05-09.042Z__another_device__concurrent.md", lyricsHistory);
    // An assertion that ends the test, since the lines after it dereference the result.
    ASSERT_TRUE(kept);
    EXPECT_EQ(kept->device, "another device");
    EXPECT_TRUE(kept->concurrent);
}

TEST_F(HistoryFixture, ANameTakenInAnotherLetterCaseOrByAPlaceholderIsNotReused) {
    // On a file system that ignores letter case this name and "Studio_Mac" are one file, and
    // saving under the second would overwrite "older". The name therefore counts as taken on every
    // system.
    putVersion("2026-03-07T14-05-09.042Z__studio_mac.md", studioTime, "older");
    // iCloud leaves a hidden ".name.icloud" in place of a file that isn't downloaded. The real
    // "__2" file may arrive later, so its name is taken too and the save moves on to "__3".
    writeFile(lyricsHistory / ".2026-03-07T14-05-09.042Z__Studio_Mac__2.md.icloud", "");
    TextHistory(library).saveVersion("new", "lyrics.md", song, "Studio Mac", false, studioTime);
    EXPECT_EQ(readFile(lyricsHistory / "2026-03-07T14-05-09.042Z__studio_mac.md"), "older");
    EXPECT_EQ(readFile(lyricsHistory / "2026-03-07T14-05-09.042Z__Studio_Mac__3.md"), "new");
}

TEST_F(HistoryFixture, ListsNewestFirstAndSkipsWhatIsNoVersion) {
    putVersion("2026-03-07T10-00-00.000Z__A.md", utc(2026, 3, 7, 10), "a");
    putVersion("2026-03-08T10-00-00.000Z__B.md", utc(2026, 3, 8, 10), "b");
    putVersion("2026-03-06T10-00-00.000Z__C__concurrent.md", utc(2026, 3, 6, 10), "c");
    putVersion("undated__D.md", utc(2026, 3, 7, 12), "d");
    // This file and the hidden one after it are the newest of all, so either would head the list
    // if it were let in.
    putVersion("notes.md", utc(2026, 3, 9), "not a version");
    putVersion(".hidden__E.md", utc(2026, 3, 9), "hidden");

    const auto versions = TextHistory(library).versions("lyrics.md", song);
    std::vector<std::string> devices;
    for (const auto& v : versions)
        devices.push_back(v.device);
    // D has no date in its name and is placed by its modification time, noon on 7 March: after B
    // of 8 March and before A, which is from ten that morning.
    EXPECT_EQ(devices, (std::vector<std::string>{"B", "D", "A", "C"}));
    // The second entry is D, so its url has to lead to the file holding "d".
    EXPECT_EQ(TextHistory(library).readVersion(versions[1].url), "d");

    // A text without a history, and a song folder that doesn't exist, give an empty list and not
    // an error.
    EXPECT_TRUE(TextHistory(library).versions("chords.md", song).empty());
    EXPECT_TRUE(TextHistory(library).versions("lyrics.md", dir / "missing").empty());
}

TEST_F(HistoryFixture, AVersionThatIsNotUTF8IsUnreadableAndLeftAlone) {
    // Versions are UTF-8 only: a UTF-16 mark, overlong forms, encoded surrogates and cut
    // sequences do not read.
    for (const std::string bytes :
         {"\xFF\xFE\x41\x00", "\xC0\xAF", "\xED\xA0\x80", "ok \xE2\x82", "\xF4\x90\x80\x80"}) {
        // The same name is written again for each sample, so one expected error fits them all. The
        // last sample is well formed in its bits but stands for a value above U+10FFFF, the end of
        // Unicode.
        const fs::path file = putVersion("2026-03-07T10-00-00.000Z__A.md", studioTime, bytes);
        try {
            TextHistory(library).readVersion(file);
            // Reached when the bytes were accepted. It records the failure without throwing, so
            // the remaining samples are still tried.
            ADD_FAILURE() << "read " << bytes;
        } catch (const LibraryError& e) {
            // The error carries the file's name without its folder.
            EXPECT_EQ(e, LibraryError::unreadableText("2026-03-07T10-00-00.000Z__A.md"));
        }
        EXPECT_EQ(readFile(file), bytes);
    }
    // The length is given because a string built from the literal alone would stop at the zero
    // byte. Zero is valid UTF-8, so all 16 bytes have to come back: 5 for "café", 4 for the
    // guitar, and 7 for the blanks, the zero and "end".
    const std::string text("caf\xC3\xA9 \xF0\x9F\x8E\xB8 \0 end", 16);
    EXPECT_EQ(TextHistory(library).readVersion(
                  putVersion("2026-03-07T10-00-00.000Z__B.md", studioTime, text)),
              text);
    // A file that isn't there is a file system error, which callers can tell apart from a text
    // that can't be read.
    EXPECT_THROW(TextHistory(library).readVersion(lyricsHistory / "gone__A.md"),
                 fs::filesystem_error);
}

TEST_F(HistoryFixture, NamesThatAreNoPlainComponentAreRefused) {
    // Saving throws, as a text would otherwise be lost unnoticed, while listing and thinning have
    // nothing to find and stay quiet. "..md" is refused as well: without its extension it is ".",
    // and a history folder of that name would be ".history" itself.
    for (const char* name : {"../lyrics.md", "a/b.md", "", "..md", "..", "x\n.md"}) {
        EXPECT_THROW(TextHistory(library).saveVersion("t", name, song, "Mac", false, studioTime),
                     LibraryError)
            << name;
        EXPECT_TRUE(TextHistory(library).versions(name, song).empty()) << name;
        EXPECT_NO_THROW(TextHistory(library).pruneItemHistory(name, song, studioTime)) << name;
    }
    // Not even an empty ".history" is left behind, and the next check shows that "../lyrics.md"
    // put nothing beside the song.
    EXPECT_EQ(namesIn(song), std::vector<std::string>{});
    EXPECT_EQ(namesIn(dir / "P.cwpr"), std::vector<std::string>{"S.cwso"});
}

TEST_F(HistoryFixture, WritingAVersionWhereNoFolderCanBeMadeLeavesNothing) {
    // A plain file has the name the history folder needs, so no folder can be created below it.
    // The error must reach the caller and the file must stay.
    writeFile(song / ".history", "a file in the way");
    EXPECT_THROW(TextHistory(library).saveVersion("t", "lyrics.md", song, "Mac", false, studioTime),
                 fs::filesystem_error);
    EXPECT_EQ(readFile(song / ".history"), "a file in the way");
}

TEST_F(HistoryFixture, ThinningKeepsTheNewestOfEachHourThenOfEachDay) {
    // The limits count back from here: versions after noon on 19 March are younger than a day and
    // all stay, those after noon on 13 March keep one per hour, and older ones keep one per day.
    const Date now = utc(2026, 3, 20, 12);
    struct Case {
        const char* name;
        Date modified;
        bool stays;
    };
    // On 17 March the concurrent version of 9:56 is newer than A's of 9:50 in the same hour; if it
    // took the slot, A's would go. On 10 March the concurrent version of 23:00 is past the week
    // and competes like the others, so it holds the day and both earlier ones go. On 13 March the
    // week's limit falls between 9:00 and 13:00: the first is judged by day and the second by
    // hour, so both stay.
    const Case cases[] = {
        // Younger than a day: all stay.
        {"2026-03-20T11-00-00.000Z__A.md", utc(2026, 3, 20, 11), true},
        {"2026-03-20T11-10-00.000Z__A.md", utc(2026, 3, 20, 11, 10), true},
        {"2026-03-19T12-00-01.000Z__A.md", utc(2026, 3, 19, 12, 0, 1), true},
        // Two days old, one UTC hour: only the newest.
        {"2026-03-18T09-05-00.000Z__A.md", utc(2026, 3, 18, 9, 5), false},
        {"2026-03-18T09-30-00.000Z__A.md", utc(2026, 3, 18, 9, 30), false},
        {"2026-03-18T09-55-00.000Z__A.md", utc(2026, 3, 18, 9, 55), true},
        {"2026-03-18T10-01-00.000Z__A.md", utc(2026, 3, 18, 10, 1), true},
        // Concurrent and younger than a week: stays, takes no slot.
        {"2026-03-17T09-56-00.000Z__B__concurrent.md", utc(2026, 3, 17, 9, 56), true},
        {"2026-03-17T09-50-00.000Z__A.md", utc(2026, 3, 17, 9, 50), true},
        // Ten days old: the newest of each UTC day, concurrent ones too.
        {"2026-03-10T23-00-00.000Z__B__concurrent.md", utc(2026, 3, 10, 23), true},
        {"2026-03-10T20-00-00.000Z__A.md", utc(2026, 3, 10, 20), false},
        {"2026-03-10T01-00-00.000Z__B__concurrent.md", utc(2026, 3, 10, 1), false},
        {"2026-03-09T01-00-00.000Z__A.md", utc(2026, 3, 9, 1), true},
        // The day slot of an old version is no hour slot of a younger one of that day.
        {"2026-03-13T13-00-00.000Z__A.md", utc(2026, 3, 13, 13), true},
        {"2026-03-13T09-00-00.000Z__A.md", utc(2026, 3, 13, 9), true},
        // Undated: its modification time counts.
        {"undated__A.md", utc(2026, 3, 1), true},
    };
    for (const auto& c : cases)
        putVersion(c.name, c.modified);
    // Far older than the rest, but it is no version, so thinning must not touch it.
    putVersion("notes.md", utc(2020, 1, 1));

    TextHistory(library).pruneItemHistory("lyrics.md", song, now);
    std::vector<std::string> expected{"notes.md"};
    for (const auto& c : cases)
        if (c.stays) expected.push_back(c.name);
    // The table is ordered by case, whereas namesIn returns its names sorted.
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(namesIn(lyricsHistory), expected);

    // Thinning again changes nothing.
    TextHistory(library).pruneHistory(song, now);
    // What stayed the first time holds its slot again, so thinning can be repeated at will. This
    // second run goes through the whole song's history instead of one text's.
    EXPECT_EQ(namesIn(lyricsHistory), expected);
}

TEST_F(HistoryFixture, ThinningAFolderCoversEveryTextButNeverFollowsALink) {
    const Date now = utc(2026, 3, 20, 12);
    for (const char* item : {"lyrics", "chords"}) {
        // Both are from the same day, more than a week before `now`, so one of them has to go.
        // Their modification times aren't set; a later one is capped at three minutes after the
        // name, which leaves both on 1 March.
        writeFile(song / ".history" / item / "2026-03-01T10-00-00.000Z__A.md", "older");
        writeFile(song / ".history" / item / "2026-03-01T11-00-00.000Z__A.md", "newer");
    }
    // The same pair as in the real folders: thinning through the link would delete the older one,
    // and the count of two below would fail.
    writeFile(dir / "outside" / "2026-03-01T10-00-00.000Z__A.md", "not the library's");
    writeFile(dir / "outside" / "2026-03-01T11-00-00.000Z__A.md", "not the library's");
    fs::create_directory_symlink(dir / "outside", song / ".history" / "linked");
    // Stands where the texts' folders are, so the walk has to pass over it without an error.
    writeFile(song / ".history" / "stray.md", "a file, not a folder");

    TextHistory(library).pruneHistory(song, now);
    for (const char* item : {"lyrics", "chords"})
        EXPECT_EQ(namesIn(song / ".history" / item),
                  std::vector<std::string>{"2026-03-01T11-00-00.000Z__A.md"});
    EXPECT_EQ(namesIn(dir / "outside").size(), 2u);
    EXPECT_NO_THROW(TextHistory(library).pruneHistory(dir / "missing", now));
}

TEST_F(HistoryFixture, RemovingACustomSectionTakesItsTextAndHistory) {
    SongMeta meta(UUID::random(), "S");
    // The third section's file name leads to the project folder, as a damaged or foreign record
    // might.
    meta.customSections = {{"bridge", "Bridge", "Bridge.md"},
                           {"coda", "Coda", "Coda.md"},
                           {"sneaky", "Sneaky", "../lyrics.md"}};
    // "bridge" is listed twice, and removing the section has to take out both entries.
    meta.sectionOrder = {"lyrics", "bridge", "coda", "sneaky", "bridge"};
    library.writeSongMeta(meta, song);
    for (const char* name : {"Bridge.md", "Coda.md"}) {
        writeFile(song / name, name);
        TextHistory(library).saveVersion("v", name, song, "Mac", false, studioTime);
    }
    // This is the file that "../lyrics.md" reaches from the song folder.
    writeFile(dir / "P.cwpr" / "lyrics.md", "beside the song");

    // An id the record does not hold changes nothing.
    const std::string before = readFile(song / "song.json");
    // Compared as text, so even a rewrite that merely changed the record's layout would show.
    TextHistory(library).removeCustomSection("verse", song);
    EXPECT_EQ(readFile(song / "song.json"), before);

    TextHistory(library).removeCustomSection("bridge", song);
    // The expected record is the old one less the section and its places in the order; the other
    // sections, "sneaky" included, stay as they were.
    SongMeta expected = meta;
    expected.customSections.erase(expected.customSections.begin());
    expected.sectionOrder = {"lyrics", "coda", "sneaky"};
    EXPECT_EQ(library.readSongMeta(song).meta, expected);
    EXPECT_EQ(namesIn(song), (std::vector<std::string>{".history", "Coda.md", "song.json"}));
    // The emptied history folder goes along with its versions, while Coda's stays.
    EXPECT_EQ(namesIn(song / ".history"), std::vector<std::string>{"Coda"});

    // A text that is already gone: the record and the history still go.
    fs::remove(song / "Coda.md");
    TextHistory(library).removeCustomSection("coda", song);
    EXPECT_TRUE(namesIn(song / ".history").empty());

    // A stored name leading out of the song folder is never followed.
    TextHistory(library).removeCustomSection("sneaky", song);
    // The section leaves the record even though its file is not touched, so a bad name can still
    // be got rid of.
    EXPECT_TRUE(library.readSongMeta(song).meta.customSections.empty());
    EXPECT_EQ(readFile(dir / "P.cwpr" / "lyrics.md"), "beside the song");

    // A section that names the song's record or one of its folders removes neither.
    meta = library.readSongMeta(song).meta;
    // Both names are plain ones inside the song folder, so the check against leading out of it
    // doesn't stop them.
    meta.customSections = {{"rec", "Rec", "song.json"}, {"folder", "Folder", "takes"}};
    library.writeSongMeta(meta, song);
    writeFile(song / "takes" / "Take 1.m4a", "audio");
    TextHistory(library).removeCustomSection("rec", song);
    TextHistory(library).removeCustomSection("folder", song);
    // Reading the record here also shows that removing "rec" did not delete song.json.
    EXPECT_TRUE(library.readSongMeta(song).meta.customSections.empty());
    EXPECT_EQ(readFile(song / "takes" / "Take 1.m4a"), "audio");

    // Without a record the error is reported.
    fs::remove(song / "song.json");
    EXPECT_THROW(TextHistory(library).removeCustomSection("coda", song), fs::filesystem_error);
}
