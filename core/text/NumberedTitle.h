#pragma once

// The next title of a numbered series ("Guitar 1", "Guitar 2", …): the base word, a space
// and one more than the largest n among the titles that are exactly the base word and a
// whole number n (split at spaces, runs counting once; letter case matters), or 1 when
// none is. Gaps are not reused. Past the largest 64-bit number it counts on to a title
// none of the given ones has.

#include <string>
#include <string_view>
#include <vector>

namespace cadrillo::text {

std::string nextNumberedTitle(const std::vector<std::string_view>& titles, std::string_view base);

}  // namespace cadrillo::text
