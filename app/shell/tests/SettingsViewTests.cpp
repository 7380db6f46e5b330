// The Settings window on settings of its own: what it shows with nothing stored, how
// each control writes its key, the line-up nudge stepper's stops and the device name.

#include <QComboBox>
#include <QDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QTest>
#include <QToolButton>

#include "app/kit/Stepper.h"
#include "app/kit/ToggleSwitch.h"
#include "app/shell/SettingsView.h"
#include "app/testing/ShellFixture.h"
#include "platform/device/DeviceName.h"

using namespace cadrillo;

namespace {

// Adds nothing to the shell fixture; the name only groups the tests. What passes between two
// windows in a test goes through `defaults`, the store that each SettingsView here is built on.
class Settings : public testsupport::ShellTest {};

TEST_F(Settings, ShowsTheDefaultsWithNothingStored) {
    SettingsView view(*defaults);
    EXPECT_EQ(view.size(), QSize(600, 640));
    EXPECT_FALSE(view.lyricsSwitch()->isChecked());
    EXPECT_TRUE(view.deviceNameField()->text().isEmpty());
    EXPECT_FALSE(view.limitDraggingSwitch()->isChecked());
    EXPECT_EQ(view.backClickPicker()->currentText(), "Undo");
    EXPECT_EQ(view.backWheelPicker()->currentText(), "Zoom Time");
    EXPECT_EQ(view.forwardClickPicker()->currentText(), "Redo");
    EXPECT_EQ(view.forwardWheelPicker()->currentText(), "Zoom Pitch");
    EXPECT_EQ(view.nudgeStepper()->text(), "Line-up nudge: 0 ms");

    // The whole list is compared in order, so a choice added, renamed or moved in the picker has
    // to be changed here too.
    QStringList clicks;
    for (int i = 0; i < view.backClickPicker()->count(); ++i)
        clicks << view.backClickPicker()->itemText(i);
    EXPECT_EQ(clicks, (QStringList{"Undo", "Redo", "Tool Menu", "Zoom to Fit", "Play / Stop Part",
                                   "Select All", "Nothing"}));
    // The wheel choices are read from the forward picker; for the back one this test looks at the
    // current choice only.
    QStringList wheels;
    for (int i = 0; i < view.forwardWheelPicker()->count(); ++i)
        wheels << view.forwardWheelPicker()->itemText(i);
    EXPECT_EQ(wheels, (QStringList{"Zoom Time", "Zoom Pitch", "Nothing"}));

    // Only reading: nothing is written but the device's short id.
    EXPECT_FALSE(defaults->data(SettingsView::latencyNudgeKey));
    EXPECT_FALSE(defaults->data(SettingsView::backClickKey));
}

TEST_F(Settings, ControlsWriteTheirKeysAtOnce) {
    SettingsView view(*defaults);
    // Both switches start off, as the defaults test shows, so one click turns each on and the
    // stored word is "true".
    QTest::mouseClick(view.lyricsSwitch(), Qt::LeftButton);
    EXPECT_EQ(defaults->data(SettingsView::lyricsUseSystemFontKey), "true");
    QTest::mouseClick(view.limitDraggingSwitch(), Qt::LeftButton);
    EXPECT_EQ(defaults->data(SettingsView::limitDraggingKey), "true");
    // The choice is found by its label but stored as a word of its own: "Tool Menu" is kept as
    // "toolMenu". If a label is missing, findText gives -1 and the picker is left with no choice,
    // so the check after it fails.
    view.backClickPicker()->setCurrentIndex(view.backClickPicker()->findText("Nothing"));
    EXPECT_EQ(defaults->data(SettingsView::backClickKey), "nothing");
    view.forwardClickPicker()->setCurrentIndex(view.forwardClickPicker()->findText("Tool Menu"));
    EXPECT_EQ(defaults->data(SettingsView::forwardClickKey), "toolMenu");
    view.backWheelPicker()->setCurrentIndex(view.backWheelPicker()->findText("Nothing"));
    EXPECT_EQ(defaults->data(SettingsView::backWheelKey), "nothing");

    // A second window reads what the first wrote.
    SettingsView again(*defaults);
    // The first window is still open, so these values can only match if they went through the
    // store and not through a save on closing.
    EXPECT_TRUE(again.lyricsSwitch()->isChecked());
    EXPECT_EQ(again.backClickPicker()->currentText(), "Nothing");
    EXPECT_EQ(again.forwardClickPicker()->currentText(), "Tool Menu");
}

TEST_F(Settings, NudgeStepperMovesByOneAndStopsAt200) {
    // Stored before the view is built, because the view takes its starting value from the store.
    // Four presses from 198 give 199, 200, 200 and 200: the last two must neither pass the stop
    // nor wrap.
    defaults->setData(SettingsView::latencyNudgeKey, "198");
    SettingsView view(*defaults);
    Stepper& stepper = *view.nudgeStepper();
    for (int press = 0; press < 4; ++press)
        QTest::mouseClick(stepper.plus(), Qt::LeftButton);
    EXPECT_EQ(stepper.value(), 200);
    EXPECT_EQ(defaults->data(SettingsView::latencyNudgeKey), "200");
    EXPECT_EQ(stepper.text(), "Line-up nudge: 200 ms");

    // The lower stop works the same way: from -199 the first press gives -200 and the second
    // changes nothing. The press on plus after it shows that a stepper at its stop still moves
    // back, to -199.
    stepper.setValue(-199);
    QTest::mouseClick(stepper.minus(), Qt::LeftButton);
    QTest::mouseClick(stepper.minus(), Qt::LeftButton);
    EXPECT_EQ(stepper.value(), -200);
    EXPECT_EQ(defaults->data(SettingsView::latencyNudgeKey), "-200");
    QTest::mouseClick(stepper.plus(), Qt::LeftButton);
    EXPECT_EQ(defaults->data(SettingsView::latencyNudgeKey), "-199");

    // Whole numbers toward zero; a stored value that is no number shows 0.
    EXPECT_EQ(SettingsView::nudgeLabel(12.9), "Line-up nudge: 12 ms");
    // Tells cutting toward zero from rounding down, which would give -13.
    EXPECT_EQ(SettingsView::nudgeLabel(-12.9), "Line-up nudge: -12 ms");
    // Converting a NaN to an integer is undefined in C++, so the label has to catch it before any
    // cast.
    EXPECT_EQ(SettingsView::nudgeLabel(std::nan("")), "Line-up nudge: 0 ms");
}

TEST_F(Settings, DeviceNameFallsBackToTheKeptDefault) {
    SettingsView view(*defaults);
    // Read after the view is built, since nothing in this test stores the id itself. The assertion
    // below guards the later uses of *shortID, which need a value to be there.
    const auto shortID = defaults->data(DeviceName::shortIDKey);
    ASSERT_TRUE(shortID);
    // Exactly four lower-case hex digits; the anchors refuse anything longer.
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^[0-9a-f]{4}$"))
                    .match(QString::fromStdString(*shortID))
                    .hasMatch());
    // The placeholder shows the name that is used while the field is empty, so it must agree with
    // what currentDeviceName gives after the clear below.
    EXPECT_EQ(view.deviceNameField()->placeholderText(),
              QString::fromStdString("Computer " + *shortID));

