/*
 * Works the custom tuning editor through its arrows, tile keys, stepper and buttons, then reads
 * back the draft, the labels and the drawn tiles. Tunings are lists of note numbers from the
 * lowest string up, and column 0 is the leftmost tile and the lowest string. The fixture opens an
 * editor on a starting tuning and records each tuning it hands over. Use and Reset depend on
 * whether the draft differs from that start, so several tests change a string and then change it
 * back.
 */
#include <QCoreApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

#include "app/kit/Color.h"
#include "app/kit/PageAccent.h"
#include "app/kit/Stepper.h"
#include "app/songtools/views/CustomTuningEditor.h"
#include "app/songtools/views/tests/ToolsFixture.h"

namespace cadrillo {
namespace {

// Set on the editor and then looked for in its pixels, so both sides have to use this same value.
const QColor accent(255, 159, 10);

class TuningEditor : public testsupport::ToolsTest {
  protected:
    // Replaces the editor of an earlier call, but used keeps what was recorded before. The fixed
    // width of 420 gives the columns the same room in each test.
    void open(Tuning start) {
        editor = std::make_unique<CustomTuningEditor>(std::move(start));
        PageAccent::set(editor.get(), accent);
        editor->resize(420, editor->sizeHint().height());
        editor->show();
        QObject::connect(editor.get(), &CustomTuningEditor::useTuning,
                         [this](const Tuning& tuning) { used.push_back(tuning); });
    }
    // Looks the column up afresh on each call, because adding a string puts the new one at 0 and
    // moves the others one place to the right.
    const CustomTuningEditor::Column& column(int string) const {
        return editor->columns().at(static_cast<std::size_t>(string));
    }
    void up(int string) { QTest::mouseClick(column(string).up, Qt::LeftButton); }
    void down(int string) { QTest::mouseClick(column(string).down, Qt::LeftButton); }
    void more() { QTest::mouseClick(editor->stepper()->plus(), Qt::LeftButton); }
    void fewer() { QTest::mouseClick(editor->stepper()->minus(), Qt::LeftButton); }
    // The tile is drawn in the accent: some of its text's pixels are the accent.
    bool tileInAccent(int string) const {
        const QImage image = column(string).note->grab().toImage();
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                if (image.pixelColor(x, y) == accent) return true;
        return false;
    }

