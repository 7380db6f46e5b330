#pragma once

// An engraved score: one tall page of music-font glyphs, lines, beams, ties, wedges,
// slurs and texts with the frames and anchors the views hit-test against. Lengths are in
// staff spaces, x to the right and y downward from the page's top left; a staff position
// p on a staff whose middle line lies at y = m is drawn at y = m - 0.5 x p.

#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <variant>
#include <vector>

#include "core/model/TimeUnits.h"
#include "core/score/InstrumentRange.h"
#include "core/score/ScoreSymbol.h"
#include "core/score/ScoreText.h"

namespace cadrillo {

// One glyph placed by its origin (left edge and baseline, SMuFL's convention).
struct ScoreGlyph {
    std::uint32_t symbol = 0;  // a ScoreSymbol code point or a time-signature digit
    double x = 0;
    double y = 0;
    bool selected = false;              // a notehead of a selected note
    std::optional<RangeWarning> range;  // noteheads outside the instrument's range

    ScoreGlyph() = default;
    ScoreGlyph(std::uint32_t symbol, double x, double y, bool selected = false,
               std::optional<RangeWarning> range = std::nullopt)
        : symbol(symbol), x(x), y(y), selected(selected), range(range) {}
    ScoreGlyph(ScoreSymbol symbol, double x, double y, bool selected = false,
               std::optional<RangeWarning> range = std::nullopt)
        : ScoreGlyph(ScoreSymbols::codePoint(symbol), x, y, selected, range) {}

    friend bool operator==(const ScoreGlyph&, const ScoreGlyph&) = default;
};

struct ScoreLine {
    enum class Kind {
        staff,
        barline,
        finalBarline,
        ledger,
        stem,
        extender,
        box,
        multiRest,
        bracket
    };

    Kind kind = Kind::staff;
    double x1 = 0, y1 = 0, x2 = 0, y2 = 0;

    friend bool operator==(const ScoreLine&, const ScoreLine&) = default;
};

// The thickness in staff spaces with which a kind of line is drawn.
double thickness(ScoreLine::Kind kind);

// The centre line of one beam segment.
struct ScoreBeam {
    double x1 = 0, y1 = 0, x2 = 0, y2 = 0;

    friend bool operator==(const ScoreBeam&, const ScoreBeam&) = default;
};

struct ScoreTie {
    double x1 = 0, x2 = 0, y = 0;
    bool up = false;  // curves upward, above the notes

    friend bool operator==(const ScoreTie&, const ScoreTie&) = default;
};

// A hairpin: its centre line and its opening at each end.
struct ScoreWedge {
    double x1 = 0, x2 = 0, y = 0;
    double open1 = 0, open2 = 0;

    friend bool operator==(const ScoreWedge&, const ScoreWedge&) = default;
};

struct ScoreSlur {
    double x1 = 0, y1 = 0, x2 = 0, y2 = 0;
    bool up = false;

    friend bool operator==(const ScoreSlur&, const ScoreSlur&) = default;
};

struct ScoreMeasureFrame {
    std::int64_t index = 0;   // in the score reading
    std::int64_t system = 0;  // in the page's systems
    double x0 = 0, x1 = 0;    // x1 is the barline; a folded measure has x0 = x1
    double top = 0, bottom = 0;
    QuarterNotes startQuarter{0};

    friend bool operator==(const ScoreMeasureFrame&, const ScoreMeasureFrame&) = default;
};

struct ScoreSystemFrame {
    double top = 0, bottom = 0;
    // One per staff of the score; a hidden staff repeats the nearest visible one above.
    std::vector<double> staffMiddles;
    std::set<std::int64_t> hiddenStaves;

    friend bool operator==(const ScoreSystemFrame&, const ScoreSystemFrame&) = default;
};

struct ScoreHead {
    double x = 0, y = 0;  // the notehead glyph's origin
    std::int64_t system = 0;
    std::int64_t staff = 0;
    ScoreTicks tick{0};                 // the event's, from the part's start
    std::vector<std::int64_t> sources;  // the part's notes shown by this head
    std::int64_t pitch = 0;             // sounding, as read

    friend bool operator==(const ScoreHead&, const ScoreHead&) = default;
};

struct ScoreRestHit {
    double x = 0, y = 0;
    std::int64_t system = 0;
    std::int64_t staff = 0;
    ScoreTicks tick{0};

    friend bool operator==(const ScoreRestHit&, const ScoreRestHit&) = default;
};

// What a click hits: the notes of a notehead, or a place on a staff.
struct ScoreTarget {
    struct Note {
        std::vector<std::int64_t> sources;
        friend bool operator==(const Note&, const Note&) = default;
    };
    struct Staff {
        std::int64_t staff = 0;
        ScoreTicks tick{0};         // of the nearest event at or before the click
        std::int64_t position = 0;  // the staff position clicked
        friend bool operator==(const Staff&, const Staff&) = default;
    };
    std::variant<Note, Staff> value;

    friend bool operator==(const ScoreTarget&, const ScoreTarget&) = default;
};

// Where a quarter position lies on a system.
struct ScoreAnchor {
    QuarterNotes quarter{0};
    std::int64_t system = 0;
    double x = 0;

    friend bool operator==(const ScoreAnchor&, const ScoreAnchor&) = default;
};

// A cursor or caret: an x on a system, from its top to its bottom.
struct ScorePlace {
    std::int64_t system = 0;
    double x = 0;
    double top = 0, bottom = 0;

    friend bool operator==(const ScorePlace&, const ScorePlace&) = default;
};

struct ScorePage {
    double width = 0;   // the layout width it was made for
    double height = 0;  // the last system's bottom + 2
    std::optional<std::string> title;
    double titleY = 5;  // the title's baseline
    std::vector<ScoreGlyph> glyphs;
    std::vector<ScoreLine> lines;
    std::vector<ScoreBeam> beams;
    std::vector<ScoreTie> ties;
    std::vector<ScoreWedge> wedges;
    std::vector<ScoreSlur> slurs;
    std::vector<ScoreText> texts;
    std::vector<ScoreMeasureFrame> measures;  // in system order
    std::vector<ScoreSystemFrame> systems;    // top to bottom
    std::vector<ScoreAnchor> anchors;         // system by system, in quarter order
    std::vector<ScoreHead> heads;
    RangeCount rangeWarnings;
    std::vector<ScoreRestHit> rests;

    // The notehead under a point, else the staff place clicked on a system.
    std::optional<ScoreTarget> hitTest(double x, double y) const;
    // Where the playback cursor stands at a quarter; none beyond the score's end.
    std::optional<ScorePlace> position(QuarterNotes quarter) const;
    // The writing caret of a staff at a tick.
    std::optional<ScorePlace> caret(std::int64_t staff, ScoreTicks tick) const;
    // The start of the first measure frame holding the point.
    std::optional<QuarterNotes> measureQuarter(double x, double y) const;

    friend bool operator==(const ScorePage&, const ScorePage&) = default;
};

}  // namespace cadrillo
