/*
 * Gives each kit piece its display name and turns a piece's choice into text and back, counting
 * options from 1 in the text and from 0 inside.
 */
#include "core/drums/DrummerKitGroup.h"

#include "core/text/Unicode.h"
#include "core/text/WholeNumber.h"

namespace cadrillo {

std::string_view displayName(DrummerPiece piece) {
    static constexpr std::array<std::string_view, 5> names{"Kick & Snare", "Hi-Hat", "Cymbals",
                                                           "Toms", "Percussion"};
    // The enumerator's value is the index, so the names must stay in the order DrummerPiece
    // declares them.
    return names[static_cast<std::size_t>(piece)];
}

std::string PieceChoice::text() const {
    switch (kind_) {
        case Kind::pattern:
            return std::to_string(index_ + 1);
        case Kind::auto_:
            return "auto";
        case Kind::off:
            return "off";
    }
    return "auto";
}

std::optional<PieceChoice> PieceChoice::fromText(std::string_view text) {
    const std::string lower = text::lowercased(text);
    if (lower == "auto") return auto_();
    if (lower == "off") return off();
    // "3" becomes index 2, while "0" fails the test and falls through to none.
    if (auto n = text::parseWholeNumber(lower); n && *n >= 1) return pattern(*n - 1);
    return std::nullopt;
}

}  // namespace cadrillo
