#pragma once

// The note-transcription model's activations over a take, joined into one frame sequence
// on the note finder's frame clock (NoteFinderWindows::time): 88 values a frame, value k
// of a frame standing for MIDI note 21 + k, frame after frame.

#include <cstdint>
#include <vector>

namespace cadrillo {

struct NoteFrames {
    std::vector<float> notes;   // note activations
    std::vector<float> onsets;  // onset activations, the same layout
    std::int64_t count = 0;     // frames

    static constexpr std::int64_t keys = 88;

    // The notes hold every frame's values; the onsets are used only when they do too.
    bool usable() const {
        return count >= 0 && static_cast<std::int64_t>(notes.size()) >= count * keys;
    }
    bool hasOnsets() const {
        return count >= 0 && static_cast<std::int64_t>(onsets.size()) >= count * keys;
    }

    friend bool operator==(const NoteFrames&, const NoteFrames&) = default;
};

}  // namespace cadrillo
