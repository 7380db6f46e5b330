#pragma once

// Changes of a part's record in its song (title, preset, bars, first bar), written at once
// through the song's locked record path without undo, with the part's MIDI file written
// again to follow the record and playback restarted when what sounds changed; deleting a
// part; and replacing its notes wholesale. A companion of the parts model.

#include <QString>

#include <functional>
#include <vector>

#include "core/model/ControllerEvent.h"
#include "core/model/InstrumentPart.h"
#include "core/model/PartNote.h"
#include "core/model/TimeSignature.h"
#include "core/model/UUID.h"

namespace cadrillo {

class PartsModel;
struct SongNode;

class PartRecords {
  public:
    static constexpr std::int64_t barLimit = 999;

    explicit PartRecords(PartsModel& parts) : parts_(parts) {}

    // The bars a part needs to hold notes up to the end; an end on a bar line needs no
    // further bar.
    static std::int64_t barsFor(double endQuarters, const TimeSignature& meter);
    // What a part longer than the limit would say.
    static QString tooLongMessage(const InstrumentPart& part);

    // Each takes the part and its song by id and works on them as the shown snapshot has
    // them, held until it ends; nothing for a part the snapshot does not show.
    void updatePart(UUID partID, UUID songID, const std::function<void(InstrumentPart&)>& change);
    void rename(UUID partID, UUID songID, const std::string& title);
    void setPreset(UUID partID, UUID songID, InstrumentPreset preset);
    // Refused while the part's notes can't be read (its MIDI file missing or damaged): its
    // page offers no change then, and the record keeps the length its file has.
    void setBars(UUID partID, UUID songID, std::int64_t bars);
    // For a part made from a take: its bar 1 at the song's `firstBar`, at least `bars` long.
    void moveFirstBar(UUID partID, UUID songID, std::int64_t firstBar, std::int64_t bars);
    // Also a part the snapshot lists no record of, so long as it shows the song.
    void deletePart(UUID partID, UUID songID);
    // What the question before a part is deleted says of its files: where its MIDI file,
    // drum file and the drum file's ".damaged" copies go, or nothing when it has none.
    QString deletingNote(const InstrumentPart& part, const SongNode& song);
    // Saves the notes and events as the part's and forgets its undo history.
    void replaceNotes(const std::vector<PartNote>& notes,
                      const std::vector<ControllerEvent>& controllers, const InstrumentPart& part,
                      const SongNode& song);

  private:
    // `queued`: the record is written on the part's write queue, before its file.
    void updatePart(UUID partID, UUID songID, const std::function<void(InstrumentPart&)>& change,
                    bool queued);
    void writeQueued(const InstrumentPart& part, const SongNode& song,
                     const std::function<void(InstrumentPart&)>& change);

    PartsModel& parts_;
};

}  // namespace cadrillo
