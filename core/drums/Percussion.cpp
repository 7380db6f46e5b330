/*
 * Converts a percussion part to text and back, with displayName supplying the kind's word in both
 * directions.
 */
#include "core/drums/Percussion.h"

#include "core/text/Split.h"
#include "core/text/Unicode.h"
#include "core/text/WholeNumber.h"

namespace cadrillo {

std::string_view displayName(Percussion::Kind kind) {
    switch (kind) {
        case Percussion::Kind::tambourine:
            return "Tambourine";
        case Percussion::Kind::shaker:
            return "Shaker";
        case Percussion::Kind::claps:
            return "Claps";
        case Percussion::Kind::none:
            return "None";
    }
    return "None";
}

Percussion Percussion::clamped() const {
    // None holds amount 0, which clamping would raise to 1, making it unequal to none().
    if (kind_ == Kind::none) return *this;
    return {kind_, amountRange.clamped(amount_)};
}

std::string Percussion::text() const {
    if (kind_ == Kind::none) return "None";
    // Writes the amount as stored: an unclamped 9 gives "Claps 9", which fromText reads back as 3.
    return std::string(displayName(kind_)) + " " + std::to_string(amount_);
}

std::optional<Percussion> Percussion::fromText(std::string_view text) {
    const std::string lower = text::lowercased(text);
    const auto words = text::splitDroppingEmpty(lower, ' ');
    if (words.size() == 1 && words[0] == "none") return none();
    if (words.size() != 2) return std::nullopt;
    auto amount = text::parseWholeNumber(words[1]);
    if (!amount) return std::nullopt;
    // None is left out of the kinds, so "none 2" matches nothing and is refused.
    for (auto kind : {Kind::tambourine, Kind::shaker, Kind::claps})
        if (words[0] == text::lowercased(displayName(kind)))
            return Percussion(kind, *amount).clamped();
    return std::nullopt;
}

}  // namespace cadrillo
