// The display switches and the preferences among them.

#include "app/roll/RollController.h"
#include "app/roll/RollFields.h"

namespace cadrillo {

using namespace RollFields;

// An absent or unreadable preference leaves colours and labels off but key rows on. The lane
// switches are not read here: each new controller starts with the lane hidden and no lane kind.
RollDisplay::RollDisplay(RollController& controller, UserDefaults& defaults)
    : controller_(controller),
      defaults_(defaults),
      colorByVelocity_(storedBool(defaults, colorByVelocityKey).value_or(false)),
      noteLabels_(storedBool(defaults, noteLabelsKey).value_or(false)),
      showKeyRows_(storedBool(defaults, keyRowsKey).value_or(true)) {}

void RollDisplay::setColorByVelocity(bool on) {
    storeBool(defaults_, colorByVelocityKey, on);
    if (assign(colorByVelocity_, on)) emit controller_.displayChanged();
}

void RollDisplay::setNoteLabels(bool on) {
    storeBool(defaults_, noteLabelsKey, on);
    if (assign(noteLabels_, on)) emit controller_.displayChanged();
}

void RollDisplay::setShowKeyRows(bool on) {
    storeBool(defaults_, keyRowsKey, on);
    if (assign(showKeyRows_, on)) emit controller_.displayChanged();
}

// Kept for this controller's life only; unlike the three setters above, nothing goes to the
// settings.
void RollDisplay::setShowLane(bool on) {
    if (assign(showLane_, on)) emit controller_.displayChanged();
}

void RollDisplay::setLaneKind(std::optional<ControllerKind> kind) {
    if (assign(laneKind_, kind)) emit controller_.displayChanged();
}

// The flipped value always differs from the stored one, so each call announces displayChanged.
void RollDisplay::toggleLane() {
    setShowLane(!showLane_);
}

}  // namespace cadrillo
