#pragma once

// Turns the tracks of a read MIDI file into instrument parts: which tracks, their titles,
// presets, kept notes and controller events, and their length in bars.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/model/ControllerEvent.h"
#include "core/model/InstrumentPreset.h"
#include "core/model/MIDIFile.h"
#include "core/model/PartNote.h"

namespace cadrillo {

struct ImportedPart {
    std::string title;  // unique among the song's parts and the other imported parts
    InstrumentPreset preset = InstrumentPreset::grandPiano;
    std::vector<PartNote> notes;               // those starting before bar 1000
    std::vector<ControllerEvent> controllers;  // those positioned before bar 1000
    std::int64_t bars = 1;                     // 1...999

    friend bool operator==(const ImportedPart&, const ImportedPart&) = default;
};

namespace MIDIImport {

// One part per track that has notes before bar 1000, in the file's track order.
std::vector<ImportedPart> parts(const MIDIFile& file, std::int64_t beatsPerBar,
                                std::int64_t beatUnit, const std::vector<std::string>& titlesInUse);

// Channel 9 is the standard kit; otherwise the General MIDI program's family.
InstrumentPreset preset(std::optional<std::uint8_t> program, std::uint8_t channel);

}  // namespace MIDIImport

}  // namespace cadrillo
