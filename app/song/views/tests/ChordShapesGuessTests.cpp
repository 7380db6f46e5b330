// The chord shapes card's Guess button on a song whose current take was followed: guessed
// shapes, chords added from the take's timeline, and open strings heard in a take that
// FluidSynth rendered, with the file read back after each step.

#include <QMessageBox>
#include <QPushButton>
#include <QToolButton>

#include <mutex>

#include "app/song/views/ChordShapesView.h"
#include "app/song/views/tests/SongPageFixture.h"
#include "core/library/SongTakes.h"
#include "core/model/MIDIFile.h"
#include "core/theory/ShapeGuesser.h"
#include "platform/audio/tests/AudioTestSupport.h"
#include "platform/log/SystemLog.h"

using namespace cadrillo;
using testsupport::SongPageTest;

namespace {

// Drives a whole run of the Guess button. A test first stores a take with addCurrentTake, then
// writes the chords and builds the page with open, and then calls guess, which returns once the
// run is over. Results are read from the file, from the revision count and from the log lines the
// sink has collected.
class ChordShapesGuess : public SongPageTest {
  protected:
    void SetUp() override {
        SongPageTest::SetUp();
        changeStored([](SongMeta& meta) { meta.sectionOrder = {"chordShapes"}; });
        // Only lines of a guess run are kept, so an empty list means that the run logged nothing.
        // The line is a view, so it is copied into a string, and the lock lets lines arrive from
        // any thread.
        SystemLog::setSink([this](SystemLog::Level, std::string_view line) {
            const std::lock_guard lock(logMutex);
            if (line.starts_with("Guess shapes")) logged.emplace_back(line);
        });
    }
    void TearDown() override {
        // The sink holds this fixture's address, so it has to go before the fixture does; a later
        // log line would otherwise write into a destroyed list.
        SystemLog::setSink({});
        SongPageTest::TearDown();
    }
    // The song's current take, its file holding `bytes`, with the chord timeline.
    void addCurrentTake(const std::string& bytes, std::optional<std::vector<ChordSpan>> timeline) {
        Library handle = library();
        Take take(UUID::random(), "take.wav", "Band take", Date());
        take.chordTimeline = std::move(timeline);
        // The audio is in the takes folder before the take is recorded. The take that recordTake
        // returns replaces the local one, and its id is the one made current.
        writeFile(SongTakes(handle).makeTakesFolder(songFolder) / "take.wav", bytes);
        take = SongTakes(handle).recordTake(take, songFolder);
        changeStored([&](SongMeta& meta) { meta.currentTakeID = take.id; });
    }
    ChordShapesView& open(const std::string& text) {
        writeFile(file(), text);
        SongView& view = openPage();
        card = qobject_cast<ChordShapesView*>(view.card("chordShapes"));
        if (!card) throw std::runtime_error("no chord shapes card");
        return *card;
    }
    // Clicks Guess and waits for the run to end, listening included.
    void guess() {
        QTest::mouseClick(card->guessButton(), Qt::LeftButton);
        // While listening the button can't start another run.
        if (card->guessing().guessing()) {
            EXPECT_FALSE(card->guessButton()->isEnabled());
        }
        // Rendered audio takes real time to listen to, so the wait allows up to 300,000 ms, which
        // is five minutes.
        ASSERT_TRUE(QTest::qWaitFor([this] { return !card->guessing().guessing(); }, 300'000));
        settleWidgets();
    }
    fs::path file() const { return songFolder / "chord-shapes.md"; }
    // Parsed from the file each time, so the tests see what was written and not what the card
    // holds in memory.
    std::vector<ChordShapesDocument::Entry> storedEntries() const {
        return ChordShapesDocument::parse(readFile(file())).entries();
    }
    void clickAlertButton(const QString& text) {
        QMessageBox* alert = card->openStringsAlert();
        ASSERT_NE(alert, nullptr);
        // Buttons are found by their text, and a text that no button has fails the test instead of
        // passing unnoticed.
        for (QAbstractButton* button : alert->buttons())
            if (button->text() == text) {
                QTest::mouseClick(button, Qt::LeftButton);
                settleWidgets();
                return;
            }
        ADD_FAILURE() << "no button " << text.toStdString();
    }

    ChordShapesView* card = nullptr;
    std::mutex logMutex;
    std::vector<std::string> logged;
};

TEST_F(ChordShapesGuess, WithoutATimelineOnlyShapelessChordsChange) {
    addCurrentTake("audio", std::nullopt);
    // The three entries are a chord with an unusual shape, which a guess written over it would
    // change, a chord with no shape, and a name that is no chord and so can't be given one.
    open("Tuning: E A D G B E\nCapo: 0\n- Am: x 0 2 2 1 3\n- D\n- Riff\n");
    const auto revision = models->texts.chordShapesRevision();
    guess();
    const auto entries = storedEntries();
    ASSERT_EQ(entries.size(), 3u);
    EXPECT_EQ(entries[0].shape, ChordShape::parse("x 0 2 2 1 3"));
    EXPECT_EQ(entries[1].shape, ShapeGuesser::guess("D", Tuning::standard(), 0));
    EXPECT_NE(entries[1].shape, std::nullopt);
    EXPECT_EQ(entries[2].shape, std::nullopt);
    EXPECT_EQ(models->texts.chordShapesRevision(), revision + 1);
    // Listening to bytes that aren't audio logs a line, as the next test shows, so the empty log
    // means that the take wasn't listened to.
    EXPECT_TRUE(logged.empty());
    EXPECT_EQ(card->openStringsAlert(), nullptr);
}

TEST_F(ChordShapesGuess, TimelineChordsAreAddedOnceAndAFailedListenIsOnlyLogged) {
    // Am and F are in the file already, and C comes twice but is added once. "A-" is another
    // spelling of A minor, yet it is compared by name and gets an entry of its own. New chords
    // follow the old ones in the order they are first heard: C at 6 seconds, A- at 8.
    addCurrentTake("not audio", std::vector<ChordSpan>{{Seconds(0), Seconds(2), "Am", {}, false},
                                                       {Seconds(2), Seconds(4), "F", {}, false},
                                                       {Seconds(4), Seconds(6), "Am", {}, false},
                                                       {Seconds(6), Seconds(8), "C", {}, false},
                                                       {Seconds(8), Seconds(9), "A-", {}, false},
                                                       {Seconds(9), Seconds(10), "C", {}, false}});
    open("Tuning: E A D G B E\nCapo: 0\n- Am: x 0 2 2 1 3\n- F\n");
    const auto revision = models->texts.chordShapesRevision();
    guess();
    const auto entries = storedEntries();
    ASSERT_EQ(entries.size(), 4u);
    EXPECT_EQ(entries[0].name, "Am");
    EXPECT_EQ(entries[0].shape, ChordShape::parse("x 0 2 2 1 3"));
    EXPECT_EQ(entries[1].name, "F");
    EXPECT_NE(entries[1].shape, std::nullopt);
    EXPECT_EQ(entries[2].name, "C");
    EXPECT_EQ(entries[3].name, "A-");
    // One raise covers the whole run: the shape filled in for F and the two added chords.
    EXPECT_EQ(models->texts.chordShapesRevision(), revision + 1);
    ASSERT_EQ(logged.size(), 1u);
    // The failed listen comes on top of a run that has still written its shapes, and the user gets
    // no alert about it.
    EXPECT_TRUE(logged[0].starts_with("Guess shapes: couldn't listen to “Band take”: "))
        << logged[0];
    EXPECT_EQ(card->openStringsAlert(), nullptr);
    EXPECT_TRUE(card->guessButton()->isEnabled());
}

// A steel-string guitar strumming G with the B string open, eight times over four seconds.
std::string ringingG(const fs::path& folder) {
    MIDIFile::Track guitar;
    guitar.channel = 0;
    guitar.program = 25;
    // The notes are the shape 3 2 0 0 0 3 as MIDI numbers: low E 40 + 3 = 43, A 45 + 2 = 47, the
    // open D 50, G 55 and B 59, and high E 64 + 3 = 67. Each is let go after 0.95 of a beat,
    // before the next strum strikes it again.
    for (int strum = 0; strum < 8; ++strum)
        for (int note : {43, 47, 50, 55, 59, 67})
            guitar.notes.emplace_back(static_cast<std::uint8_t>(note), QuarterNotes(strum * 1.0),
                                      QuarterNotes(0.95), std::uint8_t{96});
    // At 120 quarter notes a minute a strum lasts half a second, so eight fill the 4 seconds of
    // the chord span used below.
    const auto bytes =
        MIDIFile(960, QuarterTempo(120), TimeSignature::fourFour, {guitar}).encoded();
    const fs::path wav = folder / "ringing.wav";
    testsupport::renderWithFluidSynth(std::string(bytes.begin(), bytes.end()), wav);
    return readFile(wav);
}

TEST_F(ChordShapesGuess, OpenStringsTheTakeRingsAreAskedForAndOnlyUneditedShapesTakeThem) {
    // The timeline and both entries mute the B string, while the recording sounds it.
    addCurrentTake(ringingG(dir.path()),
                   std::vector<ChordSpan>{{Seconds(0), Seconds(4), "G", "3 2 0 0 x 3", false}});
    open("Tuning: E A D G B E\nCapo: 0\n- G: 3 2 0 0 x 3\n- G: 3 2 0 0 x 3\n");
    const std::string before = readFile(file());
    const auto revision = models->texts.chordShapesRevision();

    guess();
    ASSERT_NE(card->openStringsAlert(), nullptr);
    EXPECT_EQ(card->openStringsAlert()->informativeText(),
              QStringLiteral("The current take rings open strings these shapes have muted:\n\n"
                             "G: 3 2 0 0 x 3 → 3 2 0 0 0 3\n"
                             "G: 3 2 0 0 x 3 → 3 2 0 0 0 3"));
    savePicture(card->openStringsAlert(), "open-strings-alert.png");
    // Declining must leave the file and the revision as they were, and the next run asks again.
    clickAlertButton(QStringLiteral("Leave Them"));
    EXPECT_EQ(card->openStringsAlert(), nullptr);
    EXPECT_EQ(readFile(file()), before);
    EXPECT_EQ(models->texts.chordShapesRevision(), revision);

    guess();
    ASSERT_NE(card->openStringsAlert(), nullptr);
    // The second chord is changed while the question is open.
    ChordShapesDocument edited = card->card().document();
    const UUID second = edited.entries()[1].id;
    edited.updateEntry(second, "G", ChordShape::parse("3 x 0 0 x 3"));
    // The answer may change only entries that still have the shape the question was about. The
    // first goes from x to 0 on the B string; the second, now 3 x 0 0 x 3, keeps its muted
    // strings.
    card->card().commit(edited);
    clickAlertButton(QStringLiteral("Add Open Strings"));
    const auto entries = storedEntries();
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[0].shape, ChordShape::parse("3 2 0 0 0 3"));
    EXPECT_EQ(entries[1].shape, ChordShape::parse("3 x 0 0 x 3"));
    // The declined run, the edit and the accepted answer together raise the revision just once.
    EXPECT_EQ(models->texts.chordShapesRevision(), revision + 1);
    EXPECT_TRUE(logged.empty());
}

}  // namespace
