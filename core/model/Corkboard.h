#pragma once

// A song page shown as a board of freely placed section cards.

#include <array>
#include <map>
#include <string>
#include <string_view>

#include "core/model/CardFrame.h"
#include "core/model/JSONValue.h"

namespace cadrillo {

struct Corkboard {
    // The song page shows the board instead of the column of cards.
    bool on = false;
    // Keyed by section id (built-in or custom); may hold ids no longer shown.
    std::map<std::string, CardFrame, std::less<>> cards;
    JSONObject unknownFields;

    static constexpr std::array<std::string_view, 2> ownKeys{"on", "cards"};

    // Must be an object; a bad "on" is false, a bad "cards" is empty, and a card that
    // does not read is skipped while the others stay.
    static Corkboard fromJSON(const JSONValue& value);
    JSONValue toJSON() const;

    friend bool operator==(const Corkboard&, const Corkboard&) = default;
};

}  // namespace cadrillo
