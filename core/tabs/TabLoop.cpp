/*
 * Turns a loop setting into the first and last measure indices that playback repeats, both
 * inclusive. The whole-part, section and single-bar kinds are worked out from the part and the
 * cursor, while explicit bounds are only cut down to the part's last measure. An empty part counts
 * as having last index 0, which keeps the clamps valid and gives 0 to 0.
 */
#include "core/tabs/TabLoop.h"

#include <algorithm>

namespace cadrillo {

namespace {

std::int64_t lastIndex(const TabPart& part) {
    return part.measures.empty() ? 0 : static_cast<std::int64_t>(part.measures.size()) - 1;
}

bool hasSection(const TabPart& part, std::int64_t m) {
    return m >= 0 && m < static_cast<std::int64_t>(part.measures.size()) &&
           part.measures[static_cast<std::size_t>(m)].section.has_value();
}

}  // namespace

std::pair<std::int64_t, std::int64_t> TabLoop::range(const TabPart& part,
                                                     std::int64_t cursorMeasure) const {
    const std::int64_t last = lastIndex(part);
    switch (kind) {
        case Kind::whole:
            return {0, last};
        case Kind::section:
            return sectionRange(part, cursorMeasure);
        case Kind::bar: {
            const auto m = std::clamp<std::int64_t>(cursorMeasure, 0, last);
            return {m, m};
        }
        case Kind::bars:
            break;
    }
    // With five measures, bounds 2 and 9 become 2 and 4; this-> is needed because the local last
    // hides the field.
    return {std::min(first, last), std::min(this->last, last)};
}

std::pair<std::int64_t, std::int64_t> TabLoop::sectionRange(const TabPart& part,
                                                            std::int64_t measure) {
    const std::int64_t last = lastIndex(part);
    const std::int64_t m = std::clamp<std::int64_t>(measure, 0, last);
    std::int64_t first = m;
    while (first > 0 && !hasSection(part, first))
        --first;
    // With labels at 0 and 4, measure 2 walks back to 0 and forward to 4, giving 0 to 3.
    std::int64_t end = m + 1;
    while (end <= last && !hasSection(part, end))
        ++end;
    return {first, end - 1};
}

}  // namespace cadrillo
