/*
 * Turns a recording's note to and from compact JSON and puts it on disk in one step. Encoding lets
 * the take write its own JSON, then overwrites the creation date with seconds from 2001; decoding
 * takes that date out before the take parses the rest, then sets it back. A damaged song id, take
 * or date type throws, while an unusable format or out-of-range date is read as none. Writing goes
 * through a uniquely named temporary that is synced and then renamed over the target.
 */
#include "platform/audio/RecordingNote.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <system_error>

#include "core/model/LibraryJSON.h"
#include "core/model/UserError.h"

namespace cadrillo {

namespace {

// In Unix time, so a stored 0 means 2001-01-01 UTC and a stored -978307200 means 1970-01-01.
constexpr std::chrono::seconds referenceDate{978'307'200};
constexpr std::string_view temporaryMark = ".writing-";

void writeAll(int descriptor, std::string_view bytes, const std::filesystem::path& file) {
    while (!bytes.empty()) {
        // One call may take only part of the bytes; the rest goes round the loop again.
        const ssize_t n = ::write(descriptor, bytes.data(), bytes.size());
        if (n < 0) {
            if (errno == EINTR) continue;
            throw std::filesystem::filesystem_error(
                "cannot write the recording note", file,
                std::error_code(errno, std::generic_category()));
        }
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
}

// Whole seconds and the rest apart: a take without a date holds the earliest Date, which
// the reference date can't be taken from in Date's own units.
double secondsSinceReference(Date date) {
    // The cast truncates toward zero, so before 1970 the rest is negative: half a second before it
    // gives whole 0 and rest -0.5, together -978307200.5.
    const auto whole = std::chrono::duration_cast<std::chrono::seconds>(date.time_since_epoch());
    const std::chrono::duration<double> rest = date.time_since_epoch() - whole;
    return static_cast<double>((whole - referenceDate).count()) + rest.count();
}

// A date Date can't hold reads as none; a recovery dates the take by its file anyway.
Date dateFromReference(double seconds) {
    using std::chrono::duration_cast;
    constexpr double earliest = static_cast<double>(
        duration_cast<std::chrono::seconds>(distantPast.time_since_epoch()).count());
    constexpr double latest = static_cast<double>(
        duration_cast<std::chrono::seconds>(Date::max().time_since_epoch()).count());
    const double sinceEpoch = seconds + static_cast<double>(referenceDate.count());
    // Written as a negated range so that NaN, which fails both comparisons, also ends here. The
    // check must come before the integer cast below, which is undefined for values out of range.
    if (!(sinceEpoch > earliest && sinceEpoch < latest)) return distantPast;
    const double whole = std::trunc(sinceEpoch);
    // A stored 0.25 becomes 978307200 whole seconds plus 250000000 nanoseconds.
    return Date(std::chrono::seconds(static_cast<std::int64_t>(whole)) +
                std::chrono::nanoseconds(std::llround((sinceEpoch - whole) * 1e9)));
}

// A format that can't be a recording's reads as none: the recording is then not read
// without its header.
std::optional<RecordingFormat> formatOf(const JSONValue& shape) {
    const JSONValue* rate = shape.find("sampleRate");
    const JSONValue* channels = shape.find("channels");
    const double* hertz = rate ? rate->asNumber() : nullptr;
    const double* count = channels ? channels->asNumber() : nullptr;
    // A rate of 48000 with 2 channels passes; 2.5 channels, a rate of 0 or a missing key gives
    // none.
    if (!hertz || !count || !(*hertz > 0 && *hertz <= 1e6) || !(*count >= 1 && *count <= 64) ||
        std::trunc(*count) != *count)
        return std::nullopt;
    return RecordingFormat{*hertz, static_cast<std::int64_t>(*count)};
}

}  // namespace

std::string RecordingNote::encoded() const {
    JSONValue takeValue = take.toJSON();
    (*takeValue.asObject())["createdAt"] = secondsSinceReference(take.createdAt);
    JSONValue::Object note;
    if (songID) note["songID"] = songID->text();
    note["take"] = std::move(takeValue);
    if (format) {
        JSONValue::Object shape;
        shape["sampleRate"] = format->sampleRate;
        shape["channels"] = static_cast<double>(format->channels);
        note["format"] = JSONValue(std::move(shape));
    }
    return LibraryJSONEncoder({.pretty = false, .escapeSlashes = true})
        .encode(JSONValue(std::move(note)));
}

RecordingNote RecordingNote::decoded(std::string_view bytes) {
    const JSONValue value = JSONValue::parse(bytes);
    const JSONValue* takeValue = value.find("take");
    if (!takeValue || !takeValue->isObject()) throw DecodingError("A recording note has no take");
    RecordingNote note;
    // A missing or null id means an idea. A present but unreadable one throws, so a damaged note
    // is not mistaken for an idea.
    if (const JSONValue* song = value.find("songID"); song && !song->isNull()) {
        const std::string* text = song->asString();
        note.songID = text ? UUID::parse(*text) : std::nullopt;
        if (!note.songID) throw DecodingError("A recording note's song id is no UUID");
    }
    // A copy, because the parsed value is const and the date has to be removed from it.
    JSONValue::Object fields = *takeValue->asObject();
    std::optional<double> created;
    if (const auto found = fields.find("createdAt"); found != fields.end()) {
        const double* seconds = found->second.asNumber();
        if (!seconds) throw DecodingError("A recording note's date is no number");
        created = *seconds;
        fields.erase(found);
    }
    note.take = Take::fromJSON(JSONValue(std::move(fields)));
    if (created) note.take.createdAt = dateFromReference(*created);
    if (const JSONValue* shape = value.find("format")) note.format = formatOf(*shape);
    return note;
}

void RecordingNote::writeAtomically(const std::filesystem::path& file) const {
    const std::string bytes = encoded();
    std::filesystem::path temporary = file;
    // Beside the target, so the rename stays within one directory; the random UUID keeps
    // concurrent writers apart.
    temporary += std::string(temporaryMark) + UUID::random().text();
    const int descriptor = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (descriptor < 0) {
        throw std::filesystem::filesystem_error("cannot write the recording note", temporary,
                                                std::error_code(errno, std::generic_category()));
    }
    try {
        writeAll(descriptor, bytes, temporary);
        // Synced before the rename, or a power cut could leave the final name on incomplete bytes.
        if (::fsync(descriptor) != 0) {
            throw std::filesystem::filesystem_error(
                "cannot write the recording note", temporary,
                std::error_code(errno, std::generic_category()));
        }
    } catch (...) {
        ::close(descriptor);
        // The non-throwing remove keeps a cleanup failure from replacing the original error.
        std::error_code ignored;
        std::filesystem::remove(temporary, ignored);
        throw;
    }
    ::close(descriptor);
    std::error_code renamed;
    std::filesystem::rename(temporary, file, renamed);
    if (renamed) {
        std::error_code ignored;
        std::filesystem::remove(temporary, ignored);
        throw std::filesystem::filesystem_error("cannot write the recording note", file, renamed);
    }
}

// Matches "a.json.writing-" plus a UUID but not "a.json", so temporaries are recognised only for
// targets whose names end in ".json".
bool RecordingNote::isTemporary(const std::filesystem::path& file) {
    return file.filename().string().find(".json" + std::string(temporaryMark)) != std::string::npos;
}

}  // namespace cadrillo
