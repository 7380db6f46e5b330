#pragma once

// The editing model of one piano roll: its host, tools, snap and nudge, zoom and visible
// area, cycle range, lane, display switches, the previews of a running pointer gesture,
// open menus and the toast. Every view of the roll reads it and every action goes through
// it; notes are read and changed only through the host. Main thread only.
//
// An assignment stores the value always and announces it only when it differs, except
// zoomBeforeFit, helpTag and interaction, which always announce. The seven display and
// tool preferences are read once, when the controller is made, and written at every
// assignment, equal or not.

#include <QObject>

#include <cstdint>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "app/base/AppClock.h"
#include "app/roll/RollCommand.h"
#include "app/roll/RollHost.h"
#include "app/roll/RollInteraction.h"
#include "app/roll/RollTool.h"
#include "core/editing/BrushPattern.h"
#include "core/editing/GridPosition.h"
#include "core/editing/NoteEdit.h"
#include "core/editing/RollGeometry.h"
#include "core/editing/RollMetrics.h"
#include "core/editing/Scale.h"
#include "core/model/ControllerEvent.h"
#include "core/model/QuantizeGrid.h"

namespace cadrillo {

class UserDefaults;
struct RollKeyPress;

// The Mac's modifier keys under Qt's names: Command is Ctrl, Option is Alt, Control is Meta.
namespace RollKeys {
inline bool shift(Qt::KeyboardModifiers m) {
    return m.testFlag(Qt::ShiftModifier);
}
inline bool option(Qt::KeyboardModifiers m) {
    return m.testFlag(Qt::AltModifier);
}
inline bool control(Qt::KeyboardModifiers m) {
    return m.testFlag(Qt::MetaModifier);
}
inline bool command(Qt::KeyboardModifiers m) {
    return m.testFlag(Qt::ControlModifier);
}
}  // namespace RollKeys

class RollController : public QObject {
    Q_OBJECT

  public:
    using SnapMode = RollSnapMode;
    using NudgeValue = RollNudgeValue;

    // The zoom and scroll a fit or a zoom box replaced, for the next fit to return to.
    struct SavedZoom {
        double quarterWidth = 0;
        double rowHeight = 0;
        RollPoint origin;
        friend bool operator==(const SavedZoom&, const SavedZoom&) = default;
    };
    struct CycleRange {
        double lower = 0;
        double upper = 0;
        friend bool operator==(const CycleRange&, const CycleRange&) = default;
    };
    struct HelpTag {
        std::string text;
        RollPoint at;
        friend bool operator==(const HelpTag&, const HelpTag&) = default;
    };
    using Interaction = RollInteraction::Case;
    // The time-handle span of the selected notes, in quarter notes.
    struct Span {
        double lower = 0;
        double upper = 0;
        friend bool operator==(const Span&, const Span&) = default;
    };
    using Modifiers = Qt::KeyboardModifiers;

    static constexpr std::string_view leftToolKey = "pianoRoll.leftTool";
    static constexpr std::string_view commandToolKey = "pianoRoll.commandTool";
    static constexpr std::string_view midiOutKey = "pianoRoll.midiOut";
    static constexpr std::string_view relativeSnapKey = "pianoRoll.relativeSnap";
    static constexpr std::string_view colorByVelocityKey = "pianoRoll.colorByVelocity";
    static constexpr std::string_view noteLabelsKey = "pianoRoll.noteLabels";
    static constexpr std::string_view keyRowsKey = "pianoRoll.keyRows";
    static constexpr std::string_view limitDraggingKey = "pianoRoll.limitDragging";

    static constexpr double toastSeconds = 2.2;

    RollController(RollHost& host, UserDefaults& defaults, AppClock& clock, bool touch,
                   QObject* parent = nullptr);
    ~RollController() override;

    RollHost& host() const { return host_; }
    bool touch() const { return touch_; }

    // ---- Fields ----

