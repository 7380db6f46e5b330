#pragma once

// A clip of a multitrack session as stored in "session.json", with the file-name rules
// that keep a clip's file inside the session folder whatever the file says.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "core/model/JSONValue.h"
#include "core/model/TimeUnits.h"
#include "core/model/UUID.h"

namespace cadrillo {

// True when any Unicode scalar of the text lies below U+0020 (U+007F is ordinary).
bool containsControlCharacter(std::string_view text);

// One clip of a session: a stretch of a lane that plays its source, repeated `loops` times.
struct DAWClip {
    // Positions and lengths are read within 0...maxPosition quarter notes.
    static constexpr double maxPosition = 1'000'000;
    static constexpr std::int64_t maxLoops = 999;
    static constexpr std::array<std::string_view, 9> ownKeys{
        "id", "lane", "start", "length", "offset", "loops", "top", "file", "take"};

    UUID id;
    UUID lane;
    QuarterNotes start{0};
    // One pass.
    QuarterNotes length{0};
    // How far into its source the clip begins.
    QuarterNotes offset{0};
    std::int64_t loops = 1;
    // Stacking among the clips of a lane: a greater top lies over a smaller one.
    std::int64_t top = 0;
    // The ".mid" or ".drums" file beside "session.json"; of an audio clip its take's file.
    std::string file;
    // The take an audio clip plays; none on the other clips.
    std::optional<UUID> take;
    JSONObject unknownFields;

    DAWClip() = default;
    // Every value stored unchanged.
    DAWClip(UUID id, UUID lane, QuarterNotes start, QuarterNotes length, QuarterNotes offset,
            std::int64_t loops, std::int64_t top, std::string file, std::optional<UUID> take);

    // length x loops.
    QuarterNotes fullLength() const { return length * static_cast<double>(loops); }
    QuarterNotes end() const { return start + fullLength(); }

    // The position in the source that sounds at session position `at`; none outside the
    // clip (every repeat plays offset...offset + length of the source).
    std::optional<QuarterNotes> sourcePosition(QuarterNotes at) const;
    // The session position of a source position, held inside the clip's first pass.
    QuarterNotes sessionPosition(QuarterNotes source) const;

    // A notes or drum clip's file name: not empty, no "/", "\" or "..", not beginning with
    // ".", no control character, not "session.json", and ending in ".mid" or ".drums".
    static bool isSafeFileName(std::string_view name);
    // An audio clip's: the same without the rule on the ending and on "session.json".
    static bool isSafeAudioFileName(std::string_view name);

    // Positions clamped into range, loops to 1...999, top to 0 or more; a missing
    // required key, a value of the wrong type or an unsafe file name fails (DecodingError).
    static DAWClip fromJSON(const JSONValue& value);
    JSONValue toJSON() const;

    friend bool operator==(const DAWClip&, const DAWClip&) = default;
};

}  // namespace cadrillo
