// The input picker over a private PulseAudio server whose null sinks' monitors are the
// inputs: what the menu lists when the picker comes on screen, what each row saves under
// "recordingInput", its checkmarks and its help text.

#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QMenu>
#include <QPainter>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "app/base/ManualClock.h"
#include "app/takes/views/InputPicker.h"
#include "app/testing/MainThreadEvents.h"
#include "core/testing/MemoryDefaults.h"
#include "core/testing/PrivatePulseAudio.h"

using namespace cadrillo;
using namespace cadrillo::testsupport;

namespace {

namespace fs = std::filesystem;

// Holds what the picker works with: the server, the saved defaults and the device questions. They
// are declared before the picker and so outlive it, as members are destroyed in reverse order.
// Tests go through makePicker, then whileMenuOpen for each look at the menu, and compare saved()
// and the count of changes afterwards.
class InputPickerTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // The module's name is kept so that a test can unplug this device later.
        monoModule = server.loadSink("mono", "Mono", 1);
        server.loadSink("stereo", "Stereo", 2);
    }

    // Returns once the devices are read, so sinks and saved choices meant for the first list must
    // be in place before this call.
    InputPicker& makePicker() {
        picker = std::make_unique<InputPicker>(defaults, questions, [this] { ++changes; });
        showPicker();
        return *picker;
    }
    // Shows the picker and waits for the devices it asks for as it comes on screen.
    void showPicker() {
        // The spy listens before show starts the reading, so the signal cannot come before anyone
        // hears it.
        QSignalSpy read(picker.get(), &InputPicker::devicesRead);
        picker->show();
        EXPECT_TRUE(read.wait(20000)) << "the devices were never read";
    }
    std::optional<RecordingInput> saved() const { return RecordingInputChoice::saved(defaults); }

    // Opens the picker's menu with a click and, while it is open, runs the step.
    void whileMenuOpen(const std::function<void(QMenu&)>& step) {
        bool ran = false;
        // Queued before the click, so the step runs even if the click stays inside the menu's own
        // event loop until the menu closes. If the click returns at once, the processEvents after
        // it runs the step instead.
        QTimer::singleShot(0, [&] {
            auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
            if (!menu) return;
            // Set before the step: a failed ASSERT inside the step returns from the step alone,
            // and should not also be reported as a menu that did not open.
            ran = true;
            step(*menu);
            // A submenu may be on top, so the active popup is closed first and then the menu
            // itself. Both are skipped when the step's click has closed them already.
            if (QApplication::activePopupWidget()) QApplication::activePopupWidget()->close();
            if (menu->isVisible()) menu->close();
        });
        QTest::mouseClick(picker.get(), Qt::LeftButton);
        QApplication::processEvents();
        ASSERT_TRUE(ran) << "the menu did not open";
    }
    // Gives null for a title that is not listed, so callers can assert on a missing row.
    static QAction* actionNamed(QMenu& menu, const QString& text) {
        for (QAction* action : menu.actions())
            if (action->text() == text) return action;
        return nullptr;
    }
    // Separators become a dash, which lets a test check where they stand among the rows.
    static QStringList titles(QMenu& menu) {
        QStringList list;
        for (QAction* action : menu.actions())
            list << (action->isSeparator() ? QStringLiteral("—") : action->text());
        return list;
    }
    // The checkmark is the action's icon, not QAction's own checked state.
    static bool checked(QAction* action) { return !action->icon().isNull(); }
    // Clicks an item of the open menu as a user does.
    static void click(QMenu& menu, QAction* action) {
        ASSERT_TRUE(action);
        // A real click at the row's place goes through the menu's own mouse handling, which
        // calling trigger() on the action would pass by.
        QTest::mouseClick(&menu, Qt::LeftButton, {}, menu.actionGeometry(action).center());
    }
    // Opens a device's submenu with a click on its title, then clicks an option in it.
    static void clickOption(QMenu& menu, const QString& device, const QString& option) {
        QAction* title = actionNamed(menu, device);
        ASSERT_TRUE(title && title->menu());
        QMenu* submenu = title->menu();
        QTest::mouseClick(&menu, Qt::LeftButton, {}, menu.actionGeometry(title).center());
        QApplication::processEvents();
        // The click may not have opened the submenu yet; it is then popped up beside its title,
        // because an option needs a visible menu to be clicked in.
        if (!submenu->isVisible())
            submenu->popup(menu.mapToGlobal(menu.actionGeometry(title).topRight()));
        QApplication::processEvents();
        click(*submenu, actionNamed(*submenu, option));
    }

    PrivatePulseAudio server;
    MemoryDefaults defaults;
    // No deadline passes unless a test moves this clock.
    DeviceQuestions questions{std::make_shared<ManualClock>()};
    std::string monoModule;
    std::unique_ptr<InputPicker> picker;
    int changes = 0;
};

