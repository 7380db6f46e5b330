#pragma once

// Where a corkboard card sits and how dragging reshapes it, in board points. Frames are
// stored in the board's records, so the limits here also clean up what was read.

#include <array>
#include <string_view>

#include "core/model/EnumCoding.h"
#include "core/model/JSONValue.h"

namespace cadrillo {

// Where a card is dragged by. There is no handle on the top edge: a card's top moves
// only with `move`. Handles are never stored.
enum class CardHandle { move, leading, trailing, bottom, bottomLeading, bottomTrailing };

template <>
struct EnumNames<CardHandle> {
    static constexpr std::array<std::pair<CardHandle, std::string_view>, 6> cases{{
        {CardHandle::move, "move"},
        {CardHandle::leading, "leading"},
        {CardHandle::trailing, "trailing"},
        {CardHandle::bottom, "bottom"},
        {CardHandle::bottomLeading, "bottomLeading"},
        {CardHandle::bottomTrailing, "bottomTrailing"},
    }};
};

// The rectangle of one corkboard card in board points; the origin is the board's
// top-left corner and y grows downwards.
struct CardFrame {
    static constexpr double minWidth = 240;
    static constexpr double minHeight = 120;
    static constexpr double maxCoordinate = 20000;

    double x = 0;
    double y = 0;
    double width = minWidth;
    double height = minHeight;

    double maxX() const { return x + width; }
    double maxY() const { return y + height; }

    // Each field brought within its limits; non-finite values take the lower limit.
    // Only fields are limited, so a card may reach past maxCoordinate.
    CardFrame sanitized() const;
    // The frame after dragging by the handle by (dx, dy) board points, measured from
    // where the drag began; apply it to the frame the card had then.
    CardFrame dragged(CardHandle handle, double dx, double dy) const;
    // True when the two frames overlap with a positive area.
    bool intersects(const CardFrame& other) const;

    // Requires the four numbers, then sanitizes; other keys are dropped.
    static CardFrame fromJSON(const JSONValue& value);
    JSONValue toJSON() const;

    friend bool operator==(const CardFrame&, const CardFrame&) = default;
};

}  // namespace cadrillo
