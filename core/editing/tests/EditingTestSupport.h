#pragma once

// What the editing tests share: note builders and views of a note list.

#include <cstdint>
#include <utility>
#include <vector>

#include "core/editing/NoteEdit.h"
#include "core/model/ControllerEvent.h"
#include "core/model/tests/SongFixtures.h"

namespace cadrillo::testsupport {

inline constexpr double tick = 1.0 / noteTicksPerQuarter;

inline std::vector<double> startsOf(const std::vector<PartNote>& notes) {
    std::vector<double> out;
    for (const auto& n : notes)
        out.push_back(n.start.value());
    return out;
}

inline std::vector<double> lengthsOf(const std::vector<PartNote>& notes) {
    std::vector<double> out;
    for (const auto& n : notes)
        out.push_back(n.length.value());
    return out;
}

inline std::vector<int> pitchesOf(const std::vector<PartNote>& notes) {
    std::vector<int> out;
    for (const auto& n : notes)
        out.push_back(n.pitch);
    return out;
}

// Each event's position and value.
inline std::vector<std::pair<double, std::int64_t>> pointsOf(
    const std::vector<ControllerEvent>& events) {
    std::vector<std::pair<double, std::int64_t>> out;
    for (const auto& e : events)
        out.emplace_back(e.position.value(), e.value);
    return out;
}

// Quarter notes as whole ticks, so results on the tick grid compare exactly.
inline std::int64_t ticks(double quarters) {
    return static_cast<std::int64_t>(std::llround(quarters * noteTicksPerQuarter));
}

}  // namespace cadrillo::testsupport
