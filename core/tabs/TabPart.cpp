/*
 * Builds a tab part, changes its tuning, capo and sound, looks up open strings and hashes the
 * whole, with each setter replacing a value and dropping its unread text in one step so the two
 * can't disagree.
 */
#include "core/tabs/TabPart.h"

#include "core/tabs/TabHashing.h"

namespace cadrillo {

TabPart::TabPart(std::string title, Tuning tuning, int capo, InstrumentPreset sound,
                 std::vector<TabMeasure> measures, std::vector<std::string> headerExtras)
    : title(std::move(title)),
      measures(std::move(measures)),
      headerExtras(std::move(headerExtras)),
      tuning_(std::move(tuning)),
      capo_(capo),
      sound_(sound) {}

void TabPart::setTuning(Tuning tuning) {
    tuning_ = std::move(tuning);
    unreadHeader.erase("tuning");
}

void TabPart::setCapo(int capo) {
    capo_ = capo;
    unreadHeader.erase("capo");
}

void TabPart::setSound(InstrumentPreset sound) {
    sound_ = sound;
    unreadHeader.erase("sound");
}

std::optional<int> TabPart::openNote(int string) const {
    if (!hasString(string)) return std::nullopt;
    // Tuning entries run from the lowest string up: with four strings, string 1 reads entry 3 and
    // string 4 entry 0.
    return tuning_.notes[static_cast<std::size_t>(stringCount() - string)];
}

}  // namespace cadrillo

// Mixes in only what equality compares, so equal parts hash alike. The map iterates in key order,
// whatever order its entries were added in.
std::size_t std::hash<cadrillo::TabPart>::operator()(const cadrillo::TabPart& part) const noexcept {
    using cadrillo::tabhash::combine;
    std::size_t seed = 0;
    combine(seed, part.title);
    combine(seed, part.tuning());
    combine(seed, part.capo());
    combine(seed, static_cast<int>(part.sound()));
    for (const auto& m : part.measures)
        combine(seed, m);
    for (const auto& h : part.headerExtras)
        combine(seed, h);
    for (const auto& [k, v] : part.unreadHeader) {
        combine(seed, k);
        combine(seed, v);
    }
    return seed;
}
