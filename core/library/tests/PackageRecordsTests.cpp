#include <fcntl.h>

#include <chrono>

#include <gtest/gtest.h>

#include "core/library/Library.h"
#include "core/library/LibraryError.h"
#include "core/library/OfflineCopies.h"
#include "core/library/tests/LibraryFixtures.h"
#include "core/library/tests/OtherProcessLock.h"
#include "core/model/LibraryJSON.h"
#include "core/testing/RecordFiles.h"
#include "core/testing/TestNames.h"

using namespace cadrillo;

namespace {

using testsupport::encodedRecord;

class PackageRecords : public ::testing::Test, public testsupport::TempLibrary {
  protected:
    fs::path song = dir / "Band.cwpr" / "First Album.cwal" / "Demo Song.cwso";

    void SetUp() override { fs::create_directories(song); }
};

}  // namespace

TEST_F(PackageRecords, UndecodableRecordsReadAsDamagedDefaultsWithStableIDs) {
    const std::string relative = "Band.cwpr/First Album.cwal/Demo Song.cwso";
    for (const std::string bytes :
         {"{}", "", "not json", "[1,2]", R"({"id":"nope"})", R"({"title":"Kept?"})"}) {
        writeFile(song / "song.json", bytes);
        const auto loaded = library.readSongMeta(song);
        EXPECT_TRUE(loaded.isDamaged) << bytes;
        SongMeta expected(stableUUID(relative), "Demo Song");
        EXPECT_EQ(loaded.meta, expected) << bytes;
        // Reading changes nothing.
        EXPECT_EQ(readFile(song / "song.json"), bytes);
        EXPECT_FALSE(fs::exists(song / "song.json.damaged"));
    }
    // The same id again, and a different one once the folder has another name.
    EXPECT_EQ(library.readSongMeta(song / "").meta.id, stableUUID(relative));
    const fs::path renamed = song.parent_path() / "Other.cwso";
    fs::rename(song, renamed);
    EXPECT_EQ(library.readSongMeta(renamed).meta.id,
              stableUUID("Band.cwpr/First Album.cwal/Other.cwso"));
    EXPECT_EQ(library.readSongMeta(renamed).meta.title, "Other");
}

TEST_F(PackageRecords, DamagedProjectsAndAlbumsGetTheirDefaults) {
    const fs::path project = dir / "Band.cwpr";
    const fs::path album = project / "First Album.cwal";
    writeFile(project / "project.json", R"({"albumOrder":[], "title":"x"})");
    writeFile(album / "album.json", "{");
    const auto p = library.readProjectMeta(project);
    const auto a = library.readAlbumMeta(album);
    EXPECT_TRUE(p.isDamaged);
    EXPECT_TRUE(a.isDamaged);
    EXPECT_EQ(p.meta, ProjectMeta(stableUUID("Band.cwpr"), "Band"));
    EXPECT_EQ(a.meta, AlbumMeta(stableUUID("Band.cwpr/First Album.cwal"), "First Album"));
}

