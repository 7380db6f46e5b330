#pragma once

// The figures of a benchmark's rounds: the best and the middle one.

#include <algorithm>
#include <vector>

namespace cadrillo::benchsupport {

inline double minimum(const std::vector<double>& values) {
    return values.empty() ? 0 : *std::min_element(values.begin(), values.end());
}

inline double median(std::vector<double> values) {
    if (values.empty()) return 0;
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

}  // namespace cadrillo::benchsupport
