#pragma once

// One open part: what was read from its files (notes, controller events, score settings,
// the sidecar's editing settings) with the stamp those files had when they were read,
// and what the editor keeps beside them in memory only (undo history, the state last
// written, selection, cursor). What was read is read again only once the stamp moved.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "app/parts/PartHistory.h"
#include "app/parts/PartSettings.h"
#include "app/parts/PartState.h"
#include "app/parts/PartUnreadable.h"
#include "core/model/ControllerEvent.h"
#include "core/model/InstrumentPart.h"
#include "core/model/PartExpression.h"
#include "core/model/PartNote.h"
#include "core/model/TimeUnits.h"
#include "core/score/ScoreSettings.h"

namespace cadrillo {

// The size, times and file number of a part's MIDI file, sidecar and score settings file
// (none for one that is missing), and where they were looked for. The file number moves
// with every write of the library, which replaces a file whole, also within one tick of
// the file system's clock.
struct PartFilesStamp {
    struct File {
        std::int64_t size = 0;
        std::int64_t modified = 0;  // nanoseconds since 1970
        std::int64_t changed = 0;
        std::uint64_t number = 0;
        friend bool operator==(const File&, const File&) = default;
    };
    std::filesystem::path songFolder;
    std::string file;
    std::optional<File> midi;
    std::optional<File> sidecar;
    std::optional<File> score;

    static PartFilesStamp of(const InstrumentPart& part, const std::filesystem::path& songFolder);
    friend bool operator==(const PartFilesStamp&, const PartFilesStamp&) = default;
};

struct PartDocument {
    // ---- Read from the files ----

    // The stamp of the files when what follows was read; none until the first read.
    std::optional<PartFilesStamp> stamp;
    // None inside: the notes cannot be read (kept so until the files change). An edit
    // shows here at once, before its write ended.
    std::optional<std::optional<std::vector<PartNote>>> notes;
    // Why the notes could not be read, when they could not.
    std::optional<PartUnreadable> unreadable;
    // The notes the MIDI file held at the stamp, as read or last written.
    std::optional<std::vector<PartNote>> storedNotes;
    std::optional<std::vector<ControllerEvent>> controllers;
    std::optional<ScoreSettings> scoreSettings;
    bool scoreSettingsUnreadable = false;
    std::optional<PartNote> defaultNote;
    std::optional<PartSettings::Timing> timing;
    std::optional<std::optional<PartExpression>> expression;
    // How often the MIDI file was read.
    std::int64_t fileReads = 0;

    // ---- In memory only ----

    std::optional<PartHistory::History> history;
    std::optional<PartState> lastSaved;
    std::set<std::int64_t> selection;
    QuarterNotes cursor{0};

    // Drops what was read; the next use reads the files again. Notes kept stay shown (a
    // write of this editor that is still queued stores them anyway).
    void forgetFiles(bool keepNotes = false) {
        stamp.reset();
        if (!keepNotes) notes.reset();
        unreadable.reset();
        storedNotes.reset();
        controllers.reset();
        scoreSettings.reset();
        scoreSettingsUnreadable = false;
        defaultNote.reset();
        timing.reset();
        expression.reset();
    }
};

}  // namespace cadrillo
