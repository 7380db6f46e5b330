/*
 * Names Inbox recordings: an item's title is its file name without the extension, and a new idea's
 * title is built from its date as 12-hour clock time in the given zone, with fixed English months.
 */
#include "core/library/InboxItem.h"

#include <array>
#include <chrono>

#include <unicode/gregocal.h>
#include <unicode/timezone.h>

#include "core/model/Take.h"
#include "core/text/ICUText.h"

namespace cadrillo {

std::string InboxItem::title() const {
    return fileNameWithoutExtension(file);
}

std::string newIdeaTitle(Date date, std::string_view timeZoneID) {
    static constexpr std::array<std::string_view, 12> months{
        "Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    int day = 1, month = 0, hour = 0, minute = 0;
    UErrorCode status = U_ZERO_ERROR;
    // An ID that ICU does not know yields a zone that behaves as GMT, not null.
    icu::TimeZone* zone = icu::TimeZone::createTimeZone(text::toUnicodeString(timeZoneID));
    icu::GregorianCalendar calendar(zone, status);  // takes the zone
    if (U_SUCCESS(status)) {
        const auto ms =
            std::chrono::duration_cast<std::chrono::milliseconds>(date.time_since_epoch());
        calendar.setTime(static_cast<UDate>(ms.count()), status);
        // Each read has its own error code, so one failed field falls back alone, while a failed
        // setTime makes all four fall back.
        auto field = [&](UCalendarDateFields f, int fallback) {
            UErrorCode s = U_ZERO_ERROR;
            const int value = calendar.get(f, s);
            return U_SUCCESS(s) && U_SUCCESS(status) ? value : fallback;
        };
        day = field(UCAL_DATE, 1);
        month = field(UCAL_MONTH, 0);
        hour = field(UCAL_HOUR_OF_DAY, 0);
        minute = field(UCAL_MINUTE, 0);
    }
    if (month < 0 || month > 11) month = 0;
    // Hours 0 and 12 both show as 12: 0:05 ends in "12.05 am", 15:05 in "3.05 pm".
    const int hour12 = hour % 12 == 0 ? 12 : hour % 12;
    std::string title = "Idea " + std::to_string(day) + " " + std::string(months[month]) + " " +
                        std::to_string(hour12) + ".";
    if (minute < 10) title += "0";
    title += std::to_string(minute);
    title += hour < 12 ? " am" : " pm";
    return title;
}

}  // namespace cadrillo
