/*
 * Converts the recent custom tunings between texts and values and puts a newly used one in front.
 */
#include "core/theory/RecentTunings.h"

#include <algorithm>

namespace cadrillo::RecentTunings {

std::vector<Tuning> parsed(const std::vector<std::string>& texts) {
    std::vector<Tuning> out;
    for (const auto& text : texts)
        if (auto tuning = Tuning::parse(text)) out.push_back(std::move(*tuning));
    return out;
}

std::vector<Tuning> adding(const Tuning& tuning, const std::vector<Tuning>& list) {
    if (tuning.preset()) return list;
    std::vector<Tuning> out{tuning};
    // Skipping the old copy moves a reused tuning to the front; with five others already listed,
    // the resize then drops the last, oldest one.
    for (const auto& entry : list)
        if (entry != tuning) out.push_back(entry);
    if (out.size() > limit) out.resize(limit);
    return out;
}

std::vector<std::string> texts(const std::vector<Tuning>& list) {
    std::vector<std::string> out;
    for (const auto& tuning : list)
        out.push_back(tuning.text());
    return out;
}

}  // namespace cadrillo::RecentTunings
