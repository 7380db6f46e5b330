// Pictures of the song page's main states, written to the build folder for people to
// look at: the column narrow and wide with its rail, the corkboard, the drop hint and
// the MIDI tempo question.

#include <QDragEnterEvent>
#include <QMessageBox>
#include <QMimeData>

#include "app/song/views/tests/SongPageFixture.h"

using namespace cadrillo;
using testsupport::SongPageTest;

namespace {

// Fills a song with lyrics, a checklist, chords and a custom section, then takes one page through
// its states and saves an image of each. The test is one sequence over the same window, so the
// drag is left and the tempo question cleared before the corkboard is switched on. The images are
// compared with nothing; only the expectations between them can fail. The page is asked for again
// through page() after the first resize instead of being kept.
class Pictures : public SongPageTest {
  protected:
    void SetUp() override {
        SongPageTest::SetUp();
        writeFile(songFolder / "lyrics.md",
                  "[Verse 1]\nStreetlights hum a song I used to know\nEvery window "
                  "leaves a little glow\n\n[Chorus]\nHold the line, hold the line\n");
        writeFile(songFolder / "checklist.md",
                  "- [x] Lyrics for verse 2\n- [x] Pick a key\n- [ ] Record a demo\n"
                  "- [ ] Bridge melody\n- [ ] Send to the band\n");
        writeFile(songFolder / "chords.md", "Am  F  C  G\nAm  F  G\n");
        changeStored([](SongMeta& meta) {
            meta.key = "A minor";
            meta.status = SongStatus::writing;
            meta.sectionOrder = {"lyrics", "checklist", "chords", "takes"};
            meta.addCustomSection("Bridge");
        });
    }
};

TEST_F(Pictures, OfTheMainStates) {
    // The page fills the window without margins, so 1000 lies below the 1150 from which it counts
    // as wide, and the 1400 set later lies above it.
    SongView& narrow = openPage(1000, 1100);
    settleWidgets();
    EXPECT_FALSE(narrow.railShown());
    savePicture(window.get(), "song-column-narrow.png");

    window->resize(1400, 1000);
    settleWidgets();
    EXPECT_TRUE(page().railShown());
    savePicture(window.get(), "song-column-wide.png");

    // Files dragged over the page.
    QMimeData files;
    files.setUrls({QUrl::fromLocalFile(QStringLiteral("/tmp/take.wav"))});
    // The event only points at the mime data, so files has to outlive it. sendEvent delivers at
    // once, which is why the hint can be checked without settling.
    QDragEnterEvent enter(QPoint(200, 200), Qt::CopyAction, &files, Qt::LeftButton, {});
    QApplication::sendEvent(&page(), &enter);
    EXPECT_TRUE(page().dropHint()->isVisible());
    savePicture(window.get(), "song-drop-hint.png");
    QDragLeaveEvent leave;
    QApplication::sendEvent(&page(), &leave);
    EXPECT_FALSE(page().dropHint()->isVisible());

    // The tempo question of a MIDI file.
    MIDIImportQuestion question;
    question.songID = songID;
    question.title = QStringLiteral("Use 90 BPM from \u201CGroove.mid\u201D?");
    question.message = QStringLiteral("The song is at 120 BPM in 4/4.");
    parts->midiImports().setMidiImportQuestion(question);
    settleWidgets();
    // Stops the test here, since the picture is taken through this pointer.
    ASSERT_NE(page().midiAlert(), nullptr);
    savePicture(page().midiAlert(), "song-midi-question.png");
    parts->midiImports().setMidiImportQuestion(std::nullopt);
    settleWidgets();
    EXPECT_EQ(page().midiAlert(), nullptr);

    models->corkboard.setCorkboardOn(true, songID);
    settleWidgets();
    ASSERT_NE(page().corkboard(), nullptr);
    savePicture(window.get(), "song-corkboard.png");
}

}  // namespace
