// The song page's decisions, headless, over a real library folder: which cards show
// where, what the header shows, and what every change does to "song.json" on disk.

#include <QSignalSpy>

#include <memory>

#include "app/song/SongDrops.h"
#include "app/song/SongHeaderModel.h"
#include "app/song/SongPageModel.h"
#include "app/testing/LoadLibraryNow.h"
#include "app/testing/SongFixture.h"

using namespace cadrillo;
using testsupport::FileStamp;
using testsupport::SongTest;
using testsupport::stampOf;

namespace {

using Ids = std::vector<std::string>;

// The local file URLs a drop of these files would carry, in the same order.
QList<QUrl> urls(std::initializer_list<fs::path> files) {
    QList<QUrl> list;
    for (const fs::path& file : files)
        list << QUrl::fromLocalFile(QString::fromStdString(file.string()));
    return list;
}

// Adds a page model to the library that SongTest sets up and feeds it from every snapshot, so a
// test can change the record and then compare the page with the file on disk.
class SongPage : public SongTest {
  protected:
    void SetUp() override {
        SongTest::SetUp();
        page = std::make_unique<SongPageModel>(*models, *model->snapshot().song(songID),
                                               takes.get(), parts.get());
        // As the detail pane hands the page its song from every new snapshot.
        QObject::connect(model, &AppModel::snapshotChanged, page.get(), [this] {
            // A snapshot without the song leaves the page with the one it had. The page is also
            // the connection's context, so the connection ends with it.
            if (const SongNode* song = model->snapshot().song(songID)) page->setSong(*song);
        });
    }

    // Each call makes a new header model, so nothing kept in one can carry over to the next edit:
    // a test sees only what reached the page and the record.
    SongHeaderModel header() { return SongHeaderModel(*page); }
    // The page's drops, made with it as the song view makes them.
    SongDrops& drops() {
        // Made at first use and then kept, so every call in a test gets the same object.
        if (!drops_) drops_ = std::make_unique<SongDrops>(*page);
        return *drops_;
    }
    // Two stamps tell whether the record was written in between. A write counts even when it
    // stores the same values, which is what the status test's second round relies on.
    testsupport::FileStamp recordStamp() const { return stampOf(songFolder / "song.json"); }

