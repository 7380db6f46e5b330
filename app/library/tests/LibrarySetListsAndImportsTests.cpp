// Set lists and the import of packages: real files, real zips made with zip(1).

#include <QProcess>
#include <QSignalSpy>

#include "app/testing/AppModelFixture.h"
#include "core/library/SetLists.h"

using namespace cadrillo;
using testsupport::AppModelTest;

namespace {

// The library holds one project, "Band", with two songs outside any album, and is open in a model
// before each test. The tests call models->setLists or models->imports, wait with settle or await
// where the work runs on, and then check the snapshot, the selection, the files and the error
// text. Packages and zips to import are made beside the library folder, so they enter it only
// through an import.
class SetListsAndImports : public AppModelTest {
  protected:
    void SetUp() override {
        Library library = makeLibrary(dir / "Lib");
        PackageFolders folders(library);
        const fs::path band = folders.createProject("Band");
        folders.createSong("Harbour Lights", band, std::nullopt);
        folders.createSong("Blue Hour", band, std::nullopt);
        makeModel();
        await(models->opening.open(dir / "Lib", false));
    }

    // Returns the first song with that title and throws when there is none. It reads the current
    // snapshot, so the library must be open.
    UUID songID(std::string_view title) {
        for (const SongNode* song : model->snapshot().allSongs())
            if (song->title() == title) return song->id();
        throw std::runtime_error("no such song");
    }

    // A folder holding a song package "name.cwso" made by the library's own code.
    fs::path songPackage(const fs::path& parent, const std::string& title) {
        // The scratch library only supplies the code that writes packages; the package itself goes
        // into parent, which the callers create first. Each call takes a new random id, so two
        // packages never count as the same song.
        Library scratch(dir / "scratch", nullptr, AppModel::readTimeout);
        return PackageFolders(scratch).createPackage(SongMeta(UUID::random(), title), parent);
    }

