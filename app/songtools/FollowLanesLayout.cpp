/*
 * Holds the arithmetic of the chord and lyric lanes under a take: what they show, where blocks
 * lie, and what a press, drag or edit means. Nothing here is stored; edits come back as whole new
 * lists for the caller to keep. The shown chords can lack spans that the take has, so a drag's
 * index counts in the shown list, and chord edits first find the same span in the stored one.
 */
#include "app/songtools/FollowLanesLayout.h"

#include <algorithm>
#include <cmath>
#include <set>
#include <unordered_set>

#include "core/follow/ChordCandidate.h"
#include "core/follow/FollowMerge.h"

namespace cadrillo::FollowLanesLayout {

namespace {

// The end is excluded, so where one block ends and the next begins, the shared second belongs to
// the later block.
template <class Block>
bool contains(const Block& block, Seconds t) {
    return block.start <= t && t < block.end;
}

// The last block whose [start, end) holds the second.
template <class Block>
std::optional<std::size_t> lastContaining(const std::vector<Block>& blocks, Seconds t) {
    // Walks backwards so that the later of two overlapping blocks wins. The test comes before the
    // decrement, which lets an unsigned index stop after 0.
    for (std::size_t i = blocks.size(); i-- > 0;)
        if (contains(blocks[i], t)) return i;
    return std::nullopt;
}

// Finds a shown chord in the take by its start and name, compared exactly. A chord whose start was
// moved by preview() would therefore not be found; callers need the span as it was before the
// drag.
std::optional<std::ptrdiff_t> storedIndex(const Take& stored, const ChordSpan& chord) {
    const auto& spans = stored.chordTimeline ? *stored.chordTimeline : std::vector<ChordSpan>{};
    for (std::size_t i = 0; i < spans.size(); ++i)
        if (spans[i].start == chord.start && spans[i].chord == chord.chord)
            return static_cast<std::ptrdiff_t>(i);
    return std::nullopt;
}

std::vector<ChordSpan> storedChords(const Take& stored) {
    return stored.chordTimeline.value_or(std::vector<ChordSpan>{});
}

// The sign is tested before the cast, as a negative index would turn into a huge unsigned one.
bool inside(std::ptrdiff_t index, std::size_t size) {
    return index >= 0 && static_cast<std::size_t>(index) < size;
}

}  // namespace

// An empty lane takes up no row. With lyrics but no chords, row 0 is the lyrics, so rows must be
// looked up in this list and never assumed.
std::vector<Lane> Lists::lanes() const {
    std::vector<Lane> out;
    if (!chords.empty()) out.push_back(Lane::chords);
    if (!lines.empty()) out.push_back(Lane::lyrics);
    return out;
}

Lists displayed(const Take& take, std::string_view lyrics, const ChordShapesDocument& shapes) {
    std::unordered_set<std::string> names;
    for (const ChordCandidate& candidate : ChordCandidate::fromShapes(shapes))
        names.insert(candidate.name);
    Lists out;
    out.chords = FollowMerge::knownChords(storedChords(take), names);
    out.lines = FollowMerge::lyricTimings(
        take.lyricTimeline.value_or(std::vector<LyricLineTiming>{}), lyrics);
    return out;
}

Lists preview(Lists shown, const std::optional<Drag>& drag, const std::optional<BeatGrid>& grid) {
    if (!drag) return shown;
    if (drag->lane == Lane::chords && inside(drag->index, shown.chords.size())) {
        // Read before the list is moved into the call below, where its elements may already be
        // gone.
        const Seconds start = shown.chords[static_cast<std::size_t>(drag->index)].start;
        shown.chords = FollowMerge::moveStart(std::move(shown.chords), drag->index, grid,
                                              start + drag->seconds);
    } else if (drag->lane == Lane::lyrics && inside(drag->index, shown.lines.size())) {
        shown.lines = FollowMerge::shiftLine(std::move(shown.lines), drag->index, drag->seconds);
    }
    return shown;
}

double x(Seconds time, Seconds duration, double width) {
    // Times outside the take stick to the edges: with a duration of 120 s and a width of 400, 30 s
    // lies at 100 and 150 s at 400.
    return width * std::clamp(time.value() / duration.value(), 0.0, 1.0);
}

QRectF block(Seconds start, Seconds end, std::size_t row, Seconds duration, double width) {
    const double x0 = x(start, duration, width);
    const double x1 = x(end, duration, width);
    // One unit is taken off so that neighbours show a gap: edges at 100 and 160 give a width of
    // 59. Very short blocks keep the narrowest width and may reach over the next one.
    return {x0, rowHeight * static_cast<double>(row), std::max(x1 - x0 - 1, narrowest),
            blockHeight};
}

bool showsLabel(const QRectF& block) {
    return block.width() > labelledFrom;
}

std::optional<std::size_t> rowAt(double y, std::size_t laneCount) {
    const double row = std::trunc(y / rowHeight);
    // Checked while still a double, so that only a row within the lanes is converted to an index.
    if (row < 0 || row >= static_cast<double>(laneCount)) return std::nullopt;
    return static_cast<std::size_t>(row);
}

Seconds secondAt(double x, double width, Seconds duration) {
    // The inverse of x() within the lanes: 100 of 400 in a 120 s take is second 30. A width below
    // 1 counts as 1 to avoid dividing by zero, and the result is not clamped.
    return Seconds(x / std::max(width, 1.0) * duration.value());
}

std::optional<Drag> grab(const Lists& shown, QPointF pressed, double width, Seconds duration) {
    const auto lanes = shown.lanes();
    const auto row = rowAt(pressed.y(), lanes.size());
    if (!row) return std::nullopt;
    const Seconds t = secondAt(pressed.x(), width, duration);
    // A lyric line can be grabbed anywhere in its block, while a chord is grabbed by its start
    // edge.
    if (lanes[*row] == Lane::lyrics) {
        const auto line = lastContaining(shown.lines, t);
        if (!line) return std::nullopt;
        return Drag{Lane::lyrics, static_cast<std::ptrdiff_t>(*line), Seconds(0)};
    }
    // Goes by the nearest start and not by the block under the pointer, so a press just before a
    // boundary takes the later chord. With starts at 0 and 10 s, a press at 6 s picks the second.
    std::optional<std::size_t> nearest;
    for (std::size_t i = 0; i < shown.chords.size(); ++i) {
        const double gap = std::abs((shown.chords[i].start - t).value());
        // The earlier chord wins a tie.
        if (!nearest || gap < std::abs((shown.chords[*nearest].start - t).value())) nearest = i;
    }
    // The nearest start must also be close on screen. The distance is measured in canvas units, so
    // the reach stays the same however long the take is.
    if (!nearest ||
        std::abs(x(shown.chords[*nearest].start, duration, width) - pressed.x()) > grabDistance)
        return std::nullopt;
    return Drag{Lane::chords, static_cast<std::ptrdiff_t>(*nearest), Seconds(0)};
}

Click click(const Lists& shown, QPointF at, double width, Seconds duration) {
    const auto lanes = shown.lanes();
    const Seconds t = secondAt(at.x(), width, duration);
    // The clicked second is the fallback. A hit block moves it back to the block's start, and only
    // a chord also becomes the selection.
    Click out{std::nullopt, t};
    const auto row = rowAt(at.y(), lanes.size());
    if (!row) return out;
    if (lanes[*row] == Lane::lyrics) {
        if (const auto line = lastContaining(shown.lines, t)) out.from = shown.lines[*line].start;
        return out;
    }
    if (const auto chord = lastContaining(shown.chords, t)) {
        const ChordSpan& span = shown.chords[*chord];
        out.select = Selection{span.start, span.chord};
        out.from = span.start;
    }
    return out;
}

std::optional<std::vector<ChordSpan>> droppedChords(const Take& stored, const Lists& shown,
                                                    const Drag& drag) {
    if (drag.lane != Lane::chords || !inside(drag.index, shown.chords.size())) return std::nullopt;
    const ChordSpan& chord = shown.chords[static_cast<std::size_t>(drag.index)];
    // The drag's index belongs to the shown list and would point at the wrong span in a stored
    // list that holds more chords.
    const auto index = storedIndex(stored, chord);
    if (!index) return std::nullopt;
    // The whole stored list, so that a span the song doesn't know still counts as the
    // previous neighbour.
    return FollowMerge::moveStart(storedChords(stored), *index, BeatGrid::forTake(stored),
                                  chord.start + drag.seconds);
}

// Works on the shown lines themselves, so unlike a chord drop it needs no search in the take.
std::optional<std::vector<LyricLineTiming>> droppedLines(const Lists& shown, const Drag& drag) {
    if (drag.lane != Lane::lyrics || !inside(drag.index, shown.lines.size())) return std::nullopt;
    return FollowMerge::shiftLine(shown.lines, drag.index, drag.seconds);
}

// A selection is remembered by start and name and not by index, so it survives changes elsewhere
// in the list and lapses when its own chord is moved or renamed.
std::optional<ChordSpan> selectedChord(const Lists& shown,
                                       const std::optional<Selection>& selected) {
    if (!selected) return std::nullopt;
    for (const ChordSpan& span : shown.chords)
        if (span.start == selected->start && span.chord == selected->chord) return span;
    return std::nullopt;
}

std::vector<std::string> offeredNames(const ChordShapesDocument& shapes,
                                      const std::vector<ChordSpan>& shown) {
    const auto entries = shapes.entries();
    std::set<std::string> entryNames;
    std::vector<std::string> candidates;
    for (const auto& entry : entries) {
        entryNames.insert(entry.name);
        candidates.push_back(entry.name);
    }
    for (const ChordSpan& span : shown)
        candidates.push_back(span.chord);
    std::vector<std::string> out;
    std::set<std::string> taken;
    // Shape names come first, in document order. If the document has entries, chords outside it
    // are left out: Am and G in the document with C shown offers Am and G. Without entries, shown
    // chords C, G, C offer C and G.
    for (const std::string& name : candidates) {
        if (name.empty() || !taken.insert(name).second) continue;
        if (!entries.empty() && !entryNames.contains(name)) continue;
        out.push_back(name);
    }
    return out;
}

std::optional<std::string> shapeText(const ChordShapesDocument& shapes, const std::string& name) {
    for (const auto& entry : shapes.entries())
        if (entry.name == name && entry.shape) return entry.shape->text();
    return std::nullopt;
}

// The new name is part of the returned selection, since the old one would no longer match the
// renamed chord. If the take lacks the chord, the edit carries no list.
Edit change(const Take& stored, const ChordSpan& chord, const std::string& name,
            const ChordShapesDocument& shapes) {
    Edit out{std::nullopt, Selection{chord.start, name}};
    if (const auto index = storedIndex(stored, chord))
        out.chords =
            FollowMerge::setChord(storedChords(stored), *index, name, shapeText(shapes, name));
    return out;
}

Edit addAfter(const Take& stored, const ChordSpan& chord, const std::string& name,
              const ChordShapesDocument& shapes) {
    // The added chord begins halfway: between 4 and 8 s that is 6 s. The selection only finds it
    // if the split puts the new span at exactly this second.
    Edit out{std::nullopt, Selection{(chord.start + chord.end) * 0.5, name}};
    if (const auto index = storedIndex(stored, chord))
        out.chords =
            FollowMerge::splitSpan(storedChords(stored), *index, name, shapeText(shapes, name));
    return out;
}

// Sets no selection, as the chord it would name is gone.
Edit remove(const Take& stored, const ChordSpan& chord) {
    Edit out;
    if (const auto index = storedIndex(stored, chord))
        out.chords = FollowMerge::removeSpan(storedChords(stored), *index);
    return out;
}

}  // namespace cadrillo::FollowLanesLayout
