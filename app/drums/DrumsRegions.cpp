/*
 * Works the Drummer regions of a drum part: selecting, adding, duplicating, splitting, deleting,
 * regenerating, and turning selected ones into notes. The region selection is kept as pattern
 * names, and selectedRegionIndices() gives it back as positions when a step needs them. Edits go
 * through change(), which applies them to a copy of the machine and records one undo step, so a
 * new region's pattern leaves the edit in a local and is selected afterwards. Turning regions into
 * notes goes through DrumParts and a library reload instead.
 */
#include <algorithm>

#include "app/drums/DrumsModel.h"
#include "app/library/AppModel.h"
#include "app/library/LibrarySelection.h"
#include "app/parts/PartsModel.h"
#include "core/drums/DrumParts.h"
#include "core/library/SongNode.h"

namespace cadrillo {

// Sets the region selection and the page's current pattern together under one changed(), so
// observers don't see one without the other. The name is taken as given, with no check against the
// machine.
void DrumsModel::selectOnly(const UUID& partID, const std::string& pattern) {
    selectedRegionPatterns_[partID] = {pattern};
    selected_[partID] = pattern;
    emit changed();
}

void DrumsModel::selectRegion(std::int64_t index, const InstrumentPart& part, const SongNode& song,
                              bool extend) {
    const auto grid = machine(part, song);
    if (!grid || index < 0 || index >= static_cast<std::int64_t>(grid->machine.regions.size()))
        return;
    const std::string name = grid->machine.regions[static_cast<std::size_t>(index)].pattern;
    std::set<std::string> names{name};
    if (extend) {
        // Extending starts from the regions that count as selected now, not from the stored names.
        names.clear();
        for (const std::int64_t selected : selectedRegionIndices(part, song))
            names.insert(grid->machine.regions[static_cast<std::size_t>(selected)].pattern);
        // Toggles the region but leaves at least one selected. With A and B selected, a click on B
        // leaves A; another click on A finds one name and just inserts it again.
        if (names.contains(name) && names.size() >= 2)
            names.erase(name);
        else
            names.insert(name);
    }
    selectedRegionPatterns_[part.id] = names;
    // The clicked region's pattern becomes the current one even when the click took it out of the
    // selection.
    selected_[part.id] = name;
    emit changed();
}

void DrumsModel::addRegion(const InstrumentPart& part, const SongNode& song,
                           std::optional<std::int64_t> after) {
    // Filled inside the edit and read after it; while it is empty, the selection stays as it was.
    std::optional<std::string> made;
    change(part, song, "Add Region", [&](DrumMachine& drums) {
        const std::int64_t index = drums.addRegion(after, 8, seeds());
        made = drums.regions[static_cast<std::size_t>(index)].pattern;
    });
    if (made) selectOnly(part.id, *made);
}

void DrumsModel::duplicateRegion(const InstrumentPart& part, const SongNode& song,
                                 std::int64_t index) {
    std::optional<std::string> made;
    change(part, song, "Duplicate Region", [&](DrumMachine& drums) {
        // No copy comes back when there is nothing to duplicate, and then the selection doesn't
        // move.
        if (const auto copy = drums.duplicateRegion(index, seeds()))
            made = drums.regions[static_cast<std::size_t>(*copy)].pattern;
    });
    if (made) selectOnly(part.id, *made);
}

void DrumsModel::splitRegion(const InstrumentPart& part, const SongNode& song, std::int64_t index,
                             std::int64_t bar) {
    const std::uint32_t seed = seeds();
    change(part, song, "Split Region",
           [&](DrumMachine& drums) { drums.splitRegion(index, bar, seed); });
}

void DrumsModel::deleteSelectedRegions(const InstrumentPart& part, const SongNode& song) {
    // Taken once, before the edit, because the positions belong to the machine as it was before
    // the first removal.
    const std::set<std::int64_t> indices = selectedRegionIndices(part, song);
    change(part, song, indices.size() == 1 ? "Delete Region" : "Delete Regions",
           [&](DrumMachine& drums) {
               // From the highest down, so that no removal shifts the ones still to come.
               for (auto index = indices.rbegin(); index != indices.rend(); ++index)
                   drums.deleteRegion(*index);
           });
    // The stored names belonged to the deleted regions. The signal goes out here only if there was
    // a stored selection to drop.
    if (selectedRegionPatterns_.erase(part.id) > 0) emit changed();
}

void DrumsModel::regenerateRegions(const InstrumentPart& part, const SongNode& song,
                                   const std::string& name, const std::set<std::int64_t>& indices) {
    // Passes the seed source itself rather than one number, so that regenerateRegions() can draw
    // as many seeds as it needs.
    change(part, song, name, [&](DrumMachine& drums) { drums.regenerateRegions(indices, seeds); });
}

void DrumsModel::regenerate(const InstrumentPart& part, const SongNode& song,
                            const std::string& pattern) {
    const auto grid = machine(part, song);
    // With regions the selected ones are regenerated and `pattern` is ignored; the named pattern
    // counts only in a machine without regions.
    if (grid && grid->machine.hasRegions()) {
        regenerateRegions(part, song, "Regenerate", selectedRegionIndices(part, song));
        return;
    }
    change(part, song, "Regenerate",
           [&](DrumMachine& drums) { drums.regenerate(pattern, seeds()); });
}

void DrumsModel::convertSelectedRegions(const InstrumentPart& givenPart,
                                        const SongNode& givenSong) {
    // Copies, because the references may point into song data that reloadNow() replaces, and the
    // song's id is still needed after it.
    const InstrumentPart part = givenPart;
    const SongNode song = givenSong;
    const std::set<std::int64_t> indices = selectedRegionIndices(part, song);
    if (!model_.library()) return;
    InstrumentPart made;
    try {
        Library library = *model_.library();
        made = DrumParts(library).convertDrumPartToNotes(part, indices, song.url);
    } catch (const std::exception& error) {
        // A failure may come after some files were written, so the library is read again here as
        // well.
        model_.reportError(error);
        model_.reloadNow();
        return;
    }
    model_.reloadNow();
    // Comes after the reload, so that the new part is already in the library when the sidebar is
    // told to select it.
    if (parts_.sidebar) parts_.sidebar->setSelection(SidebarItem::part(song.id(), made.id));
}

}  // namespace cadrillo
