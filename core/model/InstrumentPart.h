#pragma once

// One instrument part of a song: its notes are a MIDI file in the song's "parts" folder.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "core/model/InstrumentPreset.h"
#include "core/model/JSONValue.h"
#include "core/model/PartSource.h"
#include "core/model/TimeSignature.h"
#include "core/model/TimeUnits.h"
#include "core/model/UUID.h"

namespace cadrillo {

class InstrumentPart {
  public:
    UUID id;
    std::string title;
    std::string file;       // a name inside the "parts" folder, as stored
    std::int64_t bars = 4;  // 1...999
    bool muted = false;
    bool asClick = false;
    JSONObject unknownFields;

    static constexpr std::array<std::string_view, 8> ownKeys{
        "id", "title", "file", "preset", "bars", "muted", "madeFrom", "asClick"};

    InstrumentPart() = default;
    InstrumentPart(UUID id, std::string title, std::string file);

    InstrumentPreset preset() const { return preset_; }
    // A stored "preset" text that names no preset (preset() is then grandPiano); written
    // back until a preset is set.
    const std::optional<std::string>& presetName() const { return presetName_; }
    // Any assignment, even of the same preset, drops the kept foreign text.
    void setPreset(InstrumentPreset preset) {
        preset_ = preset;
        presetName_.reset();
    }

    const std::optional<PartSource>& madeFrom() const { return madeFrom_; }
    // A stored "madeFrom" value that did not read as a source; written back in its
    // place while madeFrom() is none.
    const std::optional<JSONValue>& unreadMadeFrom() const { return unreadMadeFrom_; }
    // Any assignment drops the kept unread value.
    void setMadeFrom(std::optional<PartSource> source) {
        madeFrom_ = std::move(source);
        unreadMadeFrom_.reset();
    }

    // bars x beats x 4 / unit; 0 for a meter with unit 0.
    QuarterNotes lengthInQuarters(const TimeSignature& meter) const;

    // The id a part gets when its record has none: stableUUID of "part:" + the file
    // name exactly as stored.
    static UUID defaultID(std::string_view file);

    // Only a non-object or a missing or non-text "file" fails (DecodingError).
    static InstrumentPart fromJSON(const JSONValue& value);
    JSONValue toJSON() const;
    // The fields, written by a RecordWriter or a RecordPrinter (RecordCoding.h).
    template <class Writer>
    typename Writer::Result writeFields(Writer w) const;

    friend bool operator==(const InstrumentPart&, const InstrumentPart&) = default;

  private:
    InstrumentPreset preset_ = InstrumentPreset::grandPiano;
    std::optional<std::string> presetName_;
    std::optional<PartSource> madeFrom_;
    std::optional<JSONValue> unreadMadeFrom_;
};

}  // namespace cadrillo
