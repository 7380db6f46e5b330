#pragma once

// How the decoder turns the model's activations into notes.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>

#include "core/model/NoteSource.h"

namespace cadrillo {

struct NoteFinderSettings {
    float onsetThreshold = 0.5f;        // least strength of an onset peak
    float frameThreshold = 0.3f;        // a note activation below this is silence for a note
    std::int64_t minNoteFrames = 11;    // a note must be longer than this
    std::int64_t energyTolerance = 11;  // silent frames in a row that end a note
    std::optional<double> minHz;        // lowest frequency kept
    std::optional<double> maxHz;        // highest frequency kept
    bool inferOnsets = true;            // add onsets from rises of the note activations
    bool melodia = true;                // a second pass for notes without onset peaks

    // The defaults within a frequency range.
    static NoteFinderSettings withRange(std::optional<double> minHz, std::optional<double> maxHz);
    // Bass 30-500 Hz, vocals 70-1400 Hz, guitar with onsets from 0.6 and notes from 9
    // frames, the defaults for the others.
    static NoteFinderSettings forSource(NoteSource source);

    friend bool operator==(const NoteFinderSettings&, const NoteFinderSettings&) = default;
};

}  // namespace cadrillo

template <>
struct std::hash<cadrillo::NoteFinderSettings> {
    std::size_t operator()(const cadrillo::NoteFinderSettings& s) const noexcept;
};
