/*
 * Cleans up a list of found notes in the steps that are switched on for its stem. run() first
 * drops notes by pitch and as overtones, then uses an onset envelope to join notes without a fresh
 * attack, cut notes at attacks inside them and move starts onto attacks. The envelope steps share
 * attackThreshold() as their measure of an attack, and times become envelope indices through
 * indexAt(). merge() stands apart from run() and combines two lists of notes.
 */
#include "core/analysis/NoteCleanup.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "core/analysis/NoteFinderWindows.h"

namespace cadrillo::NoteCleanup {

namespace {

std::int64_t indexAt(double framesPerSecond, Seconds t) {
    return static_cast<std::int64_t>(std::round(framesPerSecond * t.value()));
}

void sortByStart(std::vector<FoundNote>& notes) {
    std::stable_sort(notes.begin(), notes.end(), [](const FoundNote& a, const FoundNote& b) {
        const auto sa = a.startTime(), sb = b.startTime();
        return sa != sb ? sa < sb : a.pitch < b.pitch;
    });
}

// The attack peaks between two envelope indices, both included, as times.
std::vector<Seconds> attackPeaks(std::span<const float> e, double fps, double threshold,
                                 std::int64_t a, std::int64_t b) {
    std::vector<Seconds> out;
    const auto count = static_cast<std::int64_t>(e.size());
    for (auto j = std::max<std::int64_t>(a, 1); j <= std::min(b, count - 2); ++j) {
        const auto i = static_cast<std::size_t>(j);
        // On a plateau only the last value counts, so 0, 2, 2, 1 gives one peak, at index 2. The
        // first and last values of the envelope lack a neighbour and are never peaks.
        if (e[i] >= threshold && e[i] >= e[i - 1] && e[i] > e[i + 1])
            out.emplace_back(static_cast<double>(j) / fps);
    }
    return out;
}

}  // namespace

NoteCleanupSteps steps(NoteSource source) {
    if (source.stem == StemPart::guitar) return {true, false, false, false, true};
    if (source.stem == StemPart::bass) return {false, true, false, false, true};
    return {};
}

// Both bounds belong to the range; none makes range() keep every note.
std::optional<PitchRange> pitchRange(NoteSource source) {
    if (source.stem == StemPart::guitar) return PitchRange{35, 88};
    if (source.stem == StemPart::bass) return PitchRange{23, 67};
    return std::nullopt;
}

// 0.3 times the mean of the loudest fiftieth of the values, or of the single loudest below 100
// values. For 1000 values whose 20 loudest average 2.0 it is 0.6. An empty envelope gives
// infinity, which no finite value reaches.
double attackThreshold(std::span<const float> envelope) {
    if (envelope.empty()) return std::numeric_limits<double>::infinity();
    std::vector<float> sorted(envelope.begin(), envelope.end());
    const auto k = std::max<std::size_t>(1, sorted.size() >= 100 ? sorted.size() / 50 : 1);
    std::partial_sort(sorted.begin(), sorted.begin() + static_cast<std::ptrdiff_t>(k), sorted.end(),
                      std::greater<>());
    double sum = 0;
    for (std::size_t i = 0; i < k; ++i)
        sum += sorted[i];
    // The floor keeps a silent envelope from having threshold 0, which its zeros would reach and
    // so count as attacks in restrikes().
    return std::max(0.3 * sum / static_cast<double>(k), 0.000001);
}

std::vector<FoundNote> run(std::vector<FoundNote> notes, const NoteCleanupSteps& steps,
                           std::optional<PitchRange> pitches,
                           std::optional<std::span<const float>> envelope, double framesPerSecond) {
    // Range goes before overtones, so a note outside the range cannot remove another as its
    // overtone.
    if (steps.range) notes = range(std::move(notes), pitches);
    if (steps.overtones) notes = overtones(notes);
    if (envelope && !envelope->empty()) {
        // Joining goes before splitting, so that splits() searches the whole of a joined note for
        // attacks.
        if (steps.restrikes) notes = restrikes(std::move(notes), *envelope, framesPerSecond);
        if (steps.splits) notes = splits(notes, *envelope, framesPerSecond);
        if (steps.snap) notes = snap(std::move(notes), *envelope, framesPerSecond, Seconds(0.035));
    }
    // Needed even after the steps that sort: snap() moves starts without sorting, and range() and
    // overtones() keep the order they were given.
    sortByStart(notes);
    return notes;
}

std::vector<FoundNote> range(std::vector<FoundNote> notes, std::optional<PitchRange> pitches) {
    if (!pitches) return notes;
    std::erase_if(notes, [&](const FoundNote& n) {
        return n.pitch < pitches->first || n.pitch > pitches->second;
    });
    return notes;
}

// Each note is compared with the full input rather than with the survivors, so the result does not
// depend on order and a note that is itself dropped can still remove another.
std::vector<FoundNote> overtones(const std::vector<FoundNote>& notes) {
    std::vector<FoundNote> out;
    for (const auto& a : notes) {
        const bool overtone = std::any_of(notes.begin(), notes.end(), [&](const FoundNote& b) {
            const auto interval = a.pitch - b.pitch;
            // The second, third and fourth harmonics lie about 12, 19 and 24 semitones above their
            // fundamental.
            if (interval != 12 && interval != 19 && interval != 24) return false;
            if (!(a.amplitude < 0.8f * b.amplitude)) return false;
            const auto overlap = std::max<std::int64_t>(
                0, std::min(a.endFrame, b.endFrame) - std::max(a.startFrame, b.startFrame));
            // A note of 10 frames needs 5 under the louder one. Counting an empty note as one
            // frame long stops it from passing with no overlap.
            return static_cast<double>(overlap) >=
                   static_cast<double>(std::max<std::int64_t>(a.endFrame - a.startFrame, 1)) / 2;
        });
        if (!overtone) out.push_back(a);
    }
    return out;
}

std::vector<FoundNote> restrikes(std::vector<FoundNote> notes, std::span<const float> envelope,
                                 double fps) {
    const double threshold = attackThreshold(envelope);
    // Sorting by pitch first puts the candidates for joining side by side, so looking at the last
    // output note is enough.
    std::stable_sort(notes.begin(), notes.end(), [](const FoundNote& a, const FoundNote& b) {
        return a.pitch != b.pitch ? a.pitch < b.pitch : a.startFrame < b.startFrame;
    });
    const auto count = static_cast<std::int64_t>(envelope.size());
    std::vector<FoundNote> out;
    for (auto& note : notes) {
        if (!out.empty()) {
            auto& last = out.back();
            const auto start = note.startTime();
            // Overlapping notes give a negative gap and pass as well. The gap is measured from the
            // joined end, so a chain of short repeats can grow into one note.
            if (last.pitch == note.pitch && (start - last.endTime()).value() <= 0.12) {
                float loudest = -std::numeric_limits<float>::infinity();
                const auto from = std::max<std::int64_t>(0, indexAt(fps, start - Seconds(0.03)));
                const auto to = std::min(count - 1, indexAt(fps, start + Seconds(0.03)));
                for (auto i = from; i <= to; ++i)
                    loudest = std::max(loudest, envelope[static_cast<std::size_t>(i)]);
                // A window wholly outside the envelope leaves `loudest` at minus infinity, so such
                // a note is joined.
                if (loudest < threshold) {
                    // The later note may end inside the earlier one, so the end must not move
                    // back.
                    last.endFrame = std::max(last.endFrame, note.endFrame);
                    last.amplitude = std::max(last.amplitude, note.amplitude);
                    continue;
                }
            }
        }
        out.push_back(std::move(note));
    }
    sortByStart(out);
    return out;
}

std::vector<FoundNote> splits(const std::vector<FoundNote>& notes, std::span<const float> envelope,
                              double fps) {
    const double threshold = attackThreshold(envelope);
    std::vector<FoundNote> out;
    for (const auto& note : notes) {
        // The margins leave out the note's own attack at its start and peaks just before its end.
        const auto peaks =
            attackPeaks(envelope, fps, threshold, indexAt(fps, note.startTime() + Seconds(0.06)),
                        indexAt(fps, note.endTime() - Seconds(0.05)));
        if (peaks.empty()) {
            out.push_back(note);
            continue;
        }
        auto start = note.startFrame;
        auto offset = note.startOffset;
        // Reads `start` and `offset` by reference, so each call uses their current values. Bends
        // are dropped because they are counted from the original start frame.
        auto piece = [&](std::int64_t end) {
            return FoundNote{start, end, note.pitch, note.amplitude, std::nullopt, offset};
        };
        for (const auto p : peaks) {
            const auto f = NoteFinderWindows::frame(p);
            // Two peaks can round to the same frame; the second is skipped rather than making an
            // empty piece. A note over frames 10 to 50 with peaks at 20 and 35 becomes 10 to 20,
            // 20 to 35 and 35 to 50.
            if (start < f) {
                out.push_back(piece(f));
                // The next piece starts exactly at the attack.
                offset = p - NoteFinderWindows::time(f);
                start = f;
            }
        }
        out.push_back(piece(note.endFrame));
    }
    sortByStart(out);
    return out;
}

std::vector<FoundNote> snap(std::vector<FoundNote> notes, std::span<const float> envelope,
                            double fps, Seconds window) {
    const double threshold = attackThreshold(envelope);
    for (auto& note : notes) {
        const auto start = note.startTime();
        const auto peaks = attackPeaks(envelope, fps, threshold, indexAt(fps, start - window),
                                       indexAt(fps, start + window));
        if (peaks.empty()) continue;
        // The comparison below is strict, so of equally strong peaks the earliest wins.
        auto strongest = peaks.front();
        for (const auto p : peaks)
            if (envelope[static_cast<std::size_t>(indexAt(fps, p))] >
                envelope[static_cast<std::size_t>(indexAt(fps, strongest))])
                strongest = p;
        // `start` already includes the old offset, so the difference is added: offset 0.01 s,
        // start 1.00 s and a peak at 1.02 s give offset 0.03 s. The start frame stays as it is.
        note.startOffset += strongest - start;
    }
    return notes;
}

// Pairs each note in turn with the nearest unused note of the same pitch in `other`, at most
// `within` away. A pair is kept whatever its amplitude, while a note found in one list only must
// reach minAmplitude.
std::vector<FoundNote> merge(const std::vector<FoundNote>& notes,
                             const std::vector<FoundNote>& other, float minAmplitude,
                             Seconds within) {
    std::vector<bool> used(other.size(), false);
    std::vector<FoundNote> out;
    for (const auto& n : notes) {
        const auto start = n.startTime();
        std::optional<std::size_t> nearest;
        for (std::size_t i = 0; i < other.size(); ++i) {
            if (used[i] || other[i].pitch != n.pitch) continue;
            const auto distance = std::fabs((other[i].startTime() - start).value());
            if (distance > within.value()) continue;
            if (!nearest || distance < std::fabs((other[*nearest].startTime() - start).value()))
                nearest = i;
        }
        if (!nearest) {
            if (n.amplitude >= minAmplitude) out.push_back(n);
            continue;
        }
        used[*nearest] = true;
        const auto& m = other[*nearest];
        // The earlier note is copied whole, so its start frame, offset and bends stay together; on
        // a tie it is the one from `notes`. Starts at 1.00 s and 1.03 s join into a note from 1.00
        // s with the later end and the larger amplitude.
        FoundNote joined = m.startTime() < start ? m : n;
        joined.endFrame = std::max(n.endFrame, m.endFrame);
        joined.amplitude = std::max(n.amplitude, m.amplitude);
        out.push_back(std::move(joined));
    }
    for (std::size_t i = 0; i < other.size(); ++i)
        if (!used[i] && other[i].amplitude >= minAmplitude) out.push_back(other[i]);
    sortByStart(out);
    return out;
}

}  // namespace cadrillo::NoteCleanup
