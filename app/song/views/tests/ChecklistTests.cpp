// The checklist card: progress, immediate and debounced writes, and lines kept as read.

#include <QLabel>
#include <QLineEdit>

#include "app/song/views/ChecklistView.h"
#include "app/song/views/tests/SongPageFixture.h"

using namespace cadrillo;
using namespace std::chrono_literals;
using testsupport::SongPageTest;
using testsupport::stampOf;

namespace {

// Five of these lines are items: either bullet, either case of x, and the indented one all count,
// while the heading and the loose note don't. Two are ticked, which gives "2/5". The last line
// with its line break is 11 characters long, so tests cut it off with size() - 11; change that
// line and the number must follow.
const std::string fiveItems =
    "# Before the demo\r\n"
    "- [x] Finish the bridge\n"
    "* [ ]   Odd spacing stays\n"
    "- [X] Capo 2\n"
    "Loose note\n"
    "  + [ ] Indented\n"
    "- [ ] Last\n";

class Checklist : public SongPageTest {
  protected:
    // The file has to be on disk before openPage, since the card reads it when the page is built.
    void SetUp() override {
        SongPageTest::SetUp();
        writeFile(file(), fiveItems);
        SongView& view = openPage();
        card = qobject_cast<ChecklistView*>(view.card("checklist"));
        ASSERT_NE(card, nullptr);
    }
    fs::path file() const { return songFolder / "checklist.md"; }

    ChecklistView* card = nullptr;
};

TEST_F(Checklist, ShowsItsProgressAndWritesATickAtOnce) {
    EXPECT_EQ(card->progressLabel()->text(), QStringLiteral("2/5"));
    ASSERT_EQ(card->rows().size(), 5u);
    // Row 1 is "Odd spacing stays", because the heading before it makes no row. The clock isn't
    // advanced, so the write must be done when the click returns.
    QTest::mouseClick(card->rows()[1]->checkBox(), Qt::LeftButton);
    // Only the ticked line changed form; every other line, carriage return included,
    // is as it was read.
    EXPECT_EQ(readFile(file()),
              "# Before the demo\r\n"
              "- [x] Finish the bridge\n"
              "* [x]   Odd spacing stays\n"
              "- [X] Capo 2\n"
              "Loose note\n"
              "  + [ ] Indented\n"
              "- [ ] Last\n");
    EXPECT_EQ(card->progressLabel()->text(), QStringLiteral("3/5"));
}

TEST_F(Checklist, TypingInARowIsWrittenAfterThePause) {
    const auto before = stampOf(file());
    QLineEdit* field = card->rows()[4]->field();
    field->setFocus();
    // Puts the cursor at the end with nothing selected, so " take" is added to "Last" instead of
    // replacing it.
    field->end(false);
    QTest::keyClicks(field, QStringLiteral(" take"));
    // One millisecond short of the 600 ms pause, nothing may have been written yet.
    clock->advance(599ms);
    EXPECT_EQ(stampOf(file()), before);
    clock->advance(1ms);
    EXPECT_EQ(readFile(file()), fiveItems.substr(0, fiveItems.size() - 11) + "- [ ] Last take\n");
    // The row kept its field, and the field its focus, through the reload that
    // followed the save.
    EXPECT_EQ(card->rows()[4]->field(), field);
    EXPECT_TRUE(field->hasFocus());
}

TEST_F(Checklist, ReturnWithOnlySpacesAddsNothing) {
    QLineEdit* field = card->newItemField();
    EXPECT_EQ(field->placeholderText(), QStringLiteral("Add an item"));
    const auto before = stampOf(file());
    // Tab moves the focus: the field is given its blank text.
    field->setText(QStringLiteral("  \t "));
    QTest::keyClick(field, Qt::Key_Return);
    EXPECT_EQ(stampOf(file()), before);
    EXPECT_EQ(field->text(), QStringLiteral("  \t "));
    EXPECT_EQ(card->rows().size(), 5u);

    // Without this the new text would be typed into the blanks left from above.
    field->clear();
    QTest::keyClicks(field, QStringLiteral("  Print lyrics  "));
    QTest::keyClick(field, Qt::Key_Return);
    EXPECT_EQ(readFile(file()), fiveItems + "- [ ] Print lyrics\n");
    EXPECT_TRUE(field->text().isEmpty());
    EXPECT_EQ(card->progressLabel()->text(), QStringLiteral("2/6"));
}

TEST_F(Checklist, RowMenuMovesAndDeletesAtOnce) {
    card->move(card->rows()[0]->itemID(), -1);
    EXPECT_EQ(readFile(file()), fiveItems);
    // The removed row wasn't ticked: the ticks stay at 2 and the total drops from 5 to 4.
    card->remove(card->rows()[4]->itemID());
    EXPECT_EQ(readFile(file()), fiveItems.substr(0, fiveItems.size() - 11));
    EXPECT_EQ(card->progressLabel()->text(), QStringLiteral("2/4"));
}

}  // namespace
