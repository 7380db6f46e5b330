#pragma once

// One event of a part's controller lane: a control change, a pitch bend or channel pressure.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>

#include "core/model/TimeUnits.h"

namespace cadrillo {

struct ControllerKind {
    enum class Case { cc, pitchBend, channelPressure };

    // The values a kind's events may hold, both ends included.
    struct ValueRange {
        std::int64_t lowest = 0;
        std::int64_t highest = 127;
        friend bool operator==(const ValueRange&, const ValueRange&) = default;
    };

    Case kind = Case::cc;
    std::uint8_t controller = 0;  // the controller number of a control change; 0 otherwise

    static constexpr ControllerKind cc(std::uint8_t number) { return {Case::cc, number}; }
    static constexpr ControllerKind pitchBend() { return {Case::pitchBend, 0}; }
    static constexpr ControllerKind channelPressure() { return {Case::channelPressure, 0}; }

    // The lane's name: "Pitch Bend", "Aftertouch", "Modulation", "Volume", "Pan",
    // "Expression", "Sustain", else "CC " and the number.
    std::string label() const;
    // 0...16383 for a pitch bend (14 bits), 0...127 for the others.
    ValueRange valueRange() const;
    // Where the control rests: 8192 for a pitch bend, 64 for pan, none for the others.
    std::optional<std::int64_t> neutralValue() const;
    // The lanes the roll offers, in its order: modulation, sustain, pitch bend, expression,
    // volume, pan, aftertouch.
    static std::span<const ControllerKind> common();

    // The controller number counts only for a control change.
    friend constexpr bool operator==(const ControllerKind& a, const ControllerKind& b) {
        return a.kind == b.kind && (a.kind != Case::cc || a.controller == b.controller);
    }
};

struct ControllerEvent {
    ControllerKind kind;
    QuarterNotes position{0};  // from the part's start
    // 0...127 for a control change and channel pressure; 0...16383 for a pitch bend,
    // 8192 being no bend.
    std::int64_t value = 0;

    // The value held within the kind's range.
    ControllerEvent clamped() const;

    friend bool operator==(const ControllerEvent&, const ControllerEvent&) = default;
};

}  // namespace cadrillo

template <>
struct std::hash<cadrillo::ControllerEvent> {
    std::size_t operator()(const cadrillo::ControllerEvent& e) const noexcept {
        // Over the same fields as equality: the number only for a control change.
        const bool isCC = e.kind.kind == cadrillo::ControllerKind::Case::cc;
        std::size_t h =
            static_cast<std::size_t>(e.kind.kind) * 257 + (isCC ? e.kind.controller : 0);
        h = h * 31 + std::hash<cadrillo::QuarterNotes>{}(e.position);
        return h * 31 + std::hash<std::int64_t>{}(e.value);
    }
};