// The outline's quick decode of a song record gives what the full decode gives of the
// fields the outline shows, damaged where it is damaged, sound records and bad ones alike.
TEST_F(PackageRecords, TheOutlineDecodeShowsWhatTheFullDecodeShows) {
    SongMeta full(*UUID::parse("AAAAAAAA-0000-4000-8000-000000000001"), "Full");
    full.status = SongStatus::demo;
    full.bpm = MeterBPM(96);
    full.key = "E minor";
    full.parts = {
        InstrumentPart(*UUID::parse("BBBBBBBB-0000-4000-8000-000000000002"), "Bass", "Bass.mid")};
    full.parts[0].setPreset(InstrumentPreset::cleanBass);
    full.takes = {
        Take(*UUID::parse("CCCCCCCC-0000-4000-8000-000000000003"), "Take 1.m4a", "Take 1", Date{})};
    const std::string id = R"("id":"DDDDDDDD-0000-4000-8000-000000000004")";
    for (
        const std::string& bytes : std::vector<std::string>{
            encodedRecord(full), "{" + id + "}",
            // Lenient fields that do not read fall back; list elements that do not read
            // are skipped.
            "{" + id +
                R"(,"title":5,"status":"bogus","formatVersion":"two","parts":[3,{"title":"No file"},)"
                R"({"file":"Keys.mid","preset":"no such preset"},{"file":"Drums.mid","id":"x"}],)"
                R"("takes":"not a list","bpm":"fast","corkboard":7})",
            "{" + id + R"(,"parts":{"file":"Bass.mid"},"title":null,"status":"mixing"})", "{", "",
            "not json", "[1,2]", "{}", R"({"id":"nope"})", R"({"id":null})",
            R"({"title":"Kept?","parts":[{"file":"Bass.mid"}]})", "{" + id + ",}",
            "{" + id + R"(,"title":"Twice"} {})",
            // Fields the outline does not show may hold the names of those it does, and are
            // still read through.
            "{" + id +
                R"(,"takes":[{"title":"Inner","parts":[1]}],"corkboard":{"id":"x","title":"Deep"},)"
                R"("title":"Outer","status":"demo"})",
            "{" + id + R"(,"takes":[{"title":[1,2,]}],"title":"Broken deep"})"}) {
        const LoadedMeta<SongMeta> whole = library.decodeMeta<SongMeta>(bytes, song);
        const LoadedMeta<SongMeta> outline = library.decodeSongOutline(bytes, song);
        EXPECT_EQ(outline.isDamaged, whole.isDamaged) << bytes;
        SongMeta shown(whole.meta.id, whole.meta.title);
        shown.formatVersion = whole.meta.formatVersion;
        shown.status = whole.meta.status;
        shown.parts = whole.meta.parts;
        EXPECT_EQ(outline.meta, whole.isDamaged ? whole.meta : shown) << bytes;
    }
}

TEST_F(PackageRecords, SoundRecordsReadAsStored) {
    SongMeta meta(UUID::random(), "Sound");
    meta.bpm = MeterBPM(96);
    writeFile(song / "song.json", encodedRecord(meta));
    const auto loaded = library.readSongMeta(song);
    EXPECT_FALSE(loaded.isDamaged);
    EXPECT_EQ(loaded.meta, meta);
}

TEST_F(PackageRecords, AMissingRecordIsAnErrorNotADefault) {
    EXPECT_THROW(library.readSongMeta(song), fs::filesystem_error);
    EXPECT_THROW(library.updateMeta<SongMeta>(song, [](SongMeta&) {}), fs::filesystem_error);
    EXPECT_FALSE(fs::exists(song / "song.json"));
}

TEST_F(PackageRecords, SavingOverADamagedRecordKeepsItsBytesFirst) {
    const std::string broken = "{\"id\": \"broken\", \"title\": \"\xC3\xA9t\xC3\xA9\"\r\n";
    writeFile(song / "song.json", broken);
    const SongMeta meta(UUID::random(), "Saved");
    library.writeSongMeta(meta, song);
    EXPECT_EQ(readFile(song / "song.json.damaged"), broken);
    EXPECT_EQ(readFile(song / "song.json"), encodedRecord(meta));

    // The record now decodes: a second save keeps no second copy.
    library.writeSongMeta(meta, song);
    EXPECT_FALSE(fs::exists(song / "song.json.damaged 2"));
    EXPECT_EQ(readFile(song / "song.json.damaged"), broken);
}

