#pragma once

// How finely the score reader writes rhythm. The stored text is its name below.

#include <array>
#include <string_view>
#include <utility>

#include "core/model/EnumCoding.h"

namespace cadrillo {

enum class ScoreDetail { easy, eighths, sixteenths, triplets };

template <>
struct EnumNames<ScoreDetail> {
    static constexpr std::array<std::pair<ScoreDetail, std::string_view>, 4> cases{{
        {ScoreDetail::easy, "easy"},
        {ScoreDetail::eighths, "8ths"},
        {ScoreDetail::sixteenths, "16ths"},
        {ScoreDetail::triplets, "16ths & triplets"},
    }};
};

// The menu text: "Easy", "8ths", "16ths", "16ths & Triplets".
std::string_view label(ScoreDetail detail);

}  // namespace cadrillo