    void zip(const fs::path& folder, const fs::path& archive) {
        QProcess zipper;
        // Zipping "." from inside the folder keeps the folder's own path out of the archive, so
        // web/b is stored as b at the top level.
        zipper.setWorkingDirectory(QString::fromStdString(folder.string()));
        zipper.start("zip", {"-qr", QString::fromStdString(archive.string()), "."});
        // This is false when zip cannot be started as well as when it takes longer than 20
        // seconds, so the tests need zip on the path.
        ASSERT_TRUE(zipper.waitForFinished(20000));
        ASSERT_EQ(zipper.exitCode(), 0) << zipper.readAllStandardError().toStdString();
    }
};

TEST_F(SetListsAndImports, NewSetListsTakeFreeNamesAndAreSelected) {
    AppModel& m = *model;
    models->setLists.newSetList();
    settle();
    EXPECT_EQ(models->selection.selection(), SidebarItem::setList("New Set List.setlist"));
    // By now "New Set List.setlist" is taken, so the second list gets the number 2 in its file
    // name. Each new list becomes the selection in turn.
    models->setLists.newSetList();
    settle();
    EXPECT_EQ(models->selection.selection(), SidebarItem::setList("New Set List 2.setlist"));
    ASSERT_EQ(m.snapshot().setLists.size(), 2u);
    EXPECT_TRUE(fs::exists(dir / "Lib" / "Set Lists" / "New Set List 2.setlist"));
    EXPECT_FALSE(models->selection.justCreatedID());
}

TEST_F(SetListsAndImports, EntriesResolveByIdElseByTitleInAnyCapitals) {
    const UUID harbour = songID("Harbour Lights");
    SetList list("Friday");
    // The first entry's id matches no song, so its title decides, whatever its capitals. The
    // second matches neither way and is dropped. The third has a valid id, which wins over its
    // outdated title. The fourth has only a title and names the same song again, and the repeat is
    // kept. Four entries therefore give three songs, in list order.
    list.entries = {SetListSong{UUID::random(), "BLUE hour", ""},
                    SetListSong{std::nullopt, "Not In The Library", "encore"},
                    SetListSong{harbour, "Old title", ""},
                    SetListSong{std::nullopt, "harbour lights", ""}};
    const auto songs = models->setLists.songs(list);
    ASSERT_EQ(songs.size(), 3u);
    EXPECT_EQ(songs[0]->title(), "Blue Hour");
    EXPECT_EQ(songs[1]->id(), harbour);
    EXPECT_EQ(songs[2]->id(), harbour);
    // Only capitals are forgiven: a trailing space or an accent makes it a different title.
    EXPECT_FALSE(models->setLists.song(SetListSong{std::nullopt, "Blue Hour ", ""}));
    EXPECT_FALSE(models->setLists.song(SetListSong{std::nullopt, "Blué Hour", ""}));
}

TEST_F(SetListsAndImports, SavingWritesTheFileAndUpdatesTheSnapshotInPlace) {
    AppModel& m = *model;
    models->setLists.newSetList();
    settle();
    // Attached after the new list has settled, so it counts only the changes made by the saves
    // below.
    QSignalSpy snapshots(&m, &AppModel::snapshotChanged);
    SetList edited("Friday at the Harbour");
    edited.entries = {SetListSong{songID("Blue Hour"), "Blue Hour", "capo 2"}};
    // The file name, not the title, says which list is saved, so the new title leaves the file's
    // name as it was. The checks follow without a settle: file and snapshot must be up to date
    // when the call returns.
    models->setLists.saveSetList(edited, "New Set List.setlist");
    EXPECT_EQ(snapshots.count(), 1);
    EXPECT_EQ(m.snapshot().setLists.front().list, edited);
    EXPECT_EQ(readFile(dir / "Lib" / "Set Lists" / "New Set List.setlist"), edited.text());

    // A name the snapshot does not list: the file is written, the snapshot waits.
    models->setLists.saveSetList(edited, "Elsewhere.setlist");
    EXPECT_TRUE(fs::exists(dir / "Lib" / "Set Lists" / "Elsewhere.setlist"));
    EXPECT_EQ(snapshots.count(), 1);
    EXPECT_EQ(m.snapshot().setLists.size(), 1u);
}

TEST_F(SetListsAndImports, DeletingTheSelectedSetListClearsTheSelectionFirst) {
    AppModel& m = *model;
    models->setLists.newSetList();
    settle();
    models->setLists.newSetList();
    settle();
    models->selection.setSelection(SidebarItem::setList("New Set List 2.setlist"));
    // Deletes the list that is not selected, which must leave the selection alone.
    models->setLists.deleteSetList("New Set List.setlist", "New Set List");
    settle();
    EXPECT_EQ(models->selection.selection(), SidebarItem::setList("New Set List 2.setlist"));
    EXPECT_EQ(m.snapshot().setLists.size(), 1u);

    // Even when the move then fails.
    fs::remove_all(dir / "Lib" / "Recently Deleted");
    // A plain file now stands where the folder for deleted items belongs, so the move cannot
    // succeed.
    writeFile(dir / "Lib" / "Recently Deleted", "in the way");
    models->setLists.deleteSetList("New Set List 2.setlist", "New Set List");
    settle();
    // The selection is gone although the list is still in the snapshot, so it was cleared before
    // the move and is not restored when the move fails.
    EXPECT_FALSE(models->selection.selection());
    EXPECT_TRUE(m.errorMessage());
    EXPECT_EQ(m.snapshot().setLists.size(), 1u);
}

TEST(ImportFailures, TheDetailSaysWhatWasLeftOut) {
    using Result = LibraryImport::ImportResult;
    struct Case {
        Result result;
        std::optional<std::string> detail;
    };
    // The three lists are the imported paths, the failures and a further list of names such as
    // "Idea.m4a". Failures are joined with "; ", and "The rest was imported." comes first as soon
    // as either other list has something in it. Without failures there is no detail, unless all
    // three lists are empty: then the text says nothing was found.
    const std::vector<Case> cases{
        {Result{{"/lib/a.cwso"}, {"b"}, {}}, "The rest was imported. Not imported: b."},
        {Result{{}, {"b", "c"}, {"Idea.m4a"}}, "The rest was imported. Not imported: b; c."},
        {Result{{}, {"b"}, {}}, "Not imported: b."},
        {Result{{}, {}, {}}, "It has no project, album or song in it."},
        {Result{{"/lib/a.cwso"}, {}, {}}, std::nullopt},
        {Result{{}, {}, {"Idea.m4a"}}, std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(LibraryImports::importFailureDetail(c.result), c.detail);

    const LibraryImports::ImportFailure failure("a.zip", "The rest was imported. Not imported: b.");
    EXPECT_STREQ(failure.what(),
                 "\u201Ca.zip\u201D couldn't be opened as a Cadrillo file. The rest was "
                 "imported. Not imported: b.");
}

TEST_F(SetListsAndImports, AZipImportedInPartGivesOneLineAndTheRestShowsUp) {
    AppModel& m = *model;
    fs::create_directories(dir / "web");
    songPackage(dir / "web", "From the Web");
    // A file without an extension is none of the kinds an import knows, so the zip holds one good
    // package and one failure.
    writeFile(dir / "web" / "b", "stray");
    zip(dir / "web", dir / "a.zip");

    await(models->imports.importFiles({dir / "a.zip"}));
    ASSERT_TRUE(m.errorMessage());
    EXPECT_EQ(m.errorMessage()->toStdString(),
              "\u201Ca.zip\u201D couldn't be opened as a Cadrillo file. The rest was imported. "
              "Not imported: b isn't a project, album, song or recording.");
    EXPECT_EQ(models->texts.refreshToken(), 1);
    bool found = false;
    // Looks through all songs, so the test does not depend on which project the import puts the
    // song in.
    for (const SongNode* song : m.snapshot().allSongs())
        found = found || song->title() == "From the Web";
    EXPECT_TRUE(found);
    // Nothing is written to the system log for import failures.
    EXPECT_TRUE(log().empty());
}

TEST_F(SetListsAndImports, EveryItemIsTriedAndEachFailureIsOneLineInOrder) {
    AppModel& m = *model;
    fs::create_directories(dir / "empty");
    writeFile(dir / "notes.txt", "not a package");
    fs::create_directories(dir / "good");
    const fs::path good = songPackage(dir / "good", "Good One");

    // The good package stands between two bad items. It must neither be skipped after the first
    // failure nor add a line of its own, so two lines remain, in the order of the items.
    await(models->imports.importFiles({dir / "empty", good, dir / "notes.txt"}));
    ASSERT_TRUE(m.errorMessage());
    const QStringList lines = m.errorMessage()->split('\n');
    ASSERT_EQ(lines.size(), 2);
    EXPECT_EQ(lines[0].toStdString(),
              "\u201C"
              "empty\u201D couldn't be opened as a Cadrillo file. It has no project, "
              "album or song in it.");
    EXPECT_EQ(lines[1].toStdString(),
              "\u201Cnotes.txt\u201D couldn't be opened as a Cadrillo file. \u201Cnotes.txt\u201D "
              "isn't a Cadrillo project, album, song or backup.");

    // All fine: no error text, and still a refresh.
    m.setErrorMessage(std::nullopt);
    await(models->imports.importFiles({songPackage(dir / "good", "Better One")}));
    EXPECT_FALSE(m.errorMessage());
    // The token goes up once per importFiles call, not once per item: the three items above raised
    // it to 1, and this call makes it 2.
    EXPECT_EQ(models->texts.refreshToken(), 2);
}

TEST_F(SetListsAndImports, WithoutALibraryOrItemsNothingIsImported) {
    await(models->imports.importFiles({}));
    EXPECT_EQ(models->texts.refreshToken(), 0);
    models.reset();
    // This model never opens a library. The package can still be made, because songPackage uses
    // its own scratch library.
    AppModel& closed = makeModel();
    fs::create_directories(dir / "good");
    await(models->imports.importFiles({songPackage(dir / "good", "Song")}));
    EXPECT_FALSE(closed.errorMessage());
    EXPECT_EQ(models->texts.refreshToken(), 0);
}

// An open panel without a window: it keeps every request for the test to read and returns whatever
// answer holds at that moment. An empty answer is what a cancelled panel gives.
class ChoosingPanel : public OpenPanel {
  public:
    std::vector<fs::path> run(const Request& request) override {
        requests.push_back(request);
        return answer;
    }
    std::vector<Request> requests;
    std::vector<fs::path> answer;
};

TEST_F(SetListsAndImports, ImportFromTheWebAsksForDownloadedItemsAndImportsThemInOrder) {
    auto panel = std::make_shared<ChoosingPanel>();
    // The panel has to be in the services before the model is made from them, so the model from
    // SetUp is dropped and the library opened again. The test keeps its own pointer to read the
    // requests and set the answer.
    auto s = services();
    s.openPanel = panel;
    models.reset();
    AppModel& m = makeModel(s);
    await(models->opening.open(dir / "Lib", false));

    models->imports.importFromWeb();
    ASSERT_EQ(panel->requests.size(), 1u);
    // This refers into the panel's vector, which the second importFromWeb makes longer and may
    // move, so it is read only before that call.
    const auto& request = panel->requests.front();
    EXPECT_EQ(request.title, "Import from the Web");
    EXPECT_EQ(request.message,
              "Choose the .cwpr, .cwal, .cwso or .zip files you downloaded from Cadrillo on the "
              "web.");
    EXPECT_EQ(request.fileExtensions, (std::vector<std::string>{"cwpr", "cwal", "cwso", "zip"}));
    EXPECT_TRUE(request.canChooseFolders);
    EXPECT_TRUE(request.allowsMultipleSelection);
    settle();
    // Cancelled: nothing happens.
    EXPECT_EQ(models->texts.refreshToken(), 0);

    fs::create_directories(dir / "dl");
    // A braced list is evaluated from left to right, so "First" is created before "Second" and
    // also comes first in the answer.
    panel->answer = {songPackage(dir / "dl", "First"), songPackage(dir / "dl", "Second")};
    models->imports.importFromWeb();
    settle();
    // One refresh for the two packages together; the cancelled run before added none.
    EXPECT_EQ(models->texts.refreshToken(), 1);
    EXPECT_FALSE(m.errorMessage());
    std::vector<std::string> imported;
    // SetUp makes no project called "Imported", so the one found here comes from the import. Its
    // unsorted songs must stand in the order in which the panel returned them.
    for (const ProjectNode& project : m.snapshot().projects)
        if (project.title() == "Imported")
            for (const SongNode& song : project.unsorted)
                imported.push_back(song.title());
    EXPECT_EQ(imported, (std::vector<std::string>{"First", "Second"}));
}

}  // namespace
