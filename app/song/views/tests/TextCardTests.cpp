// The text card's saves on fake time, with the file checked on disk.

#include <QLineEdit>
#include <QSignalSpy>
#include <QThreadPool>

#include <unistd.h>

#include <future>

#include "app/kit/BundledFonts.h"
#include "app/library/CloudUIState.h"
#include "app/song/views/ChecklistView.h"
#include "app/song/views/TextSectionView.h"
#include "app/song/views/tests/SongPageFixture.h"
#include "app/songtools/views/GrowingTextEditor.h"
#include "core/library/PackageFolders.h"
#include "core/library/TextHistory.h"
#include "core/model/LibraryLayout.h"

using namespace cadrillo;
using namespace std::chrono_literals;
using testsupport::SongPageTest;
using testsupport::stampOf;
using testsupport::WriteBlocker;

namespace {

// Opens the song page on a lyrics file of "First line\n" with the cursor after the newline, so
// typed text lands on the second line: typing "abc" should save as "First line\nabc".
class TextCard : public SongPageTest {
  protected:
    void SetUp() override {
        SongPageTest::SetUp();
        // The file has to exist before the page opens, because the card takes its text from it
        // then.
        writeFile(songFolder / "lyrics.md", "First line\n");
        SongView& view = openPage();
        card = qobject_cast<TextSectionView*>(view.card("lyrics"));
        // A fatal failure in SetUp makes GoogleTest skip the test body, so the tests can use both
        // pointers unchecked.
        ASSERT_NE(card, nullptr);
        ASSERT_TRUE(card->loadState().isLoaded());
        editor = card->editor();
        editor->moveCursor(QTextCursor::End);
    }
    fs::path lyrics() const { return songFolder / "lyrics.md"; }

    // Both pointers are borrowed from the open page. The test that resets the window reads only
    // the file afterwards.
    TextSectionView* card = nullptr;
    GrowingTextEditor* editor = nullptr;
};

using OpeningPage = SongPageTest;

// Keeps every thread of a pool busy until released, so that nothing else it is given runs.
class PoolHold {
  public:
    // Starts one waiting job per thread the pool may have, so jobs given to it later stay queued
    // until letGo().
    explicit PoolHold(QThreadPool& pool) : pool_(pool) {
        // A promise hands out its future only once; sharing it lets each job wait on its own copy.
        const std::shared_future<void> released = release_.get_future().share();
        for (int thread = 0; thread < pool_.maxThreadCount(); ++thread)
            pool_.start([released] { released.wait(); });
    }
    // Releases the threads even when a failed ASSERT leaves the test early; otherwise they would
    // wait for good.
    ~PoolHold() { letGo(); }
    void letGo() {
        // A promise throws when it is set a second time. The flag makes the destructor's call
        // harmless after an explicit letGo().
        if (held_) release_.set_value();
        held_ = false;
    }

