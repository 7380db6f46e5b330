#pragma once

// A lane of a multitrack session as stored in "session.json": what it plays, its sound,
// inputs and mix. Sounds this version does not know are kept and written back.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/drums/KitMix.h"
#include "core/model/EnumCoding.h"
#include "core/model/InstrumentPreset.h"
#include "core/model/JSONValue.h"
#include "core/model/UUID.h"
#include "core/render/ChannelEQ.h"

namespace cadrillo {

// What a lane plays.
enum class DAWLaneKind { drummer, instrument, audio };

template <>
struct EnumNames<DAWLaneKind> {
    static constexpr std::array<std::pair<DAWLaneKind, std::string_view>, 3> cases{{
        {DAWLaneKind::drummer, "drummer"},
        {DAWLaneKind::instrument, "instrument"},
        {DAWLaneKind::audio, "audio"},
    }};
};

// Whether a lane of the kind may sound the preset: a drum kit on a drummer lane, any
// other preset on an instrument lane, anything on an audio lane.
bool fits(DAWLaneKind kind, InstrumentPreset sound);

// One lane of a session.
struct DAWLane {
    // The audio input channels a lane may record from, counted from 1.
    static constexpr std::int64_t firstInputChannel = 1;
    static constexpr std::int64_t lastInputChannel = 64;
    static constexpr std::array<std::string_view, 11> ownKeys{
        "id", "kind", "name", "sound", "volumeDB", "muted", "solo", "kit", "pan", "eq", "input"};

    UUID id;
    DAWLaneKind kind = DAWLaneKind::instrument;
    std::string name;
    // Means nothing on an audio lane, where it is always grandPiano.
    InstrumentPreset sound = InstrumentPreset::grandPiano;
    // A stored sound this version does not know, played as grandPiano and written back as
    // it was until the sound is set (setSound).
    std::optional<std::string> soundName;
    double volumeDB = 0;
    bool muted = false;
    bool solo = false;
    // None: no per-piece mix (a mix without pieces is kept as none).
    std::optional<KitMix> kit;
    double pan = 0;  // -1...1
    // None: no EQ (a flat EQ is kept as none).
    std::optional<ChannelEQ> eq;
    std::optional<std::vector<std::int64_t>> input;
    JSONObject unknownFields;

    DAWLane() = default;
    // Nothing else set; an audio lane's sound is grandPiano whatever is given.
    DAWLane(UUID id, DAWLaneKind kind, std::string name, InstrumentPreset sound, double volumeDB,
            bool muted, bool solo);

    // Sets the sound and forgets a stored sound name.
    void setSound(InstrumentPreset preset);

    // One or two distinct channels, each within firstInputChannel...lastInputChannel.
    static bool isValidInput(const std::vector<std::int64_t>& channels);

    // Lenient where the session file allows it (defaults, clamps); a missing required
    // key, an unknown kind or a value of the wrong type fails (DecodingError).
    static DAWLane fromJSON(const JSONValue& value);
    JSONValue toJSON() const;

    friend bool operator==(const DAWLane&, const DAWLane&) = default;
};

}  // namespace cadrillo
