#pragma once

// What the tab editor holds for one open tab part, and the undo unit of tabs: the part,
// a cursor, an optional selection anchor, the length of beats the editor makes and the
// last fret typed. The editing operations (TabEditing) take a state and return a new one.

#include <cstddef>
#include <functional>
#include <optional>
#include <variant>
#include <vector>

#include "core/model/TimeUnits.h"
#include "core/tabs/TabDuration.h"
#include "core/tabs/TabPart.h"

namespace cadrillo {

struct TabCursor {
    int measure = 0;
    int beat = 0;
    // From 1, the highest string, drawn as the top line.
    int string = 1;

    friend bool operator==(const TabCursor&, const TabCursor&) = default;
};

// The fret the last digit wrote, where and when (seconds on a clock that never jumps).
struct TabTyped {
    TabCursor cursor;
    int fret = 0;
    Seconds time{0};

    friend bool operator==(const TabTyped&, const TabTyped&) = default;
};

// The tab clipboard: loose beats or whole measures.
struct TabClip {
    using Beats = std::vector<TabBeat>;
    using Measures = std::vector<TabMeasure>;

    std::variant<Beats, Measures> content;

    static TabClip beats(Beats beats) { return {std::move(beats)}; }
    static TabClip measures(Measures measures) { return {std::move(measures)}; }

    bool holdsMeasures() const { return std::holds_alternative<Measures>(content); }
    bool empty() const;

    friend bool operator==(const TabClip&, const TabClip&) = default;
};

enum class TabLengthChange { longer, shorter, dot, triplet };

struct TabState {
    TabPart part;
    TabCursor cursor;
    std::optional<TabCursor> anchor;
    // The length of the beats the editor makes.
    TabDuration duration;
    std::optional<TabTyped> lastTyped;

    TabState() { normalize(); }
    // Cursor on the first beat of string 1, no selection, quarter beats; normalized.
    explicit TabState(TabPart part);

    // At least one measure, every measure with a beat (a rest of `duration`), cursor and
    // anchor clamped inside the part. Notes on strings beyond the tuning are kept.
    void normalize();
    TabState normalized() const;

    friend bool operator==(const TabState&, const TabState&) = default;
};

}  // namespace cadrillo

template <>
struct std::hash<cadrillo::TabCursor> {
    std::size_t operator()(const cadrillo::TabCursor& c) const noexcept {
        return (static_cast<std::size_t>(c.measure) * 131 + static_cast<std::size_t>(c.beat)) * 31 +
               static_cast<std::size_t>(c.string);
    }
};

template <>
struct std::hash<cadrillo::TabTyped> {
    std::size_t operator()(const cadrillo::TabTyped& t) const noexcept {
        // -0 and 0 compare equal, so they hash alike.
        return std::hash<cadrillo::TabCursor>{}(t.cursor) * 31 +
               static_cast<std::size_t>(t.fret) * 7 + std::hash<double>{}(t.time.value() + 0.0);
    }
};

template <>
struct std::hash<cadrillo::TabClip> {
    std::size_t operator()(const cadrillo::TabClip& clip) const noexcept;
};
