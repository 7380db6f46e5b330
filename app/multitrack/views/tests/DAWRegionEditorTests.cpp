// The region editor under the lanes: a double click or the region menu opens a region's
// piano roll or Drummer editor, edits made there land in the clip's file beside
// "session.json" (the MIDI file read by python3-mido) as steps of the session's history,
// an unreadable file shows its notice and stays as it is, and the close button closes.

#include <QLabel>
#include <QPushButton>
#include <QToolButton>

#include <fstream>
#include <sstream>
#include <tuple>

#include "app/drums/views/DrummerHitsView.h"
#include "app/drums/views/DrummerMainTab.h"
#include "app/drums/views/DrummerView.h"
#include "app/multitrack/DAWDrummerHost.h"
#include "app/multitrack/DAWRollHost.h"
#include "app/multitrack/views/DAWDrummerEditor.h"
#include "app/multitrack/views/DAWNotesEditor.h"
#include "app/multitrack/views/DAWRegionEditor.h"
#include "app/multitrack/views/tests/DAWViewFixture.h"
#include "app/roll/RollController.h"
#include "app/roll/views/FocusedEditor.h"
#include "app/roll/views/RollBody.h"
#include "app/roll/views/RollEditor.h"
#include "app/roll/views/RollGrid.h"
#include "core/testing/Mido.h"

namespace cadrillo::testsupport {
namespace {

// pitch, start and end in ticks, velocity.
using MidoNote = std::tuple<int, std::int64_t, std::int64_t, int>;

class RegionEditorTest : public DAWViewTest {
  protected:
    void SetUp() override {
        DAWViewTest::SetUp();
        threeLanes();
    }
    // Rows: 0 the drummer lane, 1 the instrument lane, 2 the audio lane.
    UUID clipOn(int row) const {
        return clipsOn(stored(), lane(static_cast<std::size_t>(row)).id).at(0).id;
    }
    DAWClip storedClip(const UUID& id) const {
        for (const DAWClip& clip : stored().clips)
            if (clip.id == id) return clip;
        ADD_FAILURE() << "no such clip on disk";
        return {};
    }
    fs::path clipFile(const UUID& id) const {
        Library lib = library();
        return DAWLibraryFiles(lib, *daw().folder(), song).sessionFolder() / storedClip(id).file;
    }
    static std::string bytes(const fs::path& file) {
        std::ifstream in(file, std::ios::binary);
        std::ostringstream out;
        out << in.rdbuf();
        return out.str();
    }
    // The notes python3-mido reads in a clip's MIDI file, and its ticks per quarter.
    std::pair<std::int64_t, std::vector<MidoNote>> midoNotes(const UUID& clip) const {
        const JSONValue dump = midoDump(clipFile(clip));
        const auto& top = *dump.asObject();
        std::vector<MidoNote> notes;
        for (const JSONValue& track : *top.find("tracks")->second.asArray())
            for (const JSONValue& note : *track.asObject()->find("notes")->second.asArray()) {
                const auto& n = *note.asArray();
                notes.emplace_back(static_cast<int>(*n[1].asNumber()),
                                   static_cast<std::int64_t>(*n[2].asNumber()),
                                   static_cast<std::int64_t>(*n[3].asNumber()),
                                   static_cast<int>(*n[4].asNumber()));
            }
        return {static_cast<std::int64_t>(*top.find("ticksPerBeat")->second.asNumber()), notes};
    }

