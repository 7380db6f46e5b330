#include "core/text/RelativeDate.h"

#include <array>
#include <cstdint>

namespace cadrillo::text {

namespace {

struct Unit {
    std::int64_t seconds;
    const char* name;
    const char* last;  // the named form of one unit back, when the language has one
    const char* next;
};

constexpr std::int64_t day = 86'400;
// Largest first; months and years by their average length.
constexpr std::array<Unit, 6> units{{
    {365 * day + day / 4, "year", "last year", "next year"},
    {30 * day + day / 2, "month", "last month", "next month"},
    {7 * day, "week", "last week", "next week"},
    {day, "day", "yesterday", "tomorrow"},
    {3'600, "hour", nullptr, nullptr},
    {60, "minute", nullptr, nullptr},
}};

}  // namespace

std::string relativeDate(std::chrono::system_clock::time_point moment,
                         std::chrono::system_clock::time_point now) {
    // In whole seconds before subtracting, so far-apart moments cannot overflow.
    const auto seconds = [](std::chrono::system_clock::time_point t) {
        return std::chrono::duration_cast<std::chrono::seconds>(t.time_since_epoch()).count();
    };
    const std::int64_t difference = seconds(now) - seconds(moment);
    const bool past = difference >= 0;
    // Negated as unsigned, so the most negative difference does not overflow.
    const auto magnitude =
        past ? static_cast<std::uint64_t>(difference) : 0 - static_cast<std::uint64_t>(difference);
    for (const Unit& unit : units) {
        const std::uint64_t count = magnitude / static_cast<std::uint64_t>(unit.seconds);
        if (count == 0) continue;
        if (count == 1 && unit.last) return past ? unit.last : unit.next;
        std::string amount = std::to_string(count) + " " + unit.name + (count == 1 ? "" : "s");
        return past ? amount + " ago" : "in " + amount;
    }
    return "now";
}

}  // namespace cadrillo::text
