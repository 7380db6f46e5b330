// The step input panel over the parts model: its settings, Rest, and its wide and compact
// arrangements.

#include <gtest/gtest.h>

#include <QMenu>
#include <QPushButton>
#include <QToolButton>

#include "app/parts/PartStepInput.h"
#include "app/parts/views/StepInputPanel.h"
#include "app/testing/PartEditorFixture.h"
#include "app/testing/Pictures.h"

namespace cadrillo {
namespace {

using namespace testsupport;

using StepPanel = PartEditorTest;

TEST_F(StepPanel, DotAndTripletExcludeEachOtherAndTheSelectedLengthStays) {
    // Step input is switched on for the same part the panel is built for, before the panel exists.
    parts->steps().setStepInput(true, keys.id);
    StepInputPanel& panel = show(new StepInputPanel(*parts, keys));
    // Bound once and read after every press, so the checks below see the model's current settings
    // and not a copy taken here.
    const StepInput& input = parts->steps().stepInput();
    const struct {
        QToolButton* pressed;
        // The rows are one sequence, each starting from the state the row before left: dot, then
        // triplet, shows the switch from one to the other, and a second press on the active button
        // turns it off. The last row leaves both off, which the note length checked further down
        // relies on.
        bool dotted, triplet;
    } presses[] = {{panel.dotButton(), true, false},     {panel.tripletButton(), false, true},
                   {panel.dotButton(), true, false},     {panel.dotButton(), false, false},
                   {panel.tripletButton(), false, true}, {panel.tripletButton(), false, false}};
    for (const auto& c : presses) {
        c.pressed->click();
        EXPECT_EQ(input.dotted, c.dotted);
        EXPECT_EQ(input.triplet, c.triplet);
        EXPECT_EQ(panel.dotButton()->isChecked(), c.dotted);
        EXPECT_EQ(panel.tripletButton()->isChecked(), c.triplet);
    }
    panel.lengthButton(StepInput::Length::eighth)->click();
    // The second click lands on a button already checked; unlike the dot, a length must not switch
    // itself off.
    panel.lengthButton(StepInput::Length::eighth)->click();
    EXPECT_EQ(input.length, StepInput::Length::eighth);
    EXPECT_TRUE(panel.lengthButton(StepInput::Length::eighth)->isChecked());
    EXPECT_EQ(panel.lengthButton(StepInput::Length::eighth)->accessibleName(), "1/8 note");

    // The menu's last entry is the loudest, fff, which gives the note below its velocity of 127.
    panel.loudnessButton()->menu()->actions().back()->trigger();
    EXPECT_EQ(input.dynamic, StepInput::Dynamic::fff);
    EXPECT_EQ(panel.loudnessButton()->text(), "fff");
    EXPECT_EQ(panel.loudnessButton()->accessibleName(), "Loudness fff");

    // A rest moves the playhead on by the step; Done ends step input.
    panel.restButton()->click();
    // With an eighth selected and neither dot nor triplet, a step is 0.5 quarter notes. The rest
    // covers 0 to 0.5, so this key's note starts at 0.5 and lasts 0.5.
    parts->steps().stepKey(72, keys.id);
    EXPECT_TRUE(
        std::ranges::count(notes(), PartNote(72, QuarterNotes(0.5), QuarterNotes(0.5), 127)));
    panel.doneButton()->click();
    EXPECT_FALSE(parts->steps().isStepInputOn(keys.id));
}

TEST_F(StepPanel, AWidePageShowsOneRowAndANarrowOneTheCompactRows) {
    parts->steps().setStepInput(true, keys.id);
    StepInputPanel& panel = show(new StepInputPanel(*parts, keys));
    const struct {
        int width;
        bool wide;
        const char* picture;
    } cases[] = {{1000, true, "step-panel-wide.png"}, {420, false, "step-panel-compact.png"}};
    for (const auto& c : cases) {
        panel.resize(c.width, panel.sizeHint().height());
        pump();
        // The height hint can change once the new width has changed the arrangement, so the size
        // is set a second time from the hint that then applies.
        panel.resize(c.width, panel.sizeHint().height());
        pump();
        EXPECT_EQ(panel.isWide(), c.wide) << c.width;
        // The rows aren't counted: Done at the same height as Rest means one row, and any other
        // height is taken as the compact three. Rest is mapped to the panel's coordinates, while
        // Done's y() is used as it is, relative to its own parent.
        const int rows =
            panel.doneButton()->y() == panel.restButton()->mapTo(&panel, QPoint()).y() ? 1 : 3;
        EXPECT_EQ(rows, c.wide ? 1 : 3);
        savePicture(&panel, c.picture);
    }
}

}  // namespace
}  // namespace cadrillo
