#include "core/library/FileStamp.h"

#include <sys/stat.h>

#include <algorithm>
#include <chrono>

#include "core/library/FileFacts.h"

namespace cadrillo {

std::optional<FileStamp> FileStamp::of(const std::filesystem::path& file) {
    struct stat st {};
    if (::stat(file.c_str(), &st) != 0) return std::nullopt;
    return of(static_cast<std::int64_t>(st.st_size), st.st_mtim);
}

FileStamp FileStamp::of(std::int64_t size, const std::timespec& modified) {
    using namespace std::chrono;
    // A date takes nanoseconds in 64 bits: times beyond some 292 years from 1970 are held
    // at that limit rather than overflowing.
    constexpr std::int64_t limit = 9'000'000'000;
    const std::int64_t whole = std::clamp<std::int64_t>(modified.tv_sec, -limit, limit);
    return FileStamp{
        size, Date(duration_cast<Date::duration>(seconds(whole) + nanoseconds(modified.tv_nsec)))};
}

std::int64_t FileStamp::modifiedMilliseconds() const {
    return millisecondsSince1970(modified);
}

double FileStamp::modifiedSeconds() const {
    using namespace std::chrono;
    const std::int64_t ns = duration_cast<nanoseconds>(modified.time_since_epoch()).count();
    // As the status gives it: whole seconds rounded down, nanoseconds 0...999,999,999.
    std::int64_t whole = ns / 1'000'000'000;
    std::int64_t rest = ns % 1'000'000'000;
    if (rest < 0) {
        rest += 1'000'000'000;
        --whole;
    }
    return static_cast<double>(whole) + static_cast<double>(rest) / 1e9;
}

}  // namespace cadrillo
