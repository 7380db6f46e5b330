#pragma once

namespace cadrillo {

// Names that say the unit of a plain number where seconds and musical time meet.
using Seconds = double;       // on a take's own audio timeline
using QuarterNotes = double;  // musical position or length of a part's notes

// The note grid of the parts' MIDI files and sidecars.
inline constexpr int noteTicksPerQuarter = 960;

}  // namespace cadrillo
