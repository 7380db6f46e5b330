#pragma once

// One multitrack session: "session.json" of a folder in the song's "daw" folder.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/model/JSONValue.h"
#include "core/model/LibraryLayout.h"
#include "core/model/Tempo.h"
#include "core/model/TimeSignature.h"
#include "core/model/TimeUnits.h"
#include "core/model/UUID.h"
#include "core/multitrack/DAWClip.h"
#include "core/multitrack/DAWLane.h"
#include "core/multitrack/DAWRange.h"

namespace cadrillo {

struct DAWSession {
    static constexpr std::string_view fileName = LibraryLayout::sessionFileName;
    static constexpr std::string_view folderName = LibraryLayout::dawFolderName;
    static constexpr std::int64_t formatVersion = 1;
    static constexpr std::size_t maxLanes = 32;
    static constexpr std::size_t maxClips = 500;
    static constexpr QuarterBPM defaultBPM{120};
    static constexpr std::array<std::string_view, 9> ownKeys{
        "formatVersion", "id",   "name",  "revision", "bpm",
        "timeSignature", "loop", "lanes", "clips"};

    UUID id;
    std::string name;
    // Edit lists applied so far; the store refuses a list made against another revision.
    std::int64_t revision = 0;
    // A song's and a take's tempo count beats of their meter's unit.
    QuarterBPM bpm = defaultBPM;
    TimeSignature timeSignature = TimeSignature::fourFour;
    // Its start below its end when present.
    std::optional<DAWRange> loop;
    std::vector<DAWLane> lanes;
    std::vector<DAWClip> clips;
    JSONObject unknownFields;

    DAWSession() = default;
    // No revision, loop, lanes or clips; tempo and meter are not tested.
    DAWSession(UUID id, std::string name, QuarterBPM bpm, TimeSignature timeSignature);

    // The latest end of a clip with its repeats; 0 without clips.
    QuarterNotes end() const;

    // Lenient on out-of-range values (defaults and clamps), strict on missing required
    // keys, wrong types and anything inside a lane or clip that does not read
    // (DecodingError). "formatVersion" is not read.
    static DAWSession fromJSON(const JSONValue& value);
    JSONValue toJSON() const;

    friend bool operator==(const DAWSession&, const DAWSession&) = default;
};

// One row of a song's session list.
struct DAWSessionSummary {
    std::string folder;
    std::optional<UUID> id;  // none when the session does not read
    std::string name;        // the folder's name when the session does not read
    std::int64_t lanes = 0;
    std::int64_t bars = 0;
    bool readable = false;

    friend bool operator==(const DAWSessionSummary&, const DAWSessionSummary&) = default;
};

// The bars from 0 to start + length, 1...999: an end less than a billionth of a bar past a
// bar line counts as ending on it.
std::int64_t barsToEnd(std::int64_t beats, std::int64_t unit, QuarterNotes start,
                       QuarterNotes length);
// The bars that cover a length, 0...100000.
std::int64_t barsCovering(std::int64_t beats, std::int64_t unit, QuarterNotes quarters);

}  // namespace cadrillo
