// The Find Key button in the song header's key capsule, over the song's real files on
// fake time: what the popover says for missing, lyrics-only and unreadable chords, the
// replace question, and the key written into "song.json" through the record's one path.

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "app/song/views/SongHeader.h"
#include "app/song/views/TextSectionView.h"
#include "app/song/views/tests/SongPageFixture.h"
#include "app/songtools/views/FindKeyButton.h"
#include "app/songtools/views/GrowingTextEditor.h"
#include "app/testing/LoadLibraryNow.h"
#include "core/model/JSONValue.h"
#include "core/model/LibraryJSON.h"

using namespace cadrillo;
using namespace std::chrono_literals;
using testsupport::SongPageTest;

namespace {

// A minor-key progression the key finder reads as E minor.
const std::string eMinorChords = "[Verse]\nEm  Am  B7  Em\nEm  C  B7  Em\n";

class FindKey : public SongPageTest {
  protected:
    // The button is fetched through the page at each call, so openPage() must have run first.
    FindKeyButton& button() { return *page().header()->findKeyButton(); }
    // Clicks the button and lets the short wait pass.
    FindKeyPopover* find() {
        // The read is due 50 ms after the click. The clock is moved to 49 ms, where nothing may
        // show yet, then over the edge by 1 ms. The time is fake, so the test doesn't really wait.
        QTest::mouseClick(&button(), Qt::LeftButton);
        clock->advance(49ms);
        EXPECT_EQ(button().popover(), nullptr) << "read before the wait was over";
        clock->advance(1ms);
        settleWidgets();
        // This can be null when nothing opened, so callers assert before using it.
        return button().popover();
    }
    // An empty string and no value are different inputs here: setKey("") stores a key that is
    // present but empty.
    void setKey(std::optional<std::string> key) {
        changeStored([&](SongMeta& meta) { meta.key = key; });
    }
};

TEST_F(FindKey, ASongWithoutChordFilesIsAskedForChords) {
    openPage();
    EXPECT_EQ(button().toolTip(), "Find Key: guess the key from this song's chords");
    FindKeyPopover* popover = find();
    ASSERT_NE(popover, nullptr);
    EXPECT_TRUE(popover->isVisible());
    // A popup window closes on Escape or on a click elsewhere, which the test of the dismissed
    // question relies on.
    EXPECT_TRUE(popover->windowFlags().testFlag(Qt::Popup));
    EXPECT_EQ(popover->message()->text(),
              "Add chords to the Chords or Chord Shapes section first, and Find Key will guess "
              "the key.");
    // Without a guess there is nothing to take over, so the button is hidden and not merely
    // disabled.
    EXPECT_FALSE(popover->useButton()->isVisible());
    // Under the button.
    EXPECT_GE(popover->geometry().top(), button().mapToGlobal(QPoint(0, button().height())).y());
}

TEST_F(FindKey, LyricsOnlyChordsFallBackToTheChordShapesNames) {
    // This file can be read but holds no chord. That sends the search on to the shapes, unlike a
    // file that can't be read, which ends it.
    writeFile(songFolder / "chords.md", "Just words on this line\nand more words here\n");
    writeFile(songFolder / "chord-shapes.md",
              "Tuning: E A D G B E\nCapo: 0\n\n- Em: 022000\n- C: x32010\n- G: 320003\n"
              "- D: xx0232\n- Not a chord: x\n");
    openPage();
    FindKeyPopover* popover = find();
    ASSERT_NE(popover, nullptr);
    const auto& result = button().decisions().result();
    ASSERT_TRUE(result && result->analysis);
    // Five shapes are listed, but "Not a chord" doesn't parse as a chord name, which leaves Em, C,
    // G and D.
    EXPECT_EQ(result->analysis->chordCount, 4);
    EXPECT_TRUE(popover->keyLabel()->isVisible());
    // The labels are compared with the result's own names, so the test checks the display and not
    // which key the finder ranks first.
    EXPECT_EQ(popover->keyLabel()->text().toStdString(), result->analysis->key.name());
    EXPECT_EQ(popover->runnerUpLabel()->text().toStdString(),
              "Could also be " + result->analysis->runnerUp.name());
    // Four chord names without sections give no change of key to report.
    EXPECT_FALSE(popover->changesLabel()->isVisible());
}

TEST_F(FindKey, AChangeOfKeyShowsTheWholeChangeLine) {
    // The verse and the chorus are in C major and the bridge in A major. The line must therefore
    // show three stops, with the return to C as a stop of its own, and name the section only for
    // the key that departs.
    writeFile(songFolder / "chords.md",
              "[Verse]\nC F G C\nC F G C\n[Bridge]\nA D E A\nA D E A\n[Chorus]\nC F G C\n");
    openPage();
    FindKeyPopover* popover = find();
    ASSERT_NE(popover, nullptr);
    EXPECT_TRUE(popover->changesLabel()->isVisible());
    EXPECT_EQ(popover->changesLabel()->text(),
              "Changes key: C major \u25B8 A major (Bridge) \u25B8 C major");
}

TEST_F(FindKey, AChordsFileThatIsNotTextIsReportedAndTheShapesAreNotRead) {
    // The bytes FF and FE never occur in valid UTF-8, so the file can't be decoded as text.
    writeFile(songFolder / "chords.md", std::string("Em C \xff\xfe G D\n"));
    // Were it read, its own error would replace the first.
    fs::create_directory(songFolder / "chord-shapes.md");
    openPage();
    // An error left over from opening the page would look like one from the click. Clearing it
    // here makes the check below prove that the read reported it.
    model->setErrorMessage(std::nullopt);
    FindKeyPopover* popover = find();
    ASSERT_NE(popover, nullptr);
    EXPECT_EQ(popover->message()->text(), "Couldn't read this song's chords.");
    ASSERT_TRUE(model->errorMessage());
    const QString chordsError = *model->errorMessage();
    EXPECT_FALSE(chordsError.isEmpty());
    // Unreadable is an outcome of its own, kept apart from a song with no chords, whose message
    // asks for chords.
    EXPECT_EQ(button().decisions().result()->kind, FindKeyModel::Outcome::Kind::unreadable);
    EXPECT_EQ(*model->errorMessage(), chordsError);
}

TEST_F(FindKey, AnotherKeyIsReplacedOnlyAfterAskingAndHandEditedFieldsStay) {
    writeFile(songFolder / "chords.md", eMinorChords);
    // "Em" and "E minor" name the same key, but the stored text differs from the guess, and that
    // is enough to count as another key and bring up the question.
    setKey("Em");
    // A field this version does not know, added by hand.
    auto record = JSONValue::parse(readFile(songFolder / "song.json"));
    (*record.asObject())["handAdded"] = JSONValue(std::string("kept"));
    writeFile(songFolder / "song.json", makeLibraryJSONEncoder().encode(record));
    // The file was changed behind the model's back, so it is loaded again before the page is built
    // from it.
    loadLibraryNow(*model);
    openPage();

    FindKeyPopover* popover = find();
    ASSERT_NE(popover, nullptr);
    ASSERT_EQ(popover->keyLabel()->text(), "E minor");
    EXPECT_EQ(popover->useButton()->text(), "Use E minor");
    savePicture(popover, "find-key-found.png");
    // The first click only swaps the button for the question. Nothing is written before Replace is
    // clicked.
    QTest::mouseClick(popover->useButton(), Qt::LeftButton);
    EXPECT_FALSE(popover->useButton()->isVisible());
    EXPECT_TRUE(popover->questionLabel()->isVisible());
    EXPECT_EQ(popover->questionLabel()->text(), "Replace the key Em with E minor?");
    savePicture(popover, "find-key-asking.png");

    // Cancel returns to the offer in the same popover and keeps it open, so the second round can
    // start without another read.
    QTest::mouseClick(popover->cancelButton(), Qt::LeftButton);
    EXPECT_TRUE(popover->useButton()->isVisible());
    EXPECT_FALSE(popover->questionLabel()->isVisible());
    EXPECT_EQ(stored().key, "Em");

    QTest::mouseClick(popover->useButton(), Qt::LeftButton);
    QTest::mouseClick(popover->replaceButton(), Qt::LeftButton);
    settleWidgets();
    EXPECT_EQ(button().popover(), nullptr);
    EXPECT_EQ(stored().key, "E minor");
    // The record is parsed as plain JSON again to see the added field. A save that wrote only the
    // known fields would have dropped it.
    const auto written = JSONValue::parse(readFile(songFolder / "song.json"));
    ASSERT_TRUE(written.find("handAdded"));
    EXPECT_EQ(*written.find("handAdded")->asString(), "kept");
    EXPECT_EQ(page().header()->keyField()->text(), "E minor");
}

TEST_F(FindKey, AnEmptyKeyTakesTheGuessAtOnceAndAnEqualOneCannot) {
    writeFile(songFolder / "chords.md", eMinorChords);
    // A stored empty key counts as no key at all: there is nothing to replace, so one click stores
    // the guess without a question.
    setKey("");
    openPage();
    FindKeyPopover* popover = find();
    ASSERT_NE(popover, nullptr);
    EXPECT_TRUE(popover->useButton()->isEnabled());
    QTest::mouseClick(popover->useButton(), Qt::LeftButton);
    settleWidgets();
    EXPECT_EQ(button().popover(), nullptr);
    EXPECT_EQ(stored().key, "E minor");

    // The key is now exactly the guess, "E minor". The popover still opens and shows it, but using
    // it would change nothing, so the button is disabled.
    popover = find();
    ASSERT_NE(popover, nullptr);
    EXPECT_FALSE(popover->useButton()->isEnabled());
}

TEST_F(FindKey, ADismissedQuestionIsNotAskedAgainAtTheNextClick) {
    writeFile(songFolder / "chords.md", eMinorChords);
    setKey("Em");
    openPage();
    FindKeyPopover* popover = find();
    ASSERT_NE(popover, nullptr);
    // The open question is state held by the button's decisions, which outlive the popover.
    // Closing the popover must reset it, or the next one would open in the middle of the question.
    QTest::mouseClick(popover->useButton(), Qt::LeftButton);
    EXPECT_TRUE(button().decisions().confirmingReplace());
    QTest::keyClick(popover, Qt::Key_Escape);
    settleWidgets();
    EXPECT_EQ(button().popover(), nullptr);
    EXPECT_FALSE(button().decisions().confirmingReplace());
    popover = find();
    ASSERT_NE(popover, nullptr);
    EXPECT_TRUE(popover->useButton()->isVisible());
    EXPECT_FALSE(popover->questionLabel()->isVisible());
}

TEST_F(FindKey, ChordsTypedJustBeforeTheClickAreRead) {
    // The chords section is the only one listed, so its card is sure to be on the page.
    changeStored([](SongMeta& meta) { meta.sectionOrder = {"chords"}; });
    openPage();
    auto* card = qobject_cast<TextSectionView*>(page().card("chords"));
    ASSERT_NE(card, nullptr);
    // Nothing here flushes the editor or moves the clock before the click. The click itself must
    // get the typed text into the file before the chords are read.
    QTest::keyClicks(card->editor(), QStringLiteral("Em Am B7 Em"));
    FindKeyPopover* popover = find();
    ASSERT_NE(popover, nullptr);
    // The file holds exactly what was typed, with no line end added.
    EXPECT_EQ(readFile(songFolder / "chords.md"), "Em Am B7 Em");
    EXPECT_EQ(popover->keyLabel()->text(), "E minor");
}

}  // namespace