TEST_F(PackageRecords, DamagedCopiesTakeTheFirstFreeName) {
    const struct {
        std::vector<std::string> present;
        std::string copy;
    } cases[] = {
        {{}, "song.json.damaged"},
        {{"song.json.damaged"}, "song.json.damaged 2"},
        {{"song.json.damaged", "song.json.damaged 2"}, "song.json.damaged 3"},
        // A cloud placeholder counts as taken, and so does a name differing in case.
        {{".song.json.damaged.icloud"}, "song.json.damaged 2"},
        {{"Song.JSON.damaged"}, "song.json.damaged 2"},
    };
    for (const auto& c : cases) {
        TempDir folder;
        for (const auto& name : c.present)
            writeFile(folder / name, "earlier");
        writeFile(folder / "song.json", "damaged bytes");
        library.writeSongMeta(SongMeta(UUID::random(), "S"), folder.path());
        EXPECT_EQ(readFile(folder / c.copy), "damaged bytes") << c.copy;
        for (const auto& name : c.present)
            EXPECT_EQ(readFile(folder / name), "earlier");
    }
}

TEST_F(PackageRecords, WritingWithoutARecordReadsNothing) {
    // A placeholder alone is not read (it could not be) and not kept.
    writeFile(song / ".song.json.icloud", "placeholder");
    const SongMeta meta(UUID::random(), "New");
    library.writeSongMeta(meta, song);
    EXPECT_EQ(library.readSongMeta(song).meta, meta);
    EXPECT_FALSE(fs::exists(song / "song.json.damaged"));
}

TEST_F(PackageRecords, AnUnreadableRecordIsNeitherKeptNorReplaced) {
    fs::create_directory(song / "song.json");  // exists, but cannot be read as a file
    EXPECT_ANY_THROW(library.writeSongMeta(SongMeta(UUID::random(), "S"), song));
    EXPECT_TRUE(fs::is_directory(song / "song.json"));
    EXPECT_FALSE(fs::exists(song / "song.json.damaged"));
}

TEST_F(PackageRecords, AFailedCopyLeavesTheDamagedRecordInPlace) {
    TempDir copies;
    auto offline = std::make_shared<OfflineCopies>(copies.path(), 2s);
    Library withCopies(dir.path(), offline, 2s);
    writeFile(song / "song.json", "damaged");
    // Keeping the copy is refused, so the record must not be written either.
    offline->markStale("Band.cwpr/First Album.cwal/Demo Song.cwso/song.json.damaged");
    EXPECT_THROW(withCopies.writeSongMeta(SongMeta(UUID::random(), "S"), song), LibraryError);
    EXPECT_EQ(readFile(song / "song.json"), "damaged");
    EXPECT_FALSE(fs::exists(song / "song.json.damaged"));
}

TEST_F(PackageRecords, UpdatesApplyToTheRecordAsStoredNow) {
    SongMeta meta(UUID::random(), "Start");
    writeFile(song / "song.json", encodedRecord(meta));
    // Two library values on one folder: what one writes between two operations of the
    // other is kept, because every change reads the record afresh.
    Library first(dir.path(), nullptr, 2s);
    Library second(dir.path(), nullptr, 2s);
    first.updateMeta<SongMeta>(song, [](SongMeta& m) { m.bpm = MeterBPM(100); });
    second.updateMeta<SongMeta>(song, [](SongMeta& m) { m.key = "E minor"; });
    const auto written = first.updateMeta<SongMeta>(song, [](SongMeta& m) { m.title = "End"; });
    const auto stored = library.readSongMeta(song).meta;
    EXPECT_EQ(stored, written);
    EXPECT_EQ(stored.bpm, MeterBPM(100));
    EXPECT_EQ(stored.key, "E minor");
    EXPECT_EQ(stored.title, "End");
    EXPECT_EQ(stored.id, meta.id);
}

