#pragma once

// A hostile JSON file for tests and benchmarks: about 50 MB holding 25 million small
// values, written a piece at a time so that making it costs little memory.

#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

namespace cadrillo::testsupport {

// `opening` (an object's start with its first keys) + "\"values\":[0,0,…]}".
inline void writeHugeJSON(const std::filesystem::path& file, std::string_view opening) {
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out << opening << R"("values":[0)";
    std::string piece;
    for (int i = 0; i < (1 << 19); ++i)
        piece += ",0";
    for (int i = 0; i < 48; ++i)
        out << piece;
    out << "]}";
}

}  // namespace cadrillo::testsupport
