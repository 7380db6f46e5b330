/*
 * Drives the popover that picks a tuning and a capo through its menu, editor buttons and stepper,
 * and checks what it reports, remembers and shows. The fixture's callbacks record a choice and
 * hand it straight back through setTuning or setCapo, so the popover receives its own choice from
 * outside. Recent tunings are kept in an in-memory store as a JSON array of texts, which the tests
 * compare with the popover's own list.
 */
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include "app/kit/Stepper.h"
#include "app/songtools/views/CustomTuningEditor.h"
#include "app/songtools/views/TuningPopover.h"
#include "app/testing/MenuChoice.h"
#include "app/testing/Pictures.h"
#include "core/model/JSONValue.h"
#include "core/testing/MemoryDefaults.h"
#include "core/theory/RecentTunings.h"

namespace cadrillo {
namespace {

// The text must parse as a tuning, since the result is dereferenced unchecked.
Tuning tuning(const char* text) {
    return *Tuning::parse(text);
}

// A name that matches no preset throws, which fails the test at once instead of comparing against
// a wrong tuning.
const Tuning& preset(std::string_view name) {
    for (const auto& p : Tuning::presets())
        if (p.name == name) return p.tuning;
    throw std::runtime_error("no such preset");
}

// A popover as the Chord Shapes card presents it: every choice is passed back in.
class Popover : public ::testing::Test {
  protected:
    void show(const Tuning& shown, int capo = 0) {
        // The callbacks reach the popover through the member, which is assigned after construction
        // has finished, so they count on not being called from the constructor.
        popover = std::make_unique<TuningPopover>(
            defaults, shown, capo,
            [this](const Tuning& t) {
                tunings.push_back(t);
                // This runs inside the popover's own report. If setTuning reported in turn, the
                // two would call each other without end; the same holds for setCapo below.
                popover->setTuning(t);
            },
            [this](int c) {
                capos.push_back(c);
                popover->setCapo(c);
            });
        popover->resize(420, 300);
        popover->show();
    }
    // Opens the menu with a click and clicks its item, as a user does.
    void choose(const QString& itemText) {
        EXPECT_TRUE(testsupport::chooseFromMenu(popover->menuButton(), itemText))
            << "no menu item " << itemText.toStdString();
    }
    // Reads the stored JSON itself and not recent(), to see what would outlast the popover.
    // Nothing stored and a stored "[]" both give an empty list, so a test that must tell them
    // apart looks at the raw data.
    std::vector<std::string> storedRecent() const {
        const auto stored = defaults.data(TuningPopover::recentKey);
        if (!stored) return {};
        std::vector<std::string> texts;
        const JSONValue value = JSONValue::parse(*stored);
        // The stored value has to be an array of strings; neither dereference is checked.
        for (const auto& item : *value.asArray())
            texts.push_back(*item.asString());
        return texts;
    }
    // Gives the checked items as a list, so comparing it with one text also shows that no second
    // item is checked.
    QStringList checkedItems() {
        QStringList checked;
        for (QAction* action : popover->tuningMenu()->actions())
            if (action->isChecked()) checked << action->text();
        return checked;
    }

