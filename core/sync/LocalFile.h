#pragma once

// A file present in the library folder, as the planner sees it.

#include <cstdint>
#include <string>

namespace cadrillo {

struct LocalFile {
    std::string path;  // sync path as found on disk
    std::string hash;  // content hash
    std::int64_t size = 0;

    friend bool operator==(const LocalFile&, const LocalFile&) = default;
};

}  // namespace cadrillo
