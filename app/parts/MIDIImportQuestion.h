#pragma once

// Whether a song should take the tempo and meter of a MIDI file brought into it.

#include <QString>

#include <filesystem>

#include "core/model/MIDIFile.h"
#include "core/model/UUID.h"

namespace cadrillo {

struct MIDIImportQuestion {
    // The private copy of the file, not the file that was dropped.
    std::filesystem::path url;
    MIDIFile file;
    UUID songID;
    // The question itself, and what the song has now.
    QString title;
    QString message;

    friend bool operator==(const MIDIImportQuestion&, const MIDIImportQuestion&) = default;
};

}  // namespace cadrillo
