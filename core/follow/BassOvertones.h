#pragma once

// The frames with the octave and two-octave overtones of the bass stem's notes lowered
// (by the bass activation, at most 0.3); unchanged when the bass frames are not usable.

#include "core/analysis/NoteFrames.h"

namespace cadrillo {

NoteFrames removingBassOvertones(const NoteFrames& frames, const NoteFrames& bass);

}  // namespace cadrillo
