#pragma once

// Where a recording's sound rises above a fifth of its loudest after 20 ms below it, in
// seconds.

#include <algorithm>
#include <cmath>
#include <vector>

namespace cadrillo::testsupport {

inline std::vector<double> onsets(const std::vector<float>& samples, double rate) {
    float loudest = 0;
    for (const float s : samples)
        loudest = std::max(loudest, std::fabs(s));
    std::vector<double> out;
    const auto quiet = static_cast<std::size_t>(rate / 50);
    std::size_t below = quiet;
    for (std::size_t i = 0; i < samples.size(); ++i) {
        if (std::fabs(samples[i]) <= loudest / 5) {
            ++below;
            continue;
        }
        if (below >= quiet) out.push_back(static_cast<double>(i) / rate);
        below = 0;
    }
    return out;
}

}  // namespace cadrillo::testsupport
