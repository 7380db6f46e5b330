/*
 * Keeps which Drummer regions of each part are selected and turns the region commands into changes
 * of the drums model. The selection is held as pattern names, and
 * DrumsModel::selectedRegionIndices translates it to indices on the current grid, so it still fits
 * after regions shift. Commands that make a region note its pattern name inside the edit and
 * select it once the change is done. Conversion is the exception: it leaves the drum grid alone,
 * has DrumParts make a new part, and refreshes the song before selecting that part.
 */
#include <algorithm>

#include "app/drums/DrumRegions.h"
#include "app/drums/DrumsModel.h"
#include "app/library/AppModel.h"
#include "app/library/LibrarySelection.h"
#include "app/library/SongRefresh.h"
#include "app/parts/PartsModel.h"
#include "core/drums/DrumParts.h"
#include "core/library/SongNode.h"

namespace cadrillo {

// Null means nothing was chosen, which selectedRegionIndices answers with the first region. The
// pointer leads into the map and ends with the part's entry.
const std::set<std::string>* DrumRegions::selectedPatterns(const UUID& partID) const {
    const auto found = selectedPatterns_.find(partID);
    return found == selectedPatterns_.end() ? nullptr : &found->second;
}

void DrumRegions::select(const UUID& partID, std::set<std::string> patterns,
                         const std::string& shown) {
    // Stored before selectPattern, because that may emit changed() and whoever listens must
    // already read the new selection.
    selectedPatterns_[partID] = std::move(patterns);
    // One announcement: the pattern's, or ours when the pattern stayed.
    if (!drums_.selectPattern(partID, shown)) emit drums_.changed();
}

void DrumRegions::selectOnly(const UUID& partID, const std::string& pattern) {
    select(partID, {pattern}, pattern);
}

void DrumRegions::selectRegion(std::int64_t index, const InstrumentPart& part, const SongNode& song,
                               bool extend) {
    const auto grid = drums_.machine(part, song);
    // The index comes from the caller and may no longer fit the grid, so it is checked before it
    // is used.
    if (!grid || index < 0 || index >= static_cast<std::int64_t>(grid->machine.regions.size()))
        return;
    const std::string name = grid->machine.regions[static_cast<std::size_t>(index)].pattern;
    std::set<std::string> names{name};
    if (extend) {
        names.clear();
        // Starts from the regions that count as selected, not from the stored names. With nothing
        // stored that is region 0, so extending to region 2 selects both 0 and 2.
        for (const std::int64_t selected : drums_.selectedRegionIndices(part, song))
            names.insert(grid->machine.regions[static_cast<std::size_t>(selected)].pattern);
        // With A and B selected, extending to B leaves A. Extending to A then changes nothing,
        // since the last one selected is never taken out.
        if (names.contains(name) && names.size() >= 2)
            names.erase(name);
        else
            names.insert(name);
    }
    select(part.id, std::move(names), name);
}

void DrumRegions::addRegion(const InstrumentPart& part, const SongNode& song,
                            std::optional<std::int64_t> after) {
    // By id: a change saved puts a fresh snapshot in place of the one `part` may lie in.
    const UUID partID = part.id;
    // The new pattern's name is known only inside the edit. It stays empty when the part has no
    // grid and the edit never runs.
    std::optional<std::string> made;
    drums_.change(part, song, "Add Region", [&](DrumMachine& drums) {
        const std::int64_t index = drums.addRegion(after, 8, drums_.seeds());
        made = drums.regions[static_cast<std::size_t>(index)].pattern;
    });
    if (made) selectOnly(partID, *made);
}

void DrumRegions::duplicateRegion(const InstrumentPart& part, const SongNode& song,
                                  std::int64_t index) {
    const UUID partID = part.id;
    std::optional<std::string> made;
    drums_.change(part, song, "Duplicate Region", [&](DrumMachine& drums) {
        // When no copy is made, made stays empty and the selection remains as it was.
        if (const auto copy = drums.duplicateRegion(index, drums_.seeds()))
            made = drums.regions[static_cast<std::size_t>(*copy)].pattern;
    });
    if (made) selectOnly(partID, *made);
}

void DrumRegions::splitRegion(const InstrumentPart& part, const SongNode& song, std::int64_t index,
                              std::int64_t bar) {
    const std::uint32_t seed = drums_.seeds();
    drums_.change(part, song, "Split Region",
                  [&](DrumMachine& drums) { drums.splitRegion(index, bar, seed); });
}

void DrumRegions::deleteSelectedRegions(const InstrumentPart& part, const SongNode& song) {
    const UUID partID = part.id;
    // Read before the change, while the indices still fit the grid. For a part with regions this
    // is never empty: with nothing chosen, the first region is deleted.
    const std::set<std::int64_t> indices = drums_.selectedRegionIndices(part, song);
    drums_.change(part, song, indices.size() == 1 ? "Delete Region" : "Delete Regions",
                  [&](DrumMachine& drums) {
                      // From the highest down, so that no removal shifts the ones still to come.
                      for (auto index = indices.rbegin(); index != indices.rend(); ++index)
                          drums.deleteRegion(*index);
                  });
    // The stored names may belong to deleted regions, so they are dropped and the selection falls
    // back to the first region.
    if (selectedPatterns_.erase(partID) > 0) emit drums_.changed();
}

void DrumRegions::regenerateRegions(const InstrumentPart& part, const SongNode& song,
                                    const std::string& name,
                                    const std::set<std::int64_t>& indices) {
    // Passes the seed source itself rather than one drawn seed, so the machine can draw as it goes
    // through the regions.
    drums_.change(part, song, name,
                  [&](DrumMachine& drums) { drums.regenerateRegions(indices, drums_.seeds); });
}

void DrumRegions::regenerate(const InstrumentPart& part, const SongNode& song,
                             const std::string& pattern) {
    const auto grid = drums_.machine(part, song);
    // With regions, the pattern named by the caller is ignored and the selected regions count
    // instead.
    if (grid && grid->machine.hasRegions()) {
        regenerateRegions(part, song, "Regenerate", drums_.selectedRegionIndices(part, song));
        return;
    }
    drums_.change(part, song, "Regenerate",
                  [&](DrumMachine& drums) { drums.regenerate(pattern, drums_.seeds()); });
}

void DrumRegions::convertSelectedRegions(const InstrumentPart& part, const SongNode& song) {
    const std::set<std::int64_t> indices = drums_.selectedRegionIndices(part, song);
    AppModel& model = drums_.model();
    if (!model.library()) return;
    const UUID songID = song.id();
    // Declared outside the try block, as its id is needed for the selection after the refresh.
    InstrumentPart made;
    try {
        Library library = *model.library();
        made = DrumParts(library).convertDrumPartToNotes(part, indices, song.url);
    } catch (const std::exception& error) {
        // A failed conversion ends here, so the sidebar keeps its selection.
        model.reportAndReload(error);
        return;
    }
    // The new part is listed at once, so the selection finds it.
    SongRefresh(model).refreshAndReload(songID);
    // Without a sidebar the part is made all the same and just not selected.
    if (drums_.parts().sidebar)
        drums_.parts().sidebar->setSelection(SidebarItem::part(songID, made.id));
}

}  // namespace cadrillo
