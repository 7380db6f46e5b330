#pragma once

// One event of a part's controller lane: a control change, a pitch bend or channel pressure.

#include <cstddef>
#include <cstdint>
#include <functional>

#include "core/model/TimeUnits.h"

namespace cadrillo {

struct ControllerKind {
    enum class Case { cc, pitchBend, channelPressure };

    Case kind = Case::cc;
    std::uint8_t controller = 0;  // the controller number of a control change; 0 otherwise

    static constexpr ControllerKind cc(std::uint8_t number) { return {Case::cc, number}; }
    static constexpr ControllerKind pitchBend() { return {Case::pitchBend, 0}; }
    static constexpr ControllerKind channelPressure() { return {Case::channelPressure, 0}; }

    friend bool operator==(const ControllerKind&, const ControllerKind&) = default;
};

struct ControllerEvent {
    ControllerKind kind;
    QuarterNotes position = 0;  // from the part's start
    // 0...127 for a control change and channel pressure; 0...16383 for a pitch bend,
    // 8192 being no bend.
    std::int64_t value = 0;

    friend bool operator==(const ControllerEvent&, const ControllerEvent&) = default;
};

}  // namespace cadrillo

template <>
struct std::hash<cadrillo::ControllerEvent> {
    std::size_t operator()(const cadrillo::ControllerEvent& e) const noexcept {
        std::size_t h = static_cast<std::size_t>(e.kind.kind) * 257 + e.kind.controller;
        h = h * 31 + std::hash<cadrillo::QuarterNotes>{}(e.position);
        return h * 31 + std::hash<std::int64_t>{}(e.value);
    }
};
