/*
 * Names the roll's pointer tools and ties each one to two sets of texts, all usable at compile
 * time. The pairs in EnumNames are the stored form, which named() turns back into a tool through
 * enumFromName, while facts() gives the title, the symbol and the letter that picks the tool. The
 * two sets are independent, so a title can change without touching stored values.
 */
#pragma once

// The pointer tools of the piano roll. A tool's stored form is its case name.

#include <array>
#include <optional>
#include <string_view>
#include <utility>

#include "core/model/EnumCoding.h"

namespace cadrillo {

enum class RollTool {
    pointer,
    pencil,
    eraser,
    scissors,
    join,
    finger,
    mute,
    solo,
    zoom,
    quantize,
    brush,
    velocity,
};

// A new tool needs a pair here, a larger array count and a case in facts(). Changing a text leaves
// values stored under the old one unmatched.
template <>
struct EnumNames<RollTool> {
    static constexpr std::array<std::pair<RollTool, std::string_view>, 12> cases{{
        {RollTool::pointer, "pointer"},
        {RollTool::pencil, "pencil"},
        {RollTool::eraser, "eraser"},
        {RollTool::scissors, "scissors"},
        {RollTool::join, "join"},
        {RollTool::finger, "finger"},
        {RollTool::mute, "mute"},
        {RollTool::solo, "solo"},
        {RollTool::zoom, "zoom"},
        {RollTool::quantize, "quantize"},
        {RollTool::brush, "brush"},
        {RollTool::velocity, "velocity"},
    }};
};

namespace RollTools {

struct Facts {
    std::string_view title;
    std::string_view symbolName;
    // Empty for the pointer. The letters must stay distinct: scissors has i, as s picks solo.
    std::optional<char> key;  // the letter that picks the tool in the tool menu
};

constexpr Facts facts(RollTool tool) {
    switch (tool) {
        case RollTool::pointer:
            return {"Pointer", "cursorarrow", std::nullopt};
        case RollTool::pencil:
            return {"Pencil", "pencil", 'p'};
        case RollTool::eraser:
            return {"Eraser", "eraser", 'e'};
        case RollTool::scissors:
            return {"Scissors", "scissors", 'i'};
        case RollTool::join:
            return {"Join", "arrow.triangle.merge", 'j'};
        case RollTool::finger:
            return {"Finger", "hand.point.up.left", 'f'};
        case RollTool::mute:
            return {"Mute", "speaker.slash", 'm'};
        case RollTool::solo:
            return {"Solo", "headphones", 's'};
        case RollTool::zoom:
            return {"Zoom", "plus.magnifyingglass", 'y'};
        case RollTool::quantize:
            return {"Quantize", "align.horizontal.left", 'q'};
        case RollTool::brush:
            return {"Brush", "paintbrush.pointed", 'b'};
        case RollTool::velocity:
            return {"Velocity", "speedometer", 'v'};
    }
    // Reached by a value outside the enumerators; title and symbol are then empty and there is no
    // key.
    return {};
}

// Exactly a case name ("Pointer" is none).
constexpr std::optional<RollTool> named(std::string_view text) {
    return enumFromName<RollTool>(text);
}

}  // namespace RollTools

}  // namespace cadrillo
