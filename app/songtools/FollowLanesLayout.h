#pragma once

// What the follow lanes of a take show and do, as plain functions over the stored take:
// the chords and lines displayed, the drag preview, the geometry of the blocks, what a
// press grabs and a click selects and plays, the timeline a drag or the edit bar saves,
// and the names the edit bar offers. The widgets only draw the result and hand the saves
// to the models.

#include <QPointF>
#include <QRectF>

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/follow/BeatGrid.h"
#include "core/model/ChordSpan.h"
#include "core/model/LyricLineTiming.h"
#include "core/model/Take.h"
#include "core/model/TimeUnits.h"
#include "core/theory/ChordShapesDocument.h"

namespace cadrillo::FollowLanesLayout {

inline constexpr double rowHeight = 18;
inline constexpr double blockHeight = 16;
inline constexpr double cornerRadius = 3;
inline constexpr double narrowest = 2;
// Blocks up to this wide carry no label.
inline constexpr double labelledFrom = 14;
inline constexpr double labelInset = 3;
// How far from a chord's left edge a press still grabs it.
inline constexpr double grabDistance = 8;
// Less horizontal movement than this is a click.
inline constexpr double clickSlop = 3;

enum class Lane { chords, lyrics };

struct Drag {
    Lane lane = Lane::chords;
    std::ptrdiff_t index = 0;
    Seconds seconds{0};  // the pointer's movement so far; negative to the left
    friend bool operator==(const Drag&, const Drag&) = default;
};

// The chord picked for editing, by its start and its name.
struct Selection {
    Seconds start{0};
    std::string chord;
    friend bool operator==(const Selection&, const Selection&) = default;
};

// The chords and lines of the lanes, in stored order.
struct Lists {
    std::vector<ChordSpan> chords;
    std::vector<LyricLineTiming> lines;
    // The chord lane when chords show, then the lyric lane when lines show.
    std::vector<Lane> lanes() const;
};

// The take's chords the song knows (all of them when it names none) and one timing per
// current lyric line.
Lists displayed(const Take& take, std::string_view lyrics, const ChordShapesDocument& shapes);
// The lists with the dragged block moved; unchanged for an index outside its list.
Lists preview(Lists shown, const std::optional<Drag>& drag, const std::optional<BeatGrid>& grid);

// Seconds across the width, clamped to the lanes.
double x(Seconds time, Seconds duration, double width);
// A block from start to end in a row, at least two points wide.
QRectF block(Seconds start, Seconds end, std::size_t row, Seconds duration, double width);
bool showsLabel(const QRectF& block);

// The row under a point, none outside the lanes.
std::optional<std::size_t> rowAt(double y, std::size_t laneCount);
// The second under a point; widths below one point count as one.
Seconds secondAt(double x, double width, Seconds duration);

// What a press at `pressed` grabs: a lyric line anywhere on it, a chord only near its
// left edge. None when nothing is near.
std::optional<Drag> grab(const Lists& shown, QPointF pressed, double width, Seconds duration);

// A press released without a drag: the chord it selects (none keeps the selection) and
// the second to play from.
struct Click {
    std::optional<Selection> select;
    Seconds from{0};
};
Click click(const Lists& shown, QPointF at, double width, Seconds duration);

// The timeline a finished drag stores, none when its block is gone. A chord drag
// returns the whole stored chord timeline; a line drag the displayed lines.
std::optional<std::vector<ChordSpan>> droppedChords(const Take& stored, const Lists& shown,
                                                    const Drag& drag);
std::optional<std::vector<LyricLineTiming>> droppedLines(const Lists& shown, const Drag& drag);

// The displayed chord the selection names, as stored; none when none matches.
std::optional<ChordSpan> selectedChord(const Lists& shown,
                                       const std::optional<Selection>& selected);

// The edit bar's names: the document's entry names once each, in order; without entries
// the names of the chords shown.
std::vector<std::string> offeredNames(const ChordShapesDocument& shapes,
                                      const std::vector<ChordSpan>& shown);
// The fret text of the first entry of that name with a shape.
std::optional<std::string> shapeText(const ChordShapesDocument& shapes, const std::string& name);

// An edit of the selected chord: the timeline to store (none when the chord is no longer
// stored) and the selection after it.
struct Edit {
    std::optional<std::vector<ChordSpan>> chords;
    std::optional<Selection> selected;
};
Edit change(const Take& stored, const ChordSpan& chord, const std::string& name,
            const ChordShapesDocument& shapes);
Edit addAfter(const Take& stored, const ChordSpan& chord, const std::string& name,
              const ChordShapesDocument& shapes);
Edit remove(const Take& stored, const ChordSpan& chord);

}  // namespace cadrillo::FollowLanesLayout
