#pragma once

// What the roll's controller and its companions share: how fields and preferences are kept,
// and the lengths of a meter's beat and bar.

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string_view>
#include <utility>

#include "core/model/TimeSignature.h"
#include "core/model/UserDefaults.h"

namespace cadrillo::RollFields {

// Stores the value in every case; true when it differed.
template <class T>
bool assign(T& field, T value) {
    const bool changed = !(field == value);
    field = std::move(value);
    return changed;
}

inline std::optional<bool> storedBool(const UserDefaults& defaults, std::string_view key) {
    const auto text = defaults.data(key);
    if (text == "true") return true;
    if (text == "false") return false;
    return std::nullopt;
}

inline void storeBool(UserDefaults& defaults, std::string_view key, bool value) {
    defaults.setData(key, value ? "true" : "false");
}

// A meter whose unit is not above 0 never reaches a division: its beat counts as a quarter.
inline double beatLength(const TimeSignature& meter) {
    return meter.unit > 0 ? 4.0 / static_cast<double>(meter.unit) : 1.0;
}

inline double barLength(const TimeSignature& meter) {
    return static_cast<double>(std::max<std::int64_t>(meter.beats, 1)) * beatLength(meter);
}

}  // namespace cadrillo::RollFields
