/*
 * Reduces found notes to a single line and picks a quantize grid for placed ones. The two
 * functions are independent: monophonic works in frames and cuts weaker notes around stronger
 * ones, while quantizeGrid works in quarter notes and compares how well starts between the eighths
 * fit sixteenths and twelfths.
 */
#include "core/analysis/NoteFinderResult.h"

#include <algorithm>
#include <cmath>

namespace cadrillo::NoteFinderResult {

namespace {

struct Piece {
    std::int64_t start, end;
    std::int64_t length() const { return end - start; }
};

}  // namespace

// Notes take their frames in order of amplitude times length. With 10-20 at 0.9 and 5-30 at 0.3,
// the first scores 9 and stays whole; the second scores 7.5, is cut to 5-10 and 20-30, and keeps
// only the longer piece. Later notes are tested against the cut notes, so frames given up are free
// again.
std::vector<FoundNote> monophonic(std::vector<FoundNote> notes, std::int64_t minNoteFrames) {
    std::stable_sort(notes.begin(), notes.end(), [](const FoundNote& a, const FoundNote& b) {
        const float ea = a.amplitude * static_cast<float>(a.endFrame - a.startFrame);
        const float eb = b.amplitude * static_cast<float>(b.endFrame - b.startFrame);
        return ea > eb;
    });
    std::vector<FoundNote> kept;
    for (const auto& note : notes) {
        std::vector<Piece> pieces{{note.startFrame, note.endFrame}};
        for (const auto& k : kept) {
            std::vector<Piece> next;
            for (const auto& p : pieces) {
                // Spans that only touch do not overlap. The length tests keep an empty span from
                // cutting a piece in two.
                const bool overlaps = p.start < k.endFrame && k.startFrame < p.end &&
                                      p.length() > 0 && k.endFrame > k.startFrame;
                if (!overlaps) {
                    next.push_back(p);
                    continue;
                }
                if (p.start < k.startFrame) next.push_back({p.start, k.startFrame});
                if (k.endFrame < p.end) next.push_back({k.endFrame, p.end});
            }
            pieces = std::move(next);
        }
        if (pieces.empty()) continue;
        // Pieces stay in time order and max_element returns the first greatest, so the earlier one
        // wins a tie.
        const auto longest = std::max_element(
            pieces.begin(), pieces.end(),
            [](const Piece& a, const Piece& b) { return a.length() < b.length(); });
        if (longest->length() <= minNoteFrames) continue;
        FoundNote piece = note;
        piece.startFrame = longest->start;
        piece.endFrame = longest->end;
        if (note.bends) {
            const auto& all = *note.bends;
            // Bends are indexed from the note's start: cutting 5-30 to 20-30 keeps values 15 to
            // 24. Both bounds are held to the list's size, since it can be shorter than the note.
            const auto from = std::clamp<std::int64_t>(longest->start - note.startFrame, 0,
                                                       static_cast<std::int64_t>(all.size()));
            const auto to = std::min<std::int64_t>(from + longest->length(),
                                                   static_cast<std::int64_t>(all.size()));
            piece.bends = std::vector<int>(all.begin() + from, all.begin() + to);
        }
        kept.push_back(std::move(piece));
    }
    std::sort(kept.begin(), kept.end(), [](const FoundNote& a, const FoundNote& b) {
        return a.startFrame != b.startFrame ? a.startFrame < b.startFrame : a.pitch < b.pitch;
    });
    return kept;
}

QuantizeGrid quantizeGrid(std::span<const PartNote> notes) {
    const QuantizeGrid sixteenth{QuantizeGrid::Kind::sixteenth};
    if (notes.size() < 8) return sixteenth;
    std::vector<double> offEighth;
    for (const auto& note : notes) {
        const double p = note.playedStart().value();
        if (std::fabs(p - std::round(2 * p) / 2) > 0.03) offEighth.push_back(p);
    }
    const auto count = notes.size();
    // Up to 16 notes, four off the eighths are enough; beyond that it takes a quarter of them,
    // such as 10 of 40.
    const bool few = count <= 16 ? offEighth.size() < 4 : offEighth.size() * 4 < count;
    if (few) return sixteenth;
    double e16 = 0, e12 = 0;
    for (double p : offEighth) {
        e16 += std::fabs(p - std::round(4 * p) / 4);
        e12 += std::fabs(p - std::round(3 * p) / 3);
    }
    // Twelfths must fit clearly better. Equal numbers of starts at 0.25 and 0.333 give equal
    // errors, so sixteenths stay.
    return e12 < 0.6 * e16 ? QuantizeGrid{QuantizeGrid::Kind::sixteenthAndTwelfth} : sixteenth;
}

}  // namespace cadrillo::NoteFinderResult
