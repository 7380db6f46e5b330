#pragma once

// Which corrections the note clean-up makes.

namespace cadrillo {

struct NoteCleanupSteps {
    bool overtones = false;  // drop overtones of a louder lower note
    bool restrikes = false;  // join a note to the one before it when no attack parts them
    bool splits = false;     // split a note at attacks inside it
    bool snap = false;       // move a note's start onto the strongest attack near it
    bool range = false;      // drop notes outside a pitch range

    friend bool operator==(const NoteCleanupSteps&, const NoteCleanupSteps&) = default;
};

}  // namespace cadrillo
