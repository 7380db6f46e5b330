#include "core/theory/ChordNamer.h"

#include <algorithm>
#include <set>

namespace cadrillo::ChordNamer {

std::vector<Candidate> candidates(const std::vector<int>& midiNotes, int limit) {
    if (midiNotes.empty() || limit <= 0) return {};
    const PitchClass bass(*std::min_element(midiNotes.begin(), midiNotes.end()));
    std::set<int> classes;
    for (int note : midiNotes)
        classes.insert(PitchClass(note).value());
    if (classes.size() < 2) return {};

    const auto& qualities = ChordQuality::all();
    std::vector<Candidate> found;
    for (int rootValue : classes) {
        const PitchClass root(rootValue);
        std::vector<int> played;  // half steps above the root, ascending
        for (int pc : classes)
            played.push_back(PitchClass(pc - rootValue).value());
        std::sort(played.begin(), played.end());
        for (std::size_t k = 0; k < qualities.size(); ++k) {
            const auto& q = qualities[k];
            if (played.size() > q.intervals.size()) continue;
            if (!std::includes(q.intervals.begin(), q.intervals.end(), played.begin(),
                               played.end()))
                continue;
            if (!std::includes(played.begin(), played.end(), q.required.begin(), q.required.end()))
                continue;
            const bool rootInBass = root == bass;
            const double score = (rootInBass ? 3.0 : 0.0) +
                                 10.0 * static_cast<double>(played.size()) /
                                     static_cast<double>(q.intervals.size()) -
                                 0.1 * static_cast<double>(q.intervals.size()) -
                                 0.001 * static_cast<double>(k);
            found.push_back(
                {ChordSymbol(root, q, rootInBass ? std::nullopt : std::optional<PitchClass>(bass)),
                 score});
        }
    }
    std::stable_sort(found.begin(), found.end(),
                     [](const Candidate& a, const Candidate& b) { return a.score > b.score; });
    std::vector<Candidate> out;
    std::set<std::string> seen;
    for (auto& candidate : found) {
        if (static_cast<int>(out.size()) >= limit) break;
        if (seen.insert(candidate.description()).second) out.push_back(std::move(candidate));
    }
    return out;
}

}  // namespace cadrillo::ChordNamer
