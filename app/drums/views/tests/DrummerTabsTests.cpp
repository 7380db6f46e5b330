// The Drummer editor's tabs over a host that records what it is asked: every control
// hands on exactly its step's name and its change, and the tabs show the settings they
// are given.

#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QPushButton>
#include <QSlider>
#include <QTest>
#include <QToolButton>

#include "app/drums/views/DrummerDetailsTab.h"
#include "app/drums/views/DrummerKnob.h"
#include "app/drums/views/DrummerMainTab.h"
#include "app/drums/views/DrummerManualTab.h"
#include "app/drums/views/DrummerPatternPicker.h"
#include "app/drums/views/DrummerView.h"
#include "app/kit/CommitSlider.h"
#include "app/testing/Pictures.h"

namespace cadrillo {
namespace {

// Keeps the settings it is given and records each call; a change applies to its copy.
class RecordingHost : public DrummerHost {
  public:
    // One edit as the host saw it: the name passed in and the settings the change produced.
    struct Call {
        std::string name;
        DrummerSettings after;
    };
    explicit RecordingHost(DrummerSettings settings, TimeSignature meter = {4, 4})
        : settings(std::move(settings)), meter(meter) {}

    TimeSignature timeSignature() const override { return meter; }
    // Runs the change on a copy and keeps only the result, leaving the host's own settings as they
    // were. Two edits in a row would therefore both start from the same settings instead of
    // building on each other.
    void edit(const std::string& name, const Change& change) override {
        DrummerSettings after = settings;
        change(after);
        calls.push_back({name, after});
    }
    // Stores the new style first and the one before it second, the order in which the pairs are
    // compared later. The host's settings keep their old style.
    void setStyle(DrummerStyle style, DrummerStyle previous) override {
        styles.emplace_back(style, previous);
    }
    void regenerate() override { ++regenerations; }
    void applyPreset(const DrummerPreset& preset) override { presets.push_back(preset.name); }

    DrummerSettings settings;
    TimeSignature meter;
    std::vector<Call> calls;
    std::vector<std::pair<DrummerStyle, DrummerStyle>> styles;
    int regenerations = 0;
    std::vector<std::string> presets;
};

// The baseline of nearly every test: rock, with everything else as the constructor leaves it. The
// expected numbers in the table count from here, so a changed default shows up there as a failure.
// Ghost notes, for instance, start at 30 and one step makes them 31.
DrummerSettings fresh() {
    return DrummerSettings(DrummerStyle::rock, 7);
}

// Puts the editor on screen with a recording host, opened at the wanted tab. The host is declared
// before the widget, so it is built first and destroyed last, and the initializer can move the
// settings into it before show() reads them back.
struct Tabs {
    explicit Tabs(DrummerSettings settings, DrummerTabs::Tab tab = DrummerTabs::Tab::main,
                  std::int64_t regionCount = 1, TimeSignature meter = {4, 4})
        : host(std::make_shared<RecordingHost>(std::move(settings), meter)) {
        tabs.setTab(tab);
        tabs.show(host, host->settings, regionCount);
        tabs.resize(900, 700);
        // The class has its own show() taking a host and settings, which hides the one inherited
        // from QWidget. The qualified call is what really makes the window visible, so that
        // clicks, keys and layout positions work.
        tabs.QWidget::show();
    }
    // After a recorded change the owner draws the tabs with the new settings.
    void adopt() {
        host->settings = host->calls.back().after;
        tabs.show(host, host->settings, 1);
        QApplication::processEvents();
    }
    DrummerMainTab* main() const { return tabs.mainTab(); }
    DrummerDetailsTab* details() const { return tabs.detailsTab(); }
    DrummerManualTab* manual() const { return tabs.manualTab(); }

