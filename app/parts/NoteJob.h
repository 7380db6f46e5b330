#pragma once

// The running note-finding job as the takes section shows it.

#include <string>

#include "core/model/UUID.h"

namespace cadrillo {

struct NoteJob {
    static constexpr const char* findingBeat = "Finding the beat";
    static constexpr const char* findingNotes = "Finding notes";

    UUID songID;
    UUID takeID;  // the take whose audio is transcribed: a stem take for a stem
    // The take's title; for a stem, the title of the take it was split from.
    std::string title;
    double progress = 0;  // the share of the audio transcribed; 0 while the beat is found
    std::string stage = findingBeat;

    friend bool operator==(const NoteJob&, const NoteJob&) = default;
};

}  // namespace cadrillo
