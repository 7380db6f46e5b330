#pragma once

// Short names the Drummer's generation tests share.

#include <cstdint>
#include <set>
#include <string_view>
#include <vector>

#include "core/drums/Drummer.h"

namespace cadrillo::drummertest {

using S = DrummerStyle;
using P = DrummerPiece;
using V = DrumVoice;
using Slot = Drummer::Slot;
using Kind = Slot::Role::Kind;
using Steps = std::set<std::int64_t>;

// A manual row from "x" (on) and "-" (off); anything else, such as a blank between bars,
// is skipped.
inline std::vector<bool> row(std::string_view text) {
    std::vector<bool> out;
    for (char c : text)
        if (c == 'x' || c == '-') out.push_back(c == 'x');
    return out;
}

}  // namespace cadrillo::drummertest
