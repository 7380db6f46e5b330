/*
 * Answers questions about a controller lane from its kind: its name, its value range, its resting
 * value and its place in the fixed list of offered lanes. Clamping an event builds on the range of
 * its kind, so the limits are kept in one place.
 */
#include "core/model/ControllerEvent.h"

#include <algorithm>
#include <array>

namespace cadrillo {

namespace {

// The order here is the order callers get. common() returns a view of this array, which lives as
// long as the program.
constexpr std::array<ControllerKind, 7> commonKinds{ControllerKind::cc(1),
                                                    ControllerKind::cc(64),
                                                    ControllerKind::pitchBend(),
                                                    ControllerKind::cc(11),
                                                    ControllerKind::cc(7),
                                                    ControllerKind::cc(10),
                                                    ControllerKind::channelPressure()};

}  // namespace

std::string ControllerKind::label() const {
    switch (kind) {
        case Case::pitchBend:
            return "Pitch Bend";
        case Case::channelPressure:
            return "Aftertouch";
        case Case::cc:
            break;
    }
    // Reached for control changes alone, since the other kinds have returned above; controller 74,
    // for example, gives "CC 74".
    switch (controller) {
        case 1:
            return "Modulation";
        case 7:
            return "Volume";
        case 10:
            return "Pan";
        case 11:
            return "Expression";
        case 64:
            return "Sustain";
        default:
            return "CC " + std::to_string(controller);
    }
}

ControllerKind::ValueRange ControllerKind::valueRange() const {
    if (kind == Case::pitchBend) return {0, 16383};
    return {0, 127};
}

std::optional<std::int64_t> ControllerKind::neutralValue() const {
    if (kind == Case::pitchBend) return 8192;
    if (kind == Case::cc && controller == 10) return 64;
    return std::nullopt;
}

std::span<const ControllerKind> ControllerKind::common() {
    return commonKinds;
}

ControllerEvent ControllerEvent::clamped() const {
    const auto range = kind.valueRange();
    ControllerEvent out = *this;
    // A control change of 200 becomes 127, while a pitch bend of 200 stays as it is.
    out.value = std::clamp(value, range.lowest, range.highest);
    return out;
}

}  // namespace cadrillo