// A record written by hand or by another version: a change of one part leaves the other
// parts and every key it did not reach as they were stored, defaults left out included.
TEST_F(PackageRecords, AChangeLeavesWhatItDidNotReachAsItWasStored) {
    const UUID keys = UUID::random();
    const std::string stored = R"({"id":")" + UUID::random().text() +
                               R"(","title":"Demo","parts":[{"id":")" + keys.text() +
                               R"(","title":"Keys","file":"Keys.mid","bars":2},)"
                               R"({"title":"Bass","file":"Bass.mid","bars":4.0}],)"
                               R"("fromElsewhere":{"kept":true}})";
    writeFile(song / "song.json", stored);
    const auto written = library.updateMeta<SongMeta>(song, [&](SongMeta& m) {
        for (InstrumentPart& part : m.parts)
            if (part.id == keys) part.bars = 3;
    });
    JSONValue expected = JSONValue::parse(stored);
    (*(*expected.asObject())["parts"].asArray())[0].asObject()->at("bars") = JSONValue(3);
    EXPECT_EQ(JSONValue::parse(readFile(song / "song.json")), expected);
    EXPECT_EQ(library.readSongMeta(song).meta, written);

    // The id a record without one reads with follows its file name: a change of the name
    // writes the record whole rather than lose it.
    library.updateMeta<SongMeta>(song, [](SongMeta& m) { m.parts[1].file = "Bass 2.mid"; });
    const SongMeta renamed = library.readSongMeta(song).meta;
    ASSERT_EQ(renamed.parts.size(), 2u);
    EXPECT_EQ(renamed.parts[1].id, InstrumentPart::defaultID("Bass.mid"));
    EXPECT_EQ(renamed.parts[1].file, "Bass 2.mid");

    // A record as this version writes it is written as this version writes it.
    library.updateMeta<SongMeta>(song, [](SongMeta& m) { m.title = "Again"; });
    const SongMeta again = library.readSongMeta(song).meta;
    EXPECT_EQ(again.title, "Again");
    EXPECT_EQ(readFile(song / "song.json"), encodedRecord(again));
}

TEST_F(PackageRecords, UpdatingADamagedRecordStoresTheChangedDefaults) {
    writeFile(song / "song.json", "garbage");
    library.updateMeta<SongMeta>(song, [](SongMeta& m) { m.bpm = MeterBPM(120); });
    EXPECT_EQ(readFile(song / "song.json.damaged"), "garbage");
    const auto loaded = library.readSongMeta(song);
    EXPECT_FALSE(loaded.isDamaged);
    EXPECT_EQ(loaded.meta.id, stableUUID("Band.cwpr/First Album.cwal/Demo Song.cwso"));
    EXPECT_EQ(loaded.meta.bpm, MeterBPM(120));
}

TEST_F(PackageRecords, IdentityPaths) {
    const struct {
        fs::path url;
        std::string path;
    } cases[] = {
        {dir / "A.cwpr", "A.cwpr"},
        {dir / "A.cwpr" / "", "A.cwpr"},
        {dir / "A.cwpr" / "B.cwal" / ".." / "C.cwal", "A.cwpr/C.cwal"},
        {dir.path(), library.root().string()},
        {"/elsewhere/X.cwpr", "/elsewhere/X.cwpr"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(library.identityPath(c.url), c.path) << c.url;
}

TEST_F(PackageRecords, StaleOfflineCopiesRefuseRecordWrites) {
    TempDir copies;
    auto offline = std::make_shared<OfflineCopies>(copies.path(), 2s);
    Library withCopies(dir.path(), offline, 50ms);
    const SongMeta mine(UUID::random(), "Mine");
    withCopies.writeSongMeta(mine, song);
    // A newer record arrives from another device but stays locked, so the read is
    // served from the older copy and the record is marked stale.
    const SongMeta theirs(mine.id, "Theirs");
    writeFile(song / "song.json", encodedRecord(theirs));
    {
        testsupport::OtherProcessLock lock(song / "song.json", F_WRLCK);
        EXPECT_EQ(withCopies.readSongMeta(song).meta.title, "Mine");
    }
    // While reads are slow the change is made on the copy, and refused.
    try {
        withCopies.updateMeta<SongMeta>(song, [](SongMeta& m) { m.bpm = MeterBPM(90); });
        ADD_FAILURE() << "written over a stale copy";
    } catch (const LibraryError& error) {
        EXPECT_EQ(error, LibraryError::outOfDate("song.json"));
    }
    EXPECT_EQ(readFile(song / "song.json"), encodedRecord(theirs));
}
