#pragma once

// The edits a multitrack session changes by: every user action, undo and redo step is a
// list of them. They live in memory only; their JSON form is never stored.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "core/drums/KitMix.h"
#include "core/model/InstrumentPreset.h"
#include "core/model/JSONValue.h"
#include "core/model/PartNote.h"
#include "core/model/Tempo.h"
#include "core/model/TimeSignature.h"
#include "core/model/TimeUnits.h"
#include "core/model/UUID.h"
#include "core/multitrack/DAWClip.h"
#include "core/multitrack/DAWDrummerJSON.h"
#include "core/multitrack/DAWLane.h"
#include "core/multitrack/DAWRange.h"
#include "core/render/ChannelEQ.h"

namespace cadrillo {

// The lane fields a setLane edit changes: each one given replaces the lane's.
struct DAWLaneFields {
    std::optional<std::string> name;
    std::optional<InstrumentPreset> sound;
    std::optional<double> volumeDB;
    std::optional<bool> muted;
    std::optional<bool> solo;
    std::optional<KitMix> kit;
    std::optional<double> pan;
    std::optional<ChannelEQ> eq;
    std::optional<std::vector<std::int64_t>> input;

    // Every key optional; a value of the wrong type fails (DecodingError).
    static DAWLaneFields fromJSON(const JSONValue& value);
    JSONValue toJSON() const;

    friend bool operator==(const DAWLaneFields&, const DAWLaneFields&) = default;
};

// The clip fields a setClip edit changes.
struct DAWClipFields {
    std::optional<UUID> lane;
    std::optional<QuarterNotes> start;
    std::optional<QuarterNotes> length;
    std::optional<QuarterNotes> offset;
    std::optional<std::int64_t> loops;
    std::optional<std::int64_t> top;

    static DAWClipFields fromJSON(const JSONValue& value);
    JSONValue toJSON() const;

    friend bool operator==(const DAWClipFields&, const DAWClipFields&) = default;
};

// The session fields a setSession edit changes. The loop has three states: unchanged
// (none), cleared (a present none) and set.
struct DAWSessionFields {
    std::optional<QuarterBPM> bpm;
    std::optional<TimeSignature> timeSignature;
    std::optional<std::optional<DAWRange>> loop;

    static DAWSessionFields fromJSON(const JSONValue& value);
    JSONValue toJSON() const;

    friend bool operator==(const DAWSessionFields&, const DAWSessionFields&) = default;
};

// One multitrack operation. Lists of them are applied as one step (DAWApplier); they
// live in memory only, in undo entries and apply results.
struct DAWEdit {
    struct AddLane {
        DAWLane lane;
        std::int64_t index;
        std::vector<DAWClip> clips;
        // Where each clip goes in the session's clip list, when an undone removal puts the
        // clips back where they were; without it they are appended.
        std::optional<std::vector<std::int64_t>> clipIndexes;
        friend bool operator==(const AddLane&, const AddLane&) = default;
    };
    struct RemoveLane {
        UUID id;
        friend bool operator==(const RemoveLane&, const RemoveLane&) = default;
    };
    struct SetLane {
        UUID id;
        DAWLaneFields fields;
        friend bool operator==(const SetLane&, const SetLane&) = default;
    };
    struct AddClip {
        DAWClip clip;
        // Where the clip goes in the clip list (an undone removal); else it is appended.
        std::optional<std::int64_t> index;
        friend bool operator==(const AddClip&, const AddClip&) = default;
    };
    struct RemoveClip {
        UUID id;
        friend bool operator==(const RemoveClip&, const RemoveClip&) = default;
    };
    struct SetClip {
        UUID id;
        DAWClipFields fields;
        friend bool operator==(const SetClip&, const SetClip&) = default;
    };
    struct SplitClip {
        UUID id;
        QuarterNotes at;  // on the session timeline
        UUID newID;
        friend bool operator==(const SplitClip&, const SplitClip&) = default;
    };
    struct DuplicateClip {
        UUID id;
        UUID newID;
        QuarterNotes start;
        std::optional<UUID> lane;  // none: the copied clip's lane
        friend bool operator==(const DuplicateClip&, const DuplicateClip&) = default;
    };
    struct SetSession {
        DAWSessionFields fields;
        friend bool operator==(const SetSession&, const SetSession&) = default;
    };
    struct SetNotes {
        UUID clip;
        std::vector<PartNote> notes;
        friend bool operator==(const SetNotes&, const SetNotes&) = default;
    };
    struct SetDrummer {
        UUID clip;
        DAWDrummerJSON settings;
        friend bool operator==(const SetDrummer&, const SetDrummer&) = default;
    };
    struct FileWrite {
        std::string file;
        // None removes the file; empty bytes are a file of no bytes.
        std::optional<std::string> data;
        friend bool operator==(const FileWrite&, const FileWrite&) = default;
    };

    using Operation =
        std::variant<AddLane, RemoveLane, SetLane, AddClip, RemoveClip, SetClip, SplitClip,
                     DuplicateClip, SetSession, SetNotes, SetDrummer, FileWrite>;

    Operation operation;

    static DAWEdit addLane(DAWLane lane, std::int64_t index, std::vector<DAWClip> clips,
                           std::optional<std::vector<std::int64_t>> clipIndexes = std::nullopt);
    static DAWEdit removeLane(UUID id);
    static DAWEdit setLane(UUID id, DAWLaneFields fields);
    static DAWEdit addClip(DAWClip clip, std::optional<std::int64_t> index = std::nullopt);
    static DAWEdit removeClip(UUID id);
    static DAWEdit setClip(UUID id, DAWClipFields fields);
    static DAWEdit splitClip(UUID id, QuarterNotes at, UUID newID);
    static DAWEdit duplicateClip(UUID id, UUID newID, QuarterNotes start,
                                 std::optional<UUID> lane = std::nullopt);
    static DAWEdit setSession(DAWSessionFields fields);
    static DAWEdit setNotes(UUID clip, std::vector<PartNote> notes);
    static DAWEdit setDrummer(UUID clip, DAWDrummerJSON settings);
    static DAWEdit fileWrite(std::string file, std::optional<std::string> data);

    // The case name: "addLane", "removeLane", … "fileWrite".
    std::string_view op() const;

    // One object with the case name under "op" and the payload's keys; bytes as base64.
    // Reading fails (DecodingError) on a missing or unknown "op" ("Unknown operation "
    // and the text), on a missing or mistyped key of the case, and on base64 that is
    // malformed; keys the case does not use are ignored.
    static DAWEdit fromJSON(const JSONValue& value);
    JSONValue toJSON() const;

    friend bool operator==(const DAWEdit&, const DAWEdit&) = default;
};

}  // namespace cadrillo