    bool editable() const { return editable_; }
    void setEditable(bool on);
    RollTool tool() const { return tool_; }
    void setTool(RollTool tool);
    RollTool commandTool() const { return commandTool_; }
    void setCommandTool(RollTool tool);
    bool midiOut() const { return midiOut_; }
    void setMidiOut(bool on);
    double step() const { return step_; }
    void setStep(double step);
    bool snapOn() const { return snapOn_; }
    void setSnapOn(bool on);
    NudgeValue nudgeValue() const { return nudgeValue_; }
    void setNudgeValue(NudgeValue value);
    bool follow() const { return follow_; }
    void setFollow(bool on);
    double quarterWidth() const { return quarterWidth_; }
    void setQuarterWidth(double width);
    double rowHeight() const { return rowHeight_; }
    void setRowHeight(double height);
    const std::optional<SavedZoom>& zoomBeforeFit() const { return zoomBeforeFit_; }
    void setZoomBeforeFit(std::optional<SavedZoom> zoom);
    bool userZoomed() const { return userZoomed_; }
    void setUserZoomed(bool on);
    const std::optional<CycleRange>& cycle() const { return cycle_; }
    void setCycle(std::optional<CycleRange> cycle);
    bool timeHandles() const { return timeHandles_; }
    void setTimeHandles(bool on);
    bool relativeSnap() const { return relativeSnap_; }
    void setRelativeSnap(bool on);
    const std::optional<BrushPattern>& brushPattern() const { return brushPattern_; }
    void setBrushPattern(std::optional<BrushPattern> pattern);
    bool fineNextDrag() const { return fineNextDrag_; }
    void setFineNextDrag(bool on);
    bool colorByVelocity() const { return colorByVelocity_; }
    void setColorByVelocity(bool on);
    bool noteLabels() const { return noteLabels_; }
    void setNoteLabels(bool on);
    bool showKeyRows() const { return showKeyRows_; }
    void setShowKeyRows(bool on);
    bool showLane() const { return showLane_; }
    void setShowLane(bool on);
    bool collapse() const { return collapse_; }
    void setCollapse(bool on);
    // None: the velocity lane.
    const std::optional<ControllerKind>& laneKind() const { return laneKind_; }
    void setLaneKind(std::optional<ControllerKind> kind);
    bool snapToScale() const { return snapToScale_; }
    void setSnapToScale(bool on);
    const std::optional<Scale>& chosenScale() const { return chosenScale_; }
    void setChosenScale(std::optional<Scale> scale);
    const RollRect& viewport() const { return viewport_; }
    void setViewport(const RollRect& rect);
    const std::optional<RollPoint>& scrollRequest() const { return scrollRequest_; }
    void setScrollRequest(std::optional<RollPoint> point);
    const std::optional<NoteEdit>& preview() const { return preview_; }
    void setPreview(std::optional<NoteEdit> edit);
    const std::optional<std::vector<ControllerEvent>>& lanePreview() const { return lanePreview_; }
    void setLanePreview(std::optional<std::vector<ControllerEvent>> events);
    const std::vector<PartNote>& ghosts() const { return ghosts_; }
    void setGhosts(std::vector<PartNote> notes);
    const std::optional<RollRect>& marquee() const { return marquee_; }
    void setMarquee(std::optional<RollRect> rect);
    const std::optional<RollRect>& zoomBox() const { return zoomBox_; }
    void setZoomBox(std::optional<RollRect> rect);
    const std::optional<HelpTag>& helpTag() const { return helpTag_; }
    void setHelpTag(std::optional<HelpTag> tag);
    const std::optional<RollPoint>& hover() const { return hover_; }
    void setHoverPoint(std::optional<RollPoint> point);
    const std::optional<RollMetrics::Zone>& hoverZone() const { return hoverZone_; }
    void setHoverZone(std::optional<RollMetrics::Zone> zone);
    const std::optional<std::string>& toast() const { return toast_; }
    void setToast(std::optional<std::string> text);
    const std::optional<RollPoint>& toolMenuAt() const { return toolMenuAt_; }
    void setToolMenuAt(std::optional<RollPoint> point);
    const std::optional<RollPoint>& shortcutMenuAt() const { return shortcutMenuAt_; }
    void setShortcutMenuAt(std::optional<RollPoint> point);
    bool shortcutOnNote() const { return shortcutOnNote_; }
    void setShortcutOnNote(bool on);
    bool askingRepeat() const { return askingRepeat_; }
    void setAskingRepeat(bool on);
    bool showingHistory() const { return showingHistory_; }
    void setShowingHistory(bool on);
    bool showingInspector() const { return showingInspector_; }
    void setShowingInspector(bool on);
    const std::optional<Interaction>& interaction() const { return interaction_; }
    void setInteraction(std::optional<Interaction> interaction);
    const std::set<std::uint8_t>& soloing() const { return soloing_; }
    void setSoloing(std::set<std::uint8_t> pitches);
    const std::shared_ptr<AppClock::Timer>& toastTask() const { return toastTask_; }
    SnapMode snapMode() const { return snapMode_; }
    void setSnapMode(SnapMode mode);

