#pragma once

// Drum notes as notes of a percussion staff read like a treble staff: each drum sound on
// a fixed line or space, lengths running to the next hit or the end of the beat.

#include <map>
#include <set>
#include <vector>

#include "core/model/PartNote.h"
#include "core/model/TimeSignature.h"

namespace cadrillo::PercussionNotation {

// Drum note to staff pitch; a drum note not listed goes to 72 (the snare space).
const std::map<int, int>& staffPitches();
int staffPitch(int drumNote);
// The staff pitches drawn with a cross notehead: pedal hi-hat, ride, hi-hats, crashes.
const std::set<int>& crossHeads();

// The staff notes of a drum part, onset by onset and within an onset by staff pitch;
// muted notes and the quieter of two hits on one place at one onset are left out.
std::vector<PartNote> notes(const std::vector<PartNote>& notes, const TimeSignature& timeSignature);

}  // namespace cadrillo::PercussionNotation
