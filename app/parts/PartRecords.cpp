#include "app/parts/PartRecords.h"

#include <algorithm>
#include <cmath>

#include "app/library/AppModel.h"
#include "app/library/LibrarySelection.h"
#include "app/library/SongRecords.h"
#include "app/parts/PartRecording.h"
#include "app/parts/PartsModel.h"
#include "app/parts/PartsPlayer.h"
#include "core/library/SongNode.h"
#include "core/library/SongParts.h"

namespace cadrillo {

void PartRecords::updatePart(const InstrumentPart& givenPart, const SongNode& givenSong,
                             const std::function<void(InstrumentPart&)>& change) {
    // The snapshot the song came from goes at the first reload.
    const InstrumentPart part = givenPart;
    const SongNode song = givenSong;
    AppModel& model = parts_.model();
    if (model.library()) {
        parts_.songRecords_.changeSong(song.id(), [&](SongMeta& meta) {
            for (InstrumentPart& stored : meta.parts)
                if (stored.id == part.id) {
                    change(stored);
                    break;
                }
        });
        model.reloadNow();
    }
    if (const auto notes = parts_.notes(part, song)) {
        const SongNode* reloaded = model.snapshot().song(song.id());
        const auto& records = reloaded ? reloaded->meta.parts : std::vector<InstrumentPart>{};
        const auto record = std::find_if(records.begin(), records.end(),
                                         [&](const InstrumentPart& p) { return p.id == part.id; });
        if (record != records.end() && model.library()) {
            // The file follows the record: its instrument and length.
            const InstrumentPart stored = *record;
            const SongNode folder = *reloaded;
            try {
                Library library = *model.library();
                SongParts(library).savePartNotes(*notes, std::nullopt, stored, folder.url);
            } catch (const std::exception& error) {
                model.reportError(error);
            }
            model.reloadNow();
        }
    }
    InstrumentPart changed = part;
    change(changed);
    const bool sounds = changed.preset() != part.preset() || changed.bars != part.bars ||
                        changed.muted != part.muted;
    if (parts_.playingAsClick_ && parts_.playing_ == PartsModel::Playing::part(part.id)) {
        if (changed.muted) parts_.player().stop();
        return;
    }
    if (sounds && !parts_.recordingPartID_) parts_.player().restartPlayback(song.id());
}

void PartRecords::rename(const InstrumentPart& part, const SongNode& song,
                         const std::string& title) {
    updatePart(part, song, [&](InstrumentPart& p) { p.title = title; });
}

void PartRecords::setPreset(const InstrumentPart& part, const SongNode& song,
                            InstrumentPreset preset) {
    updatePart(part, song, [&](InstrumentPart& p) { p.setPreset(preset); });
}

std::int64_t PartRecords::barsFor(double endQuarters, const TimeSignature& meter) {
    const double quartersPerBar =
        static_cast<double>(meter.beats) * 4.0 / static_cast<double>(meter.unit);
    return static_cast<std::int64_t>(std::ceil(endQuarters / quartersPerBar - 1e-9));
}

QString PartRecords::tooLongMessage(const InstrumentPart& part) {
    return QStringLiteral("\u201C") + QString::fromStdString(part.title) +
           QStringLiteral("\u201D is as long as a part can be (999 bars).");
}

void PartRecords::setBars(const InstrumentPart& part, const SongNode& song, std::int64_t bars) {
    updatePart(part, song, [&](InstrumentPart& p) { p.bars = bars; });
}

void PartRecords::moveFirstBar(const InstrumentPart& part, const SongNode& song,
                               std::int64_t firstBar, std::int64_t bars) {
    updatePart(part, song, [&](InstrumentPart& p) {
        if (auto source = p.madeFrom()) {
            source->firstBar = firstBar;
            p.setMadeFrom(source);
        }
        p.bars = std::max(p.bars, bars);
    });
}

void PartRecords::deletePart(const UUID& partID, const SongNode& givenSong) {
    const SongNode song = givenSong;
    if (parts_.recordingPartID_ == partID) {
        parts_.capture_.reset();
        parts_.recording().finishRecording();
    }
    if (parts_.playing_ == PartsModel::Playing::part(partID)) parts_.player().stop();
    AppModel& model = parts_.model();
    if (model.library()) {
        const auto record = std::find_if(song.meta.parts.begin(), song.meta.parts.end(),
                                         [&](const InstrumentPart& p) { return p.id == partID; });
        try {
            Library library = *model.library();
            InstrumentPart part;
            if (record != song.meta.parts.end()) part = *record;
            part.id = partID;
            SongParts(library).deletePart(part, song.url);
        } catch (const std::exception& error) {
            model.reportError(error);
        }
        model.reloadNow();
    }
    parts_.cache_.erase(partID);
    parts_.histories_.erase(partID);
    parts_.lastSaved_.erase(partID);
    parts_.controllerCache_.erase(partID);
    parts_.selections_.erase(partID);
    parts_.notify();
    if (LibrarySelection* selection = parts_.sidebar) {
        if (selection->selection() == SidebarItem::part(song.id(), partID))
            selection->setSelection(SidebarItem::song(song.id()));
    }
    parts_.player().restartPlayback(song.id());
}

void PartRecords::replaceNotes(const std::vector<PartNote>& notes,
                               const std::vector<ControllerEvent>& controllers,
                               const InstrumentPart& part, const SongNode& song) {
    PartState state;
    for (const PartNote& note : notes)
        state.notes.push_back(note.roundedToTicks());
    state.controllers = controllers;
    std::stable_sort(
        state.controllers.begin(), state.controllers.end(),
        [](const ControllerEvent& a, const ControllerEvent& b) { return a.position < b.position; });
    if (!parts_.save(state, part, song)) return;
    parts_.histories_.erase(part.id);
    parts_.notify();
}

}  // namespace cadrillo
