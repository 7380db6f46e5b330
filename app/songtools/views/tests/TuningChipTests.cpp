/*
 * Checks the chip that sums up a song's tuning and capo, using a real library folder and the
 * chord-shapes document in it. The tests write the document, build a chip and call settle() to let
 * the background read and its answer through before they look at the caption. Writing the file
 * does not by itself refresh a chip, so a test changes the file first and fires a trigger second.
 * Clicks are judged by what reaches song.json, the reloaded snapshot and the selection's tuning
 * request.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>

#include "app/kit/Color.h"
#include "app/songtools/views/TuningChip.h"
#include "app/testing/AppModelFixture.h"
#include "app/testing/LoadLibraryNow.h"
#include "app/testing/Pictures.h"
#include "core/testing/OtherUser.h"

namespace cadrillo {
namespace {

// The song "Song" of the project "Band" in a real library folder; its chord-shapes
// document is written by each test.
class Chip : public testsupport::AppModelTest {
  protected:
    // The folders have to exist before the library is opened, because the id is taken from the
    // snapshot that opening produces. Taking front() twice works since the library holds one
    // project with one song.
    void SetUp() override {
        Library library = makeLibrary(dir / "Lib");
        PackageFolders folders(library);
        songFolder = folders.createSong("Song", folders.createProject("Band"), std::nullopt);
        makeModel();
        await(models->opening.open(dir / "Lib", false));
        songID = model->snapshot().projects.front().unsorted.front().id();
    }
    // Looks the song up anew on each call, so after a reload a test gets the node of the latest
    // snapshot. The song must still be there, as the pointer is not checked.
    const SongNode& song() const { return *model->snapshot().song(songID); }
    void writeShapes(const std::string& text) {
        testsupport::writeFile(songFolder / "chord-shapes.md", text);
    }
    std::unique_ptr<TuningChip> makeChip() {
        return std::make_unique<TuningChip>(models->texts, models->records, models->selection,
                                            song(), "chord-shapes.md");
    }
    // Reads the song's data from disk, not from the snapshot, so that the two can be compared
    // after a click.
    SongMeta stored() const { return model->library()->readMeta<SongMeta>(songFolder).meta; }

    fs::path songFolder;
    UUID songID;
};

TEST_F(Chip, ShowsTheTuningAndCapoOfTheChordShapesDocument) {
    const std::string custom = Tuning::parse("C G D G B D")->text();
    // Pairs the document's text (none: no file) with the caption (none: the chip stays hidden).
    // Standard tuning and capo 0 count as nothing to tell: E A D G B E with capo 3 gives just
    // "Capo 3", and D A D G B E with capo 0 gives just "Drop D".
    const std::vector<std::pair<std::optional<std::string>, std::optional<std::string>>> cases{
        {std::nullopt, std::nullopt},
        {"", std::nullopt},
        {"Tuning: E A D G B E\nCapo: 0\n- G 320003\n", std::nullopt},
        {"- G 320003\n- C x32010\n", std::nullopt},
        {"Tuning: E A D G B E\nCapo: 3\n", "Capo 3"},
        {"Tuning: D A D G B E\n", "Drop D"},
        {"Tuning: D A D G B E\nCapo: 0\n", "Drop D"},
        {"Tuning: D A D G A D\nCapo: 2\n", "DADGAD \u00B7 Capo 2"},
        {"Tuning: C G D G B D\nCapo: 1\n", custom + " \u00B7 Capo 1"},
    };
    for (const auto& [text, caption] : cases) {
        SCOPED_TRACE(text.value_or("(no file)"));
        // Removing a file that is not there is no error, so this also works for the first case.
        fs::remove(songFolder / "chord-shapes.md");
        if (text) writeShapes(*text);
        const auto chip = makeChip();
        // Read on the pool: nothing shows until the answer is in.
        EXPECT_TRUE(chip->isReading());
        EXPECT_FALSE(chip->summary());
        settle();
        EXPECT_FALSE(chip->isReading());
        EXPECT_EQ(chip->summary().has_value(), caption.has_value());
        if (caption) {
            EXPECT_EQ(chip->text().toStdString(), *caption);
        }
        EXPECT_EQ(chip->isVisibleTo(nullptr), caption.has_value());
        // A chip without a caption has an empty size hint as well as being hidden, so it asks for
        // no room.
        EXPECT_EQ(chip->sizeHint().isEmpty(), !caption.has_value());
    }
    EXPECT_FALSE(model->errorMessage());
}

TEST_F(Chip, ReadsTheDocumentAgainOnARefreshARevisionOrAnotherSong) {
    writeShapes("Tuning: D A D G B E\n");
    const auto chip = makeChip();
    settle();
    EXPECT_EQ(chip->text(), "Drop D");
    writeShapes("Tuning: D A D G B E\nCapo: 4\n");
    settle();
    EXPECT_EQ(chip->text(), "Drop D") << "no cache, but no trigger either";
    models->texts.chordShapesChanged();
    settle();
    EXPECT_EQ(chip->text(), QString::fromUtf8("Drop D \u00B7 Capo 4"));
    // There is no Tuning line here, so the caption must drop "Drop D" altogether and not keep it
    // from the previous read.
    writeShapes("Capo: 5\n");
    models->texts.bumpRefreshToken();
    settle();
    EXPECT_EQ(chip->text(), "Capo 5");
    EXPECT_EQ(chip->toolTip(), "Tuning and capo (set under Chord Shapes)");

    QWidget frame;
    frame.resize(200, 60);
    chip->setParent(&frame);
    chip->move(20, 16);
    chip->resize(chip->sizeHint());
    frame.show();
    EXPECT_GE(chip->height(), TuningChip::minimumHeight);
    testsupport::savePicture(&frame, "tuning-chip.png");
    // The frame is declared after the chip and so destroyed before it, and a QWidget deletes its
    // children. Without this line the unique_ptr would delete the chip a second time.
    chip->setParent(nullptr);
}

// Two reads asked for in a row show the last; a chip gone before its answer never gets it.
TEST_F(Chip, OnlyTheLastReadShowsAndAChipGoneTakesNone) {
    writeShapes("Capo: 1\n");
    auto chip = makeChip();
    writeShapes("Capo: 2\n");
    // The first read has not been settled yet, and it may have found either text. Whatever it
    // found, the caption must come from this second one.
    models->texts.chordShapesChanged();
    settle();
    EXPECT_EQ(chip->text(), "Capo 2");
    models->texts.chordShapesChanged();
    EXPECT_TRUE(chip->isReading());
    // The chip goes while its read is under way, and settle() then lets the answer arrive with no
    // receiver left.
    chip.reset();
    settle();
    EXPECT_FALSE(model->errorMessage());
}

TEST_F(Chip, AClickAddsTheChordShapesSectionWhenMissingAndAsksForTheTuning) {
    writeShapes("Tuning: D A D G B E\n");
    const auto chip = makeChip();
    ASSERT_EQ(song().meta.sectionOrder, (std::vector<std::string>{"lyrics", "checklist", "takes"}));
    Library library = *model->library();
    // Plants a field the application does not know, to show that the click's own write carries it
    // along.
    library.updateMeta<SongMeta>(songFolder, [](SongMeta& meta) {
        meta.unknownFields["kept"] = JSONValue(std::string("yes"));
    });
    // The planted field is on disk only, so the model loads again and the chip is handed the new
    // node before the click.
    loadLibraryNow(*model);
    chip->setSong(song());

    int requests = 0;
    QObject::connect(&models->selection, &LibrarySelection::tuningRequestChanged,
                     [&] { ++requests; });
    QTest::mouseClick(chip.get(), Qt::LeftButton);
    settle();
    EXPECT_EQ(stored().sectionOrder,
              (std::vector<std::string>{"lyrics", "checklist", "takes", "chordShapes"}));
    EXPECT_EQ(stored().unknownFields.at("kept"), JSONValue(std::string("yes")));
    EXPECT_EQ(song().meta.sectionOrder, stored().sectionOrder) << "reloaded";
    EXPECT_EQ(models->selection.tuningRequest(), songID);
    EXPECT_EQ(requests, 1);

    // With the section there, nothing is written; the request stands until a card takes it.
    chip->setSong(song());
    const auto before = testsupport::readFile(songFolder / "song.json");
    // Cleared first, so that the request found below can only come from the second click.
    models->selection.setTuningRequest(std::nullopt);
    QTest::mouseClick(chip.get(), Qt::LeftButton);
    EXPECT_EQ(testsupport::readFile(songFolder / "song.json"), before);
    EXPECT_EQ(models->selection.tuningRequest(), songID);
    EXPECT_FALSE(model->errorMessage());
}

// A user who may not write the song's folder: the error is shown, the library is read
// again and the request is still made. Root ignores file modes, so the click runs as
// nobody in a child process.
TEST_F(Chip, AClickOnASongThatCannotBeWrittenReportsReloadsAndStillRequests) {
    writeShapes("Capo: 2\n");
    const auto chip = makeChip();
    settle();
    const auto before = testsupport::readFile(songFolder / "song.json");
    ASSERT_EQ(::geteuid(), 0u) << "needs root to act as another user";
    // Others may read and enter the folder but not write to it. Without read and enter the reload
    // would fail too, and the test could not tell a refused write from an unreadable library.
    fs::permissions(dir.path(), fs::perms::owner_all | fs::perms::group_read |
                                    fs::perms::group_exec | fs::perms::others_read |
                                    fs::perms::others_exec);
    const int outcome = testsupport::asNobody([&] {
        int loads = 0;
        QObject::connect(model, &AppModel::loaded, [&] { ++loads; });
        chip->click();
        settle();
        // A single number comes back from the child process, so each missed expectation sets its
        // own bit: 6 would mean neither reloaded nor requested.
        int failures = 0;
        if (!model->errorMessage()) failures |= 1;
        if (loads == 0) failures |= 2;
        if (models->selection.tuningRequest() != songID) failures |= 4;
        return failures;
    });
    EXPECT_EQ(outcome, 0) << "1: no error shown, 2: not reloaded, 4: no request";
    EXPECT_EQ(testsupport::readFile(songFolder / "song.json"), before);
}

}  // namespace
}  // namespace cadrillo
