/*
 * Converts between Date and ISO 8601 text. format writes UTC in whole seconds. parse checks the
 * shape first, then the ranges, then applies the offset, and converts to Date's finer unit last,
 * once the moment is known to fit. The two share distantPast as the lower end, so it survives
 * being written and read back.
 */
#include "core/model/Date.h"

#include <cstdio>

namespace cadrillo::ISO8601 {

namespace {

// Accepts digits alone, with no sign or space, and leaves out untouched on failure.
bool digits(std::string_view s, std::size_t pos, std::size_t count, int& out) {
    if (pos + count > s.size()) return false;
    int v = 0;
    for (std::size_t i = pos; i < pos + count; ++i) {
        if (s[i] < '0' || s[i] > '9') return false;
        v = v * 10 + (s[i] - '0');
    }
    out = v;
    return true;
}

}  // namespace

std::string format(Date date) {
    using namespace std::chrono;
    if (date <= distantPast) return "0001-01-01T00:00:00Z";
    // Floor rounds towards the past even before 1970: half a second before the epoch is 23:59:59
    // on 31 December 1969.
    auto secs = floor<seconds>(date);
    auto days = floor<std::chrono::days>(secs);
    year_month_day ymd{days};
    hh_mm_ss hms{secs - days};
    char buf[32];
    std::snprintf(buf, sizeof buf, "%04d-%02u-%02uT%02d:%02d:%02dZ", static_cast<int>(ymd.year()),
                  static_cast<unsigned>(ymd.month()), static_cast<unsigned>(ymd.day()),
                  static_cast<int>(hms.hours().count()), static_cast<int>(hms.minutes().count()),
                  static_cast<int>(hms.seconds().count()));
    return buf;
}

std::optional<Date> parse(std::string_view s) {
    using namespace std::chrono;
    int y, mo, d, h, mi, se;
    // The length test must come before the direct indexing. Twenty is the 19 characters of date
    // and time plus a "Z".
    if (!digits(s, 0, 4, y) || s.size() < 20 || s[4] != '-' || !digits(s, 5, 2, mo) ||
        s[7] != '-' || !digits(s, 8, 2, d) || (s[10] != 'T' && s[10] != 't') ||
        !digits(s, 11, 2, h) || s[13] != ':' || !digits(s, 14, 2, mi) || s[16] != ':' ||
        !digits(s, 17, 2, se))
        return std::nullopt;
    if (h > 23 || mi > 59 || se > 59) return std::nullopt;
    year_month_day ymd{year{y}, month{static_cast<unsigned>(mo)}, day{static_cast<unsigned>(d)}};
    // Turns down days the month does not have, such as 30 February.
    if (!ymd.ok()) return std::nullopt;
    int offsetMinutes = 0;
    std::string_view zone = s.substr(19);
    if (zone == "Z" || zone == "z") {
        offsetMinutes = 0;
    } else if (zone.size() == 6 && (zone[0] == '+' || zone[0] == '-') && zone[3] == ':') {
        int oh, om;
        if (!digits(zone, 1, 2, oh) || !digits(zone, 4, 2, om) || oh > 23 || om > 59)
            return std::nullopt;
        // The offset is how far local time is ahead of UTC, so it is subtracted below: 12:00 at
        // +02:00 is 10:00 UTC.
        offsetMinutes = (oh * 60 + om) * (zone[0] == '-' ? -1 : 1);
    } else {
        return std::nullopt;
    }
    sys_seconds t = sys_days{ymd} + hours{h} + minutes{mi} + seconds{se} - minutes{offsetMinutes};
    // Date counts nanoseconds, so years far from now would overflow it.
    constexpr sys_seconds earliest = time_point_cast<seconds>(distantPast);
    constexpr sys_seconds latest = floor<seconds>(Date::max());
    // The year 1 text that format writes for distantPast lands here and reads as distantPast
    // again.
    if (t <= earliest) return distantPast;
    if (t > latest) return std::nullopt;
    return time_point_cast<Date::duration>(t);
}

}  // namespace cadrillo::ISO8601
