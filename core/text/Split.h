#pragma once

// Splitting and joining text by a separator, the two small helpers many readers share.

#include <string>
#include <string_view>
#include <vector>

namespace cadrillo::text {

// The pieces between separators, empty pieces dropped; views into `text`.
std::vector<std::string_view> splitDroppingEmpty(std::string_view text, char separator);

// The pieces with the separator between each two.
std::string joined(const std::vector<std::string>& pieces, std::string_view separator);

}  // namespace cadrillo::text