    // Declared ahead of the popover that is built on it, and therefore destroyed after it.
    testsupport::MemoryDefaults defaults;
    std::unique_ptr<TuningPopover> popover;
    std::vector<Tuning> tunings;
    std::vector<int> capos;
};

TEST_F(Popover, PresetsNeverEnterRecentAndTheShownTuningCallsNothing) {
    show(Tuning::standard());
    EXPECT_TRUE(popover->recent().empty());
    choose(QString::fromUtf8("Drop D  D A D G B E"));
    ASSERT_EQ(tunings, (std::vector<Tuning>{preset("Drop D")}));
    EXPECT_TRUE(popover->recent().empty());
    EXPECT_EQ(defaults.data(TuningPopover::recentKey), "[]") << "written on every use";
    // The first of these two picks changes Drop D back to Standard and is reported, taking the
    // count from 1 to 2. The second picks what is already shown and leaves it at 2.
    choose("Standard  E A D G B E");
    choose("Standard  E A D G B E");
    EXPECT_EQ(tunings.size(), 2u) << "the tuning shown is not reported again";
    EXPECT_TRUE(storedRecent().empty());
}

TEST_F(Popover, CustomTuningsGoFirstMoveToTheFrontAndASixthPushesOutTheOldest) {
    // The first entry does not parse as a tuning and is dropped on reading, while the valid one
    // after it is kept.
    defaults.setData(TuningPopover::recentKey, R"(["not a tuning", "C G D G B D"])");
    show(Tuning::standard());
    EXPECT_EQ(popover->recent(), (std::vector<Tuning>{tuning("C G D G B D")}));
    const std::vector<Tuning> customs{tuning("D G D G B E"), tuning("C G C G B E"),
                                      tuning("E B E G B E"), tuning("D A D F A C"),
                                      tuning("C F C F A D")};
    // With the stored C G D G B D these five make six, one more than the list holds. The newest
    // goes in front, so the stored one falls off the end.
    for (const auto& t : customs)
        popover->useTuning(t);
    EXPECT_EQ(popover->recent(),
              (std::vector<Tuning>{customs[4], customs[3], customs[2], customs[1], customs[0]}))
        << "the sixth pushed out the oldest";
    // This tuning stands fourth in the list. Using it again takes it out of its place and puts it
    // in front, giving the order 1, 4, 3, 2, 0 of customs, so the size stays 5 and there is no
    // duplicate.
    popover->useTuning(customs[1]);
    EXPECT_EQ(popover->recent().front(), customs[1]);
    EXPECT_EQ(popover->recent().size(), 5u);
    EXPECT_EQ(storedRecent(), RecentTunings::texts(popover->recent()));
    EXPECT_EQ(tunings.back(), customs[1]);

    // The recent ones are offered, and a pick of one is a pick like any other.
    choose(QString::fromStdString(customs[3].text()));
    EXPECT_EQ(popover->tuning(), customs[3]);
    EXPECT_EQ(popover->recent().front(), customs[3]);
}

TEST_F(Popover, ATuningUsedFromTheEditorIsReportedAndGoesFirstAmongTheRecent) {
    show(Tuning::standard());
    choose(QString::fromUtf8("Custom…"));
    ASSERT_TRUE(popover->editor());
    EXPECT_EQ(popover->editor()->start(), Tuning::standard());
    for (int halfStep = 0; halfStep < 2; ++halfStep)
        QTest::mouseClick(popover->editor()->columns().front().down, Qt::LeftButton);
    QTest::mouseClick(popover->editor()->useButton(), Qt::LeftButton);
    // Destroys what was queued with deleteLater. The editor and its buttons are fetched again from
    // the popover after this, because using a tuning replaces the editor.
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ASSERT_EQ(tunings.size(), 1u);
    EXPECT_EQ(tunings.front(), preset("Drop D")) << "E lowered a half step twice is D";
    EXPECT_TRUE(popover->recent().empty()) << "it is a preset";
    EXPECT_TRUE(popover->editing()) << "the editor stays";
    ASSERT_TRUE(popover->editor());
    EXPECT_EQ(popover->editor()->start(), preset("Drop D")) << "made anew for the new tuning";

    // Raising the last string from E to F gives D A D G B F, which matches no preset, so this time
    // the tuning does enter the recent list.
    QTest::mouseClick(popover->editor()->columns().back().up, Qt::LeftButton);
    QTest::mouseClick(popover->editor()->useButton(), Qt::LeftButton);
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ASSERT_EQ(tunings.size(), 2u);
    EXPECT_EQ(popover->recent(), std::vector<Tuning>{tunings.back()});
    EXPECT_EQ(storedRecent(), RecentTunings::texts(popover->recent()));
}

TEST_F(Popover, TheMenuChecksTheShownTuningAndListsRecentOnlyWhenThereAreAny) {
    show(preset("DADGAD"));
    const auto actions = popover->tuningMenu()->actions();
    QStringList sections, presets;
    bool inPresets = false;
    for (QAction* action : actions) {
        if (action->isSeparator()) {
            sections << action->text();
            // A heading is a separator with text. Another heading after Presets would turn the
            // flag off, so only the items directly under Presets are gathered.
            inPresets = action->text() == "Presets";
        } else if (inPresets) {
            presets << action->text();
        }
    }
    // Comparing the whole list shows as well that there is no heading for recent tunings while
    // there are none.
    EXPECT_EQ(sections, QStringList{"Presets"});
    EXPECT_EQ(presets.size(), 9);
    EXPECT_EQ(presets.front(), "Drop D  D A D G B E");
    EXPECT_EQ(presets.back(), "7-string  B E A D G B E");
    EXPECT_EQ(checkedItems(), QStringList{"DADGAD  D A D G A D"});
    EXPECT_EQ(popover->menuValue(), "DADGAD");
    EXPECT_FALSE(popover->editor());

    const Tuning custom = tuning("D G D G B E");
    popover->useTuning(custom);
    EXPECT_EQ(checkedItems(), QStringList{QString::fromStdString(custom.text())});
    EXPECT_EQ(popover->menuValue(), "Custom " + QString::fromStdString(custom.text()));
    EXPECT_TRUE(popover->editor()) << "a custom tuning shows its editor unasked";
    popover->resize(420, 520);
    // Lets the layout take in the new height and the editor before the picture is made.
    QApplication::processEvents();
    testsupport::savePicture(popover.get(), "tuning-popover.png");

    // The menu has not been opened in this test, so it is given its size here.
    popover->tuningMenu()->adjustSize();
    testsupport::savePicture(popover->tuningMenu(), "tuning-popover-menu.png");
}

TEST_F(Popover, TheCustomItemOpensTheEditorAndAPresetClosesIt) {
    show(preset("Open G"));
    EXPECT_FALSE(popover->editor());
    choose(QString::fromUtf8("Custom…"));
    EXPECT_TRUE(popover->editing());
    ASSERT_TRUE(popover->editor());
    // Opening the editor is not yet a choice, so nothing has been reported.
    EXPECT_TRUE(tunings.empty());
    choose("Open C  C G C G C E");
    EXPECT_FALSE(popover->editing());
    EXPECT_FALSE(popover->editor());
    EXPECT_EQ(popover->tuning(), preset("Open C"));
}

TEST_F(Popover, TheCapoReadsAsTheStepperStopsAtNoughtAndTwelve) {
    show(Tuning::standard(), 0);
    EXPECT_EQ(popover->capoLabel()->text(), "No capo");
    // The capo is already at 0, so the click changes nothing and reports nothing.
    QTest::mouseClick(popover->capoStepper()->minus(), Qt::LeftButton);
    EXPECT_TRUE(capos.empty());
    popover->setCapo(5);
    EXPECT_EQ(popover->capoLabel()->text(), "Capo on fret 5");
    popover->setCapo(11);
    QTest::mouseClick(popover->capoStepper()->plus(), Qt::LeftButton);
    QTest::mouseClick(popover->capoStepper()->plus(), Qt::LeftButton);
    // The first click goes from 11 to 12 and is reported; the second meets the upper end and is
    // not. The values 5 and 11 are missing because setCapo does not report what it is given.
    EXPECT_EQ(capos, std::vector<int>{12});
    EXPECT_EQ(popover->capoLabel()->text(), "Capo on fret 12");
    QTest::mouseClick(popover->capoStepper()->minus(), Qt::LeftButton);
    EXPECT_EQ(capos, (std::vector<int>{12, 11}));
    EXPECT_EQ(popover->capoStepper()->accessibleName(), "Capo");
}

}  // namespace
}  // namespace cadrillo
