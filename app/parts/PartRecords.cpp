#include "app/parts/PartRecords.h"

#include <algorithm>
#include <cmath>

#include "app/library/AppModel.h"
#include "app/library/LibrarySelection.h"
#include "app/library/SongRecords.h"
#include "app/parts/PartEditQueue.h"
#include "app/parts/PartRecording.h"
#include "app/parts/PartsModel.h"
#include "app/parts/PartsPlayer.h"
#include "core/library/FileFacts.h"
#include "core/library/Library.h"
#include "core/library/LibraryDocument.h"
#include "core/library/SongNode.h"
#include "core/library/SongParts.h"
#include "core/model/LibraryLayout.h"
#include "core/model/SongMeta.h"

namespace cadrillo {

void PartRecords::updatePart(UUID partID, UUID songID,
                             const std::function<void(InstrumentPart&)>& change) {
    updatePart(partID, songID, change, false);
}

void PartRecords::writeQueued(const InstrumentPart& part, const SongNode& song,
                              const std::function<void(InstrumentPart&)>& change) {
    AppModel& model = parts_.model();
    InstrumentPart expected = part;
    change(expected);
    const auto notes = parts_.notes(part, song);
    // Reported as a write on the main thread reports it; the part's files stay as they are.
    auto failure = std::make_shared<std::exception_ptr>();
    parts_.edits().enqueue(
        expected, song, notes ? PartEditQueue::notesFiles : PartEditQueue::Files{}, notes,
        [change, notes, failure, id = part.id, folder = song.url](Library& library) {
            std::optional<InstrumentPart> record;
            try {
                library.updateMeta<SongMeta>(folder, [&](SongMeta& meta) {
                    for (InstrumentPart& stored : meta.parts)
                        if (stored.id == id) {
                            change(stored);
                            record = stored;
                            break;
                        }
                });
            } catch (const std::exception&) {
                *failure = std::current_exception();
                return;
            }
            // The file follows the record: its instrument and length.
            if (record && notes)
                SongParts(library).savePartNotes(*notes, std::nullopt, *record, folder);
        },
        [&model, failure](bool) {
            if (*failure) model.reportError(*failure);
            model.reloadThen({});
        });
}

void PartRecords::updatePart(UUID partID, UUID songID,
                             const std::function<void(InstrumentPart&)>& change, bool queued) {
    const auto held = parts_.heldPart(partID, songID);
    if (!held) return;
    const InstrumentPart& part = *held->part;
    const SongNode& song = *held->song;
    AppModel& model = parts_.model();
    // The record as written, read afresh under the record's lock; the library is read
    // again in the background.
    std::optional<InstrumentPart> record;
    if (model.library() && queued) {
        writeQueued(part, song, change);
    } else if (model.library()) {
        const bool written = parts_.songRecords().changeSong(song.id(), [&](SongMeta& meta) {
            for (InstrumentPart& stored : meta.parts)
                if (stored.id == part.id) {
                    change(stored);
                    record = stored;
                    break;
                }
        });
        if (!written) record.reset();
    }
    if (const auto notes = record ? parts_.notes(part, song) : std::nullopt) {
        // The file follows the record: its instrument and length.
        parts_.edits().enqueue(
            *record, song, PartEditQueue::notesFiles, *notes,
            [notes = *notes, record = *record, folder = song.url](Library& library) {
                SongParts(library).savePartNotes(notes, std::nullopt, record, folder);
            });
    }
    InstrumentPart changed = part;
    change(changed);
    // What plays takes the changed record before the library is read again.
    SongNode updated = song;
    for (InstrumentPart& stored : updated.meta.parts)
        if (stored.id == part.id) change(stored);
    // What plays may have left the record the snapshot still holds: a kit changed back
    // before the library was read again is a new sound too.
    const auto played = parts_.instruments().presetOf(part.id);
    const bool newSound =
        changed.preset() != part.preset() || (played && *played != changed.preset());
    const bool sounds = changed.bars != part.bars || changed.muted != part.muted;
    if (parts_.player().playsAsClick() && parts_.playing() == PartsModel::Playing::part(part.id)) {
        if (changed.muted) parts_.player().stop();
        return;
    }
    if (parts_.recording().recordingPartID()) return;
    // A new sound alone comes in at the next bar line; the beat goes on where it is.
    if (sounds)
        parts_.player().restartPlayback(updated);
    else if (newSound)
        parts_.player().switchSounds(updated);
}

void PartRecords::rename(UUID partID, UUID songID, const std::string& title) {
    updatePart(partID, songID, [&](InstrumentPart& p) { p.title = title; });
}

void PartRecords::setPreset(UUID partID, UUID songID, InstrumentPreset preset) {
    // A kit changed while the beat plays: the record's durable write, and any wait for its
    // lock behind the part's own writes, must not hold the main thread.
    updatePart(
        partID, songID, [preset](InstrumentPart& p) { p.setPreset(preset); }, true);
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

void PartRecords::setBars(UUID partID, UUID songID, std::int64_t bars) {
    const auto held = parts_.heldPart(partID, songID);
    if (held && parts_.unreadable(*held->part, *held->song)) return;
    updatePart(partID, songID, [&](InstrumentPart& p) { p.bars = bars; });
}

void PartRecords::moveFirstBar(UUID partID, UUID songID, std::int64_t firstBar, std::int64_t bars) {
    updatePart(partID, songID, [&](InstrumentPart& p) {
        if (auto source = p.madeFrom()) {
            source->firstBar = firstBar;
            p.setMadeFrom(source);
        }
        p.bars = std::max(p.bars, bars);
    });
}

void PartRecords::deletePart(UUID partID, UUID songID) {
    const std::shared_ptr<const SongNode> held = parts_.model().heldSong(songID);
    if (!held) return;
    const SongNode& song = *held;
    if (parts_.recording().recordingPartID() == partID) parts_.recording().abandonRecording();
    if (parts_.playing() == PartsModel::Playing::part(partID)) parts_.player().stop();
    AppModel& model = parts_.model();
    SongNode updated = song;
    if (model.library()) {
        const auto record = std::find_if(song.meta.parts.begin(), song.meta.parts.end(),
                                         [&](const InstrumentPart& p) { return p.id == partID; });
        InstrumentPart part;
        if (record != song.meta.parts.end()) part = *record;
        part.id = partID;
        // After the writes of the part's files under way, so none brings a file back.
        parts_.edits().enqueue(
            part, song, PartEditQueue::allFiles, std::nullopt,
            [part, folder = song.url](Library& library) {
                SongParts(library).deletePart(part, folder);
            },
            // The song's record changed under its lock; the library is read in the background.
            [&model](bool) { model.reloadThen({}); });
        std::erase_if(updated.meta.parts, [&](const InstrumentPart& p) { return p.id == partID; });
    }
    if (PartDocument* document = parts_.existingDocument(partID)) {
        // The cursor stays, as it did for a part given back by an undo elsewhere.
        document->forgetFiles();
        document->history.reset();
        document->lastSaved.reset();
        document->selection.clear();
    }
    parts_.announceFilesDropped(partID);
    emit parts_.historyChanged(partID);
    emit parts_.selectionChanged(partID);
    if (LibrarySelection* selection = parts_.sidebar) {
        if (selection->selection() == SidebarItem::part(song.id(), partID))
            selection->setSelection(SidebarItem::song(song.id()));
    }
    parts_.player().restartPlayback(updated);
}

QString PartRecords::deletingNote(const InstrumentPart& part, const SongNode& song) {
    const bool midi = parts_.unreadable(part, song) != PartUnreadable::midiMissing;
    const auto drum = partCompanionURL(part, song.url, LibraryLayout::drumExtension);
    if (!drum || !itemExists(*drum))
        return midi ? QStringLiteral("Its MIDI file goes to Recently Deleted.") : QString();
    // What deletePart takes along: the drum file's bytes kept as ".damaged" go too.
    const QString files =
        midi ? QStringLiteral("Its MIDI and drum files") : QStringLiteral("Its drum file");
    if (LibraryDocument::damagedCopies(*drum).empty())
        return files + (midi ? QStringLiteral(" go") : QStringLiteral(" goes")) +
               QStringLiteral(" to Recently Deleted.");
    return files + QStringLiteral(
                       ", with the copies of the drum file kept as \u201C.damaged\u201D, "
                       "go to Recently Deleted.");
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
    if (!parts_.save(state, part.id, song.id())) return;
    parts_.document(part.id).history.reset();
    emit parts_.historyChanged(part.id);
}

}  // namespace cadrillo
