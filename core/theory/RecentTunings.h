#pragma once

// The tuner's short list of recently used custom tunings, newest first, kept as texts.

#include <string>
#include <vector>

#include "core/theory/Tuning.h"

namespace cadrillo::RecentTunings {

inline constexpr std::size_t limit = 5;

// Each text read as a tuning; texts that are not tunings are left out.
std::vector<Tuning> parsed(const std::vector<std::string>& texts);
// The tuning first, without duplicates, at most `limit`; a preset leaves the list as is.
std::vector<Tuning> adding(const Tuning& tuning, const std::vector<Tuning>& list);
std::vector<std::string> texts(const std::vector<Tuning>& list);

}  // namespace cadrillo::RecentTunings
