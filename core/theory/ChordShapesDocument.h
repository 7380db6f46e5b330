#pragma once

// A song's chord shapes kept as Markdown: a tuning line, a capo line and one bullet line per
// chord with its fret shape, between any other lines. Lines the user did not touch are
// written back byte for byte, carriage returns included.

#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "core/model/UUID.h"
#include "core/theory/ChordShape.h"
#include "core/theory/Tuning.h"

namespace cadrillo {

struct ChordShapesDocument {
    struct Entry {
        UUID id;  // fresh at every reading; not stored
        std::string name;
        std::optional<ChordShape> shape;
        std::string indent;                   // white space before the bullet
        std::string bullet = "- ";            // the bullet character and the spaces after it
        std::string lineEnding;               // "\r" or empty
        std::optional<std::string> original;  // the line as read, until changed

        friend bool operator==(const Entry&, const Entry&) = default;
    };
    // The lines as read (carriage return included) or as last written by the operations.
    struct TuningLine {
        std::string text;
        friend bool operator==(const TuningLine&, const TuningLine&) = default;
    };
    struct CapoLine {
        std::string text;
        friend bool operator==(const CapoLine&, const CapoLine&) = default;
    };
    struct Other {
        std::string text;
        friend bool operator==(const Other&, const Other&) = default;
    };
    using Line = std::variant<Entry, TuningLine, CapoLine, Other>;

    static constexpr int maxCapo = 24;

    std::vector<Line> lines;
    bool endsWithNewline = true;
    Tuning tuning = Tuning::standard();  // of the first tuning line
    int capo = 0;                        // of the first capo line, 0...24

    static ChordShapesDocument parse(std::string_view text);
    std::string text() const;
    // "Tuning: E A D G B E", "Capo: 0" and an empty line.
    static ChordShapesDocument templateDocument();
    std::vector<Entry> entries() const;

    void setTuning(const Tuning& newTuning);
    void setCapoLine(int newCapo);
    // With `transpose`, chord names follow the sound: moved by the change of the capo.
    void setCapo(int newCapo, bool transpose);
    UUID addEntry(std::string_view name, std::optional<ChordShape> shape);
    void updateEntry(const UUID& id, std::string_view name, std::optional<ChordShape> shape);
    void removeEntry(const UUID& id);
    // Before the entry `before`; after the last other entry when it is none or unknown.
    void moveEntry(const UUID& id, std::optional<UUID> before);

    friend bool operator==(const ChordShapesDocument&, const ChordShapesDocument&) = default;
};

// The tuning chip's and chord shapes card's caption: "Drop D · Capo 2". With
// `nameDefaults`, the standard tuning and no capo are named too.
std::string tuningAndCapoCaption(const ChordShapesDocument& document, bool nameDefaults);

// The chord to finger with the capo on so that `chordName` sounds; none without a capo or
// when the name is not a chord.
std::optional<std::string> capoShapeName(std::string_view chordName, int capo);

}  // namespace cadrillo
