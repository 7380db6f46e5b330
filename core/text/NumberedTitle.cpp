/*
 * Finds the largest number that follows the base word in the titles, then builds the next title
 * from it.
 */
#include "core/text/NumberedTitle.h"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <optional>

#include "core/text/Split.h"
#include "core/text/WholeNumber.h"

namespace cadrillo::text {

std::string nextNumberedTitle(const std::vector<std::string_view>& titles, std::string_view base) {
    std::optional<std::int64_t> largest;
    for (auto title : titles) {
        const auto pieces = splitDroppingEmpty(title, ' ');
        if (pieces.size() != 2 || pieces[0] != base) continue;
        if (auto n = parseWholeNumber(pieces[1]); n && (!largest || *n > *largest)) largest = n;
    }
    const std::string prefix = std::string(base) + " ";
    if (!largest) return prefix + "1";
    if (*largest < std::numeric_limits<std::int64_t>::max())
        return prefix + std::to_string(*largest + 1);
    // Unsigned, because adding 1 to the signed maximum would overflow; the first number tried is
    // 9223372036854775808. Whole titles are compared here, since numbers this large no longer fit
    // in `largest`.
    for (auto n = static_cast<std::uint64_t>(*largest) + 1;; ++n) {
        std::string title = prefix + std::to_string(n);
        if (std::find(titles.begin(), titles.end(), title) == titles.end()) return title;
    }
}

}  // namespace cadrillo::text
