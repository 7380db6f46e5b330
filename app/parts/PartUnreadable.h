#pragma once

// Which of a part's files kept its notes from being read: the MIDI file is not in the
// song's "parts" folder, or it is there and can't be read, or its sidecar can't be read.

namespace cadrillo {

enum class PartUnreadable { midiMissing, midi, sidecar };

}  // namespace cadrillo
