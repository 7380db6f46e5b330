// The clock button of the song page's text and checklist cards and its sheet, over real
// files: the dot of an edit kept from another device, the seen times under
// "historySeen", the version list and restoring a version.

#include <QLabel>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>

#include <chrono>

#include "app/kit/PageAccent.h"
#include "app/song/views/ChecklistView.h"
#include "app/song/views/TextSectionView.h"
#include "app/song/views/tests/SongPageFixture.h"
#include "app/songtools/HistoryBadge.h"
#include "app/songtools/views/GrowingTextEditor.h"
#include "app/songtools/views/HistoryButton.h"
#include "app/songtools/views/HistorySheet.h"
#include "app/testing/LoadLibraryNow.h"
#include "app/window/SectionHeader.h"
#include "core/library/TextHistory.h"

using namespace cadrillo;
using namespace std::chrono_literals;
using testsupport::SongPageTest;

namespace {

// The tooltip the button wears while its dot shows. Once the sheet has been opened the tooltip
// goes back to "History: earlier versions of Lyrics".
const QString concurrentHelp =
    "Edited on another device at the same time: both versions are in History";

// Tests put versions and seen times straight into the library and the defaults, then open the page
// and look at what its button makes of them. What a test wants found at the first reading has to
// be stored before openPage().
class History : public SongPageTest {
  protected:
    // The base goes first because it provides songFolder. The text is on disk before a page opens,
    // so the editor starts with "First line\n".
    void SetUp() override {
        SongPageTest::SetUp();
        writeFile(songFolder / "lyrics.md", "First line\n");
        changeStored([](SongMeta& meta) { meta.sectionOrder = {"lyrics", "checklist"}; });
    }
    // Throws instead of using ASSERT_NE, which works only in functions returning void. The card is
    // looked up on each call, so no reference outlives a page that was replaced.
    TextSectionView& lyricsCard() {
        auto* card = qobject_cast<TextSectionView*>(page().card("lyrics"));
        if (!card) throw std::runtime_error("no lyrics card");
        return *card;
    }
    HistoryButton& lyricsButton() { return *lyricsCard().historyButton(); }
    // Goes past the page and its editor, so an open page would need a bumpRefreshToken() to
    // notice. TextHistory takes text, file, folder, the reverse of the order here; text and file
    // are both strings, so the compiler would not catch them swapped.
    void saveVersion(const fs::path& folder, const std::string& file, const std::string& text,
                     bool concurrent, Date at, const std::string& device = "Computer 1A2B") {
        Library lib = library();
        TextHistory(lib).saveVersion(text, file, folder, device, concurrent, at);
    }
    std::map<std::string, double> seen() const { return HistoryBadge::seenMap(*defaults); }
    // Cut to whole milliseconds for Date. A negative count lies ahead: secondsAgo(-3600) is an
    // hour from now.
    static Date secondsAgo(int seconds) {
        return std::chrono::time_point_cast<std::chrono::milliseconds>(
            std::chrono::system_clock::now() - std::chrono::seconds(seconds));
    }
};

TEST_F(History, ASaveOverAFileChangedElsewhereShowsTheDotUntilTheSheetIsOpened) {
    openPage();
    // At the end, the typed "!" lands after the line break and gives "First line\n!", the text the
    // preview is compared with further down.
    lyricsCard().editor()->moveCursor(QTextCursor::End);
    HistoryButton& button = lyricsButton();
    EXPECT_FALSE(button.showsBadge());
    EXPECT_EQ(button.toolTip(), "History: earlier versions of Lyrics");

    // No refresh token is bumped, so the editor still holds the old text. The save that follows
    // the typing then meets a file that is not the one the card read, which is what makes a
    // concurrent version.
    writeFile(songFolder / "lyrics.md", "Changed on the phone\n");
    QTest::keyClicks(lyricsCard().editor(), QStringLiteral("!"));
    // Long enough on the fake clock for the pause after typing to pass and the text to be saved.
    clock->advance(600ms);
    // The versions are read again on the pool.
    EXPECT_TRUE(button.isReading());
    settle();
    EXPECT_TRUE(button.showsBadge());
    EXPECT_EQ(button.toolTip(), concurrentHelp);
    savePicture(&lyricsCard(), "history-dot.png");
    // The dot is drawn in the page accent, above and after the clock.
    const QImage image = button.grab().toImage();
    const QColor accent = PageAccent::of(&button);
    // The middle of the dot, half a dot back from its right edge at symbolSize + 5 and half a dot
    // down from its top edge at 2. A change to the button's margins has to be followed here.
    const QPointF dot(HistoryButton::symbolSize + 2 + 3 - HistoryButton::dotSize / 2,
                      4 - 2 + HistoryButton::dotSize / 2);
    EXPECT_EQ(image.pixelColor(dot.toPoint()).rgb(), accent.rgb());

    // Taken before the click, as a lower bound: the seen time is stamped while the sheet opens and
    // its exact value can't be known here.
    const double before = HistoryBadge::secondsSince1970(std::chrono::system_clock::now());
    QTest::mouseClick(&button, Qt::LeftButton);
    HistorySheet* sheet = button.sheet();
    ASSERT_NE(sheet, nullptr);
    EXPECT_TRUE(sheet->isVisible());
    EXPECT_EQ(sheet->size(), QSize(760, 480));
    EXPECT_EQ(sheet->windowTitle(), "Lyrics History");
    EXPECT_FALSE(button.showsBadge());
    EXPECT_EQ(button.toolTip(), "History: earlier versions of Lyrics");
    // One entry, keyed by the full path of the text file and not by the song's id or the card's
    // title.
    const auto marks = seen();
    ASSERT_EQ(marks.size(), 1u);
    EXPECT_EQ(marks.begin()->first, songFolder.string() + "/lyrics.md");
    EXPECT_GE(marks.begin()->second, before);

    // Newest first, the newest chosen, the concurrent one marked.
    ASSERT_EQ(sheet->versions().size(), 2u);
    EXPECT_EQ(sheet->selected(), sheet->versions().front());
    EXPECT_EQ(sheet->list()->currentRow(), 0);
    EXPECT_EQ(sheet->preview()->toPlainText(), "First line\n!");
    // Rows and versions() share their index. Checking the version behind each label and counting
    // the labels together proves that one row is marked and that it is the right one.
    int concurrentRows = 0;
    for (int row = 0; row < sheet->list()->count(); ++row) {
        QWidget* widget = sheet->list()->itemWidget(sheet->list()->item(row));
        if (auto* label = widget->findChild<QLabel*>(QStringLiteral("concurrent"))) {
            ++concurrentRows;
            EXPECT_EQ(label->text(), "edited at the same time");
            EXPECT_TRUE(sheet->versions()[static_cast<std::size_t>(row)].concurrent);
        }
    }
    EXPECT_EQ(concurrentRows, 1);
    savePicture(sheet, "history-sheet.png");

    // The closing is finished by the event loop, so the button is asked for its sheet only after
    // settling, and the old sheet pointer is not used again.
    QTest::mouseClick(sheet->doneButton(), Qt::LeftButton);
    settleWidgets();
    EXPECT_EQ(button.sheet(), nullptr);
    EXPECT_FALSE(button.showsBadge());
}

// The rule in numbers: a version shows the dot when it is concurrent and its time is strictly
// later than the seen time. First the bare function is tried, then the same limit on a real card.
TEST_F(History, OnlyAConcurrentVersionSavedAfterTheLastOpeningShowsTheDot) {
    const Date savedAt = secondsAgo(60);
    const double at = HistoryBadge::secondsSince1970(savedAt);
    auto version = [&](bool concurrent, Date date) {
        return HistoryVersion{songFolder / "v.md", date, "Phone", concurrent};
    };
    struct Case {
        const char* name;
        std::vector<HistoryVersion> versions;
        double seen;
        bool badge;
    };
    // Zero stands for never opened. Times are seconds in a double, which near 1.7 billion still
    // tells steps far below a millisecond apart, so at - 0.001 really is earlier than at. The
    // version dated an hour ahead shows that being new is not enough without the concurrent mark.
    const std::vector<Case> cases{
        {"never opened", {version(true, savedAt)}, 0, true},
        {"seen at the very moment it was saved", {version(true, savedAt)}, at, false},
        {"seen a millisecond before", {version(true, savedAt)}, at - 0.001, true},
        {"not concurrent, however new", {version(false, secondsAgo(-3600))}, at, false},
        {"no versions", {}, 0, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(HistoryBadge::hasUnseenConcurrent(c.versions, c.seen), c.badge) << c.name;

    // On the card: a seen time equal to the version's (as the listing reads it) shows
    // none, an earlier one shows it as soon as the library is read again.
    saveVersion(songFolder, "lyrics.md", "From the phone\n", true, savedAt, "Phone");
    // The limit is tested for equality, so the time has to be the one the button will get from the
    // listing, not the one handed to saveVersion.
    const auto listed = models->texts.historyVersions("lyrics.md", PackageRef::song(songID));
    ASSERT_EQ(listed.size(), 1u);
    const double listedAt = HistoryBadge::secondsSince1970(listed.front().savedAt);
    HistoryBadge::storeSeenMap(*defaults, {{songFolder.string() + "/lyrics.md", listedAt}});
    openPage();
    EXPECT_FALSE(lyricsButton().showsBadge());
    // Writing the defaults does not reach the button. It compares again only when the refresh
    // token moves, hence no dot on the next line and one after the bump.
    HistoryBadge::storeSeenMap(*defaults, {{songFolder.string() + "/lyrics.md", listedAt - 0.001}});
    EXPECT_FALSE(lyricsButton().showsBadge()) << "worked out again without a reason";
    models->texts.bumpRefreshToken();
    settle();
    EXPECT_TRUE(lyricsButton().showsBadge());
}

// Valid JSON of the wrong shape, such as a list or a word in place of a number, is dropped like
// text that is no JSON. The last bytes are still stored when the page opens, so the version counts
// as unseen, and opening the sheet replaces them with a readable map of one entry.
TEST_F(History, SeenDataThatDoesNotReadCountsAsEmpty) {
    saveVersion(songFolder, "lyrics.md", "From the phone\n", true, secondsAgo(10), "Phone");
    for (const char* bytes : {"", "[1, 2]", "{\"x\": \"soon\"}", "not json"}) {
        defaults->setData(HistoryBadge::seenDataKey, bytes);
        EXPECT_TRUE(seen().empty()) << bytes;
    }
    openPage();
    EXPECT_TRUE(lyricsButton().showsBadge());
    QTest::mouseClick(&lyricsButton(), Qt::LeftButton);
    EXPECT_EQ(seen().size(), 1u);
    EXPECT_FALSE(lyricsButton().showsBadge());
}

// Both songs have a checklist.md, so only the folder in the key keeps them apart.
TEST_F(History, TwoSongsChecklistsKeepTheirSeenTimesApart) {
    Library lib = library();
    PackageFolders folders(lib);
    const fs::path otherFolder =
        folders.createSong("Other", model->snapshot().projects.front().url, std::nullopt);
    // The new song is only on disk until the library is loaded again; the snapshot searched below
    // has to hold it.
    loadLibraryNow(*model);
    UUID otherID;
    for (const SongNode& song : model->snapshot().projects.front().unsorted)
        if (song.meta.title == "Other") otherID = song.id();
    ASSERT_NE(otherID, songID);
    for (const fs::path& folder : {songFolder, otherFolder})
        saveVersion(folder, "checklist.md", "- [ ] Phone item\n", true, secondsAgo(30), "Phone");

    openPage();
    auto* checklist = qobject_cast<ChecklistView*>(page().card("checklist"));
    ASSERT_NE(checklist, nullptr);
    HistoryButton& mine = *checklist->historyButton();
    // A button outside any page, on the same models as the page's own, so both answer the same
    // refresh token and read the same defaults.
    HistoryButton other(models->model, models->texts, PackageRef::song(otherID), "checklist.md",
                        QStringLiteral("Checklist"));
    settle();
    EXPECT_TRUE(mine.showsBadge());
    EXPECT_TRUE(other.showsBadge());
    QTest::mouseClick(&mine, Qt::LeftButton);
    EXPECT_FALSE(mine.showsBadge());
    // Makes both buttons work out their dot anew. Mine stays clear because of the stored time and
    // not merely because the click cleared it.
    models->texts.bumpRefreshToken();
    settle();
    EXPECT_FALSE(mine.showsBadge());
    EXPECT_TRUE(other.showsBadge());
    EXPECT_EQ(seen().count(songFolder.string() + "/checklist.md"), 1u);
    EXPECT_EQ(seen().count(otherFolder.string() + "/checklist.md"), 0u);
}

// The versions are listed on the pool, never while the button is made; a button gone
// before the listing is back never gets it.
TEST_F(History, TheDotIsWorkedOutOnThePoolAndAButtonGoneTakesNone) {
    saveVersion(songFolder, "lyrics.md", "From the phone\n", true, secondsAgo(30), "Phone");
    auto button =
        std::make_unique<HistoryButton>(models->model, models->texts, PackageRef::song(songID),
                                        "lyrics.md", QStringLiteral("Lyrics"));
    // Asked before the event loop turns: the reading has begun but its result can't have arrived,
    // so there is no dot yet.
    EXPECT_TRUE(button->isReading());
    EXPECT_FALSE(button->showsBadge());
    settle();
    EXPECT_FALSE(button->isReading());
    EXPECT_TRUE(button->showsBadge());
    // Starts a second reading, and the button is deleted with it under way. Settling then lets the
    // result come back to a button that is gone.
    models->texts.bumpRefreshToken();
    EXPECT_TRUE(button->isReading());
    button.reset();
    settle();
    EXPECT_FALSE(model->errorMessage());
}

// Typing is still pending when the sheet opens, since the clock is not advanced after it. The
// restored text must win over it in the file and in the editor.
TEST_F(History, RestoreClosesTheSheetAndTheFileHoldsTheVersionsText) {
    saveVersion(songFolder, "lyrics.md", "Older words\n", false, secondsAgo(3600));
    saveVersion(songFolder, "lyrics.md", "First line\n", false, secondsAgo(60));
    openPage();
    lyricsCard().editor()->moveCursor(QTextCursor::End);
    QTest::keyClicks(lyricsCard().editor(), QStringLiteral("typed"));
    QTest::mouseClick(&lyricsButton(), Qt::LeftButton);
    HistorySheet* sheet = lyricsButton().sheet();
    ASSERT_NE(sheet, nullptr);
    ASSERT_EQ(sheet->versions().size(), 2u);
    QListWidget* list = sheet->list();
    // An item view takes its mouse events on its viewport, and visualItemRect() is in the
    // viewport's coordinates. Row 1 is the older version, as the list runs newest first.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                      list->visualItemRect(list->item(1)).center());
    EXPECT_EQ(sheet->selected(), sheet->versions()[1]);
    EXPECT_EQ(sheet->preview()->toPlainText(), "Older words\n");
    EXPECT_TRUE(sheet->restoreButton()->isDefault());
    // Kept to show that restoring bumps the token exactly once.
    const auto token = models->texts.refreshToken();

    QTest::mouseClick(sheet->restoreButton(), Qt::LeftButton);
    settleWidgets();
    EXPECT_EQ(lyricsButton().sheet(), nullptr);
    EXPECT_EQ(readFile(songFolder / "lyrics.md"), "Older words\n");
    EXPECT_EQ(models->texts.refreshToken(), token + 1);
    EXPECT_EQ(lyricsCard().editor()->toPlainText(), "Older words\n");
}

TEST_F(History, AFileWithoutVersionsShowsOnlyTheEmptySentence) {
    openPage();
    QTest::mouseClick(&lyricsButton(), Qt::LeftButton);
    HistorySheet* sheet = lyricsButton().sheet();
    ASSERT_NE(sheet, nullptr);
    EXPECT_TRUE(sheet->versions().empty());
    // isVisible() is true only if the parents show too, so this also proves that the sheet is up
    // and that the list and the button below are hidden on their own account.
    EXPECT_TRUE(sheet->emptyLabel()->isVisible());
    EXPECT_EQ(sheet->emptyLabel()->text(),
              "No earlier versions yet. A version is kept every few minutes while you edit.");
    EXPECT_FALSE(sheet->list()->isVisible());
    EXPECT_FALSE(sheet->restoreButton()->isVisible());
    sheet->reject();
}

}  // namespace
