#pragma once

// A part's score engraved from what the parts model holds for it: the reading with the
// settings' detail, clef, key, transposition, spellings (concert ones when concert pitch
// is shown), marks, the texts with the one being typed, the song's meter and tempo, and
// the range of the part's instrument. The view and the printed parts share it.

#include "core/model/InstrumentPart.h"
#include "core/score/ScorePage.h"

namespace cadrillo {

class PartsModel;
struct SongNode;

struct ScorePartLayout {
    double width = 100;  // staff spaces
    bool multiRests = false;
    // The notes selected in the editor get their grey boxes; print leaves them out.
    bool withSelection = true;

    ScorePage layOut(PartsModel& parts, const InstrumentPart& part, const SongNode& song) const;
};

}  // namespace cadrillo
