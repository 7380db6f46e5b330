// The grid's step, the nudge, the scale a pitch snaps to, the brush and the time handles.

#include <algorithm>
#include <cmath>

#include "app/roll/RollController.h"
#include "app/roll/RollFields.h"
#include "core/theory/MusicalKey.h"

namespace cadrillo {

using namespace RollFields;

// Holds the snapping settings and derives from them the step, nudge distance, brush pattern and
// pitch that editing uses. Setters signal through the controller when assign reports a change:
// gridChanged for timing, displayChanged for the brush and scale. The derived values are not
// cached; each call reads the current meter, zoom, key and part settings. A snap step of 0 stands
// for no snapping throughout.
RollSnap::RollSnap(RollController& controller, UserDefaults& defaults)
    : controller_(controller),
      defaults_(defaults),
      host_(controller.host()),
      relativeSnap_(storedBool(defaults, relativeSnapKey).value_or(false)) {}

void RollSnap::setStep(double step) {
    if (assign(step_, step)) emit controller_.gridChanged();
}

void RollSnap::setSnapOn(bool on) {
    if (assign(snapOn_, on)) emit controller_.gridChanged();
}

void RollSnap::setNudgeValue(RollNudgeValue value) {
    if (assign(nudgeValue_, value)) emit controller_.gridChanged();
}

void RollSnap::setCycle(std::optional<CycleRange> cycle) {
    if (assign(cycle_, cycle)) emit controller_.gridChanged();
}

void RollSnap::setTimeHandles(bool on) {
    if (assign(timeHandles_, on)) emit controller_.gridChanged();
}

void RollSnap::setRelativeSnap(bool on) {
    // Written on every call, changed or not, under the key the constructor reads back.
    storeBool(defaults_, relativeSnapKey, on);
    if (assign(relativeSnap_, on)) emit controller_.gridChanged();
}

void RollSnap::setBrushPattern(std::optional<BrushPattern> pattern) {
    if (assign(brushPattern_, std::move(pattern))) emit controller_.displayChanged();
}

void RollSnap::setFineNextDrag(bool on) {
    if (assign(fineNextDrag_, on)) emit controller_.gridChanged();
}

void RollSnap::setSnapToScale(bool on) {
    if (assign(snapToScale_, on)) emit controller_.displayChanged();
}

void RollSnap::setChosenScale(std::optional<Scale> scale) {
    if (assign(chosenScale_, scale)) emit controller_.displayChanged();
}

void RollSnap::setSnapMode(RollSnapMode mode) {
    if (assign(snapMode_, mode)) emit controller_.gridChanged();
}

double RollSnap::snapStep() const {
    if (!snapOn_) return 0;
    const TimeSignature meter = host_.timeSignature();
    switch (snapMode_) {
        case RollSnapMode::smart: {
            static constexpr double minimumWidth = 12;
            // Candidates are tried in this order and the first at least 12 wide on screen wins.
            // With a quarter 40 wide, 1/4 is 10 and too narrow, so 1/2, at 20, is used. Zoomed out
            // too far for any, the bar is taken.
            for (const double candidate :
                 {1.0 / 16, 1.0 / 8, 1.0 / 4, 1.0 / 2, beatLength(meter), barLength(meter)}) {
                if (candidate * controller_.zoom().quarterWidth() >= minimumWidth) return candidate;
            }
            return barLength(meter);
        }
        case RollSnapMode::bar:
            return barLength(meter);
        case RollSnapMode::beat:
            return beatLength(meter);
        case RollSnapMode::division:
            return step_;
        case RollSnapMode::ticks:
            return 1.0 / noteTicksPerQuarter;
    }
    return step_;
}

GridPosition RollSnap::gridPosition() const {
    // Labels need a positive step even when none is set, so 0.25 steps in.
    return GridPosition(host_.timeSignature(), QuarterNotes(step_ > 0 ? step_ : 0.25));
}

QuantizeGrid RollSnap::stepGrid() const {
    for (const QuantizeGrid& grid : QuantizeGrid::allCases()) {
        // A swung grid could match the step in length, but the step carries no swing, so only
        // straight grids qualify. Sixteenths are the answer when none matches.
        if (grid.swingPercent()) continue;
        if (std::abs(grid.step().value() - step_) < 1e-9) return grid;
    }
    return QuantizeGrid{QuantizeGrid::Kind::sixteenth};
}

// A chosen pattern comes first. Otherwise the note length is the part's quantize grid, 0.25 if its
// settings have no grid, or the step grid if it has no settings.
BrushPattern RollSnap::effectiveBrushPattern() const {
    if (brushPattern_) return *brushPattern_;
    double length = stepGrid().step().value();
    if (const auto settings = host_.partSettings().quantizeSettings())
        length = settings->grid ? settings->grid->step().value() : 0.25;
    return BrushPattern::single(QuarterNotes(length), host_.defaultNote().velocity);
}

// A missing or unparseable key gives nothing, and scalePitch then leaves pitches alone.
std::optional<Scale> RollSnap::songKey() const {
    const auto text = host_.songKey();
    if (!text) return std::nullopt;
    const auto key = MusicalKey::parse(*text);
    if (!key) return std::nullopt;
    return Scale{key->tonic, key->mode == MusicalKey::Mode::major ? Scale::Kind::major
                                                                  : Scale::Kind::naturalMinor};
}

int RollSnap::scalePitch(int pitch) const {
    if (!snapToScale_) return pitch;
    const std::optional<Scale> scale = chosenScale_ ? chosenScale_ : songKey();
    if (!scale) return pitch;
    if (pitch <= 127 && scale->contains(pitch)) return pitch;
    // Searches outwards, trying the higher pitch first at each distance: in C major, 61 becomes 62
    // although 60 is as near. Candidates stay within 0 to 127.
    for (int d = 1; d <= 6; ++d) {
        if (pitch + d <= 127 && scale->contains(pitch + d)) return pitch + d;
        if (pitch - d >= 0 && scale->contains(pitch - d)) return pitch - d;
    }
    return pitch;
}

double RollSnap::nudgeAmount() const {
    const TimeSignature meter = host_.timeSignature();
    switch (nudgeValue_) {
        case RollNudgeValue::bar:
            // Works from the nudge setting, not from snapOn_, so nudging keeps its distance while
            // snapping is off.
            return static_cast<double>(meter.beats) * beatLength(meter);
        case RollNudgeValue::beat:
            return beatLength(meter);
        case RollNudgeValue::division:
            return step_ > 0 ? step_ : 0.25;
        case RollNudgeValue::tick:
            return 1.0 / noteTicksPerQuarter;
    }
    return 0.25;
}

double RollSnap::dragGrid(Qt::KeyboardModifiers modifiers) const {
    if (fineNextDrag_) return 0;
    if (!RollKeys::control(modifiers)) return snapStep();
    if (RollKeys::shift(modifiers)) return 1.0 / noteTicksPerQuarter;
    // With snapping off the first term is 0, and the minimum length keeps Control from meaning no
    // grid.
    return std::max(snapStep() * 0.25, NoteEditing::minimumLength.value());
}

}  // namespace cadrillo
