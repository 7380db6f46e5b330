/*
 * Builds chord templates over the keyboard, each scaled to length 1 so that chords with many and
 * few notes compare evenly. They come either from a document's chord shapes, with the chord name
 * as a fallback, or from a fixed set of common qualities on twelve roots. Both ways share
 * pitchClassTemplate for chords known by name alone.
 */
#include "core/follow/ChordCandidate.h"

#include <algorithm>
#include <cmath>
#include <set>

#include "core/text/Unicode.h"

namespace cadrillo {

namespace {

using Template = std::array<float, ChordCandidate::keyCount>;

constexpr int highestKeyNote = ChordCandidate::lowestKey + ChordCandidate::keyCount - 1;

bool normalize(Template& keys) {
    float sumOfSquares = 0;
    for (float v : keys)
        sumOfSquares += v * v;
    // Written as a negated test so that NaN is refused along with zero, before the division below.
    if (!(sumOfSquares > 0)) return false;
    const float length = std::sqrt(sumOfSquares);
    for (float& v : keys)
        v /= length;
    return true;
}

// Keeps the first of equal candidates and so the document's order.
void add(std::vector<ChordCandidate>& list, ChordCandidate candidate) {
    if (std::find(list.begin(), list.end(), candidate) == list.end())
        list.push_back(std::move(candidate));
}

}  // namespace

std::vector<int> ChordCandidate::pitchClasses(const std::vector<int>& intervals, PitchClass root) {
    std::vector<int> out;
    out.reserve(intervals.size());
    for (int interval : intervals)
        out.push_back(PitchClass(root.value() + interval).value());
    return out;
}

std::optional<Template> ChordCandidate::pitchClassTemplate(const ChordSymbol& chord) {
    const auto tones = pitchClasses(chord.quality().intervals, chord.root());
    std::set<int> classes(tones.begin(), tones.end());
    // A set keeps a bass note that is already a chord tone from counting twice; a foreign one adds
    // its own class.
    if (chord.bass()) classes.insert(chord.bass()->value());
    Template keys{};
    for (int note = lowestChordNote; note <= highestChordNote; ++note)
        if (classes.count(note % 12)) keys[static_cast<std::size_t>(note - lowestKey)] = 1.0f;
    if (!normalize(keys)) return std::nullopt;
    return keys;
}

std::vector<ChordCandidate> ChordCandidate::fromShapes(const ChordShapesDocument& document) {
    std::vector<ChordCandidate> candidates;
    for (const auto& entry : document.entries()) {
        const std::string name(text::trimWhite(entry.name));
        if (name.empty()) continue;
        ChordCandidate candidate{name, std::nullopt, {}};
        // A shape that sounds is taken at its exact pitches. A missing or fully muted one leaves
        // the name to decide, and the candidate's shape stays empty.
        if (entry.shape && !entry.shape->isAllMuted()) {
            for (int pitch : entry.shape->pitches(document.tuning, document.capo))
                if (pitch >= lowestKey && pitch <= highestKeyNote)
                    candidate.keyTemplate[static_cast<std::size_t>(pitch - lowestKey)] = 1.0f;
            // If no pitch falls on the keyboard, the entry is dropped; it does not fall back to
            // its name.
            if (!normalize(candidate.keyTemplate)) continue;
            candidate.shape = entry.shape->text();
        } else {
            const auto chord = ChordSymbol::parse(name);
            if (!chord) continue;
            const auto keys = pitchClassTemplate(*chord);
            if (!keys) continue;
            candidate.keyTemplate = *keys;
        }
        add(candidates, std::move(candidate));
    }
    return candidates;
}

std::vector<ChordCandidate> ChordCandidate::standard() {
    // Built once on first use; callers get a copy. The order is by quality, then by root from 0 to
    // 11.
    static const std::vector<ChordCandidate> chords = [] {
        std::vector<ChordCandidate> out;
        for (const char* suffix : {"", "m", "7", "maj7", "m7", "sus2", "sus4"}) {
            const auto& qualities = ChordQuality::all();
            auto quality = std::find_if(qualities.begin(), qualities.end(),
                                        [&](const ChordQuality& q) { return q.suffix == suffix; });
            if (quality == qualities.end()) continue;
            for (int root = 0; root < 12; ++root) {
                const ChordSymbol chord(PitchClass(root), *quality);
                if (auto keys = pitchClassTemplate(chord))
                    out.push_back({chord.description(), std::nullopt, *keys});
            }
        }
        return out;
    }();
    return chords;
}

}  // namespace cadrillo
