// The page's layouts and toolbar.

#include <QPlainTextEdit>
#include <QToolButton>

#include "app/song/views/CorkboardView.h"
#include "app/song/views/tests/SongPageFixture.h"
#include "app/window/SectionCollapse.h"

using namespace cadrillo;
using testsupport::SongPageTest;

namespace {

// Checks which layout the page takes for a given width, song and corkboard switch, and what its
// toolbar offers in each. The tests change the window, the record or the folding state, settle,
// and then ask the page again. Folding is shared state kept under text keys, so the corkboard and
// the column can fold the same section separately.
class Page : public SongPageTest {
  protected:
    QStringList toolbarItems() {
        QStringList items;
        // Visibility is asked relative to the toolbar, so buttons hidden within it are left out
        // whatever the state of the window around it.
        for (auto* button : page().toolbar()->findChildren<QToolButton*>())
            if (button->isVisibleTo(page().toolbar())) items << button->text();
        return items;
    }
};

TEST_F(Page, TheRailComesAtElevenHundredFiftyPoints) {
    // The bound itself counts as wide: 1149.5 is still narrow, 1150 is not.
    EXPECT_FALSE(SongView::isWide(1149.5));
    EXPECT_TRUE(SongView::isWide(1150));
    SongView& view = openPage(1100, 800);
    settleWidgets();
    EXPECT_FALSE(view.railShown());
    window->resize(1400, 800);
    settleWidgets();
    EXPECT_TRUE(page().railShown());
    // Without a checklist or chord shapes there is nothing for the rail.
    changeStored([](SongMeta& meta) { meta.removeSection("checklist"); });
    settleWidgets();
    EXPECT_FALSE(page().railShown());
}

TEST_F(Page, TheToolbarFollowsTheCorkboardSwitch) {
    openPage();
    EXPECT_EQ(toolbarItems(), QStringList{"Corkboard"});
    EXPECT_EQ(page().column() != nullptr, true);

    // Relies on the corkboard switch being the last tool button among the toolbar's children.
    auto* toggle = page().toolbar()->findChildren<QToolButton*>().back();
    QTest::mouseClick(toggle, Qt::LeftButton);
    settleWidgets();
    EXPECT_TRUE(stored().corkboard && stored().corkboard->on);
    ASSERT_NE(page().corkboard(), nullptr);
    EXPECT_EQ(toolbarItems(), (QStringList{"Add Section", "Arrange", "Column"}));

    page().toggleCorkboard();
    settleWidgets();
    EXPECT_FALSE(stored().corkboard->on);
    EXPECT_NE(page().column(), nullptr);
}

TEST_F(Page, ACardFoldedOnTheCorkboardStaysOpenInTheColumn) {
    models->corkboard.setCorkboardOn(true, songID);
    openPage(1300, 900);
    settleWidgets();
    CorkboardView* board = page().corkboard();
    const int open = board->card("lyrics")->height();
    const QString key = board->collapseKey("lyrics");
    EXPECT_EQ(key, QString::fromStdString("board." + songID.text() + ".lyrics"));
    // This key holds the song's ID, while the column uses "song.lyrics", so toggling it leaves the
    // column's card open.
    SectionCollapse::shared().toggle(key);
    settleWidgets();
    EXPECT_LT(board->card("lyrics")->height(), open / 2);
    EXPECT_FALSE(board->handle("lyrics", CardHandle::bottom)->isVisible());
    // The stored frame keeps its height for when the card opens again.
    EXPECT_EQ(stored().corkboard->cards.at("lyrics").height, 460);

    page().toggleCorkboard();
    settleWidgets();
    EXPECT_FALSE(SectionCollapse::shared().isCollapsed(QStringLiteral("song.lyrics")));
    EXPECT_TRUE(
        page().card("lyrics")->findChild<QPlainTextEdit*>()->isVisibleTo(page().card("lyrics")));
}

}  // namespace
