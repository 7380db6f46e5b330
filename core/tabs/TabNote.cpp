/*
 * Keeps a note's techniques in one canonical form and answers questions about them. The
 * constructor normalizes its list, but the field is public, so code that edits it directly has to
 * call canonical again.
 */
#include "core/tabs/TabNote.h"

#include <algorithm>

#include "core/tabs/TabHashing.h"

namespace cadrillo {

TabNote::TabNote(int string, int fret, bool tied, const std::vector<TabTechnique>& techniques)
    : string(string), fret(fret), tied(tied), techniques(canonical(techniques)) {}

std::vector<TabTechnique> TabNote::canonical(const std::vector<TabTechnique>& techniques) {
    std::vector<TabTechnique> out;
    // Walking the full list of techniques instead of the input fixes the order and drops
    // duplicates in one go.
    for (TabTechnique t : TabTechniques::all)
        if (std::find(techniques.begin(), techniques.end(), t) != techniques.end())
            out.push_back(t);
    return out;
}

std::optional<TabTechnique> TabNote::bend() const {
    for (TabTechnique t : techniques)
        if (TabTechniques::isBend(t)) return t;
    return std::nullopt;
}

bool TabNote::has(TabTechnique technique) const {
    return std::find(techniques.begin(), techniques.end(), technique) != techniques.end();
}

}  // namespace cadrillo

std::size_t std::hash<cadrillo::TabNote>::operator()(const cadrillo::TabNote& note) const noexcept {
    std::size_t seed = 0;
    cadrillo::tabhash::combine(seed, note.string);
    cadrillo::tabhash::combine(seed, note.fret);
    cadrillo::tabhash::combine(seed, note.tied);
    // Equality compares the lists element by element, so hashes also rely on the canonical order.
    for (auto t : note.techniques)
        cadrillo::tabhash::combine(seed, static_cast<int>(t));
    return seed;
}