    DAWRegionEditor* panel() const { return section->regionEditor(); }
    DAWNotesEditor* notes() const { return panel() ? panel()->notesEditor() : nullptr; }
    DAWDrummerEditor* drummer() const { return panel() ? panel()->drummerEditor() : nullptr; }
    RollController* roll() const {
        return notes() && notes()->roll() ? notes()->roll()->roll() : nullptr;
    }
    bool rollShown() {
        return waitFor([&] { return roll() && notes()->roll()->isVisible(); });
    }
    // A click with Ctrl in the roll's grid draws a note with the pencil.
    void pencil(double quarter, int pitch) {
        const RollMetrics m = roll()->zoom().metrics();
        QWidget* grid = notes()->roll()->body()->grid()->content();
        QTest::mouseClick(
            grid, Qt::LeftButton, Qt::ControlModifier,
            QPointF(m.x(QuarterNotes(quarter)) + 2, m.y(pitch) + m.rowHeight / 2).toPoint());
    }
    // The panel goes at once, before any queued save has run, as the event loop would
    // delete it.
    void closePanel() {
        QTest::mouseClick(panel()->closeButton(), Qt::LeftButton);
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        idle();
    }
    // The Edit menu's commands as the multitrack editor takes them once a click in the
    // timeline gave it the focus.
    FocusedEditor* timelineEditor(QPointF at) {
        click(at);
        return FocusedEditor::focused(FocusedEditor::Kind::dawEditor);
    }
    void picture(const std::string& name) {
        window->resize(1500, 1100);
        idle();
        savePicture(window.get(), name);
    }
};

TEST_F(RegionEditorTest, ANoteDrawnInTheRollIsInTheClipFileAndUndoInTheTimelineTakesItBack) {
    const UUID clip = clipOn(1);
    QTest::mouseDClick(&timeline(), Qt::LeftButton, {}, centre(clip).toPoint());
    ASSERT_TRUE(notes()) << "a double click on an instrument region opens the roll";
    EXPECT_FALSE(notes()->spinner()->isHidden()) << "a spinner until the notes are read";
    EXPECT_FALSE(notes()->roll());
    idle();
    EXPECT_EQ(daw().editing(), clip);
    EXPECT_EQ(daw().selected(), std::set<UUID>{clip});
    ASSERT_TRUE(rollShown());
    EXPECT_EQ(notes()->height(), DAWNotesEditor::fixedHeight);
    EXPECT_EQ(panel()->titleLabel()->text(),
              QString::fromStdString(lane(1).name) + QString::fromUtf8(" · bar 1"));
    EXPECT_EQ(panel()->closeButton()->toolTip(), "Close the piano roll");
    EXPECT_FALSE(panel()->icon()->pixmap().isNull());
    const std::int64_t revision = stored().revision;

    pencil(1, 64);
    idle();
    const auto [ticks, drawn] = midoNotes(clip);
    EXPECT_EQ(drawn, (std::vector<MidoNote>{{64, ticks, ticks + ticks / 4, 80}}));
    EXPECT_EQ(stored().revision, revision + 1);
    ASSERT_EQ(notes()->host()->notes().size(), 1u) << "the reload keeps the note just drawn";
    picture("region-editor-roll.png");

    FocusedEditor* lanes = timelineEditor(centre(clip));
    ASSERT_TRUE(lanes);
    ASSERT_TRUE(lanes->undoName());
    const std::string step = *lanes->undoName();
    lanes->perform(EditAction::undo);
    idle();
    EXPECT_TRUE(midoNotes(clip).second.empty());
    EXPECT_EQ(stored().revision, revision + 2);
    EXPECT_TRUE(notes()->host()->notes().empty()) << "the roll follows the undo";
    EXPECT_EQ(lanes->redoName(), step);

    // Closing right after two notes are drawn still stores both, one step each.
    pencil(2, 67);
    pencil(3, 69);
    closePanel();
    EXPECT_FALSE(panel());
    EXPECT_EQ(daw().editing(), std::nullopt);
    EXPECT_EQ(daw().selected(), std::set<UUID>{clip}) << "closing keeps the selection";
    EXPECT_EQ(midoNotes(clip).second,
              (std::vector<MidoNote>{{67, 2 * ticks, 2 * ticks + ticks / 4, 80},
                                     {69, 3 * ticks, 3 * ticks + ticks / 4, 80}}));
    lanes = timelineEditor(centre(clip));
    EXPECT_EQ(lanes->undoName(), step);
    lanes->perform(EditAction::undo);
    idle();
    EXPECT_EQ(midoNotes(clip).second,
              (std::vector<MidoNote>{{67, 2 * ticks, 2 * ticks + ticks / 4, 80}}));
}

TEST_F(RegionEditorTest, ADrummerRegionOpensOnMainAndItsChangesAreSessionSteps) {
    const UUID clip = clipOn(0);
    QTest::mouseDClick(&timeline(), Qt::LeftButton, {}, centre(clip).toPoint());
    ASSERT_TRUE(drummer());
    EXPECT_FALSE(notes());
    EXPECT_FALSE(drummer()->spinner()->isHidden()) << "a spinner until the settings are read";
    EXPECT_TRUE(drummer()->content()->isHidden());
    EXPECT_EQ(drummer()->spinner()->minimumHeight(), DAWDrummerEditor::minimumStateHeight);
    idle();
    ASSERT_TRUE(waitFor([&] { return drummer()->content()->isVisible(); }));
    EXPECT_EQ(panel()->closeButton()->toolTip(), "Close the Drummer");
    EXPECT_FALSE(panel()->icon()->pixmap().isNull());
    EXPECT_EQ(drummer()->tabs()->tab(), DrummerTabs::Tab::main);
    ASSERT_TRUE(drummer()->tabs()->mainTab());
    EXPECT_TRUE(drummer()->picker()->segments()[0]->isChecked());
    ASSERT_TRUE(drummer()->hitsView());
    EXPECT_FALSE(drummer()->hitsView()->playhead());
    EXPECT_FALSE(drummer()->hitsView()->shownRows().empty()) << "the beat of the region's bars";
    picture("region-editor-drummer.png");

    // Regenerate stores the new seed in the clip's drum file as one session step.
    Library lib = library();
    const DAWLibraryFiles files(lib, *daw().folder(), song);
    drummer()->host()->seeds = [] { return 4242u; };
    QTest::mouseClick(drummer()->tabs()->mainTab()->regenerateButton(), Qt::LeftButton);
    idle();
    EXPECT_EQ(files.drummerSettings(storedClip(clip)).seed, 4242u);
    EXPECT_EQ(stepNames(daw().editQueue().undoStack()).back(), "Regenerate");

    // Two quick changes, then another tab and closing at once: both are stored.
    std::uint32_t seed = 5000;
    drummer()->host()->seeds = [&seed] { return ++seed; };
    for (int click = 0; click < 2; ++click)
        QTest::mouseClick(drummer()->tabs()->mainTab()->regenerateButton(), Qt::LeftButton);
    QTest::mouseClick(drummer()->picker()->segments()[1], Qt::LeftButton);
    EXPECT_EQ(drummer()->tabs()->tab(), DrummerTabs::Tab::details);
    closePanel();
    EXPECT_FALSE(panel());
    EXPECT_EQ(daw().editing(), std::nullopt);
    EXPECT_EQ(files.drummerSettings(storedClip(clip)).seed, 5002u);
    const auto names = stepNames(daw().editQueue().undoStack());
    ASSERT_GE(names.size(), 3u);
    EXPECT_EQ(std::vector<std::string>(names.end() - 3, names.end()),
              std::vector<std::string>(3, "Regenerate"));

    // Opened again from the region menu: the Main tab.
    ASSERT_TRUE(chooseRegionItem(centre(clip), "Open in Drummer"));
    ASSERT_TRUE(drummer());
    ASSERT_TRUE(waitFor([&] { return drummer()->content()->isVisible(); }));
    EXPECT_EQ(drummer()->tabs()->tab(), DrummerTabs::Tab::main);
    EXPECT_EQ(drummer()->host()->settings()->seed, 5002u);

    // Opening the instrument region replaces the Drummer editor with a roll.
    doubleClick(centre(clipOn(1)));
    EXPECT_FALSE(drummer());
    ASSERT_TRUE(notes());
    EXPECT_EQ(panel()->clip(), clipOn(1));
}

TEST_F(RegionEditorTest, AnUnreadableFileShowsItsNoticeAndIsKeptAsItIs) {
    struct Case {
        int row;
        QString notice;
    };
    for (const Case& c :
         {Case{1, DAWNotesEditor::unreadableNotice}, Case{0, DAWDrummerEditor::unreadableNotice}}) {
        SCOPED_TRACE(c.row);
        const UUID clip = clipOn(c.row);
        const fs::path file = clipFile(clip);
        const std::string good = bytes(file);
        std::ofstream(file, std::ios::binary | std::ios::trunc) << "not a clip file";
        doubleClick(centre(clip));
        ASSERT_TRUE(panel());
        QLabel* notice = notes() ? notes()->notice() : drummer()->notice();
        ASSERT_TRUE(waitFor([&] { return notice->isVisible(); }));
        EXPECT_EQ(notice->text(), c.notice);
        if (notes()) {
            EXPECT_FALSE(notes()->roll());
            EXPECT_EQ(notes()->height(), DAWNotesEditor::fixedHeight);
        } else {
            EXPECT_FALSE(drummer()->content()->isVisible());
            EXPECT_GE(notice->height(), DAWDrummerEditor::minimumStateHeight);
        }
        EXPECT_EQ(bytes(file), "not a clip file");

        // The file mended elsewhere: the next revision of the session reads it again.
        std::ofstream(file, std::ios::binary | std::ios::trunc) << good;
        DAWClipFields later;
        later.start = QuarterNotes(4);
        daw().editQueue().enqueue(
            [&] { return daw().editQueue().apply({DAWEdit::setClip(clip, later)}, "Move"); });
        idle();
        EXPECT_TRUE(waitFor([&] { return !notice->isVisible(); }));
        EXPECT_EQ(panel()->titleLabel()->text(),
                  QString::fromStdString(lane(static_cast<std::size_t>(c.row)).name) +
                      QString::fromUtf8(" · bar 2"))
            << "the title follows the move";
        closePanel();
    }
}

// A Drummer region whose file was changed outside Cadrillo (here cut at a line break after
// its style, as a hand edit may leave it) says so in one line, which a region in
// Cadrillo's own form never shows; the first change keeps the old file beside it as
// ".damaged", and the line goes.
TEST_F(RegionEditorTest, ADrummerFileChangedOutsideSaysItsFirstChangeKeepsIt) {
    const UUID clip = clipOn(0);
    doubleClick(centre(clip));
    ASSERT_TRUE(drummer());
    ASSERT_TRUE(waitFor([&] { return drummer()->content()->isVisible(); }));
    EXPECT_FALSE(drummer()->changedOutsideLine()->isVisible()) << "Cadrillo's own form";
    closePanel();

    const fs::path file = clipFile(clip);
    const std::string whole = bytes(file);
    const auto style = whole.find("Drummer: ");
    ASSERT_NE(style, std::string::npos) << whole;
    const std::string cut = whole.substr(0, whole.find('\n', style) + 1);
    ASSERT_NE(cut, whole);
    std::ofstream(file, std::ios::binary | std::ios::trunc) << cut;
    doubleClick(centre(clip));
    ASSERT_TRUE(drummer());
    ASSERT_TRUE(waitFor([&] { return drummer()->changedOutsideLine()->isVisible(); }));
    EXPECT_EQ(drummer()->changedOutsideLine()->text(),
              "This region's drum file was changed outside Cadrillo. Your first change keeps "
              "the old file beside it, with \u201C.damaged\u201D added to its name.");
    EXPECT_TRUE(drummer()->content()->isVisible()) << "it opens as it reads";
    EXPECT_EQ(bytes(file), cut) << "opening never writes";
    EXPECT_FALSE(fs::exists(file.string() + ".damaged"));
    picture("region-editor-drummer-changed-outside.png");

    drummer()->host()->seeds = [] { return 777u; };
    QTest::mouseClick(drummer()->tabs()->mainTab()->regenerateButton(), Qt::LeftButton);
    idle();
    EXPECT_TRUE(waitFor([&] { return !drummer()->changedOutsideLine()->isVisible(); }));
    EXPECT_EQ(bytes(file.string() + ".damaged"), cut);
    EXPECT_NE(bytes(file), cut);
}

TEST_F(RegionEditorTest, DeletingTheEditedRegionRemovesThePanelAndUndoBringsItBack) {
    const UUID clip = clipOn(1);
    doubleClick(centre(clip));
    ASSERT_TRUE(rollShown());
    click(centre(clip));
    press(Qt::Key_Delete);
    EXPECT_TRUE(clipsOn(stored(), lane(1).id).empty());
    EXPECT_FALSE(panel());
    EXPECT_EQ(daw().editing(), clip) << "the region stays the edited one";

    FocusedEditor* lanes = timelineEditor({1800, 24 + 61 * 2 + 30});
    ASSERT_TRUE(lanes);
    lanes->perform(EditAction::undo);
    idle();
    ASSERT_EQ(clipsOn(stored(), lane(1).id).size(), 1u);
    ASSERT_TRUE(panel());
    EXPECT_TRUE(rollShown()) << "a fresh host reads the region again";
}

// The title: the lane's name and the bar the region starts in, in the session's meter.
TEST(RegionEditorTitle, NamesTheLaneAndTheBarOfTheStart) {
    struct Case {
        TimeSignature meter;
        double start;
        bool laneFound;
        QString title;
    };
    const UUID laneID = UUID::random();
    const UUID clipID = UUID::random();
    for (const Case& c :
         {Case{TimeSignature::fourFour, 0, true, "Keys · bar 1"},
          Case{TimeSignature::fourFour, 3.99, true, "Keys · bar 1"},
          Case{TimeSignature::fourFour, 4, true, "Keys · bar 2"},
          Case{{6, 8}, 7.5, true, "Keys · bar 3"}, Case{{0, 4}, 2.5, true, "Keys · bar 3"},
          Case{TimeSignature::fourFour, 8, false, "Region · bar 3"}}) {
        DAWSession session(UUID::random(), "Mix", QuarterBPM(120), c.meter);
        DAWLane lane;
        lane.id = c.laneFound ? laneID : UUID::random();
        lane.name = "Keys";
        session.lanes.push_back(lane);
        session.clips.emplace_back(clipID, laneID, QuarterNotes(c.start), QuarterNotes(4),
                                   QuarterNotes(0), 1, 0, "a.mid", std::nullopt);
        EXPECT_EQ(DAWRegionEditor::title(&session, clipID), c.title)
            << c.meter.description() << " " << c.start;
        EXPECT_EQ(DAWRegionEditor::title(&session, UUID::random()), "Region");
    }
    EXPECT_EQ(DAWRegionEditor::title(nullptr, clipID), "Region");
}

}  // namespace
}  // namespace cadrillo::testsupport
