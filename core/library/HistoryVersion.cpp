/*
 * Builds and reads the names of saved versions, so that a listing needs just the file name and the
 * file's status. parse splits a name into pieces, reads the date from the first and the device
 * from the second, and looks for the concurrent mark in the rest. dateFormat with parseDate, and
 * deviceFileForm with deviceFromFileForm, are the writing and reading sides of those pieces, so a
 * change to one side needs the same change to the other.
 */
#include "core/library/HistoryVersion.h"

#include <algorithm>
#include <vector>

#include <fmt/format.h>

#include "core/library/FileFacts.h"
#include "core/model/FileNaming.h"

namespace cadrillo {

namespace fs = std::filesystem;
using namespace std::chrono;

namespace {

// Works from left to right in one pass and does not look again at what it put in: "___" with "__"
// replaced by "-" gives "-_". `what` must not be empty, or the search would find it at the same
// place without end.
std::string replaceAll(std::string_view text, std::string_view what, std::string_view with) {
    std::string out;
    std::size_t start = 0;
    for (std::size_t at; (at = text.find(what, start)) != std::string_view::npos;
         start = at + what.size()) {
        out += text.substr(start, at - start);
        out += with;
    }
    out += text.substr(start);
    return out;
}

// Reads `count` decimal digits at `at`; none when any is not a digit.
std::optional<int> digits(std::string_view text, std::size_t at, std::size_t count) {
    if (at + count > text.size()) return std::nullopt;
    int value = 0;
    for (std::size_t i = at; i < at + count; ++i) {
        if (text[i] < '0' || text[i] > '9') return std::nullopt;
        value = value * 10 + (text[i] - '0');
    }
    return value;
}

// The pieces of a version name's stem, split at "__" from the left, empty pieces kept.
std::vector<std::string_view> pieces(std::string_view stem) {
    // The result has at least one piece, even for an empty stem; "a____b" gives "a", "" and "b".
    std::vector<std::string_view> out;
    std::size_t start = 0;
    for (std::size_t at; (at = stem.find("__", start)) != std::string_view::npos; start = at + 2)
        out.push_back(stem.substr(start, at - start));
    out.push_back(stem.substr(start));
    return out;
}

// The date, moved later by the window, without running past what Date can hold.
Date plusWindow(Date date) {
    // The limit is taken off the maximum first, because adding the window to a date near it would
    // overflow.
    const Date last = Date::max() - HistoryVersion::rewriteWindow;
    return (date > last ? last : date) + HistoryVersion::rewriteWindow;
}

}  // namespace

std::string HistoryVersion::dateFormat(Date date) {
    // floor, unlike a plain cast, rounds down before 1970 as well, so the time of day is not
    // negative: one nanosecond before 1970 gives 23-59-59.999 of the day before.
    const auto ms = floor<milliseconds>(date);
    const auto day = floor<days>(ms);
    const year_month_day ymd{day};
    const hh_mm_ss time{ms - day};
    return fmt::format("{}-{:02}-{:02}T{:02}-{:02}-{:02}.{:03}Z", static_cast<int>(ymd.year()),
                       static_cast<unsigned>(ymd.month()), static_cast<unsigned>(ymd.day()),
                       time.hours().count(), time.minutes().count(), time.seconds().count(),
                       time.subseconds().count());
}

std::optional<Date> HistoryVersion::parseDate(std::string_view text) {
    // The year takes every digit before the first "-"; the rest has a fixed shape.
    const std::size_t dash = text.find('-');
    // A year has one to five digits here; a negative one begins with the dash and is refused.
    if (dash == 0 || dash == std::string_view::npos || dash > 5) return std::nullopt;
    const auto yearValue = digits(text, 0, dash);
    constexpr std::string_view shape = "-MM-DDThh-mm-ss.fffZ";
    if (!yearValue || text.size() - dash != shape.size()) return std::nullopt;
    const std::string_view rest = text.substr(dash);
    for (std::size_t i = 0; i < shape.size(); ++i) {
        // The letters of the shape stand for digits, except "T" and "Z", which must match as they
        // are. "-" and "." sort before "D" and so count as literal too.
        const bool isDigit = shape[i] >= 'D' && shape[i] != 'T' && shape[i] != 'Z';
        if (!isDigit && rest[i] != shape[i]) return std::nullopt;
    }
    // Positions count from the dash after the year: in "-03-07T14-05-09.042Z" the month is at 1,
    // the hour at 7 and the milliseconds at 16.
    const auto month = digits(rest, 1, 2), day = digits(rest, 4, 2), hour = digits(rest, 7, 2),
               minute = digits(rest, 10, 2), second = digits(rest, 13, 2),
               millis = digits(rest, 16, 3);
    if (!month || !day || !hour || !minute || !second || !millis) return std::nullopt;
    if (*hour > 23 || *minute > 59 || *second > 59) return std::nullopt;
    const year_month_day ymd{year{*yearValue}, std::chrono::month{static_cast<unsigned>(*month)},
                             std::chrono::day{static_cast<unsigned>(*day)}};
    // Refuses days the calendar lacks, such as 30 February.
    if (!ymd.ok()) return std::nullopt;
    const sys_time<milliseconds> moment =
        sys_days{ymd} + hours{*hour} + minutes{*minute} + seconds{*second} + milliseconds{*millis};
    // Compared in milliseconds, before the cast to Date's finer unit: a year such as 9999 passes
    // the checks above but would overflow there.
    if (moment < ceil<milliseconds>(Date::min()) || moment > floor<milliseconds>(Date::max()))
        return std::nullopt;
    return time_point_cast<Date::duration>(moment);
}

std::string HistoryVersion::deviceFileForm(std::string_view device) {
    // Blanks become "_" before runs of "_" are shortened, so no "__" is left that a
    // reader would take for the end of the device piece; nor a last "_", which would
    // join the "__" after it.
    std::string form = replaceAll(replaceAll(FileNaming::safeName(device), " ", "_"), "__", "-");
    if (form.ends_with('_')) form.back() = '-';
    return form;
}

// Not an exact inverse: "Studio_Mac" reads back as "Studio Mac" whether the name had a blank or an
// underscore.
std::string HistoryVersion::deviceFromFileForm(std::string_view form) {
    std::string device(form);
    std::replace(device.begin(), device.end(), '_', ' ');
    return device;
}

std::optional<HistoryVersion> HistoryVersion::parse(std::string_view name,
                                                    const fs::path& itemFolder) {
    if (name.starts_with('.')) return std::nullopt;
    const auto url = FileNaming::joinStoredName(itemFolder, name);
    if (!url) return std::nullopt;
    // The last dot is taken for the extension's. Without an extension the cut would fall at the
    // dot before the milliseconds and leave a single piece, so version names need one.
    const std::size_t dot = name.rfind('.');
    const auto parts = pieces(dot == std::string_view::npos ? name : name.substr(0, dot));
    if (parts.size() < 2) return std::nullopt;

    const auto stamp = fileSizeAndDate(*url);
    const auto nameDate = parseDate(parts[0]);
    HistoryVersion version;
    version.url = *url;
    // A version rewritten within the window shows its last rewrite, but never a time
    // later than the window allows.
    if (nameDate) {
        // For a name date of 14:05:09 the limit is 14:08:09: a file modified at 14:07:00 shows
        // 14:07:00, one touched the next day shows 14:08:09. Without a stamp the limit itself
        // stands.
        version.savedAt = plusWindow(*nameDate);
        if (stamp && stamp->modified < version.savedAt) version.savedAt = stamp->modified;
    } else {
        version.savedAt = stamp ? stamp->modified : distantPast;
    }
    version.device = deviceFromFileForm(parts[1]);
    // The search starts after the device, so a device called "concurrent" does not count, and a
    // counter piece does no harm.
    version.concurrent =
        std::any_of(parts.begin() + 2, parts.end(), [](auto p) { return p == "concurrent"; });
    return version;
}

std::optional<fs::path> HistoryVersion::itemFolder(std::string_view fileName,
                                                   const fs::path& folder) {
    if (!FileNaming::isPlainComponent(fileName)) return std::nullopt;
    return FileNaming::joinStoredName(folder / folderName,
                                      fs::path(std::string(fileName)).stem().string());
}

std::string HistoryVersion::versionExtension(std::string_view fileName) {
    std::string extension = fs::path(std::string(fileName)).extension().string();
    // A name that ends in a dot has the extension ".", which becomes empty here and so falls back
    // to the default as well.
    if (!extension.empty()) extension.erase(0, 1);
    return extension.empty() ? std::string(LibraryLayout::textExtension) : extension;
}

}  // namespace cadrillo

std::size_t std::hash<cadrillo::HistoryVersion>::operator()(
    const cadrillo::HistoryVersion& v) const noexcept {
    std::size_t h = std::hash<std::string>()(v.url.string());
    // The running value feeds into each step, so the order of the fields matters. A field mixed in
    // here must also count in operator==, or equal versions could hash differently.
    auto mix = [&h](std::size_t value) {
        h ^= value + 0x9E3779B97F4A7C15ULL + (h << 6) + (h >> 2);
    };
    mix(std::hash<std::int64_t>()(v.savedAt.time_since_epoch().count()));
    mix(std::hash<std::string>()(v.device));
    mix(std::hash<bool>()(v.concurrent));
    return h;
}