    std::unique_ptr<CustomTuningEditor> editor;
    std::vector<Tuning> used;
};

TEST_F(TuningEditor, MovingAStringEnablesUseAndResetAndMovingItBackDisablesThem) {
    open(Tuning::standard());
    EXPECT_FALSE(editor->resetButton()->isVisible());
    EXPECT_FALSE(editor->useButton()->isEnabled());
    EXPECT_TRUE(editor->useButton()->isDefault());
    EXPECT_FALSE(tileInAccent(2));
    up(2);
    // One step is a semitone: D3, note 50, becomes 51.
    EXPECT_EQ(column(2).note->accessibleDescription(), "Eb3");
    EXPECT_TRUE(editor->resetButton()->isVisible());
    EXPECT_TRUE(editor->useButton()->isEnabled());
    EXPECT_TRUE(tileInAccent(2));
    EXPECT_FALSE(tileInAccent(3));
    down(2);
    // The buttons follow the comparison with the starting tuning, not whether an arrow was ever
    // pressed.
    EXPECT_FALSE(editor->resetButton()->isVisible());
    EXPECT_FALSE(editor->useButton()->isEnabled());

    down(0);
    QTest::keyClick(editor->useButton(), Qt::Key_Return);
    ASSERT_EQ(used.size(), 1u);
    // Only the lowest string moved, from 40 to 39.
    EXPECT_EQ(used[0].notes, (std::vector<int>{39, 45, 50, 55, 59, 64}));
    // The editor keeps its draft after handing it over.
    EXPECT_EQ(editor->draft(), used[0]);
    // Reset goes back to the tuning the editor opened with, even though another one has been
    // handed over since.
    QTest::mouseClick(editor->resetButton(), Qt::LeftButton);
    EXPECT_EQ(editor->draft(), Tuning::standard());
    // Return with the draft unchanged does nothing: "Use Tuning" is disabled.
    QTest::keyClick(column(1).up, Qt::Key_Return);
    EXPECT_EQ(used.size(), 1u);
}

TEST_F(TuningEditor, AnAddedStringIsB1AndTurnsEveryTileToTheAccent) {
    open(Tuning::standard());
    more();
    // The new string comes in below the others, here five semitones under the low E: 40 - 5 = 35.
    EXPECT_EQ(editor->draft().notes.front(), 35);
    EXPECT_EQ(editor->countLabel()->text(), "7 strings");
    ASSERT_EQ(editor->columns().size(), 7u);
    EXPECT_EQ(column(0).note->accessibleDescription(), "B1");
    for (int s = 0; s < 7; ++s)
        EXPECT_TRUE(tileInAccent(s)) << s;
    // The numbers run from the number of strings at the left down to 1.
    EXPECT_EQ(column(0).number->text(), "7");
    EXPECT_EQ(column(6).number->text(), "1");
}

TEST_F(TuningEditor, NewLowStringsStopAtTwelve) {
    // Five semitones under 15 would be 10, but the added note stops at 12. When the lowest string
    // is already 12 the new one repeats it, so two strings may share a note.
    for (const auto& [lowest, added] : {std::pair{15, 12}, std::pair{12, 12}}) {
        open(Tuning{{lowest, 20, 25, 30}});
        more();
        EXPECT_EQ(editor->draft().notes, (std::vector<int>{added, lowest, 20, 25, 30}));
    }
}

TEST_F(TuningEditor, TheStepperStopsAtTenAndFourWithBothArrowsEnabled) {
    open(Tuning{{30, 35, 40, 45, 50, 55, 60, 65, 70, 75}});
    EXPECT_TRUE(editor->stepper()->plus()->isEnabled());
    // At ten strings the plus button still takes the click but adds nothing. The draft stays equal
    // to its start, which is why Use remains disabled.
    more();
    EXPECT_EQ(editor->draft().notes.size(), 10u);
    EXPECT_EQ(editor->countLabel()->text(), "10 strings");
    EXPECT_FALSE(editor->useButton()->isEnabled());

    open(Tuning{{40, 45, 50, 55}});
    EXPECT_TRUE(editor->stepper()->minus()->isEnabled());
    fewer();
    EXPECT_EQ(editor->draft().notes.size(), 4u);
    more();
    // Removing a string takes the lowest, so it undoes the step before it and the four original
    // notes are left.
    fewer();
    EXPECT_EQ(editor->draft().notes, (std::vector<int>{40, 45, 50, 55}));
}

TEST_F(TuningEditor, ArrowsStopAtTheHighestAndLowestNotes) {
    // Both ends sit on the limits, 12 and 108, so the two arrow clicks below must leave the draft
    // as it was.
    open(Tuning{{12, 45, 50, 108}});
    up(3);
    down(0);
    EXPECT_EQ(editor->draft().notes, (std::vector<int>{12, 45, 50, 108}));
    EXPECT_FALSE(editor->useButton()->isEnabled());
    EXPECT_EQ(column(3).note->accessibleDescription(), "C8");
    // The tile adjusts by the keys as by its arrows, within the same limits.
    QTest::keyClick(column(3).note, Qt::Key_Down);
    QTest::keyClick(column(0).note, Qt::Key_Down);
    QTest::keyClick(column(1).note, Qt::Key_Up);
    // The top string steps down from 108 to 107 and the second goes up from 45 to 46, while the
    // lowest is held at 12.
    EXPECT_EQ(editor->draft().notes, (std::vector<int>{12, 46, 50, 107}));
    // Strings are numbered from the right, so column 1 of four is string 4 - 1 = 3.
    EXPECT_EQ(column(1).note->accessibleName(), "String 3");
}

TEST_F(TuningEditor, EightStringsMoveTheColumnsCloser) {
    const auto gap = [this] {
        // Layout changes wait in the event queue; without delivering them the geometry read next
        // could still be the old one.
        QCoreApplication::sendPostedEvents();
        const QRect first = column(0).note->parentWidget()->geometry();
        // Adding x and width gives the true edge, where QRect::right() would be one pixel short
        // and make the gap one too large.
        return column(1).note->parentWidget()->x() - (first.x() + first.width());
    };
    open(Tuning{{35, 40, 45, 50, 55, 59, 64}});
    EXPECT_EQ(gap(), 8);
    more();
    ASSERT_EQ(editor->columns().size(), 8u);
    EXPECT_EQ(gap(), 4);
}

TEST_F(TuningEditor, Pictures) {
    QWidget frame;
    auto* layout = new QHBoxLayout(&frame);
    layout->setContentsMargins(16, 16, 16, 16);
    auto* edited = new CustomTuningEditor(Tuning::standard());
    layout->addWidget(edited);
    frame.resize(420, frame.sizeHint().height());
    frame.show();
    // Two steps down take the low E to D, 40 to 38, so the picture shows a changed tile and the
    // Reset button.
    QTest::mouseClick(edited->columns()[0].down, Qt::LeftButton);
    QTest::mouseClick(edited->columns()[0].down, Qt::LeftButton);
    savePicture(&frame, "custom-tuning-editor.png");
    QTest::mouseClick(edited->stepper()->plus(), Qt::LeftButton);
    QTest::mouseClick(edited->stepper()->plus(), Qt::LeftButton);
    // The size hint is asked for again because the editor now holds eight strings.
    frame.resize(420, frame.sizeHint().height());
    savePicture(&frame, "custom-tuning-editor-eight-strings.png");
}

}  // namespace
}  // namespace cadrillo
