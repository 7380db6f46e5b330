/*
 * Looks up a voice's stored name, row label and note, the last two by using the enum value as an
 * index into tables kept in declaration order.
 */
#include "core/drums/DrumVoice.h"

namespace cadrillo {

namespace {

// One character per voice in declaration order; each character code is the note.
constexpr std::string_view midiNotes = "$&'*.-21%+/354768F9;,";
// Checks the count only; a voice moved in the enum needs its character moved too.
static_assert(midiNotes.size() == DrumVoices::all.size());

// One label too few would still compile and leave the last voice with an empty one.
constexpr std::array<std::string_view, 21> displayNames{
    "Kick",   "Snare",      "Clap",      "Closed Hat", "Open Hat", "Low Tom",    "High Tom",
    "Crash",  "Side Stick", "Floor Tom", "Mid Tom",    "Ride",     "Ride Bell",  "China",
    "Splash", "Tambourine", "Cowbell",   "Shaker",     "Crash 2",  "Ride Crash", "Pedal Hat"};

}  // namespace

std::string_view rawValue(DrumVoice voice) {
    return enumName(voice);
}

std::optional<DrumVoice> drumVoiceFromRawValue(std::string_view text) {
    return enumFromName<DrumVoice>(text);
}

std::string_view displayName(DrumVoice voice) {
    return displayNames[static_cast<std::size_t>(voice)];
}

std::uint8_t midiNote(DrumVoice voice) {
    return static_cast<std::uint8_t>(midiNotes[static_cast<std::size_t>(voice)]);
}

}  // namespace cadrillo