TEST_F(InputPickerTest, AOneChannelDeviceIsAPlainItemSavingItsOnlyChannel) {
    makePicker();
    EXPECT_EQ(picker->text(), "Input");
    whileMenuOpen([&](QMenu& menu) {
        QAction* mono = actionNamed(menu, "Monitor of Mono");
        ASSERT_TRUE(mono);
        EXPECT_EQ(mono->menu(), nullptr);
        EXPECT_FALSE(checked(mono));
        click(menu, mono);
    });
    // Channels are saved counting from 0 but shown counting from 1, so channel 0 reads "input 1"
    // in the help text.
    EXPECT_EQ(saved(), (RecordingInput{"mono.monitor", std::vector<std::int64_t>{0}}));
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(picker->toolTip(), "Record from: Monitor of Mono, input 1");
    // The marks are looked at in a second opening, after the pick. The front row is the system
    // default, which must not be checked along with the device.
    whileMenuOpen([&](QMenu& menu) {
        EXPECT_TRUE(checked(actionNamed(menu, "Monitor of Mono")));
        EXPECT_FALSE(checked(menu.actions().front()));
    });
}

TEST_F(InputPickerTest, ATwoChannelDeviceOffersEachInputAndTheStereoPair) {
    makePicker();
    whileMenuOpen([&](QMenu& menu) {
        QAction* stereo = actionNamed(menu, "Monitor of Stereo");
        ASSERT_TRUE(stereo && stereo->menu());
        // Two channels give three options: one for each channel, then the pair.
        EXPECT_EQ(titles(*stereo->menu()),
                  (QStringList{"Input 1", "Input 2", "Inputs 1+2 (stereo)"}));
        clickOption(menu, "Monitor of Stereo", "Inputs 1+2 (stereo)");
    });
    // The pair is saved as both channels in order, and the help text joins them as "1+2".
    EXPECT_EQ(saved(), (RecordingInput{"stereo.monitor", std::vector<std::int64_t>{0, 1}}));
    EXPECT_EQ(picker->toolTip(), "Record from: Monitor of Stereo, input 1+2");
    whileMenuOpen([&](QMenu& menu) {
        QAction* stereo = actionNamed(menu, "Monitor of Stereo");
        // The device's own row is marked as well as the chosen option, so the choice shows before
        // the submenu is opened.
        EXPECT_TRUE(checked(stereo));
        const auto options = stereo->menu()->actions();
        EXPECT_EQ(
            (std::vector<bool>{checked(options[0]), checked(options[1]), checked(options[2])}),
            (std::vector<bool>{false, false, true}));
        // Picking again replaces the saved pair with channel 1 alone and counts as a second
        // change.
        clickOption(menu, "Monitor of Stereo", "Input 2");
    });
    EXPECT_EQ(saved(), (RecordingInput{"stereo.monitor", std::vector<std::int64_t>{1}}));
    EXPECT_EQ(picker->toolTip(), "Record from: Monitor of Stereo, input 2");
    EXPECT_EQ(changes, 2);
}

TEST_F(InputPickerTest, TheDefaultRowSavesAnEmptyChoiceAndNamesTheDefaultDevice) {
    // Starting from a saved device leaves the default row unchecked at first and gives its click
    // something to replace.
    RecordingInputChoice::save(defaults, {"mono.monitor", std::vector<std::int64_t>{0}});
    makePicker();
    whileMenuOpen([&](QMenu& menu) {
        const QStringList list = titles(menu);
        ASSERT_GE(list.size(), 2);
        // The name in brackets is the private server's own default input, neither of the two sinks
        // loaded in SetUp.
        EXPECT_EQ(list[0], "System Default (Monitor of Null Output)");
        EXPECT_EQ(list[1], "—");
        EXPECT_TRUE(list.contains("Monitor of Mono"));
        EXPECT_TRUE(list.contains("Monitor of Stereo"));
        EXPECT_FALSE(checked(menu.actions().front()));
        click(menu, menu.actions().front());
    });
    // Choosing the default saves a RecordingInput with nothing in it, stored as "{}", which is not
    // the same as having no saved value.
    EXPECT_EQ(saved(), RecordingInput{});
    EXPECT_EQ(defaults.data(RecordingInputChoice::key), "{}");
    EXPECT_EQ(picker->toolTip(),
              "Record from: the computer's default input (Settings \u203A Sound)");
    whileMenuOpen([&](QMenu& menu) { EXPECT_TRUE(checked(menu.actions().front())); });
}

