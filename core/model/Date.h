#pragma once

// A moment in time; the library stores it as ISO 8601 UTC to whole seconds.

#include <chrono>
#include <optional>
#include <string>
#include <string_view>

namespace cadrillo {

using Date = std::chrono::system_clock::time_point;

// The earliest date a record can hold, earlier than every real recording: the first
// whole second Date can represent. It is written as "0001-01-01T00:00:00Z", the
// distant past other clients write, and every earlier date reads as it.
inline constexpr Date distantPast = std::chrono::ceil<std::chrono::seconds>(Date::min());

namespace ISO8601 {

// "2024-05-01T12:00:00Z"; fractions of a second are dropped.
std::string format(Date date);

// Reads the internet date-time form: date, "T", time to whole seconds, then "Z" or
// a "+hh:mm"/"-hh:mm" offset. Anything else is none. Dates before distantPast read as
// distantPast; dates after the last one Date can hold are none.
std::optional<Date> parse(std::string_view text);

}  // namespace ISO8601

}  // namespace cadrillo
