#pragma once

// The editing model of one piano roll: its host, its tools and its commands, with
// companions for the zoom and scroll, the grid, the display switches, the open menus and
// the toast, the sounding and following, and the pointer's gestures. Every view of the
// roll reads it and every action goes through it; notes are read and changed only through
// the host. The controller announces what its companions change. Main thread only.
//
// An assignment stores the value always and announces it only when it differs, except
// zoomBeforeFit, helpTag and interaction, which always announce. The seven display and
// tool preferences are read once, when the controller is made, and written at every
// assignment, equal or not.

#include <QObject>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/base/AppClock.h"
#include "app/roll/RollAudition.h"
#include "app/roll/RollCommand.h"
#include "app/roll/RollDisplay.h"
#include "app/roll/RollGesture.h"
#include "app/roll/RollHost.h"
#include "app/roll/RollMenus.h"
#include "app/roll/RollModes.h"
#include "app/roll/RollSnap.h"
#include "app/roll/RollTool.h"
#include "app/roll/RollZoom.h"
#include "core/editing/NoteTiming.h"
#include "core/editing/NoteVelocity.h"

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

    static constexpr std::string_view leftToolKey = "pianoRoll.leftTool";
    static constexpr std::string_view commandToolKey = "pianoRoll.commandTool";
    static constexpr std::string_view limitDraggingKey = "pianoRoll.limitDragging";

    RollController(RollHost& host, UserDefaults& defaults, AppClock& clock, bool touch,
                   QObject* parent = nullptr);
    ~RollController() override;

    RollHost& host() const { return host_; }
    bool touch() const { return touch_; }

    // ---- Companions ----

    RollZoom& zoom() const { return *zoom_; }
    RollSnap& snap() const { return *snap_; }
    RollDisplay& display() const { return *display_; }
    RollMenus& menus() const { return *menus_; }
    RollAudition& audition() const { return *audition_; }
    RollGesture& gesture() const { return *gesture_; }

    // ---- Tools ----

    bool editable() const { return editable_; }
    void setEditable(bool on);
    RollTool tool() const { return tool_; }
    void setTool(RollTool tool);
    RollTool commandTool() const { return commandTool_; }
    void setCommandTool(RollTool tool);
    // Read at each use, as the Settings window may change it at any time.
    bool limitDragging() const;

    // ---- Commands ----

    void perform(const RollCommand& command);
    // Hands the edit to the host under the undo name, unless the roll is read only, then
    // announces editCommitted.
    void commit(NoteEdit edit, const std::string& name);
    // While the host takes a commit: what it announces meanwhile is news of one edit.
    bool committing() const { return committing_ > 0; }
    // A command of the case with the word as its whole-number payload, or without payload;
    // nothing for a case whose payload a word cannot give.
    void runMenuCommand(std::int64_t word, RollCommand::Case kind);
    // The command the key stands for, or none; Escape closes an open tool menu, and none.
    std::optional<RollCommand> handleKey(const RollKeyPress& press);
    static std::string noteCountText(std::int64_t count);
    static std::string timingTitle(const NoteTiming::Transform& transform);
    static std::string velocityTitle(const NoteVelocity::Transform& transform);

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
    // The host has taken a commit and announced all it changed, so a view that shows the
    // notes and the selection together may read them once.
    void editCommitted();

  private:
    struct Inputs;
    struct EditCommands;

    void reportDropped(const NoteEdit& edit);
    bool performEdit(const RollCommand& command, const Inputs& in);
    bool performSelection(const RollCommand& command, const Inputs& in);
    bool performView(const RollCommand& command, const Inputs& in);
    bool performSettings(const RollCommand& command, const Inputs& in);

    RollHost& host_;
    UserDefaults& defaults_;
    const bool touch_;

    bool editable_ = true;
    int committing_ = 0;
    RollTool tool_ = RollTool::pointer;
    RollTool commandTool_ = RollTool::pencil;
    const std::unique_ptr<RollZoom> zoom_;
    const std::unique_ptr<RollSnap> snap_;
    const std::unique_ptr<RollDisplay> display_;
    const std::unique_ptr<RollMenus> menus_;
    const std::unique_ptr<RollAudition> audition_;
    const std::unique_ptr<RollGesture> gesture_;
};

}  // namespace cadrillo
