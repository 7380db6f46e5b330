/*
 * Reads and writes a lane as JSON and keeps the rules on its sound and inputs. fromJSON drops or
 * corrects optional values it can't use, and toJSON leaves out an empty mix, a flat EQ and a
 * centred pan. A sound text that names no preset travels in soundName beside the fallback sound
 * until setSound clears it.
 */
#include "core/multitrack/DAWLane.h"

#include <algorithm>
#include <cmath>

#include "core/model/RecordCoding.h"

namespace cadrillo {

bool fits(DAWLaneKind kind, InstrumentPreset sound) {
    switch (kind) {
        case DAWLaneKind::audio:
            return true;
        case DAWLaneKind::drummer:
            return isDrumKit(sound);
        case DAWLaneKind::instrument:
            return !isDrumKit(sound);
    }
    // Reached for a value outside the enumerators, which fits nothing.
    return false;
}

DAWLane::DAWLane(UUID id, DAWLaneKind kind, std::string name, InstrumentPreset sound,
                 double volumeDB, bool muted, bool solo)
    : id(id),
      kind(kind),
      name(std::move(name)),
      sound(kind == DAWLaneKind::audio ? InstrumentPreset::grandPiano : sound),
      volumeDB(volumeDB),
      muted(muted),
      solo(solo) {}

// The stored text has to go with the old sound: toJSON prefers soundName, so a text left behind
// would be written instead of the new preset.
void DAWLane::setSound(InstrumentPreset preset) {
    sound = preset;
    soundName.reset();
}

bool DAWLane::isValidInput(const std::vector<std::int64_t>& channels) {
    if (channels.empty() || channels.size() > 2) return false;
    for (auto c : channels)
        if (c < firstInputChannel || c > lastInputChannel) return false;
    // Two channels must differ: {3, 4} passes, {3, 3} does not.
    return channels.size() == 1 || channels[0] != channels[1];
}

DAWLane DAWLane::fromJSON(const JSONValue& value) {
    RecordReader r(value);
    DAWLane lane;
    lane.id = r.require<UUID>("id");
    lane.kind = r.require<DAWLaneKind>("kind");
    lane.name = r.require<std::string>("name");
    if (lane.kind != DAWLaneKind::audio) {
        const auto text = r.require<std::string>("sound");
        if (auto preset = instrumentPresetFromText(text))
            lane.sound = *preset;
        else
            lane.soundName = text;
    }
    lane.volumeDB = r.requireIfPresent<double>("volumeDB").value_or(0);
    lane.muted = r.requireIfPresent<bool>("muted").value_or(false);
    lane.solo = r.requireIfPresent<bool>("solo").value_or(false);
    if (auto kit = r.requireIfPresent<KitMix>("kit"); kit && !kit->pieces.empty())
        lane.kit = std::move(*kit);
    const double pan = r.requireIfPresent<double>("pan").value_or(0);
    // Tested for finiteness first, since clamp would let a NaN through; 1.7 becomes 1, an infinite
    // pan 0.
    lane.pan = std::isfinite(pan) ? std::clamp(pan, -1.0, 1.0) : 0.0;
    if (auto eq = r.requireIfPresent<ChannelEQ>("eq"); eq && !eq->isFlat()) lane.eq = *eq;
    if (auto input = r.requireIfPresent<std::vector<std::int64_t>>("input");
        input && isValidInput(*input))
        lane.input = std::move(*input);
    // "sound" counts as an own key, so on an audio lane it is neither read nor kept here.
    lane.unknownFields = r.unknownFields(ownKeys);
    return lane;
}

JSONValue DAWLane::toJSON() const {
    RecordWriter w;
    w.set("id", id);
    w.set("kind", kind);
    w.set("name", name);
    if (kind != DAWLaneKind::audio) {
        if (soundName)
            w.set("sound", *soundName);
        else
            w.set("sound", sound);
    }
    w.set("volumeDB", volumeDB);
    w.set("muted", muted);
    w.set("solo", solo);
    if (kit && !kit->pieces.empty()) w.set("kit", *kit);
    if (pan != 0) w.set("pan", pan);
    if (eq && !eq->isFlat()) w.set("eq", *eq);
    w.set("input", input);
    w.setUnknown(unknownFields, ownKeys);
    return std::move(w).finish();
}

}  // namespace cadrillo
