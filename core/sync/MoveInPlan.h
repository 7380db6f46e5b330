#pragma once

// What a move-in of a folder library into the account library will copy, as the planner
// makes it and the runner carries it out: plain values, made before any file is copied.

#include <optional>
#include <string>
#include <vector>

namespace cadrillo {

// One file a move-in copies.
struct MoveInStep {
    std::string source;       // below the source library's root
    std::string destination;  // below the destination library's root
    bool isRecording = false;
    // The song folder (source path) the file lies in.
    std::optional<std::string> song;
    // A file is already at the destination path: the runner copies this file only when
    // the two differ, and then beside it as a conflict copy (see MoveInPlanner).
    bool destinationExists = false;

    friend bool operator==(const MoveInStep&, const MoveInStep&) = default;
};

struct MoveInPlan {
    // In copying order: package records, then other files, then recordings.
    std::vector<MoveInStep> steps;
    // Source paths of files that would be copied but are not on this device.
    std::vector<std::string> notDownloaded;
    // Files left out because an earlier run of this move-in copied them. The runner
    // adds the marked steps whose destination turns out to hold the same content.
    int alreadyThere = 0;

    int songCount() const;
    std::vector<MoveInStep> nonRecordingSteps() const;
    std::vector<MoveInStep> recordingSteps() const;

    friend bool operator==(const MoveInPlan&, const MoveInPlan&) = default;
};

}  // namespace cadrillo
