// The display switches and the preferences among them.

#include "app/roll/RollController.h"
#include "app/roll/RollFields.h"

namespace cadrillo {

using namespace RollFields;

RollDisplay::RollDisplay(RollController& controller)
    : controller_(controller),
      colorByVelocity_(storedBool(controller.defaults_, colorByVelocityKey).value_or(false)),
      noteLabels_(storedBool(controller.defaults_, noteLabelsKey).value_or(false)),
      showKeyRows_(storedBool(controller.defaults_, keyRowsKey).value_or(true)) {}

void RollDisplay::setColorByVelocity(bool on) {
    controller_.writeBool(colorByVelocityKey, on);
    if (assign(colorByVelocity_, on)) emit controller_.displayChanged();
}

void RollDisplay::setNoteLabels(bool on) {
    controller_.writeBool(noteLabelsKey, on);
    if (assign(noteLabels_, on)) emit controller_.displayChanged();
}

void RollDisplay::setShowKeyRows(bool on) {
    controller_.writeBool(keyRowsKey, on);
    if (assign(showKeyRows_, on)) emit controller_.displayChanged();
}

void RollDisplay::setShowLane(bool on) {
    if (assign(showLane_, on)) emit controller_.displayChanged();
}

void RollDisplay::setLaneKind(std::optional<ControllerKind> kind) {
    if (assign(laneKind_, kind)) emit controller_.displayChanged();
}

void RollDisplay::toggleLane() {
    setShowLane(!showLane_);
}

}  // namespace cadrillo
