/*
 * Converts a note's frames to times through NoteFinderWindows and hashes all the fields that its
 * equality compares.
 */
#include "core/analysis/FoundNote.h"

#include "core/analysis/NoteFinderWindows.h"

namespace cadrillo {

Seconds FoundNote::startTime() const {
    return NoteFinderWindows::time(startFrame) + startOffset;
}

Seconds FoundNote::endTime() const {
    return NoteFinderWindows::time(endFrame);
}

}  // namespace cadrillo

std::size_t std::hash<cadrillo::FoundNote>::operator()(
    const cadrillo::FoundNote& note) const noexcept {
    std::size_t h = std::hash<std::int64_t>{}(note.startFrame);
    // Multiplying before the xor makes the order of the fields count.
    auto mix = [&h](std::size_t v) { h = h * 1099511628211ULL ^ v; };
    mix(std::hash<std::int64_t>{}(note.endFrame));
    mix(std::hash<std::int64_t>{}(note.pitch));
    mix(std::hash<float>{}(note.amplitude));
    // Mixing in the presence itself tells missing bends from an empty list.
    mix(note.bends.has_value());
    if (note.bends)
        for (int b : *note.bends)
            mix(std::hash<int>{}(b));
    mix(std::hash<cadrillo::Seconds>{}(note.startOffset));
    return h;
}
