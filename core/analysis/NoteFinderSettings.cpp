/*
 * Picks the decoder's settings by the stem of the source and hashes settings, so that they can
 * serve as keys of an unordered container.
 */
#include "core/analysis/NoteFinderSettings.h"

namespace cadrillo {

NoteFinderSettings NoteFinderSettings::withRange(std::optional<double> minHz,
                                                 std::optional<double> maxHz) {
    NoteFinderSettings s;
    s.minHz = minHz;
    s.maxHz = maxHz;
    return s;
}

NoteFinderSettings NoteFinderSettings::forSource(NoteSource source) {
    if (source.stem == StemPart::bass) return withRange(30.0, 500.0);
    if (source.stem == StemPart::vocals) return withRange(70.0, 1400.0);
    NoteFinderSettings s;
    if (source.stem == StemPart::guitar) {
        s.onsetThreshold = 0.6f;
        // A note must be longer than this, so the shortest guitar note is 9 frames, against 12
        // with the default of 11.
        s.minNoteFrames = 8;
    }
    return s;
}

}  // namespace cadrillo

std::size_t std::hash<cadrillo::NoteFinderSettings>::operator()(
    const cadrillo::NoteFinderSettings& s) const noexcept {
    std::size_t h = std::hash<float>{}(s.onsetThreshold);
    // Multiplying before the xor makes the order of the fields count, so equal values in minHz and
    // maxHz do not cancel out.
    auto mix = [&h](std::size_t v) { h = h * 1099511628211ULL ^ v; };
    mix(std::hash<float>{}(s.frameThreshold));
    mix(std::hash<std::int64_t>{}(s.minNoteFrames));
    mix(std::hash<std::int64_t>{}(s.energyTolerance));
    mix(std::hash<std::optional<double>>{}(s.minHz));
    mix(std::hash<std::optional<double>>{}(s.maxHz));
    mix(s.inferOnsets);
    mix(s.melodia);
    return h;
}
