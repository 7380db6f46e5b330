#pragma once

// A take's record as stored in the song's takes list. Keys this version does not know are
// kept and written back, so files written by a later version lose nothing.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/model/BeatMap.h"
#include "core/model/ChordSpan.h"
#include "core/model/Date.h"
#include "core/model/JSONValue.h"
#include "core/model/LyricLineTiming.h"
#include "core/model/StemPart.h"
#include "core/model/Tempo.h"
#include "core/model/TimeSignature.h"
#include "core/model/TimeUnits.h"
#include "core/model/UUID.h"

namespace cadrillo {

// Another take of the same song played under a take, at a linear gain of 0 to 2.
struct TakeLayer {
    UUID takeId;
    double gain = 1;  // linear; 1 leaves the layer unchanged

    // "takeId" must be a UUID; "gain" falls back to 1 and is clamped to 0...2.
    static TakeLayer fromJSON(const JSONValue& value);
    JSONValue toJSON() const;

    friend bool operator==(const TakeLayer&, const TakeLayer&) = default;
};

// One recording of a song: a file in the song's "takes" folder and what is known about it.
struct Take {
    UUID id;
    std::string file;  // a name inside the "takes" folder, as stored
    std::string title;
    Date createdAt = distantPast;
    bool starred = false;
    std::optional<MeterBPM> bpm;  // beats of the take's meter unit per minute, in tempoRange
    std::optional<TimeSignature> timeSignature;  // only valid meters
    std::optional<Seconds> downbeatOffset;       // first beat of bar 1 in the file, >= 0
    std::vector<TakeLayer> layers;
    Seconds latencyOffset{0};  // where playback starts in the file, 0...2
    bool imported = false;
    std::optional<UUID> stemOf;
    std::optional<StemPart> stemPart;
    std::optional<std::vector<ChordSpan>> chordTimeline;  // absent until a follow has run
    std::optional<std::vector<LyricLineTiming>> lyricTimeline;
    std::optional<BeatMap> beats;
    // The stored "beats" value when it did not read as a beat map; written back in
    // its place while beats is empty.
    std::optional<JSONValue> unreadBeats;
    JSONObject unknownFields;

    static constexpr std::array<std::string_view, 16> ownKeys{
        "id",       "file",          "title",         "createdAt",
        "starred",  "bpm",           "timeSignature", "downbeatOffset",
        "layers",   "latencyOffset", "imported",      "stemOf",
        "stemPart", "chordTimeline", "lyricTimeline", "beats"};

    Take() = default;
    // A new take: every other field empty.
    Take(UUID id, std::string file, std::string title, Date createdAt);

    // The id a take gets when its record has none: stableUUID of "take:" + the file
    // name exactly as stored.
    static UUID defaultID(std::string_view file);

    // Only a non-object or a missing or non-text "file" fails (DecodingError).
    static Take fromJSON(const JSONValue& value);
    JSONValue toJSON() const;
    // The fields, written by a RecordWriter or a RecordPrinter (RecordCoding.h).
    template <class Writer>
    typename Writer::Result writeFields(Writer w) const;

    friend bool operator==(const Take&, const Take&) = default;
};

// The name without its last extension ("a.m4a" -> "a"); a name whose only dot begins
// it, or without a dot, is returned whole.
std::string fileNameWithoutExtension(std::string_view name);

}  // namespace cadrillo
