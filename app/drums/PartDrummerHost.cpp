/*
 * Turns a Drummer editor's actions on one pattern into named steps of the part's history. Style
 * and preset changes both pass through edit(), which picks the selected regions or the named
 * pattern as the target, while regenerating goes to the region companion. A style change can also
 * switch the kit, which is written to the part's record and not to the drum file.
 */
#include "app/drums/PartDrummerHost.h"

#include <memory>

#include "app/drums/DrumsModel.h"
#include "app/library/AppModel.h"
#include "app/library/SongRefresh.h"
#include "app/parts/PartRecords.h"
#include "app/parts/PartsModel.h"
#include "core/library/LibrarySnapshot.h"

namespace cadrillo {

TimeSignature PartDrummerHost::timeSignature() const {
    return song.meta.timeSignature;
}

void PartDrummerHost::edit(const std::string& name, const Change& change) {
    // Read before the change starts, and used only if the machine turns out to have regions.
    const std::set<std::int64_t> regions = drums->selectedRegionIndices(part, song);
    drums->change(part, song, name, [&](DrumMachine& machine) {
        if (machine.hasRegions())
            machine.editRegions(regions, change);
        else
            DrumsModel::editDrummer(machine.patterns, pattern, change);
    });
}

void PartDrummerHost::setStyle(DrummerStyle style, DrummerStyle previous) {
    edit(styleStepName, [&](DrummerSettings& settings) { settings.setStyle(style); });
    // The kit as the song's record now holds it, not as this host was given it: a switch
    // before the library is read again counts.
    AppModel& model = drums->model();
    SongRefresh(model).refresh(song.id());
    const std::shared_ptr<const SongNode> fresh = model.heldSong(song.id());
    // Falls back to the host's own song when the model holds none; `record` likewise stays the
    // host's part if no stored part has its id.
    const SongNode& current = fresh ? *fresh : song;
    InstrumentPart record = part;
    for (const InstrumentPart& stored : current.meta.parts)
        if (stored.id == part.id) record = stored;
    // Compares against the kit now on record, under the previous style; no suggestion leaves the
    // kit alone.
    const auto kit = suggestedKit(previous, style, record.preset());
    if (!kit) return;
    parts->records().updatePart(record.id, current.id(),
                                [&](InstrumentPart& stored) { stored.setPreset(*kit); });
}

void PartDrummerHost::regenerate() {
    drums->regions().regenerate(part, song, pattern);
}

void PartDrummerHost::applyPreset(const DrummerPreset& preset) {
    edit(presetStepName(preset),
         [&](DrummerSettings& settings) { settings = preset.apply(settings); });
}

}  // namespace cadrillo
