#pragma once

// The pointer in the roll's note grid: the press, drag and release of every tool, the
// previews they show until the release commits once, the help tag, the hover and the
// pitches the solo tool holds. Owned by the roll's controller and announced through its
// gestureChanged and pointerChanged. Main thread only.

#include <Qt>

#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "app/roll/RollInteraction.h"
#include "app/roll/RollTool.h"
#include "core/editing/NoteEdit.h"
#include "core/editing/RollGeometry.h"
#include "core/editing/RollMetrics.h"
#include "core/model/ControllerEvent.h"
#include "core/model/PartNote.h"
#include "core/model/QuantizeSettings.h"

namespace cadrillo {

class RollController;
class RollHost;

class RollGesture {
  public:
    using Interaction = RollInteraction::Case;
    using Modifiers = Qt::KeyboardModifiers;
    struct HelpTag {
        std::string text;
        RollPoint at;
        friend bool operator==(const HelpTag&, const HelpTag&) = default;
    };
    // The time-handle span of the selected notes, in quarter notes.
    struct Span {
        double lower = 0;
        double upper = 0;
        friend bool operator==(const Span&, const Span&) = default;
    };

    explicit RollGesture(RollController& controller);
    RollGesture(const RollGesture&) = delete;
    RollGesture& operator=(const RollGesture&) = delete;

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
    const std::optional<Interaction>& interaction() const { return interaction_; }
    void setInteraction(std::optional<Interaction> interaction);
    const std::set<std::uint8_t>& soloing() const { return soloing_; }
    void setSoloing(std::set<std::uint8_t> pitches);
    const std::optional<HelpTag>& helpTag() const { return helpTag_; }
    void setHelpTag(std::optional<HelpTag> tag);
    const std::optional<RollPoint>& hover() const { return hover_; }
    void setHoverPoint(std::optional<RollPoint> point);
    const std::optional<RollMetrics::Zone>& hoverZone() const { return hoverZone_; }
    void setHoverZone(std::optional<RollMetrics::Zone> zone);

    // The pointer over the grid (none: it left), and the zone of the note under it.
    void setHover(std::optional<RollPoint> point);
    // The note and grid position under the pointer; empty without one.
    std::string hoverReadout() const;

    // The press in the grid's content coordinates; once per gesture, before any drag.
    void pointerDown(Modifiers modifiers, RollPoint point);
    // Only movements at least 2 points from the press reach here.
    void pointerDragged(Modifiers modifiers, RollPoint point);
    // Once per gesture, dragged or not.
    void pointerUp(RollPoint point);
    // Drops the gesture without committing; what the press set stays.
    void cancelInteraction();
    void endInteraction();
    // None unless time handles show; the shown notes' selected span.
    std::optional<Span> timeHandleSpan() const;
    // The tool a press with these modifiers uses.
    RollTool toolInEffect(Modifiers modifiers) const;
    // Makes the held pitches those of the unmuted notes sounding at the pointer's time.
    void updateSolo(RollPoint point);
    void stopSoloing();
    // The note under the point and the zone hit, as the hit test finds it; for the mouse a
    // point just outside a note's end or start in its row takes that edge too, so an edge
    // can be grabbed from either side.
    static std::optional<RollMetrics::Hit> grab(const RollMetrics& metrics,
                                                const std::vector<PartNote>& notes, bool touch,
                                                RollPoint point);
    // The result with the notes that have no equal partner in `before` selected.
    static NoteEdit addedNotesEdit(const std::vector<PartNote>& result,
                                   const std::vector<PartNote>& before);

  private:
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
    // x in quarter notes, held to the roll's length.
    double quarterAt(double x) const;
    int rowPitch(double y) const;
    std::optional<QuantizeSettings> sweepSettings() const;

    RollController& controller_;
    RollHost& host_;
    std::optional<NoteEdit> preview_;
    std::optional<std::vector<ControllerEvent>> lanePreview_;
    std::vector<PartNote> ghosts_;
    std::optional<RollRect> marquee_;
    std::optional<RollRect> zoomBox_;
    std::optional<Interaction> interaction_;
    std::set<std::uint8_t> soloing_;
    std::optional<HelpTag> helpTag_;
    std::optional<RollPoint> hover_;
    std::optional<RollMetrics::Zone> hoverZone_;
};

}  // namespace cadrillo
