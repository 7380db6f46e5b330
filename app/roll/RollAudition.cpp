// Sounding pitches and the selection through the host, and following the play position.

#include <algorithm>

#include "app/roll/RollController.h"
#include "app/roll/RollFields.h"

namespace cadrillo {

using namespace RollFields;

// With nothing stored under the key, MIDI Out starts on.
RollAudition::RollAudition(RollController& controller, UserDefaults& defaults)
    : controller_(controller),
      defaults_(defaults),
      host_(controller.host()),
      midiOut_(storedBool(defaults, midiOutKey).value_or(true)) {}

void RollAudition::setMidiOut(bool on) {
    storeBool(defaults_, midiOutKey, on);
    // The setting is stored at every call, but the signal goes out only when assign reports a
    // change.
    if (assign(midiOut_, on)) emit controller_.toolsChanged();
}

void RollAudition::setFollow(bool on) {
    if (assign(follow_, on)) emit controller_.scrollChanged();
}

void RollAudition::auditionSelection() {
    if (!midiOut_) return;
    static constexpr int most = 6;
    const std::vector<PartNote>& notes = host_.notes();
    int taken = 0;
    for (const std::int64_t i : host_.selection()) {
        // Skipped indices count too: the seventh index ends the loop, whatever the first six gave.
        if (taken++ == most) break;
        if (i >= 0 && i < static_cast<std::int64_t>(notes.size()))
            host_.transport().previewNote(notes[static_cast<std::size_t>(i)].pitch);
    }
}

void RollAudition::followPlayhead() {
    if (!follow_) return;
    const auto position = host_.transport().playPosition();
    if (!position) return;
    static constexpr double rightMargin = 8;
    static constexpr double leftMargin = 16;
    const double x = position->value() * controller_.zoom().quarterWidth();
    if (x >= controller_.zoom().viewport().left() &&
        x <= controller_.zoom().viewport().right() - rightMargin)
        return;
    const double content = controller_.zoom().metrics().contentSize().width;
    // With a view 800 wide at 0, a playhead at 793 is past 792 and asks for 777. The outer max
    // gives 0 when the content is narrower than the view, where content minus width is negative.
    const double to =
        std::max(0.0, std::min(content - controller_.zoom().viewport().width, x - leftMargin));
    controller_.zoom().setScrollRequest(RollPoint{to, controller_.zoom().viewport().y});
}

void RollAudition::sound(int pitch) {
    // Clamped before the cast, which would otherwise wrap 256 round to 0.
    if (midiOut_)
        host_.transport().previewNote(static_cast<std::uint8_t>(std::clamp(pitch, 0, 255)));
}

}  // namespace cadrillo