    // Read at each use, as the Settings window may change it at any time.
    bool limitDragging() const;

    // ---- Snapping, geometry, keys ----

    // The grid step in quarter notes; 0 with snapping off.
    double snapStep() const;
    // Computed anew on every call.
    RollMetrics metrics() const;
    GridPosition gridPosition() const;
    // The quantize grid of `step`; the sixteenth when none matches.
    QuantizeGrid stepGrid() const;
    BrushPattern effectiveBrushPattern() const;
    // The song's key as a scale: major, or natural minor.
    std::optional<Scale> songKey() const;
    int scalePitch(int pitch) const;
    // The note and grid position under the pointer; empty without one.
    std::string hoverReadout() const;

    // ---- View actions ----

    void zoomHorizontally(double factor, double anchorX);
    void zoomVertically(double factor, double anchorY);
    void zoomToBox(const RollRect& box);
    // Fits the selected notes (or all), or returns to the zoom before the last fit.
    void zoomToFit(bool selectionOnly);
    void scrollBy(double dx, double dy);
    // Centres the rectangle when it is not wholly visible.
    void reveal(const RollRect& rect);
    RollRect frameOfNotes(const NoteSelection& indices) const;
    RollPoint viewportCenter() const;
    // The pointer over the grid (none: it left), and the zone of the note under it.
    void setHover(std::optional<RollPoint> point);
    // The newest message replaces the one shown, each for toastSeconds on the app clock.
    void showToast(const std::string& text);
    // Sounds up to six selected notes, lowest indices first, when MIDI Out is on.
    void auditionSelection();
    double nudgeAmount() const;
    void toggleLane();
    static std::string noteCountText(std::int64_t count);
    static std::string timingTitle(const NoteTiming::Transform& transform);
    static std::string velocityTitle(const NoteVelocity::Transform& transform);

    // ---- Automatic zoom and scrolling ----

    // Widens a roll the user has not zoomed so that the material fills the view.
    void widenToFit();
    // Where a roll starts scrolled: the first dense run of notes, its middle pitch centred.
    RollPoint notesScrollPoint() const;
    // Keeps the play position in view while following.
    void followPlayhead();

    // ---- Pointer gestures ----

    // The press in the grid's content coordinates; once per gesture, before any drag.
    void pointerDown(Modifiers modifiers, RollPoint point);
    // Only movements at least 2 points from the press reach here.
    void pointerDragged(Modifiers modifiers, RollPoint point);
    // Once per gesture, dragged or not.
    void pointerUp(RollPoint point);
    // Drops the gesture without committing; what the press set stays.
    void cancelInteraction();
    void endInteraction();
    // The tool a press with these modifiers uses.
    RollTool toolInEffect(Modifiers modifiers) const;
    // The grid of a drag in quarter notes; 0 is free.
    double dragGrid(Modifiers modifiers) const;
    // None unless time handles show; the shown notes' selected span.
    std::optional<Span> timeHandleSpan() const;
    // Makes the held pitches those of the unmuted notes sounding at the pointer's time.
    void updateSolo(RollPoint point);
    void stopSoloing();
    // The result with the notes that have no equal partner in `before` selected.
    static NoteEdit addedNotesEdit(const std::vector<PartNote>& result,
                                   const std::vector<PartNote>& before);

    // ---- Commands ----

    void perform(const RollCommand& command);
    // A command of the case with the word as its whole-number payload, or without payload;
    // nothing for a case whose payload a word cannot give.
    void runMenuCommand(std::int64_t word, RollCommand::Case kind);
    // The command the key stands for, or none; Escape closes an open tool menu, and none.
    std::optional<RollCommand> handleKey(const RollKeyPress& press);

  signals:
    void editableChanged();
    // tool, commandTool, midiOut
    void toolsChanged();
    // step, snapOn, snapMode, nudgeValue, relativeSnap, fineNextDrag, timeHandles, cycle
    void gridChanged();
    // quarterWidth, rowHeight, zoomBeforeFit, userZoomed, collapse: the geometry
    void zoomChanged();
    // viewport, scrollRequest, follow
    void scrollChanged();
    // colorByVelocity, noteLabels, showKeyRows, showLane, laneKind, snapToScale,
    // chosenScale, brushPattern
    void displayChanged();
    // preview, lanePreview, ghosts, marquee, zoomBox, interaction, soloing
    void gestureChanged();
    // helpTag, hover, hoverZone
    void pointerChanged();
    void toastChanged();
    // toolMenuAt, shortcutMenuAt, shortcutOnNote, askingRepeat, showingHistory,
    // showingInspector
    void menusChanged();

