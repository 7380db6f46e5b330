#pragma once

// A multitrack session flattened into timed note and audio events: what playback reads
// instead of the session itself. Building one may read clip files from several threads.

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "core/model/JSONValue.h"
#include "core/model/Take.h"
#include "core/model/TimeUnits.h"
#include "core/model/UUID.h"
#include "core/multitrack/DAWClipFiles.h"
#include "core/multitrack/DAWSession.h"

namespace cadrillo {

class DAWSourceCache;

// A take that audio clips can play.
struct DAWTakeRef {
    UUID id;
    std::string file;  // in the song's "takes" folder
    // The time in the take's file that stands for the take's start: its latency offset,
    // plus its downbeat offset when it has a tempo.
    Seconds fileStart{0};

    DAWTakeRef() = default;
    DAWTakeRef(UUID id, std::string file, Seconds fileStart)
        : id(id), file(std::move(file)), fileStart(fileStart) {}
    explicit DAWTakeRef(const Take& take);

    static DAWTakeRef fromJSON(const JSONValue& value);
    JSONValue toJSON() const;

    friend bool operator==(const DAWTakeRef&, const DAWTakeRef&) = default;
};

// One note to play, in quarter notes from the session's start.
struct DAWNoteEvent {
    UUID lane;
    UUID clip;
    QuarterNotes at{0};
    QuarterNotes length{0};
    std::uint8_t pitch = 60;
    std::uint8_t velocity = 100;
    double gain = 1;                        // linear
    std::optional<double> dampen;           // 0...1, from a drum kit's mix
    std::optional<double> pan;              // -1...1, from a drum kit's mix
    std::optional<std::int64_t> intensity;  // the Drummer's loudness, for Drummer clips

    static DAWNoteEvent fromJSON(const JSONValue& value);
    JSONValue toJSON() const;

    friend bool operator==(const DAWNoteEvent&, const DAWNoteEvent&) = default;
};

// One stretch of take audio. At session position p inside it the take's file is read at
// fileStart + (p - at + from) x 60 / the session's tempo.
struct DAWAudioEvent {
    UUID lane;
    UUID clip;
    UUID take;
    std::string file;
    QuarterNotes at{0};
    QuarterNotes length{0};
    QuarterNotes from{0};  // on the take's timeline
    Seconds fileStart{0};

    static DAWAudioEvent fromJSON(const JSONValue& value);
    JSONValue toJSON() const;

    friend bool operator==(const DAWAudioEvent&, const DAWAudioEvent&) = default;
};

// A session flattened into what a player needs. Muting and solo are not applied here: they
// reach the sound through laneGains.
struct DAWPlan {
    // By at, then the lane id's text, then pitch; other ties in the order they were made.
    std::vector<DAWNoteEvent> events;
    QuarterNotes end{0};
    // Instrument and Drummer clips whose file could not be read or parsed, in clip order.
    std::vector<UUID> unreadableClips;
    std::vector<DAWAudioEvent> audio;
    // Audio clips whose take was not found (clip ids), in clip order.
    std::vector<UUID> missingTakes;

    // Never fails. Clip sources are read through the process's source cache. A take whose
    // file is no plain file name counts as missing.
    static DAWPlan build(const DAWSession& session, const DAWClipFiles& files,
                         const std::vector<DAWTakeRef>& takes);
    static DAWPlan build(const DAWSession& session, const DAWClipFiles& files,
                         const std::vector<DAWTakeRef>& takes, DAWSourceCache& cache);

    static DAWPlan fromJSON(const JSONValue& value);
    JSONValue toJSON() const;

    friend bool operator==(const DAWPlan&, const DAWPlan&) = default;
};

// The linear gain of each lane for the mixer: 0 when muted, when another lane is solo and
// this one is not, or at -60 dB and below; else its level with the sound's trim.
std::map<UUID, double> laneGains(const DAWSession& session);

}  // namespace cadrillo
