#pragma once

// The roll's grid: the step and how snapping finds it, the nudge, relative snapping, the
// next fine drag, the time handles, the cycle range, snapping to a scale and the brush
// pattern, with what they compute. Owned by the roll's controller and announced through
// its gridChanged (the scale and the brush through displayChanged). Main thread only.

#include <optional>
#include <string_view>

#include <Qt>

#include "app/roll/RollModes.h"
#include "core/editing/BrushPattern.h"
#include "core/editing/GridPosition.h"
#include "core/editing/Scale.h"
#include "core/model/QuantizeGrid.h"

namespace cadrillo {

class RollController;
class UserDefaults;
class RollHost;

class RollSnap {
  public:
    struct CycleRange {
        double lower = 0;
        double upper = 0;
        friend bool operator==(const CycleRange&, const CycleRange&) = default;
    };

    static constexpr std::string_view relativeSnapKey = "pianoRoll.relativeSnap";

    // Reads its preferences from the settings and writes them back there.
    RollSnap(RollController& controller, UserDefaults& defaults);
    RollSnap(const RollSnap&) = delete;
    RollSnap& operator=(const RollSnap&) = delete;

    double step() const { return step_; }
    void setStep(double step);
    bool snapOn() const { return snapOn_; }
    void setSnapOn(bool on);
    RollSnapMode snapMode() const { return snapMode_; }
    void setSnapMode(RollSnapMode mode);
    RollNudgeValue nudgeValue() const { return nudgeValue_; }
    void setNudgeValue(RollNudgeValue value);
    bool relativeSnap() const { return relativeSnap_; }
    void setRelativeSnap(bool on);
    bool fineNextDrag() const { return fineNextDrag_; }
    void setFineNextDrag(bool on);
    bool timeHandles() const { return timeHandles_; }
    void setTimeHandles(bool on);
    const std::optional<CycleRange>& cycle() const { return cycle_; }
    void setCycle(std::optional<CycleRange> cycle);
    bool snapToScale() const { return snapToScale_; }
    void setSnapToScale(bool on);
    const std::optional<Scale>& chosenScale() const { return chosenScale_; }
    void setChosenScale(std::optional<Scale> scale);
    const std::optional<BrushPattern>& brushPattern() const { return brushPattern_; }
    void setBrushPattern(std::optional<BrushPattern> pattern);

    // The grid step in quarter notes; 0 with snapping off.
    double snapStep() const;
    GridPosition gridPosition() const;
    // The quantize grid of `step`; the sixteenth when none matches.
    QuantizeGrid stepGrid() const;
    BrushPattern effectiveBrushPattern() const;
    // The song's key as a scale: major, or natural minor.
    std::optional<Scale> songKey() const;
    int scalePitch(int pitch) const;
    double nudgeAmount() const;
    // The grid of a drag in quarter notes; 0 is free.
    double dragGrid(Qt::KeyboardModifiers modifiers) const;

  private:
    RollController& controller_;
    UserDefaults& defaults_;
    RollHost& host_;
    double step_ = 0.25;
    bool snapOn_ = true;
    RollSnapMode snapMode_ = RollSnapMode::division;
    RollNudgeValue nudgeValue_ = RollNudgeValue::division;
    bool relativeSnap_ = false;
    bool fineNextDrag_ = false;
    bool timeHandles_ = false;
    std::optional<CycleRange> cycle_;
    bool snapToScale_ = false;
    std::optional<Scale> chosenScale_;
    std::optional<BrushPattern> brushPattern_;
};

}  // namespace cadrillo
