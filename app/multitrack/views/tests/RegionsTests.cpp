/*
 * Drives the multitrack timeline with mouse events, keys and menu choices, then checks what
 * reached the stored session, the undo stack and the selection. Helpers place regions through the
 * model's edit queue, so a test can set up exact positions before it touches the view. Expected
 * values follow from the layout: 26 pixels to a quarter note, and rows 61 pixels apart below a
 * strip of 24. Edits are queued, so idle() or a fixture helper has to run between an action and
 * the check of its result.
 */
#include <QPainter>
#include <QScrollBar>

#include "app/multitrack/views/tests/DAWViewFixture.h"
#include "app/roll/views/FocusedEditor.h"

namespace cadrillo::testsupport {
namespace {

// Row n starts at 24 + 61n and rowMiddle goes 30 further down, so row 1 is hit at y = 115 and row
// 3 at y = 237.
class RegionsTest : public DAWViewTest {
  protected:
    void SetUp() override {
        DAWViewTest::SetUp();
        threeLanes();
    }
    // Rows: 0 the drummer lane, 1 the instrument lane, 2 the audio lane.
    static double rowMiddle(int row) { return 24 + 61 * row + 30; }
    // A region made through the model, with its step, then the selection emptied.
    UUID addRegion(int row, double at) {
        ops().addRegion(lane(static_cast<std::size_t>(row)), QuarterNotes(at));
        idle();
        // The selection is a set ordered by id, not by age, so begin() is the new region only
        // because adding a region leaves that one alone selected.
        const UUID id = *daw().selected().begin();
        daw().setSelected({});
        return id;
    }
    // Moves a clip (and its length) as another step of the model.
    void place(const UUID& clip, double start, double length) {
        DAWClipFields fields;
        fields.start = QuarterNotes(start);
        fields.length = QuarterNotes(length);
        // The id is captured by reference and the fields by value. The edit therefore has to run
        // before this function returns, which is what the idle() below waits for.
        daw().editQueue().enqueue([&, fields] {
            return daw().editQueue().apply({DAWEdit::setClip(clip, fields)}, "Set");
        });
        idle();
    }
    // The newest step is last, so back() names the step that undo would take back.
    std::vector<std::string> steps() const { return stepNames(daw().editQueue().undoStack()); }
    const DAWClip* storedClip(const UUID& id) const {
        // The returned pointer points into this static copy, so it holds only until the next call,
        // which overwrites the session. Null means that no stored clip has the id; the delete test
        // relies on that.
        static DAWSession session;
        session = stored();
        for (const auto& clip : session.clips)
            if (clip.id == id) return &clip;
        return nullptr;
    }
    FocusedEditor* editor() const { return FocusedEditor::focused(FocusedEditor::Kind::dawEditor); }
};

TEST_F(RegionsTest, ADoubleClickAddsARegionOnInstrumentLanesOnly) {
    // Moved out to quarter note 40 so that the double click at x = 300 lands on empty lane.
    place(clipsOn(stored(), lane(1).id)[0].id, 40, 4);
    const auto before = stored().clips.size();
    doubleClick({300, rowMiddle(2)});
    EXPECT_EQ(stored().clips.size(), before);
    doubleClick({300, rowMiddle(1)});
    const auto added = clipsOn(stored(), lane(1).id);
    ASSERT_EQ(added.size(), 2u);
    // x = 300 is quarter note 300 / 26 = 11.5, and the region starts at the bar holding it, 8. It
    // is added[1] although the other starts at 40, since the clips come in stored order and not by
    // start.
    EXPECT_EQ(added[1].start, QuarterNotes(8));
    EXPECT_EQ(added[1].length, QuarterNotes(16));
    EXPECT_EQ(steps().back(), "Add Region");
    EXPECT_EQ(daw().selected(), std::set<UUID>{added[1].id});
}

TEST_F(RegionsTest, DragsMoveBySnapAndUndoFromTheEditMenu) {
    const UUID id = clipsOn(stored(), lane(1).id)[0].id;
    place(id, 4, 4);
    const QPointF at = centre(id);
    drag(at, at + QPointF(40, 0));
    // 40 pixels are 1.54 quarter notes, so the start would be 5.54; the beat snap takes it to 6.
    EXPECT_EQ(storedClip(id)->start, QuarterNotes(6));
    EXPECT_FALSE(timeline().drag()) << "the preview goes once the session is shown";
    ASSERT_TRUE(editor());
    EXPECT_EQ(editor()->undoName(), "Move Region");
    editor()->perform(EditAction::undo);
    idle();
    EXPECT_EQ(storedClip(id)->start, QuarterNotes(4));
    EXPECT_EQ(editor()->redoName(), "Move Region");

    // Without snap the same 40 pixels count in full: 4 + 40 / 26 = 5.538462 at six decimals.
    defaults->setData("dawSnap", "off");
    drag(centre(id), centre(id) + QPointF(40, 0));
    EXPECT_EQ(storedClip(id)->start, QuarterNotes(5.538462));
}

TEST_F(RegionsTest, AMoveChangesLaneOnlyOverALaneOfTheSameKind) {
    // A second instrument lane below the audio lane: row 3.
    ops().addLane(DAWLaneKind::instrument);
    idle();
    const UUID id = clipsOn(stored(), lane(1).id)[0].id;
    place(id, 4, 4);
    const QPointF at = centre(id);
    // Only y changes, so the region keeps its start and the point `at` still hits it for the
    // second drag.
    drag(at, QPointF(at.x(), rowMiddle(0)));
    EXPECT_EQ(storedClip(id)->lane, lane(1).id) << "over the drummer row it keeps its lane";

    // Sent as single events instead of through drag(), so that the preview can be checked while
    // the button is still down.
    QTest::mousePress(&timeline(), Qt::LeftButton, {}, at.toPoint());
    QTest::mouseMove(&timeline(), (at + QPointF(0, 10)).toPoint());
    QTest::mouseMove(&timeline(), QPointF(at.x(), rowMiddle(3)).toPoint());
    ASSERT_TRUE(timeline().drag());
    ASSERT_TRUE(timeline().drag()->fields.lane) << timeline().height();
    // Row 3 starts at 24 + 183 = 207 and a region is drawn 8 pixels below the top of its row,
    // which gives 215.
    EXPECT_EQ(timeline().regionFrame(id)->top(), 24 + 3 * 61 + 8);
    savePicture(window.get(), "drag-across-lanes.png");
    QTest::mouseRelease(&timeline(), Qt::LeftButton, {}, QPointF(at.x(), rowMiddle(3)).toPoint());
    idle();
    EXPECT_EQ(storedClip(id)->lane, lane(3).id);
}

TEST_F(RegionsTest, TrimsStopAtTheTakesEndAndLoopsCountWholePasses) {
    const DAWClip audio = clipsOn(stored(), lane(2).id)[0];
    // One second at 120 BPM: 2 quarter notes of audio.
    ASSERT_EQ(audio.length, QuarterNotes(2));
    const QRectF frame = *timeline().regionFrame(audio.id);
    // The lower part of the right edge trims the region, while the upper part, used further down,
    // loops it.
    const QPointF edge(frame.right() - 3, frame.bottom() - 5);
    // 200 pixels would add over 7 quarter notes, but the take has only the 2 already shown, so the
    // length stays and no trim step is recorded.
    drag(edge, edge + QPointF(200, 0));
    EXPECT_EQ(storedClip(audio.id)->length, QuarterNotes(2));
    EXPECT_TRUE(steps().back() != "Trim Region");

    const UUID keys = clipsOn(stored(), lane(1).id)[0].id;
    place(keys, 0, 4);
    const QRectF region = *timeline().regionFrame(keys);
    const QPointF handle(region.right() - 3, region.top() + 5);
    // The region is 4 quarter notes long and its edge is pulled 3 further, to 7. That is 1.75
    // passes, which becomes 2 whole ones.
    drag(handle, handle + QPointF(3 * 26, 0));
    EXPECT_EQ(storedClip(keys)->loops, 2);
    EXPECT_EQ(steps().back(), "Loop Region");
}

TEST_F(RegionsTest, KeysSplitDuplicateAndDeleteAsOneStepEach) {
    const UUID id = clipsOn(stored(), lane(1).id)[0].id;
    click(centre(id));
    // The split falls at the playhead, so it has to lie inside the region.
    daw().transport().setStartAt(QuarterNotes(2));
    press(Qt::Key_S, Qt::ShiftModifier);
    EXPECT_EQ(clipsOn(stored(), lane(1).id).size(), 1u) << "S with Shift is not split";
    press(Qt::Key_S);
    EXPECT_EQ(clipsOn(stored(), lane(1).id).size(), 2u);
    EXPECT_EQ(steps().back(), "Split Region");
    // Two regions becoming three shows that the split leaves one part selected. The delete below
    // likewise takes just one, the copy that duplicating selected.
    press(Qt::Key_D, Qt::ControlModifier);
    EXPECT_EQ(clipsOn(stored(), lane(1).id).size(), 3u);
    EXPECT_EQ(steps().back(), "Duplicate Region");
    press(Qt::Key_Delete);
    EXPECT_EQ(clipsOn(stored(), lane(1).id).size(), 2u);
    EXPECT_EQ(steps().back(), "Delete Region");
}

TEST_F(RegionsTest, CutThenPasteBringsTheRegionsBackWithTheirContent) {
    const UUID drums = clipsOn(stored(), lane(0).id)[0].id;
    const UUID keys = clipsOn(stored(), lane(1).id)[0].id;
    const std::vector<PartNote> notes{PartNote(60, QuarterNotes(0), QuarterNotes(1), 90),
                                      PartNote(64, QuarterNotes(2), QuarterNotes(0.5), 70)};
    daw().editQueue().enqueue(
        [&] { return daw().editQueue().apply({DAWEdit::setNotes(keys, notes)}, "Notes"); });
    idle();
    // Counted after the notes are set and before the cut, so that the paste must bring back
    // exactly this number.
    const auto clipsBefore = stored().clips.size();
    click(centre(drums));
    click(centre(keys), Qt::ShiftModifier);
    ASSERT_EQ(daw().selected().size(), 2u);
    ASSERT_TRUE(editor());
    editor()->perform(EditAction::cut);
    idle();
    EXPECT_EQ(stored().clips.size(), clipsBefore - 2);
    // A cut has no step name of its own: in the undo stack it is a delete, with the regions kept
    // aside for the paste.
    EXPECT_EQ(steps().back(), "Delete Region");
    EXPECT_TRUE(ops().canPaste());
    daw().transport().setStartAt(QuarterNotes(16));
    editor()->perform(EditAction::paste);
    idle();
    const DAWSession after = stored();
    ASSERT_EQ(after.clips.size(), clipsBefore);
    EXPECT_EQ(steps().back(), "Paste");
    ASSERT_EQ(clipsOn(after, lane(0).id).size(), 1u);
    ASSERT_EQ(clipsOn(after, lane(1).id).size(), 1u);
    const DAWClip drummer = clipsOn(after, lane(0).id)[0], keyboard = clipsOn(after, lane(1).id)[0];
    EXPECT_EQ(drummer.start, QuarterNotes(16));
    EXPECT_EQ(keyboard.start, QuarterNotes(16));
    // Pasting makes new regions, so ids taken before the cut no longer find anything.
    EXPECT_NE(keyboard.id, keys);
    EXPECT_EQ(daw().selected(), (std::set<UUID>{drummer.id, keyboard.id}));
    // The notes came back in a file of the new region's own.
    Library lib = library();
    EXPECT_EQ(DAWLibraryFiles(lib, *daw().folder(), song).clipNotes(keyboard), notes);
    EXPECT_TRUE(fs::exists(dawFolder() / *daw().folder() / drummer.file));
}

TEST_F(RegionsTest, TheRegionMenuActsOnTheSelectionOrOnlyOnItsRegion) {
    const UUID a = clipsOn(stored(), lane(1).id)[0].id;
    place(a, 0, 4);
    // Regions made by a double click are 16 quarter notes long; starts at 8, 24 and later 40 leave
    // that much room, so each centre hits one region only.
    const UUID b = addRegion(1, 8), c = addRegion(1, 24);
    click(centre(a));
    click(centre(b), Qt::ShiftModifier);
    bool enabled = true;
    chooseRegionItem(centre(a), "Paste at Playhead", &enabled);
    savePicture(window.get(), "regions.png");
    // c is outside the selection of a and b, so the menu acts on c alone and both others stay. The
    // selection is empty afterwards, which shows that opening the menu there had replaced it.
    ASSERT_TRUE(chooseRegionItem(centre(c), "Delete"));
    EXPECT_EQ(clipsOn(stored(), lane(1).id).size(), 2u);
    EXPECT_FALSE(storedClip(c));
    EXPECT_TRUE(daw().selected().empty());

    const UUID d = addRegion(1, 40);
    click(centre(a));
    click(centre(b), Qt::ShiftModifier);
    click(centre(d), Qt::ShiftModifier);
    const auto stepsBefore = steps().size();
    // b is part of the selection this time, so all three regions are copied: 3 become 6 in a
    // single undo step, and the copies are then the selection.
    ASSERT_TRUE(chooseRegionItem(centre(b), "Duplicate"));
    EXPECT_EQ(clipsOn(stored(), lane(1).id).size(), 6u);
    EXPECT_EQ(steps().size(), stepsBefore + 1);
    EXPECT_EQ(steps().back(), "Duplicate Region");
    EXPECT_EQ(daw().selected().size(), 3u);
}

TEST_F(RegionsTest, ALabelShowsWholeWordsThenAnEllipsisOrNothingButNeverAFewLettersOfAWord) {
    // Regions from a sixteenth to a bar long on the instrument lane and the audio lane.
    const std::vector<double> lengths{0.25, 0.5, 1, 1.5, 2, 3, 4};
    std::vector<UUID> regions;
    for (const std::size_t row : {1u, 2u}) {
        const UUID first = clipsOn(stored(), lane(row).id)[0].id;
        for (std::size_t i = 0; i < lengths.size(); ++i) {
            if (i > 0) {
                // A copy of the first: the audio lane takes no new empty region.
                daw().setSelected({first});
                ops().duplicateSelected();
                idle();
            }
            const auto on = clipsOn(stored(), lane(row).id);
            // The newest clip is last in stored order, so back() is the copy just made, or the
            // lane's first clip when i is 0. Entries 0 to 6 end up on the instrument lane and 7 to
            // 13 on the audio lane.
            regions.push_back(on.back().id);
            // Starts 8 quarter notes apart leave a gap after the longest region, which is 4.
            place(regions.back(), 8.0 * static_cast<double>(i), lengths[i]);
        }
    }
    daw().setSelected({});
    idle();
    // Makes the timeline paint with the regions in their final places before its labels are asked
    // for.
    timeline().grab();
    savePicture(window.get(), "region-labels.png");

    // The width check below means something only if this is the font the labels are drawn in, so
    // the two have to change together.
    QFont font = timeline().font();
    font.setPointSizeF(10);
    font.setWeight(QFont::DemiBold);
    const QFontMetricsF metrics(font);
    const QString ellipsis = QStringLiteral("\u2026");
    const std::string_view sound = displayName(lane(1).sound);
    const QString soundName = QString::fromUtf8(sound.data(), static_cast<qsizetype>(sound.size()));
    for (std::size_t i = 0; i < regions.size(); ++i) {
        const QString name = i < lengths.size() ? soundName : QStringLiteral("Recording");
        const QString shown = timeline().labelDrawn(regions[i]);
        // 12 pixels of the frame are not for text. A sixteenth is about 6.5 pixels wide, which
        // makes the room negative; the bound is then 0 and the label has to be empty.
        const double room = timeline().regionFrame(regions[i])->width() - 12;
        SCOPED_TRACE(name.toStdString() + " in " + std::to_string(room) +
                     " points: " + shown.toStdString());
        EXPECT_LE(metrics.horizontalAdvance(shown), std::max(room, 0.0))
            << "shown whole, not cut at the edge";
        if (shown == name || shown.isEmpty()) continue;
        ASSERT_TRUE(shown.endsWith(ellipsis));
        const QString kept = shown.chopped(1);
        EXPECT_TRUE(name.startsWith(kept));
        EXPECT_FALSE(kept.isEmpty());
        // The character after the kept part must be a space: "Grand Piano" may become "Grand…", as
        // index 5 is the space, but not "Gra…". A name of one word, such as "Recording", can thus
        // only be whole or absent.
        EXPECT_EQ(name.at(kept.size()), u' ') << "a word cut to a few letters reads as another";
    }
    // Entry 5 is the region of 3 quarter notes, wide enough for the first word only; entry 6, of
    // 4, takes the whole name.
    EXPECT_EQ(timeline().labelDrawn(regions[lengths.size() - 2]),
              soundName.section(u' ', 0, 0) + ellipsis);
    EXPECT_EQ(timeline().labelDrawn(regions[lengths.size() - 1]), soundName);
    EXPECT_EQ(timeline().labelDrawn(regions.back()), QStringLiteral("Recording"));
}

TEST_F(RegionsTest, ThePictureOfASessionWithAMutedLaneAndASelectedRegion) {
    DAWLaneFields muted;
    muted.muted = true;
    daw().setLane(lane(0).id, muted, "Mute");
    idle();
    click(centre(clipsOn(stored(), lane(1).id)[0].id));
    savePicture(window.get(), "session.png");
    // The region menu, open over the region.
    QTimer::singleShot(0, [&] {
        if (auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget())) {
            // At least 900 by 520, so that a menu reaching past a small window is not cut off.
            QImage picture(window->size().expandedTo(QSize(900, 520)), QImage::Format_ARGB32);
            picture.fill(Qt::black);
            QPainter painter(&picture);
            window->render(&painter);
            // The menu is a window of its own and not part of what window->render() draws, so it
            // is painted on top at its place relative to the window.
            const QPoint at = window->mapFromGlobal(menu->pos());
            menu->render(&painter, at);
            painter.end();
            const auto folder = std::filesystem::path(CADRILLO_BINARY_DIR) / "pictures";
            picture.save(QString::fromStdString((folder / "region-menu.png").string()));
            menu->close();
        }
    });
    const QPointF at = centre(clipsOn(stored(), lane(1).id)[0].id);
    QContextMenuEvent event(QContextMenuEvent::Mouse, at.toPoint(),
                            timeline().mapToGlobal(at.toPoint()));
    QApplication::sendEvent(&timeline(), &event);
    EXPECT_TRUE(
        fs::exists(std::filesystem::path(CADRILLO_BINARY_DIR) / "pictures" / "region-menu.png"));
}

}  // namespace
}  // namespace cadrillo::testsupport
