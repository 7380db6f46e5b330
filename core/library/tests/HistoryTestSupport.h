#pragma once

// Dates, version files and a song folder for the history tests.

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "core/library/HistoryVersion.h"
#include "core/library/Library.h"
#include "core/library/tests/LibraryFixtures.h"
#include "core/testing/TempDir.h"

namespace cadrillo::testsupport {

inline Date utc(int y, unsigned mo, unsigned d, int h = 0, int mi = 0, int s = 0, int ms = 0) {
    using namespace std::chrono;
    return Date(sys_days{year{y} / month{mo} / day{d}} + hours{h} + minutes{mi} + seconds{s} +
                milliseconds{ms});
}

// The time the history tests save at.
inline const Date t0 = utc(2026, 3, 7, 14, 5, 9, 42);

// A library with the song folder "P.cwpr/S.cwso", whose lyrics keep their versions in
// `lyricsHistory`.
struct SongWithHistory : TempLibrary {
    std::filesystem::path song =
        (std::filesystem::create_directories(dir / "P.cwpr" / "S.cwso"), dir / "P.cwpr" / "S.cwso");
    std::filesystem::path lyricsHistory = song / ".history" / "lyrics";
};

inline void setModified(const std::filesystem::path& file, Date date) {
    std::filesystem::last_write_time(file, std::filesystem::file_time_type::clock::from_sys(date));
}

// The names in the item folder, sorted, hidden ones included.
inline std::vector<std::string> namesIn(const std::filesystem::path& folder) {
    std::vector<std::string> names;
    std::error_code ec;
    for (std::filesystem::directory_iterator it(folder, ec), end; !ec && it != end;
         it.increment(ec))
        names.push_back(it->path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

}  // namespace cadrillo::testsupport
