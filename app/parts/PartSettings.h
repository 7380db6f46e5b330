#pragma once

// The editing settings a part keeps beside its notes: selection and cursor (in memory
// only), the pencil's note, quantize, gate time and expression (also in the part's
// sidecar), the note clipboard of all parts and the keyboard's note repeat. Changing
// quantize, gate time or expression rewrites the notes through the commit path under an
// undo name. A companion of the parts model.

#include <cstdint>
#include <functional>
#include <optional>
#include <set>

#include "core/editing/NoteClip.h"
#include "core/editing/NoteRepeat.h"
#include "core/model/GateTime.h"
#include "core/model/InstrumentPart.h"
#include "core/model/PartExpression.h"
#include "core/model/PartExtras.h"
#include "core/model/PartNote.h"
#include "core/model/QuantizeSettings.h"
#include "core/model/UUID.h"

namespace cadrillo {

class PartsModel;
struct SongNode;

class PartSettings {
  public:
    struct Timing {
        std::optional<QuantizeSettings> quantize;
        std::optional<GateTime> gate;
        friend bool operator==(const Timing&, const Timing&) = default;
    };

    explicit PartSettings(PartsModel& parts) : parts_(parts) {}

    // The stored indices that name one of the cached notes.
    std::set<std::int64_t> selection(const InstrumentPart& part) const;
    void setSelection(const std::set<std::int64_t>& indices, const InstrumentPart& part);
    void setCursor(const InstrumentPart& part, double position);
    // The stored cursor; 0 for a part that was never given one.
    double cursor(const InstrumentPart& part) const;
    // The play position while the part plays, else its cursor.
    double position(const InstrumentPart& part, const SongNode& song);

    PartNote defaultNote(const InstrumentPart& part, const SongNode& song);
    Timing timing(const InstrumentPart& part, const SongNode& song);
    std::optional<PartExpression> expression(const InstrumentPart& part, const SongNode& song);
    // The changes take the part and its song by id, as the parts model's commits do.
    void setDefaultNote(const PartNote& note, UUID partID, UUID songID);
    void quantize(const std::optional<QuantizeSettings>& settings, UUID partID, UUID songID);
    void applyGateTime(const std::optional<GateTime>& gate, UUID partID, UUID songID);
    void applyExpression(const std::optional<PartExpression>& expression, UUID partID, UUID songID);

    const std::optional<NoteClip>& clipboard() const;
    void setClipboard(std::optional<NoteClip> clip);
    bool noteRepeatOn() const;
    void setNoteRepeatOn(bool on);
    const NoteRepeat& noteRepeat() const;
    void setNoteRepeat(const NoteRepeat& repeat);

  private:
    // The sidecar changed through the part's edit queue when a library is open; a failure
    // is shown and the sidecar read again on its next use.
    void changeSidecar(const InstrumentPart& part, const SongNode& song,
                       std::function<void(PartExtras&)> change);
    // `change` given the part and its song as the shown snapshot has them, held while it
    // runs, and the part's notes; nothing for a part not shown or notes that can't be read.
    template <class Change>
    void withNotes(UUID partID, UUID songID, Change change);
    // The sidecar as stored, empty without a library.
    PartExtras sidecar(const InstrumentPart& part, const SongNode& song) const;

    PartsModel& parts_;
    std::optional<NoteClip> clipboard_;
    bool noteRepeatOn_ = false;
    NoteRepeat noteRepeat_;
};

}  // namespace cadrillo