    // The key keeps the text just as typed, with two spaces on each side; the trimming is done by
    // currentDeviceName when the name is read.
    QTest::keyClicks(view.deviceNameField(), QStringLiteral("  Studio  "));
    EXPECT_EQ(defaults->data(DeviceName::nameKey), "  Studio  ");
    EXPECT_EQ(currentDeviceName(*defaults), "Studio");
    view.deviceNameField()->clear();
    EXPECT_EQ(defaults->data(DeviceName::nameKey), "");
    EXPECT_EQ(currentDeviceName(*defaults), "Computer " + *shortID);

    // The short id is kept for good.
    SettingsView again(*defaults);
    // Building another view must find the stored id and not make a new one, or the default name
    // would change with each opening of the window.
    EXPECT_EQ(defaults->data(DeviceName::shortIDKey), shortID);
}

TEST_F(Settings, OneLegalDocumentAtATime) {
    SettingsView view(*defaults);
    view.show();
    EXPECT_EQ(view.documentButton(LegalDocument::privacy)->text(), "Privacy Policy\u2026");
    EXPECT_EQ(view.documentButton(LegalDocument::terms)->text(), "Terms of Use\u2026");
    EXPECT_EQ(view.documentButton(LegalDocument::acknowledgements)->text(),
              "Acknowledgements\u2026");
    QTest::mouseClick(view.documentButton(LegalDocument::terms), Qt::LeftButton);
    // Fatal on failure, because the lines below dereference the sheet.
    ASSERT_TRUE(view.documentSheet());
    EXPECT_EQ(view.showingDocument(), LegalDocument::terms);
    EXPECT_GE(view.documentSheet()->minimumWidth(), 520);
    EXPECT_GE(view.documentSheet()->minimumHeight(), 560);
    // The button is found by its label among all the sheet's descendants, so its place in the
    // layout is free to change but its text is not.
    QPushButton* done = nullptr;
    for (QPushButton* button : view.documentSheet()->findChildren<QPushButton*>())
        if (button->text() == "Done") done = button;
    ASSERT_TRUE(done);
    QTest::mouseClick(done, Qt::LeftButton);
    // Closing the sheet must also clear the showing state, otherwise the next showDocument would
    // be taken for a second one and ignored.
    EXPECT_FALSE(view.showingDocument());

    // A second press opens the other document; while one is open no other opens.
    view.showDocument(LegalDocument::privacy);
    EXPECT_EQ(view.showingDocument(), LegalDocument::privacy);
    view.showDocument(LegalDocument::acknowledgements);
    EXPECT_EQ(view.showingDocument(), LegalDocument::privacy);
    // Counts visible sheets only: findChildren also returns hidden dialogs, and the closed terms
    // sheet may still be a child of the view.
    int open = 0;
    for (QDialog* sheet : view.findChildren<QDialog*>())
        open += sheet->isVisible() ? 1 : 0;
    EXPECT_EQ(open, 1);
}

}  // namespace
