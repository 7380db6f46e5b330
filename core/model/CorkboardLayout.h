#pragma once

// Where the cards of a song's corkboard go: default sizes, the first layout, free room for
// a new card, tidying overlaps, arranging in rows by an order, and the board's size.
// Pure computations on maps of section id to frame.

#include <array>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/model/CardFrame.h"
#include "core/model/Date.h"
#include "core/model/EnumCoding.h"

namespace cadrillo {

using CardFrames = std::map<std::string, CardFrame, std::less<>>;
// Keyed by section id; a card may have none.
using LastEditedDates = std::map<std::string, Date, std::less<>>;

namespace CorkboardLayout {

// Board points.
inline constexpr double rowWidth = 1200;
inline constexpr double gap = 20;
inline constexpr double grid = 20;
inline constexpr double canvasMargin = 200;
inline constexpr double minCanvasWidth = 1200;
inline constexpr double minCanvasHeight = 800;

// The orders cards can be arranged in; never stored.
enum class SortOrder { name, size, lastEdited };

struct Size {
    double width = 0;
    double height = 0;
    friend bool operator==(const Size&, const Size&) = default;
};

struct Point {
    double x = 0;
    double y = 0;
    friend bool operator==(const Point&, const Point&) = default;
};

struct Item {
    std::string id;
    double width = 0;
    double height = 0;
};

Size defaultSize(std::string_view sectionID);
// Rows of cards from the left, wrapping at the row width; frames are not sanitized.
CardFrames pack(const std::vector<Item>& items);
// The first layout of a board: its sections packed at their default sizes.
CardFrames defaultFrames(const std::vector<std::string>& sectionOrder);
// The first free place for a card, keeping a gap to every frame; below all of them when
// none is free.
Point freeSpot(const CardFrames& frames, double width, double height);
// A frame for every id of the order: missing ones get their default size in free room.
// Frames already there are never moved, resized or removed.
CardFrames completed(const std::vector<std::string>& sectionOrder, CardFrames frames);
// By y, then x, then id.
std::vector<std::pair<std::string, CardFrame>> readingOrder(const CardFrames& frames);
// Snapped to the grid and moved down until no two cards overlap.
CardFrames tidied(const CardFrames& frames);
// Sorted by the order and packed in rows; every card keeps its size.
CardFrames arranged(const CardFrames& frames, SortOrder order,
                    const std::map<std::string, std::string, std::less<>>& titles,
                    const LastEditedDates& dates);
Size canvasSize(const CardFrames& frames);

}  // namespace CorkboardLayout

template <>
struct EnumNames<CorkboardLayout::SortOrder> {
    static constexpr std::array<std::pair<CorkboardLayout::SortOrder, std::string_view>, 3> cases{{
        {CorkboardLayout::SortOrder::name, "name"},
        {CorkboardLayout::SortOrder::size, "size"},
        {CorkboardLayout::SortOrder::lastEdited, "lastEdited"},
    }};
};

}  // namespace cadrillo