  private:
    struct Inputs;
    // What a press read of the roll and the host.
    struct Press {
        Modifiers modifiers;
        RollPoint point;
        RollMetrics metrics;
        std::vector<PartNote> notes;
        NoteSelection selection;
        std::optional<RollMetrics::Hit> hit;
    };
    void pressNote(const Press& press, RollTool tool, std::size_t index, RollMetrics::Zone zone);
    void pressTool(const Press& press, RollTool tool);
    void dragMove(const RollInteraction::Move& move, Modifiers modifiers, RollPoint point,
                  double grid);
    void dragResize(const RollInteraction::Resize& resize, Modifiers modifiers, RollPoint point,
                    double grid);
    void dragMarquee(const RollInteraction::Marquee& marquee, RollPoint point);
    void dragStretch(const RollInteraction::Stretch& stretch, RollPoint point, double grid);
    // The tools' own drags and releases; false for the gestures of the selection tools.
    bool dragTool(Interaction& interaction, Modifiers modifiers, RollPoint point, double grid);
    bool releaseTool(const Interaction& interaction, RollPoint point);
    void sound(int pitch);
    // x in quarter notes, held to the roll's length.
    double quarterAt(double x) const;
    int rowPitch(double y) const;
    std::optional<QuantizeSettings> sweepSettings() const;
    void writeBool(std::string_view key, bool value);
    void commit(const NoteEdit& edit, const std::string& name);
    void reportDropped(const NoteEdit& edit);
    bool performEdit(const RollCommand& command, const Inputs& in);
    bool performSelection(const RollCommand& command, const Inputs& in);
    bool performView(const RollCommand& command, const Inputs& in);
    bool performSettings(const RollCommand& command, const Inputs& in);
    // The roll's geometry with the given zoom.
    RollMetrics metricsWith(double quarterWidth, double rowHeight) const;
    int rowOf(const RollMetrics& metrics, int pitch) const;

    RollHost& host_;
    UserDefaults& defaults_;
    AppClock& clock_;
    const bool touch_;

    bool editable_ = true;
    RollTool tool_ = RollTool::pointer;
    RollTool commandTool_ = RollTool::pencil;
    bool midiOut_ = true;
    double step_ = 0.25;
    bool snapOn_ = true;
    NudgeValue nudgeValue_ = NudgeValue::division;
    bool follow_ = false;
    double quarterWidth_ = 36;
    double rowHeight_ = 13;
    std::optional<SavedZoom> zoomBeforeFit_;
    bool userZoomed_ = false;
    std::optional<CycleRange> cycle_;
    bool timeHandles_ = false;
    bool relativeSnap_ = false;
    std::optional<BrushPattern> brushPattern_;
    bool fineNextDrag_ = false;
    bool colorByVelocity_ = false;
    bool noteLabels_ = false;
    bool showKeyRows_ = true;
    bool showLane_ = false;
    bool collapse_ = false;
    std::optional<ControllerKind> laneKind_;
    bool snapToScale_ = false;
    std::optional<Scale> chosenScale_;
    RollRect viewport_{0, 0, 600, 300};
    std::optional<RollPoint> scrollRequest_;
    std::optional<NoteEdit> preview_;
    std::optional<std::vector<ControllerEvent>> lanePreview_;
    std::vector<PartNote> ghosts_;
    std::optional<RollRect> marquee_;
    std::optional<RollRect> zoomBox_;
    std::optional<HelpTag> helpTag_;
    std::optional<RollPoint> hover_;
    std::optional<RollMetrics::Zone> hoverZone_;
    std::optional<std::string> toast_;
    std::optional<RollPoint> toolMenuAt_;
    std::optional<RollPoint> shortcutMenuAt_;
    bool shortcutOnNote_ = false;
    bool askingRepeat_ = false;
    bool showingHistory_ = false;
    bool showingInspector_ = false;
    std::optional<Interaction> interaction_;
    std::set<std::uint8_t> soloing_;
    std::shared_ptr<AppClock::Timer> toastTask_;
    SnapMode snapMode_ = SnapMode::division;
};

}  // namespace cadrillo
