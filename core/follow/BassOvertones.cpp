/*
 * Goes through the frames both inputs have and lowers keys an octave or two above sounding bass
 * notes; frames past the shorter input stay as copied.
 */
#include "core/follow/BassOvertones.h"

#include <algorithm>

namespace cadrillo {

namespace {

constexpr float largestCut = 0.3f;

}  // namespace

NoteFrames removingBassOvertones(const NoteFrames& frames, const NoteFrames& bass) {
    NoteFrames out = frames;
    if (!bass.usable()) return out;
    const std::int64_t keys = NoteFrames::keys;
    const std::int64_t shared = std::min(bass.count, frames.count);
    for (std::int64_t i = 0; i < shared; ++i) {
        const float* low = bass.notes.data() + i * keys;
        float* row = out.notes.data() + i * keys;
        for (std::int64_t j = 12; j < keys; ++j) {
            float c = std::max(low[j - 12], 0.0f);
            // The larger activation counts, not the sum: 0.2 and 0.5 give a cut limited to 0.3.
            if (j >= 24) c = std::max(c, low[j - 24]);
            if (c > 0) row[j] = std::max(row[j] - std::min(c, largestCut), 0.0f);
        }
    }
    return out;
}

}  // namespace cadrillo