    std::unique_ptr<SongPageModel> page;
    // Declared after the page, so it is destroyed before the page it was made from.
    std::unique_ptr<SongDrops> drops_;
};

// ---- Where the cards go ----

TEST_F(SongPage, TheRailTakesTheChecklistAndChordShapesFromElevenHundredFiftyPoints) {
    // The two rail sections stand apart here, first and fourth, so the cases also show that rail
    // and main each keep the stored order among their own.
    changeStored([](SongMeta& meta) {
        meta.sectionOrder = {"chordShapes", "lyrics", "takes", "checklist", "notes"};
    });
    struct Case {
        double width;
        Ids rail;
        Ids main;
        int limit;
    };
    // 1149.5 and 1150 stand on either side of the switch: half a point below it all five sections
    // share the main column with a limit of 860, and at 1150 two of them move to the rail and the
    // limit becomes 1500.
    for (const Case& c :
         {Case{0, {}, {"chordShapes", "lyrics", "takes", "checklist", "notes"}, 860},
          Case{1149.5, {}, {"chordShapes", "lyrics", "takes", "checklist", "notes"}, 860},
          Case{1150, {"chordShapes", "checklist"}, {"lyrics", "takes", "notes"}, 1500},
          Case{2000, {"chordShapes", "checklist"}, {"lyrics", "takes", "notes"}, 1500}}) {
        page->setWidth(c.width);
        EXPECT_EQ(page->railSections(), c.rail) << c.width;
        EXPECT_EQ(page->mainSections(), c.main) << c.width;
        EXPECT_EQ(page->columnLimit(), c.limit) << c.width;
    }
    // Wide, but nothing for the rail: one column.
    changeStored([](SongMeta& meta) { meta.sectionOrder = {"lyrics", "takes"}; });
    // The width is still 2000 from the last case, so it is the missing chordShapes and checklist
    // that leave the rail empty.
    EXPECT_TRUE(page->railSections().empty());
    EXPECT_EQ(page->mainSections(), (Ids{"lyrics", "takes"}));
}

TEST_F(SongPage, EachSectionIdGetsItsCard) {
    changeStored([](SongMeta& meta) { meta.addCustomSection("Bridge"); });
    // The section gets its id when it is added, so the test reads it back from the record.
    const CustomSection bridge = stored().customSections.front();
    using Kind = SongPageModel::CardKind;
    struct Case {
        std::string id;
        Kind kind;
        QString title;
        std::string file;
        bool analyzesKey;
        bool scrollsItself;
    };
    // An empty file name means that the card has no text file of its own. In this table the text
    // cards are the ones that scroll themselves, and of those only the chords look for a key.
    for (const Case& c :
         {Case{"lyrics", Kind::text, "Lyrics", "lyrics.md", false, true},
          Case{"chords", Kind::text, "Chords", "chords.md", true, true},
          Case{"notes", Kind::text, "Notes", "notes.md", false, true},
          Case{"checklist", Kind::checklist, "Checklist", "checklist.md", false, false},
          Case{"chordShapes", Kind::chordShapes, "Chord Shapes", "chord-shapes.md", false, false},
          Case{"takes", Kind::takes, "Takes", "", false, false},
          Case{"parts", Kind::parts, "DAW", "", false, false},
          Case{"tabs", Kind::tabs, "Tabs", "", false, false},
          Case{bridge.id, Kind::text, "Bridge", "Bridge.md", false, true},
          Case{"custom-gone", Kind::none, "", "", false, false}}) {
        const SongPageModel::Card card = page->card(c.id);
        EXPECT_EQ(card.kind, c.kind) << c.id;
        // An id that names no section gives the kind none, and then the other values of the case
        // are not compared.
        if (c.kind == Kind::none) continue;
        EXPECT_EQ(card.title, c.title) << c.id;
        EXPECT_EQ(card.file, c.file) << c.id;
        EXPECT_EQ(card.analyzesKey, c.analyzesKey) << c.id;
        EXPECT_EQ(SongPageModel::cardScrollsItself(page->song().meta, c.id), c.scrollsItself)
            << c.id;
    }
    // The first key names no song, so folding lyrics there holds for every song; the board key
    // carries the song's id and holds for this one alone.
    EXPECT_EQ(page->collapseKey("lyrics", false), QStringLiteral("song.lyrics"));
    EXPECT_EQ(page->collapseKey("lyrics", true),
              QString::fromStdString("board." + songID.text() + ".lyrics"));
}

TEST_F(SongPage, TheArrangementChangesWithWhatTheColumnShowsOnly) {
    changeStored([](SongMeta& meta) { meta.addCustomSection("Bridge"); });
    // The arrangement is a string to compare: as long as it stays equal, the column has no reason
    // to build its cards anew.
    const std::string before = page->arrangement();
    // A field of the header changes nothing of the column, so its cards stay.
    changeStored([](SongMeta& meta) { meta.bpm = MeterBPM(96); });
    EXPECT_EQ(page->arrangement(), before);
    // 1000 is still below the 1150 that opens the rail, so this resize stays within one column.
    page->setWidth(1000);
    EXPECT_EQ(page->arrangement(), before);

    page->setWidth(1150);
    EXPECT_NE(page->arrangement(), before);
    // Back to one column, so that the next difference can come only from the new title.
    page->setWidth(0);
    changeStored([](SongMeta& meta) { meta.customSections.front().title = "Middle"; });
    EXPECT_NE(page->arrangement(), before);
    // The removal is compared with the state after the renaming; against the first string it would
    // differ in any case.
    const std::string renamed = page->arrangement();
    changeStored([](SongMeta& meta) { meta.removeSection("takes"); });
    EXPECT_NE(page->arrangement(), renamed);
}

TEST_F(SongPage, ACardIsKeptWhileItsSectionShowsWithTheSameFile) {
    changeStored([](SongMeta& meta) { meta.addCustomSection("Bridge"); });
    const std::string id = stored().customSections.front().id;
    EXPECT_TRUE(page->keepsCard(id, "Bridge.md"));
    // Takes have no text file, so nullopt stands in the file's place.
    EXPECT_TRUE(page->keepsCard("takes", std::nullopt));
    // Only the file changes, while id and title stay. That alone ends the card made for
    // "Bridge.md", and one made for "Middle.md" is kept in its place.
    changeStored([](SongMeta& meta) { meta.customSections.front().file = "Middle.md"; });
    EXPECT_FALSE(page->keepsCard(id, "Bridge.md"));
    EXPECT_TRUE(page->keepsCard(id, "Middle.md"));
    changeStored([&](SongMeta& meta) { meta.removeSection(id); });
    EXPECT_FALSE(page->keepsCard(id, "Middle.md"));
}

// ---- Menus and the toolbar ----

QStringList titles(const std::vector<SongPageModel::MenuItem>& items) {
    // An item without an action is a separator and comes out as "|", so the expected lists fix the
    // grouping as well as the titles.
    QStringList list;
    for (const auto& item : items)
        list << (item.action ? item.title : QStringLiteral("|"));
    return list;
}

TEST_F(SongPage, TheSectionMenuMovesOnlyInTheColumnAndDeletesOnlyCustomSections) {
    changeStored([](SongMeta& meta) { meta.addCustomSection("Bridge"); });
    const std::string bridge = stored().customSections.front().id;
    EXPECT_EQ(titles(page->sectionMenu("lyrics")),
              (QStringList{"Move Up", "Move Down", "|", "Hide Section"}));
    EXPECT_EQ(titles(page->sectionMenu(bridge)),
              (QStringList{"Move Up", "Move Down", "|", "Hide Section", "Delete Section\u2026"}));
    // With the corkboard on, the two moves go and so does the separator that set them apart;
    // hiding and deleting stay.
    models->corkboard.setCorkboardOn(true, songID);
    settle();
    EXPECT_EQ(titles(page->sectionMenu("lyrics")), QStringList{"Hide Section"});
    EXPECT_EQ(titles(page->sectionMenu(bridge)),
              (QStringList{"Hide Section", "Delete Section\u2026"}));

    // Deleting only asks.
    const auto before = recordStamp();
    page->perform(SongPageModel::SectionAction::remove, bridge);
    settle();
    // The id waits in the prompts for confirmDeleteSection, and the unchanged stamp below shows
    // that the record was not touched.
    EXPECT_EQ(page->prompts().deletingSection(), bridge);
    EXPECT_EQ(page->prompts().deleteTitle(), QStringLiteral("Delete \u201CBridge\u201D for good?"));
    EXPECT_EQ(recordStamp(), before);
}

TEST_F(SongPage, TheToolbarFollowsTheCorkboard) {
    auto tools = [&] {
        QStringList list;
        for (const auto& item : page->tools().toolbar())
            list << item.title;
        return list;
    };
    EXPECT_EQ(tools(), QStringList{"Corkboard"});
    page->tools().toggleCorkboard();
    settle();
    // The record may hold no corkboard at all, so its presence is checked before its switch is
    // read.
    EXPECT_TRUE(stored().corkboard && stored().corkboard->on);
    EXPECT_TRUE(page->corkboardOn());
    EXPECT_EQ(tools(), (QStringList{"Add Section", "Arrange", "Column"}));
    page->tools().toggleCorkboard();
    settle();
    // Switching off keeps the corkboard in the record with its switch set to false, so it can be
    // read here without another check.
    EXPECT_FALSE(stored().corkboard->on);
    // A corkboard that is off is the column.
    EXPECT_EQ(tools(), QStringList{"Corkboard"});
}

// ---- Changes of the record ----

TEST_F(SongPage, AChangeIsMadeOnTheStoredRecordKeepingWhatThePageDoesNotKnow) {
    // Another writer changed the record since the page's load, and added a key no
    // version of the record knows.
    library().updateMeta<SongMeta>(songFolder, [](SongMeta& meta) { meta.key = "E"; });
    // Putting the key right after the first brace keeps the JSON valid, since the comma is
    // followed by the keys the record already had.
    std::string json = readFile(songFolder / "song.json");
    json.replace(json.find('{'), 1, "{\n  \"handAdded\" : \"kept\",");
    writeFile(songFolder / "song.json", json);
    // Both changes went straight to the disk with no reload, so the page still holds the old
    // record. Without this stale copy the test would prove nothing.
    ASSERT_EQ(page->song().meta.key, std::nullopt);

    // The first card moved up: written all the same, order as it was.
    const auto before = recordStamp();
    page->perform(SongPageModel::SectionAction::moveUp, "lyrics");
    settle();
    EXPECT_NE(recordStamp(), before);
    EXPECT_EQ(stored().sectionOrder, (Ids{"lyrics", "checklist", "takes"}));
    EXPECT_EQ(stored().key, "E");
    EXPECT_NE(readFile(songFolder / "song.json").find("\"handAdded\""), std::string::npos);
    // The page has the reloaded record.
    EXPECT_EQ(page->song().meta.key, "E");

    // Now the order does change: lyrics, checklist, takes becomes checklist, lyrics, takes. The
    // result is read from the page this time, so the reload is checked as well.
    page->perform(SongPageModel::SectionAction::moveDown, "lyrics");
    settle();
    EXPECT_EQ(page->song().meta.sectionOrder, (Ids{"checklist", "lyrics", "takes"}));
    EXPECT_NE(readFile(songFolder / "song.json").find("\"handAdded\""), std::string::npos);
}

TEST_F(SongPage, HiddenSectionsAreOfferedAndComeBackAtTheirPlace) {
    changeStored([](SongMeta& meta) { meta.addCustomSection("Bridge"); });
    const std::string bridge = stored().customSections.front().id;
    page->perform(SongPageModel::SectionAction::hide, "checklist");
    settle();
    page->perform(SongPageModel::SectionAction::hide, bridge);
    settle();
    EXPECT_EQ(stored().sectionOrder, (Ids{"lyrics", "takes"}));
    // The custom section and its file stay.
    EXPECT_EQ(stored().customSections.size(), 1u);

    Ids offered;
    QStringList offeredTitles;
    for (const auto& choice : page->hiddenSections()) {
        offered.push_back(choice.id);
        offeredTitles << choice.title;
    }
    // The hidden built-in sections come first and the custom one last. Lyrics and takes are absent
    // because they still show.
    EXPECT_EQ(offered,
              (Ids{"checklist", "chords", "notes", "chordShapes", "parts", "tabs", bridge}));
    EXPECT_EQ(offeredTitles.front(), QStringLiteral("Checklist"));
    EXPECT_EQ(offeredTitles.back(), QStringLiteral("Bridge"));

    page->addSection(bridge);
    settle();
    page->addSection("checklist");
    settle();
    // The checklist returns between lyrics and takes, where it stood before, although the Bridge
    // came back earlier. The custom section goes to the end.
    EXPECT_EQ(stored().sectionOrder, (Ids{"lyrics", "checklist", "takes", bridge}));
}

TEST_F(SongPage, ACustomSectionNameIsTrimmedAndAnEmptyOneAddsNothing) {
    QSignalSpy adding(&page->prompts(), &SongSectionPrompts::addingCustomSectionChanged);
    page->prompts().setAddingCustomSection(true);
    // The same value again must not signal, so the count stays at one.
    page->prompts().setAddingCustomSection(true);
    EXPECT_EQ(adding.count(), 1);
    const auto before = recordStamp();
    page->prompts().submitCustomSection(QStringLiteral(" \t "));
    settle();
    EXPECT_EQ(recordStamp(), before);

    page->prompts().submitCustomSection(QStringLiteral("  Bridge\t"));
    settle();
    const SongMeta meta = stored();
    ASSERT_EQ(meta.customSections.size(), 1u);
    EXPECT_EQ(meta.customSections.front().title, "Bridge");
    // A new custom section takes the last place in the order.
    EXPECT_EQ(meta.sectionOrder.back(), meta.customSections.front().id);
}

TEST_F(SongPage, DeletingWritesPendingSavesFirstThenRemovesTheSection) {
    changeStored([](SongMeta& meta) { meta.addCustomSection("Bridge"); });
    const std::string bridge = stored().customSections.front().id;
    writeFile(songFolder / "Bridge.md", "old");
    // A text card's pending save of the section.
    bool fileThereAtSave = false;
    // Acts as a card with unsaved text. If the section were removed first, the flag would stay
    // false or the late write would bring the file back, and one of the checks below would fail.
    models->texts.registerPendingSave(UUID::random(), [&] {
        fileThereAtSave = fs::exists(songFolder / "Bridge.md");
        writeFile(songFolder / "Bridge.md", "typed");
    });

    // Nothing is asked: nothing happens.
    page->prompts().confirmDeleteSection();
    settle();
    EXPECT_TRUE(fs::exists(songFolder / "Bridge.md"));
    EXPECT_FALSE(fileThereAtSave);

    page->prompts().setDeletingSection(bridge);
    page->prompts().confirmDeleteSection();
    settle();
    EXPECT_TRUE(fileThereAtSave);
    // The file is gone although the pending save wrote "typed" to it a moment before, so the
    // removal came second.
    EXPECT_FALSE(fs::exists(songFolder / "Bridge.md"));
    EXPECT_TRUE(stored().customSections.empty());
    EXPECT_EQ(page->prompts().deletingSection(), std::nullopt);
}

TEST_F(SongPage, AFailedChangeIsReportedAndTheLibraryReadAgain) {
    QSignalSpy loads(model, &AppModel::snapshotChanged);
    // The record can be neither read nor replaced.
    fs::remove(songFolder / "song.json");
    fs::create_directory(songFolder / "song.json");
    header().setStatus(SongStatus::demo);
    settle();
    ASSERT_TRUE(model->errorMessage().has_value());
    // At least one, because the number of reloads that follow a failure is not what is tested.
    EXPECT_GE(loads.count(), 1);
    // The failed write has left the directory where it was.
    EXPECT_TRUE(fs::is_directory(songFolder / "song.json"));
}

TEST_F(SongPage, ASongGoneFromTheLibraryChangesNothingAndSaysNothing) {
    // A copy, because the page is to go on with this song after the library has lost it.
    const SongNode song = page->song();
    fs::rename(songFolder, dir / "elsewhere.cwso");
    loadLibraryNow(*model);
    page->setSong(song);
    // The record moved along with its folder, so the stamp is taken at the new place, where a
    // write that followed the song would show.
    const auto before = stampOf(dir / "elsewhere.cwso" / "song.json");
    // Three ways to change a record are tried in turn: an action of the page, one of the header
    // and one of the prompts.
    page->moveSection("checklist", -1);
    settle();
    header().setStatus(SongStatus::done);
    settle();
    page->prompts().submitCustomSection(QStringLiteral("Bridge"));
    settle();
    EXPECT_EQ(stampOf(dir / "elsewhere.cwso" / "song.json"), before);
    EXPECT_FALSE(model->errorMessage().has_value());
}

// ---- The header ----

TEST_F(SongPage, TheTempoIsClampedAndWrittenOnlyWhenItChanges) {
    struct Case {
        const char* draft;
        std::optional<MeterBPM> stored;
        const char* shown;
        bool writes;
    };
    const MeterBPM low(20), high(400);
    // The cases build on each other, and whether one writes depends on what the one before left.
    // "0" is raised to 20 and written; "19" also gives 20, which is already stored, so nothing is
    // written. "abc" is no number and brings back the stored 20, while an empty draft clears the
    // tempo.
    for (const Case& c :
         {Case{"0", low, "20", true}, Case{"19", low, "20", false}, Case{"401", high, "400", true},
          Case{"1000", high, "400", false}, Case{" 400 ", high, "400", false},
          Case{"20", low, "20", true}, Case{"abc", low, "20", false},
          Case{"", std::nullopt, "", true}, Case{"", std::nullopt, "", false},
          Case{"96", MeterBPM(96), "96", true}}) {
        const auto before = recordStamp();
        // The returned text is what the field shows after the commit, which can differ from the
        // draft: "401" comes back as "400".
        EXPECT_EQ(header().commitBPM(QString::fromLatin1(c.draft)), QString::fromLatin1(c.shown))
            << c.draft;
        settle();
        EXPECT_EQ(stored().bpm, c.stored) << c.draft;
        EXPECT_EQ(recordStamp() != before, c.writes) << c.draft;
    }
}

TEST_F(SongPage, TheKeyIsStoredTrimmedAsTyped) {
    struct Case {
        const char* draft;
        std::optional<std::string> stored;
        bool writes;
    };
    // These cases also run on from each other. " Am " is stored as "Am", so typing "Am" next
    // writes nothing. Text that names no key is kept as it is, and a draft of spaces alone clears
    // the key.
    for (const Case& c :
         {Case{" Am ", "Am", true}, Case{"Am", "Am", false}, Case{"not a key", "not a key", true},
          Case{"  ", std::nullopt, true}, Case{"", std::nullopt, false}}) {
        const auto before = recordStamp();
        header().commitKey(QString::fromLatin1(c.draft));
        settle();
        EXPECT_EQ(stored().key, c.stored) << c.draft;
        EXPECT_EQ(recordStamp() != before, c.writes) << c.draft;
    }
}

TEST_F(SongPage, StatusAndTimeSignatureAreWrittenEvenWhenTheSame) {
    // The second round sets the values that the first one stored, and each call must write the
    // record again.
    for (int round = 0; round < 2; ++round) {
        const auto before = recordStamp();
        header().setStatus(SongStatus::recording);
        settle();
        EXPECT_NE(recordStamp(), before);
        const auto between = recordStamp();
        header().setTimeSignature({9, 8});
        settle();
        EXPECT_NE(recordStamp(), between);
    }
    EXPECT_EQ(stored().status, SongStatus::recording);
    EXPECT_EQ(stored().timeSignature, (TimeSignature{9, 8}));
    // The tempo the song started with is left alone by both changes.
    EXPECT_EQ(stored().bpm, MeterBPM(120));
    EXPECT_EQ(SongHeaderModel::statusTitle(SongStatus::recording), QStringLiteral("Recording"));
}

TEST_F(SongPage, AnUncommonTimeSignatureIsOfferedLast) {
    auto offered = [](const TimeSignature& meter) {
        QStringList list;
        for (const auto& choice : SongHeaderModel::timeSignatureChoices(meter))
            list << QString::fromStdString(choice.description());
        return list;
    };
    // The fixed choices, in their order. 3/4 is one of them, so nothing is added for it, whereas a
    // song in 9/8 gets its own meter at the end and still finds it in the list.
    const QStringList common{"2/4", "3/4", "4/4", "5/4", "6/8", "7/8", "12/8"};
    EXPECT_EQ(offered({3, 4}), common);
    EXPECT_EQ(offered({9, 8}), common + QStringList{"9/8"});
    // Beats and unit both count.
    EXPECT_EQ(offered({6, 4}), common + QStringList{"6/4"});
}

TEST_F(SongPage, TheLocationNamesProjectAndAlbumOrUnsorted) {
    EXPECT_EQ(SongHeaderModel::locationText(model->snapshot(), songID),
              QStringLiteral("Band  \u203A  Unsorted"));
    // An id that the snapshot does not have gives an empty text.
    EXPECT_TRUE(SongHeaderModel::locationText(model->snapshot(), UUID::random()).isEmpty());
    Library lib = library();
    PackageFolders folders(lib);
    const fs::path album = folders.createAlbum("Live", songFolder.parent_path());
    const fs::path song = folders.createSong("Encore", songFolder.parent_path(), album);
    // The album and the song were made directly on disk, so the model has to read the library
    // before its snapshot can know them.
    loadLibraryNow(*model);
    const UUID encore = lib.readMeta<SongMeta>(song).meta.id;
    EXPECT_EQ(SongHeaderModel::locationText(model->snapshot(), encore),
              QStringLiteral("Band  \u203A  Live"));
}

TEST_F(SongPage, ATakeIsChosenAsCurrentByItsId) {
    fs::create_directories(dir / "drop");
    // Four letters are enough for this test: the import takes both files without their being
    // playable.
    writeFile(dir / "drop" / "Demo.wav", "RIFF");
    writeFile(dir / "drop" / "Demo 2.wav", "RIFF");
    const auto taken =
        models->takes.importTakes({dir / "drop" / "Demo.wav", dir / "drop" / "Demo 2.wav"}, songID);
    settle();
    // The lines below use the first and last take, so the test stops here if either is missing.
    ASSERT_EQ(taken.size(), 2u);
    // The second take is chosen, so a fallback to the first one would be noticed.
    header().chooseCurrentTake(taken.back().id);
    settle();
    EXPECT_EQ(stored().currentTakeID, taken.back().id);
    // An id no take has clears the choice, as "None" does.
    header().chooseCurrentTake(UUID::random());
    settle();
    EXPECT_EQ(stored().currentTakeID, std::nullopt);
    // The choice is set once more so that the nullopt after it has something to clear.
    header().chooseCurrentTake(taken.front().id);
    settle();
    header().chooseCurrentTake(std::nullopt);
    settle();
    EXPECT_EQ(stored().currentTakeID, std::nullopt);

    // A changed copy is enough, as the label is made from the take passed in and not from the
    // record.
    Take starred = taken.front();
    starred.starred = true;
    EXPECT_EQ(SongHeaderModel::takeLabel(starred), QStringLiteral("\u2605 Demo"));
}

// ---- Drops ----

TEST_F(SongPage, DropsTakeLocalAudioAndMIDIFilesOnly) {
    // The takes section is taken away first, so that the last drop can show it coming back.
    changeStored([](SongMeta& meta) { meta.removeSection("takes"); });
    fs::create_directories(dir / "drop");
    writeFile(dir / "drop" / "Idea.WAV", "RIFF");
    writeFile(dir / "drop" / "readme.txt", "not audio");
    writeFile(dir / "drop" / "fake.MID", "not a midi file");

    EXPECT_FALSE(drops().handleDrop(urls({dir / "drop" / "readme.txt"})));
    settle();
    // The address ends in .wav, but it is no local file, so the drop is refused.
    EXPECT_FALSE(drops().handleDrop({QUrl(QStringLiteral("https://example.com/take.wav"))}));
    settle();
    EXPECT_EQ(stored().sectionOrder, (Ids{"lyrics", "checklist"}));

    // An upper-case MID counts as MIDI: the parts model reads it, and says it can't.
    EXPECT_TRUE(drops().handleDrop(urls({dir / "drop" / "fake.MID"})));
    settle();
    // The drop was accepted by the file's ending alone. That its contents can't be read comes out
    // later, as the parts model's error.
    EXPECT_EQ(parts->errorMessage(),
              QStringLiteral("\u201Cfake.MID\u201D isn't a MIDI file that can be read."));

    EXPECT_TRUE(drops().handleDrop(urls({dir / "drop" / "readme.txt", dir / "drop" / "Idea.WAV"})));
    settle();
    const SongMeta meta = stored();
    // The audio file of the mixed drop was taken and the text file left out, and the takes section
    // returned at the end of the order.
    EXPECT_EQ(meta.sectionOrder, (Ids{"lyrics", "checklist", "takes"}));
    ASSERT_EQ(meta.takes.size(), 1u);
    // The title is the file's name without its ending.
    EXPECT_EQ(meta.takes.front().title, "Idea");
}

TEST_F(SongPage, TheMIDIQuestionIsThePartsModelsWithTheClosingSentence) {
    // Made before the question is set, so that the spy is already listening when the signal comes.
    SongDrops& pageDrops = drops();
    QSignalSpy asked(&pageDrops, &SongDrops::midiQuestionChanged);
    MIDIImportQuestion question;
    question.songID = songID;
    question.title = QStringLiteral("Use 90 BPM from \u201CGroove.mid\u201D?");
    question.message = QStringLiteral("The song is at 120 BPM in 4/4.");
    parts->midiImports().setMidiImportQuestion(question);
    EXPECT_EQ(asked.count(), 1);
    ASSERT_TRUE(pageDrops.midiQuestion().has_value());
    // The closing sentence is added when the message is put together; the question itself holds
    // only the first one.
    EXPECT_EQ(SongDrops::midiMessage(*pageDrops.midiQuestion()),
              QStringLiteral("The song is at 120 BPM in 4/4. The notes stay in time either way."));
}

}  // namespace
