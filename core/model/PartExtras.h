#pragma once

// The part sidecar: what a part's MIDI file cannot hold (muted notes, the offsets of
// sounding notes, the pencil's note, quantize, gate-time and expression settings), kept
// beside it as "." + the part's file name + ".cadrillo.json".

#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/model/GateTime.h"
#include "core/model/JSONValue.h"
#include "core/model/PartExpression.h"
#include "core/model/PartNote.h"
#include "core/model/PartTimingRecord.h"
#include "core/model/QuantizeSettings.h"

namespace cadrillo {

struct PartExtras {
    std::vector<PartNote> mutedNotes;
    std::optional<PartNote> defaultNote;
    std::vector<PartTimingRecord> timing;
    std::optional<QuantizeSettings> quantize;
    std::optional<GateTime> gate;
    std::optional<PartExpression> expression;
    JSONObject unknownFields;

    static constexpr std::array<std::string_view, 6> ownKeys{
        "mutedNotes", "defaultNote", "timing", "quantize", "gate", "expression"};

    // Nothing to hold: the file then need not exist.
    bool isEmpty() const;

    // The sidecar's name for a part's file ("Bass.mid" gives ".Bass.mid.cadrillo.json").
    static std::string fileName(std::string_view partFile);
    // Its location in the song folder's "parts" folder; none when the stored part file name
    // is not a single plain name, so it is never joined to a folder.
    static std::optional<std::filesystem::path> fileURL(std::string_view partFile,
                                                        const std::filesystem::path& songFolder);
    // The name under which the bytes of a sidecar that does not decode are kept beside it
    // before a new one is written (the library picks a free numbered name when it is taken).
    static std::string damagedFileName(std::string_view partFile);

    // The top level must be an object (DecodingError otherwise); every field is lenient.
    static PartExtras fromJSON(const JSONValue& value);
    JSONValue toJSON() const;

    // The stored bytes, or none when they are not JSON holding an object of at most
    // `maxValues` values.
    static std::optional<PartExtras> decode(std::string_view bytes,
                                            std::size_t maxValues = SIZE_MAX);
    // The library's JSON writer's bytes.
    std::string encoded() const;

    // The change the note store makes when it saves a part's notes.
    void setNotes(std::vector<PartNote> muted, std::vector<PartTimingRecord> timingRecords);

    // A part's notes split for saving: each rounded to ticks; the sounding ones go to the
    // MIDI file, the muted ones whole to `mutedNotes`, and each sounding note with an offset
    // gives a timing record. All in note order.
    struct SplitNotes {
        std::vector<PartNote> sounding;
        std::vector<PartNote> muted;
        std::vector<PartTimingRecord> timing;
    };
    static SplitNotes split(const std::vector<PartNote>& notes);

    // The notes read from a part's MIDI file with their offsets given back: each note takes
    // the first unused timing record of its pitch whose start lies less than half a tick
    // from its own; then every muted note is added. A muted copy of a sounding note (same
    // pitch, start and length) is a note of its own that a save keeps, so it is kept here too.
    std::vector<PartNote> merged(std::vector<PartNote> midiNotes) const;

    friend bool operator==(const PartExtras&, const PartExtras&) = default;
};

}  // namespace cadrillo