TEST_F(InputPickerTest, ASavedDeviceThatIsGoneChecksNoRowAndSaysTheDefaultIsUsed) {
    RecordingInputChoice::save(defaults, {"mono.monitor", std::vector<std::int64_t>{0}});
    // Unloaded before the picker is made, since the picker reads the devices as it is shown.
    server.unloadModule(monoModule);
    makePicker();
    EXPECT_EQ(picker->toolTip(), "Record from: an input that isn't plugged in (using the default)");
    whileMenuOpen([&](QMenu& menu) {
        EXPECT_FALSE(titles(menu).contains("Monitor of Mono"));
        // Goes through the submenus too, so a mark left on a channel option would be found. The
        // default row is included: it stays unchecked although the default is what gets used.
        for (QAction* action : menu.actions()) {
            EXPECT_FALSE(checked(action)) << action->text().toStdString();
            if (action->menu()) {
                for (QAction* option : action->menu()->actions())
                    EXPECT_FALSE(checked(option));
            }
        }
    });
    // The choice stays until the user picks another row.
    EXPECT_EQ(saved(), (RecordingInput{"mono.monitor", std::vector<std::int64_t>{0}}));
}

TEST_F(InputPickerTest, ADeviceSavedWithoutChannelsChecksTheDeviceButNoneOfItsOptions) {
    // No channels at all differs from a list holding channel 0: the help text then names the
    // device without an input number.
    RecordingInputChoice::save(defaults, {"stereo.monitor", std::nullopt});
    makePicker();
    EXPECT_EQ(picker->toolTip(), "Record from: Monitor of Stereo");
    whileMenuOpen([&](QMenu& menu) {
        QAction* stereo = actionNamed(menu, "Monitor of Stereo");
        ASSERT_TRUE(stereo && stereo->menu());
        EXPECT_TRUE(checked(stereo));
        for (QAction* option : stereo->menu()->actions())
            EXPECT_FALSE(checked(option)) << option->text().toStdString();
        EXPECT_FALSE(checked(menu.actions().front()));
    });
}

TEST_F(InputPickerTest, ListsTheDevicesAsTheyWereWhenThePickerCameOnScreen) {
    makePicker();
    // Loaded after the devices were read, so opening the menu must still give the earlier list.
    server.loadSink("late", "Late", 2);
    whileMenuOpen([&](QMenu& menu) { EXPECT_FALSE(titles(menu).contains("Monitor of Late")); });
    // Hiding and showing the same picker is enough for a new reading; no new picker is made.
    picker->hide();
    showPicker();
    whileMenuOpen([&](QMenu& menu) { EXPECT_TRUE(titles(menu).contains("Monitor of Late")); });
}

// The devices are read on a thread of their own: a picker gone before the answer came takes
// none (the sanitizers see a use of freed memory otherwise).
TEST_F(InputPickerTest, APickerGoneBeforeItsDevicesAreReadTakesNone) {
    // Built by hand because makePicker would wait for the devices, and the picker has to go while
    // they are still being asked for.
    picker = std::make_unique<InputPicker>(defaults, questions, [this] { ++changes; });
    picker->show();
    picker.reset();
    // Waits until the question is over, so that a late answer has had its chance to reach the
    // destroyed picker.
    EXPECT_TRUE(runUntil([&] { return !questions.isAsking(); }, std::chrono::seconds(20)));
    EXPECT_EQ(changes, 0);
}

// Writes a picture to look at and compares no pixels.
TEST_F(InputPickerTest, PictureOfTheOpenMenu) {
    // The saved pair puts checkmarks in both the menu and the submenu.
    RecordingInputChoice::save(defaults, {"stereo.monitor", std::vector<std::int64_t>{0, 1}});
    makePicker();
    whileMenuOpen([&](QMenu& menu) {
        QAction* stereo = actionNamed(menu, "Monitor of Stereo");
        menu.setActiveAction(stereo);
        stereo->menu()->popup(menu.mapToGlobal(menu.actionGeometry(stereo).topRight()));
        QApplication::processEvents();
        const fs::path folder = fs::path(CADRILLO_BINARY_DIR) / "pictures";
        fs::create_directories(folder);
        // Room for the menus side by side under the picker; the spare 60 points of height leave
        // space for the submenu, which starts at its row and not at the menu's top.
        QImage image(menu.width() + stereo->menu()->width() + 20,
                     picker->height() + std::max(menu.height(), stereo->menu()->height()) + 60,
                     QImage::Format_ARGB32);
        image.fill(QColor(12, 12, 12));
        {
            // The inner scope ends the painter before the image is saved.
            QPainter painter(&image);
            painter.drawPixmap(0, 0, picker->grab());
            painter.drawPixmap(0, picker->height(), menu.grab());
            // Placed level with the Stereo row, as the submenu appears on screen.
            painter.drawPixmap(menu.width(), picker->height() + menu.actionGeometry(stereo).top(),
                               stereo->menu()->grab());
        }
        image.save(QString::fromStdString((folder / "input-picker-menu.png").string()));
    });
}

}  // namespace
