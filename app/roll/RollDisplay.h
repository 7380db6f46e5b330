#pragma once

// The roll's display switches: velocity colours, note labels, key rows and the controller
// lane with its kind. Owned by the roll's controller and announced through its
// displayChanged; the first three are preferences, read once and written at every
// assignment. Main thread only.

#include <optional>
#include <string_view>

#include "core/model/ControllerEvent.h"

namespace cadrillo {

class RollController;
class UserDefaults;

class RollDisplay {
  public:
    static constexpr std::string_view colorByVelocityKey = "pianoRoll.colorByVelocity";
    static constexpr std::string_view noteLabelsKey = "pianoRoll.noteLabels";
    static constexpr std::string_view keyRowsKey = "pianoRoll.keyRows";

    // Reads its preferences from the settings and writes them back there.
    RollDisplay(RollController& controller, UserDefaults& defaults);
    RollDisplay(const RollDisplay&) = delete;
    RollDisplay& operator=(const RollDisplay&) = delete;

    bool colorByVelocity() const { return colorByVelocity_; }
    void setColorByVelocity(bool on);
    bool noteLabels() const { return noteLabels_; }
    void setNoteLabels(bool on);
    bool showKeyRows() const { return showKeyRows_; }
    void setShowKeyRows(bool on);
    bool showLane() const { return showLane_; }
    void setShowLane(bool on);
    void toggleLane();
    // None: the velocity lane.
    const std::optional<ControllerKind>& laneKind() const { return laneKind_; }
    void setLaneKind(std::optional<ControllerKind> kind);

  private:
    RollController& controller_;
    UserDefaults& defaults_;
    bool colorByVelocity_ = false;
    bool noteLabels_ = false;
    bool showKeyRows_ = true;
    bool showLane_ = false;
    std::optional<ControllerKind> laneKind_;
};

}  // namespace cadrillo
