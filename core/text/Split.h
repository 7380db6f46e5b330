#pragma once

#include <string_view>
#include <vector>

namespace cadrillo::text {

// The pieces between separators, empty pieces dropped; views into `text`.
std::vector<std::string_view> splitDroppingEmpty(std::string_view text, char separator);

}  // namespace cadrillo::text