  private:
    QThreadPool& pool_;
    std::promise<void> release_;
    bool held_ = true;
};

// The page builds its cards empty and closed to typing, and fills them in as the pool
// reads their files; opening writes nothing.
TEST_F(OpeningPage, TheCardsFillInAsTheirFilesAreReadAndNothingIsWritten) {
    writeFile(songFolder / "lyrics.md", "First line\n");
    writeFile(songFolder / LibraryLayout::checklistFileName, "- [ ] Demo\n- [x] Lyrics\n");
    loadLibraryNow(*model);
    const std::vector<fs::path> files{songFolder / "lyrics.md",
                                      songFolder / LibraryLayout::checklistFileName,
                                      songFolder / SongMeta::fileName};
    // The stamps are taken before the page opens, so a write during opening, filling or closing
    // would show in the comparison at the end.
    std::vector<testsupport::FileStamp> before;
    for (const fs::path& file : files)
        before.push_back(stampOf(file));

    // No read comes back while the cards are built.
    PoolHold hold(model->pool());
    SongView& view = openPageUnfilled();
    // The cards appear while events are processed. The limit of 50 rounds makes a missing card end
    // in the assertion below and not in an endless loop.
    for (int round = 0; round < 50 && !(view.card("lyrics") && view.card("checklist")); ++round)
        QApplication::processEvents();
    auto* lyrics = qobject_cast<TextSectionView*>(view.card("lyrics"));
    auto* checklist = qobject_cast<ChecklistView*>(view.card("checklist"));
    ASSERT_TRUE(lyrics && checklist);
    EXPECT_FALSE(view.isFilled());
    EXPECT_TRUE(lyrics->editor()->toPlainText().isEmpty());
    EXPECT_FALSE(lyrics->editor()->isEnabled());
    EXPECT_TRUE(checklist->rows().empty());
    EXPECT_FALSE(checklist->newItemField()->isEnabled());
    savePicture(window.get(), "song-page-opening.png");

    // The spy has to listen before the pool is released, or it could miss the signal it counts.
    QSignalSpy filled(&view, &SongView::filled);
    hold.letGo();
    waitUntilFilled();
    EXPECT_EQ(filled.count(), 1);
    EXPECT_EQ(lyrics->editor()->toPlainText(), QStringLiteral("First line\n"));
    EXPECT_TRUE(lyrics->editor()->isEnabled());
    EXPECT_EQ(checklist->rows().size(), 2u);
    EXPECT_TRUE(checklist->newItemField()->isEnabled());
    settleWidgets();
    savePicture(window.get(), "song-page-filled.png");
    // Closing the page writes nothing either: nothing was typed.
    window.reset();
    // Lets outstanding work finish first, so that a late write would still be caught by the
    // stamps.
    settle();
    for (std::size_t i = 0; i < files.size(); ++i)
        EXPECT_EQ(stampOf(files[i]), before[i]) << files[i];
}

// Another song chosen before the first one's reads came back: its page shows its own
// words, and the reads of the page that went are dropped.
TEST_F(OpeningPage, APageGoneBeforeItsReadsCameBackTakesNoneOfThem) {
    writeFile(songFolder / "lyrics.md", "The first song\n");
    Library handle = library();
    PackageFolders folders(handle);
    const fs::path other = folders.createSong("Other", songFolder.parent_path(), std::nullopt);
    writeFile(other / "lyrics.md", "The other song\n");
    loadLibraryNow(*model);
    const UUID otherID = handle.readMeta<SongMeta>(other).meta.id;
    const auto before = stampOf(songFolder / "lyrics.md");

    openPageUnfilled();
    // Choosing the other song replaces the page. The call below delivers deferred deletions and no
    // other posted events, so the old page is destroyed while results still queued for it stay
    // undelivered.
    models->selection.setSelection(SidebarItem::song(otherID));
    // The first page is gone before any read is handed back.
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    waitUntilFilled();
    ASSERT_EQ(page().song().id(), otherID);
    auto* lyrics = qobject_cast<TextSectionView*>(page().card("lyrics"));
    ASSERT_TRUE(lyrics);
    EXPECT_EQ(lyrics->editor()->toPlainText(), QStringLiteral("The other song\n"));
    // The first song's file must also be untouched: its page went away without ever having been
    // typed into.
    EXPECT_EQ(stampOf(songFolder / "lyrics.md"), before);
}

// Each key starts the 600 ms wait again. The keys fall at 0, 500 and 1000 ms, so the write is due
// at 1600 ms; a wait counted from the first key would write at 600 ms and fail inside the loop.
TEST_F(TextCard, TypingWritesOnceAfterTheLastKey) {
    EXPECT_EQ(editor->toPlainText(), QStringLiteral("First line\n"));
    const auto before = stampOf(lyrics());
    for (const char* key : {"a", "b", "c"}) {
        QTest::keyClicks(editor, QString::fromLatin1(key));
        clock->advance(500ms);
        EXPECT_EQ(stampOf(lyrics()), before) << "written while still typing";
    }
    // The loop ends 500 ms after the last key. 99 ms more is one short of the limit, and the next
    // single millisecond brings the write.
    clock->advance(99ms);
    EXPECT_EQ(stampOf(lyrics()), before);
    clock->advance(1ms);
    EXPECT_EQ(readFile(lyrics()), "First line\nabc");
    const auto written = stampOf(lyrics());
    EXPECT_NE(written, before);
    // With nothing typed since, no second write may follow, even one with the same contents.
    clock->advance(5s);
    EXPECT_EQ(stampOf(lyrics()), written);
}

// The text differs from the file for a moment and then matches it again. Neither the elapsed wait
// nor an explicit flush may touch the file, since the comparison is with the saved text and not
// with whether keys were pressed.
TEST_F(TextCard, TypingBackToTheSavedTextWritesNothing) {
    const auto before = stampOf(lyrics());
    QTest::keyClicks(editor, QStringLiteral("xy"));
    QTest::keyClick(editor, Qt::Key_Backspace);
    QTest::keyClick(editor, Qt::Key_Backspace);
    clock->advance(2s);
    EXPECT_EQ(stampOf(lyrics()), before);
    models->texts.flushPendingSaves();
    EXPECT_EQ(stampOf(lyrics()), before);
}

// The fake clock is never advanced here, so the flush alone must cause the write.
TEST_F(TextCard, AFlushWritesAtOnce) {
    QTest::keyClicks(editor, QStringLiteral("now"));
    models->texts.flushPendingSaves();
    EXPECT_EQ(readFile(lyrics()), "First line\nnow");
}

// The clock stands still here too: destroying the window has to save the text before reset()
// returns, as the file is read straight after.
TEST_F(TextCard, ClosingThePageWritesWhatIsPending) {
    QTest::keyClicks(editor, QStringLiteral("late"));
    window.reset();
    EXPECT_EQ(readFile(lyrics()), "First line\nlate");
}

// The card still holds "First line\n" as its base when the file changes under it. Its save wins
// the file, and the text it replaces must survive as a history version marked concurrent.
TEST_F(TextCard, AFileChangedElsewhereMeanwhileIsKeptInTheHistory) {
    writeFile(lyrics(), "Changed on the phone\n");
    QSignalSpy history(&models->texts, &LibraryTexts::historyChangedChanged);
    const auto changes = models->texts.historyChanged();
    QTest::keyClicks(editor, QStringLiteral("!"));
    clock->advance(600ms);
    EXPECT_EQ(readFile(lyrics()), "First line\n!");
    // The counter and its signal are checked separately: one conflict must raise the count by
    // exactly one and be announced once.
    EXPECT_EQ(models->texts.historyChanged(), changes + 1);
    EXPECT_EQ(history.count(), 1);
    Library lib = library();
    // Looks for the version by flag and contents, so other versions in the history don't disturb
    // the test.
    bool kept = false;
    for (const HistoryVersion& version : TextHistory(lib).versions("lyrics.md", songFolder))
        if (version.concurrent &&
            TextHistory(lib).readVersion(version.url) == "Changed on the phone\n")
            kept = true;
    EXPECT_TRUE(kept);
}

TEST_F(TextCard, AFailedWriteIsShownAndTheEditLandsOnceTheFolderIsMended) {
    WriteBlocker blocker(songFolder, lyrics());
    QTest::keyClicks(editor, QStringLiteral("one"));
    clock->advance(600ms);
    ASSERT_TRUE(model->errorMessage().has_value());
    EXPECT_EQ(editor->toPlainText(), QStringLiteral("First line\none"));
    // Cleared so that the next check can only pass on an error raised by the flush itself.
    model->setErrorMessage(std::nullopt);

    // A flush tries again, and fails again while the folder is still broken.
    models->texts.flushPendingSaves();
    EXPECT_TRUE(model->errorMessage().has_value());
    model->setErrorMessage(std::nullopt);

    blocker.mend();
    // Typing after the mend starts a new wait. The single save then carries both the text that
    // failed earlier and the new words.
    QTest::keyClicks(editor, QStringLiteral(" two"));
    clock->advance(600ms);
    EXPECT_FALSE(model->errorMessage().has_value());
    EXPECT_EQ(readFile(lyrics()), "First line\none two");
    // Nothing concurrent happened: the base was still what the file held.
    Library lib = library();
    // A failed write must not move the card's base. If it did, the mended save would take the
    // untouched file for someone else's change and keep a concurrent version.
    for (const HistoryVersion& version : TextHistory(lib).versions("lyrics.md", songFolder))
        EXPECT_FALSE(version.concurrent);
}

TEST_F(TextCard, TheLyricsTakeTheFontSettingAtOnce) {
    // The setting is switched on and off again with the page open, so the editor must follow each
    // change without being rebuilt.
    EXPECT_EQ(editor->font(), TextSectionView::editorFont("lyrics.md", false));
    // As the Settings window writes the switch.
    writeBoolSetting(*defaults, TextSectionView::lyricsUseSystemFontKey, true);
    EXPECT_EQ(editor->font(), systemFont(15));
    writeBoolSetting(*defaults, TextSectionView::lyricsUseSystemFontKey, false);
    EXPECT_EQ(editor->font(), TextSectionView::editorFont("lyrics.md", false));
}

TEST(TextCardFont, OnlyTheLyricsFollowTheSystemFontSetting) {
    const QFont typewriter = bundledFont("CourierPrime-Regular", 16);
    EXPECT_EQ(TextSectionView::editorFont("lyrics.md", true), systemFont(15));
    EXPECT_EQ(TextSectionView::editorFont("lyrics.md", false), typewriter);
    // For names other than the lyrics file the flag is ignored: "notes.md" keeps the typewriter
    // font even with the setting on.
    EXPECT_EQ(TextSectionView::editorFont("notes.md", true), typewriter);
    EXPECT_EQ(TextSectionView::editorFont("Bridge.md", false), typewriter);
}

}  // namespace