    std::shared_ptr<RecordingHost> host;
    DrummerTabs tabs;
};

// Presses at the dial's centre, moves and releases. A positive distance goes upwards, which means
// subtracting it because y grows downwards on the screen. The distance is in pixels, not in the
// setting's units: the same 80 pixels end at 80 for the fill amount but at 30 for the swing.
void dragKnob(DrummerKnob* knob, int up) {
    const QPoint from = knob->dialRect().center().toPoint();
    QTest::mousePress(knob, Qt::LeftButton, {}, from);
    const QPoint to = from - QPoint(0, up);
    // Built by hand so that it reports the left button as held during the move. The event's own
    // button is NoButton, as a move is not caused by pressing one.
    QMouseEvent move(QEvent::MouseMove, to, knob->mapToGlobal(to), Qt::NoButton, Qt::LeftButton,
                     Qt::NoModifier);
    QApplication::sendEvent(knob, &move);
    QTest::mouseRelease(knob, Qt::LeftButton, {}, to);
}

// Opens the picker with its button, then clicks a row. Row 0 is the automatic choice and row n
// stands for pattern n - 1, so row 2 gives pattern(1). A row that does not exist throws from at()
// instead of reading past the end.
void pickRow(DrummerPatternPicker* picker, std::size_t row) {
    QTest::mouseClick(picker->button(), Qt::LeftButton);
    QTest::mouseClick(picker->rows().at(row), Qt::LeftButton);
}

// Sends the arrow key to the slider inside the commit slider, which moves it by a single step and
// should commit once. The step depends on the slider: ghost notes go from 30 to 31, dynamics from
// 100 to 105.
void stepUp(CommitSlider* slider) {
    QTest::keyClick(slider->slider(), Qt::Key_Right);
}

// Compares the whole text, including any doubled ampersand, with the menu's direct items only;
// submenus are not searched. Gives null when nothing matches.
QAction* menuItem(QToolButton* button, const QString& text) {
    for (QAction* action : button->menu()->actions())
        if (action->text() == text) return action;
    return nullptr;
}

// One row of the table below: how to prepare the settings, what to do to the widget, and the
// single edit that must come out of it. The expected change is applied to the prepared settings,
// so it has to describe the difference and not the whole result.
struct ControlCase {
    // Also becomes the end of the test's name, so it must be unique and hold only letters, digits
    // and underscores, as GoogleTest demands.
    const char* control;
    DrummerTabs::Tab tab;
    // May be left empty when the baseline settings will do.
    std::function<void(DrummerSettings&)> setup;
    // Must cause exactly one edit; a gesture that committed twice would fail the count.
    std::function<void(Tabs&)> use;
    const char* name;
    std::function<void(DrummerSettings&)> change;
};

class Control : public ::testing::TestWithParam<ControlCase> {};

// Runs one table row. The settings are compared as a whole, so a control that also touches
// something it should not fails just like one that sets the wrong value.
TEST_P(Control, HandsTheHostItsNameAndChange) {
    const ControlCase& c = GetParam();
    DrummerSettings settings = fresh();
    // Calling an empty std::function throws, and many rows have no setup.
    if (c.setup) c.setup(settings);
    Tabs tabs(settings, c.tab);
    c.use(tabs);
    // An assertion that ends the test, because front() on an empty list would be undefined
    // behaviour.
    ASSERT_EQ(tabs.host->calls.size(), 1u) << c.control;
    EXPECT_EQ(tabs.host->calls.front().name, c.name);
    // Starts from the same prepared settings the host was given, so both sides differ from them
    // only by their change.
    DrummerSettings expected = settings;
    c.change(expected);
    EXPECT_EQ(tabs.host->calls.front().after, expected) << c.control;
}

using T = DrummerTabs::Tab;
using S = DrummerSettings;

// Where a piece goes back to automatic, the expected change clears the map. The entry has to be
// erased, not stored as some automatic value, or the comparison fails. In KickSnareOn the setup
// puts in a single off entry and the click must leave the map empty.
const ControlCase controls[] = {
    {"Complexity",
     T::main,
     {},
     [](Tabs& t) { stepUp(t.main()->complexity()); },
     "Complexity",
     [](S& s) { s.complexity = 41; }},
    {"Intensity",
     T::main,
     {},
     [](Tabs& t) { stepUp(t.main()->intensity()); },
     "Intensity",
     [](S& s) { s.loudness = 81; }},
    {"KickSnareOff",
     T::main,
     {},
     [](Tabs& t) { t.main()->kickSnareChip()->click(); },
     "Kick & Snare Off",
     [](S& s) { s.pieces[DrummerPiece::kickSnare] = PieceChoice::off(); }},
    {"KickSnareOn", T::main, [](S& s) { s.pieces[DrummerPiece::kickSnare] = PieceChoice::off(); },
     [](Tabs& t) { t.main()->kickSnareChip()->click(); }, "Kick & Snare On",
     [](S& s) { s.pieces.clear(); }},
    {"KickSnarePattern",
     T::main,
     {},
     [](Tabs& t) { pickRow(t.main()->kickSnarePicker(), 2); },
     "Kick & Snare Pattern",
     [](S& s) { s.pieces[DrummerPiece::kickSnare] = PieceChoice::pattern(1); }},
    {"KickSnareAuto", T::main,
     [](S& s) { s.pieces[DrummerPiece::kickSnare] = PieceChoice::pattern(2); },
     [](Tabs& t) { pickRow(t.main()->kickSnarePicker(), 0); }, "Kick & Snare Pattern",
     [](S& s) { s.pieces.clear(); }},
    {"LeadOff",
     T::main,
     {},
     [](Tabs& t) { t.main()->handChips()[0]->click(); },
     "Hi-Hat Off",
     [](S& s) { s.pieces[DrummerPiece::hiHat] = PieceChoice::off(); }},
    {"LeadOn", T::main, [](S& s) { s.pieces[DrummerPiece::hiHat] = PieceChoice::off(); },
     [](Tabs& t) { t.main()->handChips()[0]->click(); }, "Hi-Hat On",
     [](S& s) { s.pieces.clear(); }},
    {"PlayCymbals", T::main, [](S& s) { s.pieces[DrummerPiece::cymbals] = PieceChoice::off(); },
     [](Tabs& t) { t.main()->handChips()[1]->click(); }, "Play Cymbals",
     [](S& s) {
         // Cymbals were off and not leading. One click both makes them lead and removes their off
         // entry, and this has to arrive as one edit, not two.
         s.lead = HandLead::cymbals;
         s.pieces.clear();
     }},
    {"LeadPattern",
     T::main,
     {},
     [](Tabs& t) { pickRow(t.main()->leadPicker(), 1); },
     "Hi-Hat Pattern",
     [](S& s) { s.pieces[DrummerPiece::hiHat] = PieceChoice::pattern(0); }},
    {"KickBusy",
     T::main,
     {},
     [](Tabs& t) { stepUp(t.main()->busyRows()[0].slider); },
     "Kick Busy",
     [](S& s) { s.busy[DrummerPiece::kickSnare] = 41; }},
    {"KickBusyReset", T::main, [](S& s) { s.busy[DrummerPiece::kickSnare] = 70; },
     [](Tabs& t) { t.main()->busyRows()[0].reset->click(); }, "Kick Busy Auto",
     [](S& s) { s.busy.clear(); }},
    {"Fills",
     T::main,
     {},
     [](Tabs& t) { dragKnob(t.main()->fills(), 80); },
     "Fill Amount",
     [](S& s) { s.fillAmount = 80; }},
    {"FillSize",
     T::main,
     {},
     [](Tabs& t) { dragKnob(t.main()->fillSize(), -32); },
     "Fill Complexity",
     [](S& s) { s.fillComplexity = 20; }},
    {"Swing",
     T::main,
     {},
     [](Tabs& t) { dragKnob(t.main()->swing(), 80); },
     "Swing",
     [](S& s) { s.swing = 30; }},
    {"Sixteenths",
     T::main,
     {},
     [](Tabs& t) { t.main()->swingSixteenths()->click(); },
     "Swing",
     [](S& s) { s.swingSixteenths = true; }},
    {"Lock",
     T::main,
     {},
     [](Tabs& t) { t.main()->fills()->lockButton()->click(); },
     "Lock",
     [](S& s) { s.locks.insert(DrummerLock::fillAmount); }},
    {"Unlock", T::main, [](S& s) { s.locks.insert(DrummerLock::swing); },
     [](Tabs& t) { t.main()->swing()->lockButton()->click(); }, "Unlock",
     [](S& s) { s.locks.clear(); }},
    {"GhostNotes",
     T::details,
     {},
     [](Tabs& t) { stepUp(t.details()->ghostNotes()); },
     "Ghost Notes",
     [](S& s) { s.ghostNotes = 31; }},
    {"Snare",
     T::details,
     {},
     [](Tabs& t) { t.details()->snare()->activated(2); },
     "Snare",
     [](S& s) { s.snare = SnareSound::rimshot; }},
    {"Claps3",
     T::details,
     {},
     [](Tabs& t) { t.details()->percussion()->activated(9); },
     "Percussion",
     [](S& s) { s.percussion = Percussion::claps(3); }},
    {"HiHat",
     T::details,
     {},
     [](Tabs& t) { t.details()->leadSound()->activated(4); },
     "Hi-Hat Position",
     [](S& s) { s.hiHat = HiHatPosition::open; }},
    {"Cymbals", T::details, [](S& s) { s.lead = HandLead::cymbals; },
     [](Tabs& t) { t.details()->leadSound()->activated(1); }, "Cymbals Sound",
     [](S& s) { s.cymbalSound = CymbalSound::ride; }},
    {"Feel",
     T::details,
     {},
     [](Tabs& t) { QTest::keyClick(t.details()->feel()->slider(), Qt::Key_Left); },
     "Feel",
     [](S& s) { s.feel = -1; }},
    {"Dynamics",
     T::details,
     {},
     [](Tabs& t) { stepUp(t.details()->dynamics()); },
     "Dynamics",
     [](S& s) { s.dynamics = 105; }},
    {"Humanize",
     T::details,
     {},
     [](Tabs& t) { stepUp(t.details()->humanize()); },
     "Humanize",
     [](S& s) { s.humanize = 1; }},
    {"Tempo",
     T::details,
     {},
     [](Tabs& t) { t.details()->tempo()[1]->click(); },
     "Tempo",
     [](S& s) { s.time = DrummerTime::half; }},
    {"PlaceByHand",
     T::manual,
     {},
     [](Tabs& t) { t.manual()->placeButton()->click(); },
     "Manual Kick & Snare",
     [](S& s) { s.manual = ManualPattern::fromDrummer(s, 4, 4); }},
    {"Length", T::manual, [](S& s) { s.manual = ManualPattern::fromDrummer(s, 4, 4); },
     [](Tabs& t) { t.manual()->lengthPicker()->activated(2); }, "Manual Length",
     [](S& s) { *s.manual = s.manual->resized(3, 16); }},
    {"KickStep", T::manual, [](S& s) { s.manual = ManualPattern::fromDrummer(s, 4, 4); },
     [](Tabs& t) { t.manual()->rows()[0].cells[3]->click(); }, "Kick Step",
     [](S& s) { *s.manual = s.manual->toggle(ManualPattern::Row::kick, 3, 16); }},
    {"MuteSnare", T::manual, [](S& s) { s.manual = ManualPattern::fromDrummer(s, 4, 4); },
     [](Tabs& t) { t.manual()->rows()[1].mute->click(); }, "Mute Snare",
     [](S& s) { s.manual->snareMuted = true; }},
    {"OpenHatStep", T::manual, [](S& s) { s.manual = ManualPattern::fromDrummer(s, 4, 4); },
     [](Tabs& t) { t.manual()->rows()[3].cells[2]->click(); }, "Open Hat Step",
     [](S& s) {
         // The open hat row was still the drummer's. The first click on it must take over the row
         // as the drummer plays it and only then flip step 2, so the other steps keep what they
         // showed. Flipping a blank row would lose them.
         s.manual->others[ManualPiece::openHat] =
             ManualPattern::drummerRow(ManualPiece::openHat, 1, s, 4, 4);
         *s.manual = s.manual->toggleOther(ManualPiece::openHat, 2, 16);
     }},
    {"GiveBack", T::manual,
     [](S& s) {
         s.manual = ManualPattern::fromDrummer(s, 4, 4);
         // Makes the ride a row placed by hand, one bar of 16 steps with a hit on each, and mutes
         // it as well, so that giving it back has two things to undo.
         s.manual->others[ManualPiece::ride] = std::vector<bool>(16, true);
         s.manual->othersMuted.insert(ManualPiece::ride);
     },
     [](Tabs& t) { t.manual()->rows()[4].drummer->click(); }, "Ride by the Drummer",
     [](S& s) {
         // The ride is the only entry in both collections, so clearing them equals removing it. A
         // mute left behind would make the settings unequal.
         s.manual->others.clear();
         s.manual->othersMuted.clear();
     }},
    {"UsePattern", T::manual, [](S& s) { s.manual = ManualPattern::fromDrummer(s, 4, 4); },
     [](Tabs& t) { t.manual()->usePatternButton()->click(); }, "Use Pattern",
     [](S& s) { s.manual.reset(); }},
};

// Names each run after its control, as in Every/Control.HandsTheHostItsNameAndChange/Swing.
// Without this the runs would be numbered, and adding a row in the middle would shift the names
// after it.
INSTANTIATE_TEST_SUITE_P(Every, Control, ::testing::ValuesIn(controls),
                         [](const auto& info) { return std::string(info.param.control); });

// These three have host calls of their own and must not pass through edit(). The empty list of
// calls at the end checks that.
TEST(DrummerMainTab, StylePresetsAndRegenerateGoToTheirOwnHostOperations) {
    DrummerSettings settings = fresh();
    // A name of its own replaces the style's name on the button, while the style below it stays
    // rock and is still the one checked in the menu.
    settings.styleName = "My Groove";
    Tabs tabs(settings);
    DrummerMainTab* tab = tabs.main();
    EXPECT_EQ(tab->styleMenu()->text(), "My Groove");
    QStringList sections;
    // Section titles are separators that carry a text; the styles themselves are ordinary items
    // and are skipped.
    for (QAction* action : tab->styleMenu()->menu()->actions())
        if (action->isSeparator()) sections << action->text();
    // A section's title is drawn as it stands; a menu item's or a button's text takes a
    // single "&" for the mark of its shortcut letter.
    EXPECT_EQ(sections, (QStringList{"Rock & Indie", "Pop & Dance", "Funk, R&B & Hip-Hop",
                                     "Jazz, Brushes & Lo-fi", "Punk, Heavy & Math"}));
    EXPECT_TRUE(menuItem(tab->styleMenu(), "Rock")->isChecked());
    // Picking the style that is already set is still passed on, giving the pair rock and rock.
    menuItem(tab->styleMenu(), "Rock")->trigger();
    menuItem(tab->styleMenu(), "Brushes")->trigger();
    // The second pair also has rock as the previous style, because the host only records the
    // choice and the tab goes on showing the settings it was given.
    const std::vector<std::pair<DrummerStyle, DrummerStyle>> styles{
        {DrummerStyle::rock, DrummerStyle::rock}, {DrummerStyle::brushes, DrummerStyle::rock}};
    EXPECT_EQ(tabs.host->styles, styles);
    menuItem(tab->presetsMenu(), "Pocket")->trigger();
    EXPECT_EQ(tabs.host->presets, (std::vector<std::string>{"Pocket"}));
    tab->regenerateButton()->click();
    EXPECT_EQ(tabs.host->regenerations, 1);
    EXPECT_TRUE(tabs.host->calls.empty());
    // With one region there is nothing to announce, so the label is not created at all.
    EXPECT_EQ(tab->regionText(), nullptr);
    EXPECT_EQ(tab->followRow(), nullptr) << "a host of another kind has no follow row";
}

// The style draws a section's title without widening the menu for it: the menu must be
// wide enough for the longest title, past the inset the title is drawn at.
TEST(DrummerMainTab, TheStyleMenuShowsEverySectionTitleWhole) {
    Tabs tabs(fresh());
    QMenu* menu = tabs.main()->styleMenu()->menu();
    // The menu has to be popped up and the events run before its items have real positions and
    // widths to measure.
    menu->popup(tabs.tabs.mapToGlobal(QPoint(0, 0)));
    QApplication::processEvents();
    testsupport::savePicture(menu, "style-menu.png");
    const QFontMetrics metrics(menu->font());
    int sections = 0;
    for (QAction* action : menu->actions()) {
        if (!action->isSeparator()) continue;
        ++sections;
        const int inset = 5;  // on each side of a section's title
        // A title 150 pixels wide therefore needs an item at least 160 wide.
        EXPECT_GE(menu->actionGeometry(action).width(),
                  metrics.horizontalAdvance(action->text()) + 2 * inset)
            << action->text().toStdString();
    }
    // Without this count the loop would also pass on a menu that has no sections.
    EXPECT_EQ(sections, 5);
    menu->hide();
}

// Both sources of the button's text need the ampersand doubled: the built-in name of a style and a
// name given by the user.
TEST(DrummerMainTab, TheStyleButtonShowsAnAmpersandAsItStands) {
    Tabs tabs(DrummerSettings(DrummerStyle::rnb, 7));
    EXPECT_EQ(tabs.main()->styleMenu()->text(), "R&&B") << "drawn as R&B";
    DrummerSettings named = fresh();
    named.styleName = "Salt & Pepper";
    Tabs own(named);
    EXPECT_EQ(own.main()->styleMenu()->text(), "Salt && Pepper");
}

// The other side of the single region case, where the label is null.
TEST(DrummerMainTab, TwoRegionsAreNamedAtTheEndOfTheStyleRow) {
    Tabs tabs(fresh(), T::main, 2);
    ASSERT_TRUE(tabs.main()->regionText());
    EXPECT_EQ(tabs.main()->regionText()->text(), "Editing 2 regions");
    testsupport::savePicture(&tabs.tabs, "main-tab.png");
}

TEST(DrummerMainTab, BusyRowsFollowTheGeneratorAndThePieces) {
    // Turns each row into one string, such as "Tom Fill=40+Reset", so that titles, order, values
    // and reset buttons are checked together. A row left on automatic has no reset button and its
    // pointer is null.
    const auto titles = [](const Tabs& t) {
        QStringList out;
        for (const auto& row : t.main()->busyRows())
            out << row.title + "=" + row.slider->shownText() + (row.reset ? "+Reset" : "");
        return out;
    };
    EXPECT_EQ(titles(Tabs(fresh())),
              (QStringList{"Kick Busy=Auto", "Hi-Hat Busy=Auto", "Crashes=Auto", "Tom Fill=Auto"}));
    DrummerSettings older = fresh();
    // With this generator the tab has no busy rows, even though the rest of the settings equal the
    // baseline.
    older.generator = 2;
    EXPECT_TRUE(Tabs(older).main()->busyRows().empty());

    DrummerSettings cymbals = fresh();
    // Three changes at once. Cymbals leading renames the hi-hat row and drops the crashes row, the
    // fixed kick pattern drops the kick row, and the toms value of 40 is shown as a number with a
    // reset button.
    cymbals.lead = HandLead::cymbals;
    cymbals.pieces[DrummerPiece::kickSnare] = PieceChoice::pattern(0);
    cymbals.busy[DrummerPiece::toms] = 40;
    EXPECT_EQ(titles(Tabs(cymbals)), (QStringList{"Cymbals Busy=Auto", "Tom Fill=40+Reset"}));

    // Kick and snare off: the chip is out and the picker greyed.
    DrummerSettings off = fresh();
    off.pieces[DrummerPiece::kickSnare] = PieceChoice::off();
    Tabs offTabs(off);
    EXPECT_FALSE(offTabs.main()->kickSnareChip()->isChecked());
    // Off greys the picker but does not remove it, unlike the manual and follow cases below.
    ASSERT_TRUE(offTabs.main()->kickSnarePicker());
    EXPECT_EQ(offTabs.main()->kickSnarePicker()->labelText(), "Off");
}

// With both set, the manual pattern wins and the follow text stays away. Taking the manual pattern
// out again brings the text forward.
TEST(DrummerMainTab, ManualOrFollowStandInForTheKickPicker) {
    DrummerSettings both = fresh();
    both.manual = ManualPattern::fromDrummer(both, 4, 4);
    both.follow = DrummerFollow(UUID::random(), std::nullopt, {0}, {}, 4);
    Tabs tabs(both);
    ASSERT_TRUE(tabs.main()->manualButton());
    EXPECT_EQ(tabs.main()->followingText(), nullptr);
    // The button leads to the manual tab inside the editor itself. Events are run before the tab
    // is read, so a switch that is queued has taken place.
    tabs.main()->manualButton()->click();
    QApplication::processEvents();
    EXPECT_EQ(tabs.tabs.tab(), T::manual);

    both.manual.reset();
    Tabs following(both);
    ASSERT_TRUE(following.main()->followingText());
    EXPECT_EQ(following.main()->followingText()->text(), "Following the bass");
}

TEST(DrummerMainTab, SwingingStylesDisableTheSwingColumn) {
    // Rock is the counterexample: it leaves the column enabled with the ordinary tooltip, so a
    // column that is disabled for everything would fail.
    for (const DrummerStyle style :
         {DrummerStyle::jazz, DrummerStyle::brushes, DrummerStyle::lofi, DrummerStyle::rock}) {
        DrummerSettings settings = fresh();
        settings.setStyle(style);
        Tabs tabs(settings);
        const bool swings = style != DrummerStyle::rock;
        EXPECT_EQ(tabs.main()->swingColumn()->isEnabled(), !swings);
        EXPECT_EQ(
            tabs.main()->swingColumn()->toolTip(),
            swings ? "This style already swings" : "How late every second 8th (or 16th) comes");
    }
}

// With toms leading there is no sound to choose, so that row is null. A ghost notes value of 0 is
// shown as a word instead of a number.
TEST(DrummerDetailsTab, RowsFollowTheLeadAndReadTheirValues) {
    Tabs hiHat(fresh(), T::details);
    EXPECT_EQ(hiHat.details()->ghostNotes()->shownText(), "30");
    EXPECT_EQ(hiHat.details()->dynamics()->shownText(), "100%");
    EXPECT_EQ(hiHat.details()->feel()->shownText(), "On");
    ASSERT_TRUE(hiHat.details()->leadSound());
    EXPECT_EQ(hiHat.details()->leadSound()->accessibleName(), "Hi-Hat");
    // The same index that the Claps3 row of the table activates. If entries are added before it,
    // both places have to follow.
    EXPECT_EQ(hiHat.details()->percussion()->itemText(9), "Claps 3");
    testsupport::savePicture(&hiHat.tabs, "details-tab.png");
    DrummerSettings toms = fresh();
    toms.lead = HandLead::toms;
    toms.ghostNotes = 0;
    Tabs tomTabs(toms, T::details);
    EXPECT_EQ(tomTabs.details()->leadSound(), nullptr);
    EXPECT_EQ(tomTabs.details()->ghostNotes()->shownText(), "Off");
}

// Six eighths make twelve sixteenth cells, set in pairs. The meter is given twice, to the pattern
// and to the host, because the tab learns of it through the host.
TEST(DrummerManualTab, SixEightHasTwelveCellsInPairs) {
    DrummerSettings settings = fresh();
    settings.manual = ManualPattern::fromDrummer(settings, 6, 8);
    Tabs tabs(settings, T::manual, 1, {6, 8});
    const auto& kick = tabs.manual()->rows()[0].cells;
    ASSERT_EQ(kick.size(), 12u);
    std::vector<int> gaps;
    // Looks for neighbours further apart than a cell plus the normal spacing. The number noted is
    // the later cell, counted from 1: a wide gap between indices 1 and 2 is noted as 3. Pairs give
    // 3, 5, 7, 9 and 11.
    for (std::size_t i = 1; i < kick.size(); ++i)
        if (kick[i]->x() - kick[i - 1]->x() >
            DrummerManualTab::cellWidth + DrummerManualTab::cellSpacing)
            gaps.push_back(static_cast<int>(i) + 1);
    EXPECT_EQ(gaps, (std::vector<int>{3, 5, 7, 9, 11}));
}

TEST(DrummerManualTab, CellsShowTheirStateAndDimmedRowsAreTheDrummers) {
    using O = DrummerManualTab::Opacity;
    // With the first three flags all set the result is 0.35, and clearing the second gives 0.4, so
    // the second flag takes precedence over the third. The last two numbers matter when all flags
    // are false: 4 with 4 gives the stronger pair of values, 5 with 4 the weaker.
    EXPECT_EQ(DrummerManualTab::cellOpacity(true, true, true, 1, 4), (O{0.35, 0}));
    EXPECT_EQ(DrummerManualTab::cellOpacity(true, false, true, 1, 4), (O{0.4, 0}));
    EXPECT_EQ(DrummerManualTab::cellOpacity(true, false, false, 1, 4), (O{1.0, 0}));
    EXPECT_EQ(DrummerManualTab::cellOpacity(false, false, false, 4, 4), (O{0.18, 0.38}));
    EXPECT_EQ(DrummerManualTab::cellOpacity(false, false, false, 5, 4), (O{0.09, 0.22}));

    DrummerSettings settings = fresh();
    settings.manual = ManualPattern::fromDrummer(settings, 4, 4);
    Tabs tabs(settings, T::manual);
    const auto& rows = tabs.manual()->rows();
    // The table reaches rows by index, so their order counts: kick is 0, snare 1, open hat 3 and
    // ride 4.
    ASSERT_EQ(rows.size(), 9u);
    EXPECT_FALSE(rows[0].dimmed);
    // The pattern has no open hat row of its own, so the drummer still plays it. The row is
    // dimmed, and the button for giving it back does not exist.
    EXPECT_TRUE(rows[3].dimmed) << rows[3].name.toStdString();
    EXPECT_FALSE(rows[3].label->font().bold());
    EXPECT_EQ(rows[3].drummer, nullptr);
    testsupport::savePicture(&tabs.tabs, "manual-tab.png");
}

// The rows stay empty until a pattern exists; the PlaceByHand case above clicks the button that
// creates one.
TEST(DrummerManualTab, WithoutAManualPatternItOffersPlacingHitsByHand) {
    Tabs tabs(fresh(), T::manual);
    ASSERT_NE(tabs.manual()->placeButton(), nullptr);
    EXPECT_FALSE(tabs.manual()->placeButton()->icon().isNull());
    EXPECT_TRUE(tabs.manual()->rows().empty());
    testsupport::savePicture(&tabs.tabs, "manual-intro.png");
}

TEST(DrummerManualTab, PasteWaitsForCopyAndThePagerKeepsToTheBars) {
    DrummerSettings settings = fresh();
    // Four bars of 16 steps, so the pager starts at bar 1 and three clicks bring it to the last.
    settings.manual = ManualPattern::fromDrummer(settings, 4, 4).resized(4, 16);
    Tabs tabs(settings, T::manual);
    EXPECT_FALSE(tabs.manual()->pasteButton()->isEnabled());
    EXPECT_FALSE(tabs.manual()->previousBar()->isEnabled());
    for (int i = 0; i < 3; ++i) {
        // The button is asked for again on each round and events are run in between, so the loop
        // also holds if a page turn rebuilds the tab.
        tabs.manual()->nextBar()->click();
        QApplication::processEvents();
    }
    EXPECT_EQ(tabs.manual()->pager()->text(), "Bar 4 of 4");
    EXPECT_FALSE(tabs.manual()->nextBar()->isEnabled());
    tabs.manual()->copyButton()->click();
    EXPECT_TRUE(tabs.manual()->pasteButton()->isEnabled());

    // An undo elsewhere shortens the pattern: the last bar is shown.
    DrummerSettings shorter = settings;
    // The pager stood at bar 4, which no longer exists among two bars, so it has to move back to
    // bar 2 and not return to the first.
    shorter.manual = shorter.manual->resized(2, 16);
    // Passes the shorter settings straight to the editor without an edit, as happens when the
    // change comes from somewhere else.
    tabs.tabs.show(tabs.host, shorter, 1);
    QApplication::processEvents();
    EXPECT_EQ(tabs.manual()->pager()->text(), "Bar 2 of 2");
    EXPECT_TRUE(tabs.manual()->pasteButton()->isEnabled()) << "the copied bar stays";

    // Shown anew, the tab starts over.
    tabs.tabs.setTab(T::main);
    tabs.tabs.setTab(T::manual);
    QApplication::processEvents();
    // Leaving the tab forgets both the bar and the copied steps, while new settings alone forget
    // neither as long as the bar still exists.
    EXPECT_EQ(tabs.manual()->pager()->text(), "Bar 1 of 2");
    EXPECT_FALSE(tabs.manual()->pasteButton()->isEnabled());
}

}  // namespace
}  // namespace cadrillo
