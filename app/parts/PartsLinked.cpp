/*
 * Gathers the song's parts that were made from a take or from one of its stems, in the order the
 * song lists them.
 */
#include <algorithm>

#include "app/parts/PartsModel.h"
#include "core/library/SongNode.h"

namespace cadrillo {

std::vector<InstrumentPart> PartsModel::linkedParts(const Take& take, const SongNode& song) const {
    std::vector<UUID> takes{take.id};
    // One level only: a stem of a stem is not followed.
    for (const auto& other : song.takes())
        if (other.stemOf == take.id) takes.push_back(other.id);
    std::vector<InstrumentPart> out;
    for (auto& part : song.parts())
        if (part.madeFrom() &&
            std::find(takes.begin(), takes.end(), part.madeFrom()->take) != takes.end())
            out.push_back(std::move(part));
    return out;
}

}  // namespace cadrillo
