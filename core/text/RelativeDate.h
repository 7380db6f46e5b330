#pragma once

// A moment told relative to another in plain English words, the largest whole unit
// first: "now", "5 minutes ago", "yesterday", "3 days ago", "last week", "in 2 hours".

#include <chrono>
#include <string>

namespace cadrillo::text {

std::string relativeDate(std::chrono::system_clock::time_point moment,
                         std::chrono::system_clock::time_point now);

}  // namespace cadrillo::text
