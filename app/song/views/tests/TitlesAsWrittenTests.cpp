// Titles from the song's record with an "&" on the song page's buttons and menus. Qt reads
// a lone "&" there as the mark of a shortcut letter: "Rock & Roll" would show as
// "Rock  Roll" and "Q&A" as "QA".

#include <QPushButton>
#include <QToolButton>

#include <map>
#include <string>

#include "app/song/views/CurrentTakePicker.h"
#include "app/song/views/SongHeader.h"
#include "app/song/views/tests/SongPageFixture.h"
#include "app/testing/Pictures.h"
#include "app/testing/ShownText.h"

using namespace cadrillo;
using testsupport::shownItem;
using testsupport::shownText;
using testsupport::SongPageTest;

namespace {

class TitlesAsWritten : public SongPageTest {};

TEST_F(TitlesAsWritten, TheCurrentTakeAndAHiddenSectionShowTheirAmpersands) {
    fs::create_directories(dir / "drop");
    writeFile(dir / "drop" / "Rock & Roll.wav", "RIFF");
    const auto taken = models->takes.importTakes({dir / "drop" / "Rock & Roll.wav"}, songID);
    ASSERT_EQ(taken.size(), 1u);
    changeStored([&](SongMeta& meta) {
        meta.currentTakeID = taken.front().id;
        meta.customSections.push_back({"custom-qa", "Q&A", "Q&A.md"});
    });
    openPage();
    settleWidgets();
    CurrentTakePicker* picker = page().header()->takePicker();
    QMenu& takes = *picker->menu();
    takes.popup(picker->menuButton()->mapToGlobal(QPoint(0, picker->menuButton()->height())));
    QApplication::processEvents();
    testsupport::savePicture(&takes, "current-take-ampersand.png");
    EXPECT_TRUE(shownItem(takes, "Rock & Roll")) << "the take's item shows its title";
    takes.hide();
    const std::map<std::string, std::string> shown = {
        {"current take", shownText(picker->menuButton()).toStdString()},
        {"add block", shownText(page().addSectionButtons().at("custom-qa")).toStdString()},
    };
    EXPECT_EQ(shown, (std::map<std::string, std::string>{{"current take", "Rock & Roll  \u2195"},
                                                         {"add block", "+  Q&A"}}));

    // The corkboard's Add Section menu offers the hidden section by its title; choosing it
    // shows the section again.
    models->corkboard.setCorkboardOn(true, songID);
    settleWidgets();
    QToolButton* add = nullptr;
    for (auto* button : page().toolbar()->findChildren<QToolButton*>())
        if (button->text() == "Add Section") add = button;
    ASSERT_TRUE(add && add->menu());
    QAction* section = shownItem(*add->menu(), "Q&A");
    ASSERT_TRUE(section);
    section->trigger();
    settleWidgets();
    EXPECT_EQ(stored().sectionOrder.back(), "custom-qa");
}

}  // namespace
