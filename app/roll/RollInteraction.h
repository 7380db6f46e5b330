#pragma once

// The pointer gestures of the piano roll, each with what its press copied from the host.
// Every drag recomputes the preview from that copy (paint, eraser and brush build on the
// last preview instead), so a preview never gathers rounding. Indices are places in the copy.

#include <cstdint>
#include <variant>
#include <vector>

#include "core/editing/NoteSelection.h"
#include "core/editing/NoteShapes.h"
#include "core/editing/RollGeometry.h"
#include "core/model/PartNote.h"

namespace cadrillo::RollInteraction {

struct Move {
    std::int64_t anchor = 0;
    RollPoint start;
    bool copy = false;
    std::vector<PartNote> base;
    NoteSelection selection;
    friend bool operator==(const Move&, const Move&) = default;
};
struct Resize {
    std::int64_t anchor = 0;
    NoteEditing::Edge edge = NoteEditing::Edge::end;
    RollPoint start;
    std::vector<PartNote> base;
    NoteSelection selection;
    friend bool operator==(const Resize&, const Resize&) = default;
};
struct Marquee {
    RollPoint start;
    bool additive = false;
    NoteSelection base;  // kept under the box
    friend bool operator==(const Marquee&, const Marquee&) = default;
};
struct PencilLength {
    std::int64_t index = 0;
    std::vector<PartNote> base;
    std::vector<PartNote> before;
    friend bool operator==(const PencilLength&, const PencilLength&) = default;
};
struct PencilPaint {
    double lastCell = 0;
    double origin = 0;
    std::uint8_t pitch = 0;
    std::vector<PartNote> before;
    friend bool operator==(const PencilPaint&, const PencilPaint&) = default;
};
struct Erase {
    std::vector<PartNote> before;
    friend bool operator==(const Erase&, const Erase&) = default;
};
struct ZoomBox {
    RollPoint start;
    friend bool operator==(const ZoomBox&, const ZoomBox&) = default;
};
struct QuantizeSweep {
    NoteSelection touched;
    friend bool operator==(const QuantizeSweep&, const QuantizeSweep&) = default;
};
struct Brush {
    double lastCell = 0;
    std::uint8_t pitch = 0;
    bool samePitch = false;
    std::vector<PartNote> before;
    friend bool operator==(const Brush&, const Brush&) = default;
};
// Quarter notes: the edge dragged and the time that stays.
struct Stretch {
    double anchor = 0;
    double edge = 0;
    std::vector<PartNote> base;
    NoteSelection selection;
    friend bool operator==(const Stretch&, const Stretch&) = default;
};
struct Velocity {
    std::int64_t anchor = 0;
    RollPoint start;
    std::vector<PartNote> base;
    NoteSelection selection;
    friend bool operator==(const Velocity&, const Velocity&) = default;
};
struct Solo {
    friend bool operator==(const Solo&, const Solo&) = default;
};

using Case = std::variant<Move, Resize, Marquee, PencilLength, PencilPaint, Erase, ZoomBox,
                          QuantizeSweep, Brush, Stretch, Velocity, Solo>;

}  // namespace cadrillo::RollInteraction
