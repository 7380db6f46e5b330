/*
 * Keeps an editor state valid by filling empty parts and measures before pulling the cursor and
 * anchor inside them, and hashes clipboard contents.
 */
#include "core/tabs/TabState.h"

#include <algorithm>

#include "core/tabs/TabHashing.h"

namespace cadrillo {

namespace {

// Needs at least one measure and a beat in each, or the upper bounds fall below zero. The measure
// is settled first because it decides how many beats there are; a tuning without strings still
// gives string 1.
void clamp(TabCursor& c, const TabPart& part) {
    const int measures = static_cast<int>(part.measures.size());
    c.measure = std::clamp(c.measure, 0, measures - 1);
    const int beats =
        static_cast<int>(part.measures[static_cast<std::size_t>(c.measure)].beats.size());
    c.beat = std::clamp(c.beat, 0, beats - 1);
    c.string = std::clamp(c.string, 1, std::max(part.stringCount(), 1));
}

}  // namespace

bool TabClip::empty() const {
    return std::visit([](const auto& list) { return list.empty(); }, content);
}

TabState::TabState(TabPart part) : part(std::move(part)) {
    normalize();
}

void TabState::normalize() {
    if (part.measures.empty()) part.measures.emplace_back();
    for (auto& m : part.measures)
        if (m.beats.empty()) m.beats.emplace_back(duration);
    // Must follow the filling above, which guarantees what clamp needs.
    clamp(cursor, part);
    if (anchor) clamp(*anchor, part);
}

TabState TabState::normalized() const {
    TabState out = *this;
    out.normalize();
    return out;
}

}  // namespace cadrillo

std::size_t std::hash<cadrillo::TabClip>::operator()(const cadrillo::TabClip& clip) const noexcept {
    // Starting from the alternative held keeps empty beats and empty measures, which compare
    // unequal, from sharing a seed.
    std::size_t seed = clip.content.index();
    std::visit(
        [&](const auto& list) {
            for (const auto& item : list)
                cadrillo::tabhash::combine(seed, item);
        },
        clip.content);
    return seed;
}
