// The section menus and the "Add a section" block, by mouse, with the song record and
// the section files checked on disk.

#include <QDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QToolButton>

#include "app/song/views/TextSectionView.h"
#include "app/song/views/tests/SongPageFixture.h"
#include "app/songtools/views/GrowingTextEditor.h"
#include "app/testing/LoadLibraryNow.h"
#include "core/library/TextHistory.h"

using namespace cadrillo;
using testsupport::SongPageTest;
using testsupport::stampOf;

namespace {

// Works the section menus and the add block of an open page, then reads the song record and the
// section files back from disk to see what was stored. The usual path is a click, a settle that
// lets the library reload, and a check of both the stored record and the page's cards. Cards and
// menus are mostly looked up again through page() after a change, because a reload can replace the
// widgets. The helpers plant a key in the record that the program doesn't know, so a test can tell
// whether rewriting the record drops it.
class SectionMenus : public SongPageTest {
  protected:
    // A key that no version of the record knows, added by hand.
    void addHandKey() {
        std::string json = readFile(songFolder / "song.json");
        // Goes in right after the first brace. The trailing comma keeps the JSON valid because
        // other members follow it.
        json.replace(json.find('{'), 1, "{\n  \"handAdded\" : \"kept\",");
        writeFile(songFolder / "song.json", json);
        // Reloads at once, so that the page opens on the edited record and not on one the model
        // read earlier.
        loadLibraryNow(*model);
    }
    bool handKeyKept() const {
        return readFile(songFolder / "song.json").find("\"handAdded\"") != std::string::npos;
    }
};

TEST_F(SectionMenus, MoveUpOnTheFirstCardRewritesTheRecordKeepingUnknownKeys) {
    addHandKey();
    SongView& view = openPage();
    // Taken after the page has opened, so that a changed stamp comes from the menu choice and not
    // from opening.
    const auto before = stampOf(songFolder / "song.json");
    // Lyrics is already first, so the order stays as it was, yet the record is still written
    // again.
    chooseFromMenu(view.sectionMenu("lyrics"), QStringLiteral("Move Up"));
    EXPECT_NE(stampOf(songFolder / "song.json"), before);
    EXPECT_TRUE(handKeyKept());
    EXPECT_EQ(stored().sectionOrder, (std::vector<std::string>{"lyrics", "checklist", "takes"}));

    chooseFromMenu(page().sectionMenu("lyrics"), QStringLiteral("Move Down"));
    EXPECT_EQ(stored().sectionOrder, (std::vector<std::string>{"checklist", "lyrics", "takes"}));
    EXPECT_TRUE(handKeyKept());
}

TEST_F(SectionMenus, HiddenSectionsComeBackFromTheAddBlock) {
    SongView& view = openPage();
    chooseFromMenu(view.sectionMenu("checklist"), QStringLiteral("Hide Section"));
    EXPECT_EQ(stored().sectionOrder, (std::vector<std::string>{"lyrics", "takes"}));
    EXPECT_EQ(page().card("checklist"), nullptr);

    const auto buttons = page().addSectionButtons();
    ASSERT_TRUE(buttons.contains("checklist"));
    EXPECT_EQ(buttons.at("checklist")->text(), QStringLiteral("+  Checklist"));
    // A plain click, unlike chooseFromMenu, doesn't settle by itself, so the reload has to be
    // waited for before the record and the card are checked.
    QTest::mouseClick(buttons.at("checklist"), Qt::LeftButton);
    settleWidgets();
    // Back at its default place, after lyrics.
    EXPECT_EQ(stored().sectionOrder, (std::vector<std::string>{"lyrics", "checklist", "takes"}));
    EXPECT_NE(page().card("checklist"), nullptr);
}

TEST_F(SectionMenus, ACustomSectionIsAddedNamedAndDeletedWithItsHistory) {
    SongView& view = openPage();
    QTest::mouseClick(view.addSectionButtons().at(""), Qt::LeftButton);
    QDialog* dialog = view.newSectionDialog();
    ASSERT_NE(dialog, nullptr);
    auto* field = dialog->findChild<QLineEdit*>();
    EXPECT_EQ(field->placeholderText(), QStringLiteral("Name"));
    // The spaces around the name are typed on purpose: the title becomes "Bridge" and the file
    // "Bridge.md", both without them.
    QTest::keyClicks(field, QStringLiteral("  Bridge "));
    QPushButton* add = nullptr;
    for (auto* button : dialog->findChildren<QPushButton*>())
        if (button->text() == QStringLiteral("Add")) add = button;
    ASSERT_NE(add, nullptr);
    QTest::mouseClick(add, Qt::LeftButton);
    settleWidgets();

    const SongMeta meta = stored();
    ASSERT_EQ(meta.customSections.size(), 1u);
    const CustomSection section = meta.customSections.front();
    EXPECT_EQ(section.title, "Bridge");
    EXPECT_EQ(section.file, "Bridge.md");
    EXPECT_TRUE(section.id.starts_with("custom-"));
    EXPECT_EQ(meta.sectionOrder.back(), section.id);
    ASSERT_NE(page().card(section.id), nullptr);

    // Typing makes the file and its versions; the lyrics have versions of their own.
    auto* editor = page().card(section.id)->findChild<QPlainTextEdit*>();
    ASSERT_NE(editor, nullptr);
    QTest::keyClicks(editor, QStringLiteral("Over the hill"));
    // Typing alone is not relied on to reach the disk. Moving the fake clock on by a second lets
    // the delayed save run without a real wait.
    clock->advance(std::chrono::seconds(1));
    EXPECT_EQ(readFile(songFolder / "Bridge.md"), "Over the hill");
    EXPECT_TRUE(fs::exists(songFolder / ".history" / "Bridge"));
    Library lib = library();
    // Gives the lyrics a version too, so that the checks after the deletion can show that only the
    // history of Bridge goes and the folder beside it stays.
    TextHistory(lib).saveVersion("la la\n", "lyrics.md", songFolder, "Desk", false,
                                 std::chrono::system_clock::now());
    chooseFromMenu(page().sectionMenu(section.id), QStringLiteral("Delete Section\u2026"));
    QMessageBox* confirm = page().deleteConfirmation();
    ASSERT_NE(confirm, nullptr);
    EXPECT_EQ(confirm->text(), QStringLiteral("Delete \u201CBridge\u201D for good?"));
    QPushButton* remove = nullptr;
    for (auto* button : confirm->findChildren<QPushButton*>())
        if (button->text() == QStringLiteral("Delete Section")) remove = button;
    ASSERT_NE(remove, nullptr);
    QTest::mouseClick(remove, Qt::LeftButton);
    settleWidgets();

    // The entry, the text file and the version folder must all go, since any one left behind would
    // keep part of the deleted section.
    EXPECT_TRUE(stored().customSections.empty());
    EXPECT_FALSE(fs::exists(songFolder / "Bridge.md"));
    EXPECT_FALSE(fs::exists(songFolder / ".history" / "Bridge"));
    EXPECT_TRUE(fs::exists(songFolder / ".history" / "lyrics"));
    EXPECT_EQ(page().card(section.id), nullptr);
}

TEST_F(SectionMenus, AStoredFileOutsideTheSongIsNeitherReadNorDeleted) {
    writeFile(songFolder.parent_path() / "x", "outside\n");
    changeStored([](SongMeta& meta) {
        // Seen from the song folder, "../x" is the file just written beside it, so following the
        // stored name would leave the song.
        meta.customSections.push_back({"custom-evil", "Evil", "../x"});
        meta.sectionOrder.push_back("custom-evil");
    });
    SongView& view = openPage();
    auto* card = qobject_cast<TextSectionView*>(view.card("custom-evil"));
    ASSERT_NE(card, nullptr);
    // A failed load with a disabled editor means there is no text to type into, and so no save
    // that could reach the outside file.
    EXPECT_EQ(card->loadState().kind(), SectionLoad::Kind::failed);
    EXPECT_FALSE(card->editor()->isEnabled());

    chooseFromMenu(view.sectionMenu("custom-evil"), QStringLiteral("Delete Section\u2026"));
    ASSERT_NE(page().deleteConfirmation(), nullptr);
    // Confirms through the page's own method instead of the dialog's button. The section leaves
    // the record while the file outside keeps its text.
    page().confirmDeleteSection();
    settleWidgets();
    EXPECT_EQ(readFile(songFolder.parent_path() / "x"), "outside\n");
    EXPECT_TRUE(stored().customSections.empty());
}

TEST_F(SectionMenus, TheCorkboardMenuOnlyHidesAndDeletes) {
    SongView& view = openPage();
    QToolButton* menu = view.sectionMenu("lyrics");
    // Qt sends this signal just before a menu opens. Sending it by hand lets the menu bring its
    // items up to date without being shown.
    emit menu->menu()->aboutToShow();
    QStringList items;
    for (QAction* action : menu->menu()->actions())
        items << (action->isSeparator() ? QStringLiteral("|") : action->text());
    EXPECT_EQ(items, (QStringList{"Move Up", "Move Down", "|", "Hide Section"}));

    models->corkboard.setCorkboardOn(true, songID);
    settleWidgets();
    // Looked up again, because switching to the corkboard may have replaced the button. Signalled
    // again too, so that the items match the new layout.
    menu = page().sectionMenu("lyrics");
    ASSERT_NE(menu, nullptr);
    emit menu->menu()->aboutToShow();
    items.clear();
    for (QAction* action : menu->menu()->actions())
        items << (action->isSeparator() ? QStringLiteral("|") : action->text());
    EXPECT_EQ(items, (QStringList{"Hide Section"}));
}

}  // namespace
