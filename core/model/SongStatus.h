#pragma once

// How far along a song is; the order is the status menu's and the pages' counts'.

#include <string>

#include "core/model/EnumCoding.h"

namespace cadrillo {

enum class SongStatus { idea, writing, demo, recording, mixing, done };

template <>
struct EnumNames<SongStatus> {
    static constexpr std::array<std::pair<SongStatus, std::string_view>, 6> cases{{
        {SongStatus::idea, "idea"},
        {SongStatus::writing, "writing"},
        {SongStatus::demo, "demo"},
        {SongStatus::recording, "recording"},
        {SongStatus::mixing, "mixing"},
        {SongStatus::done, "done"},
    }};
};

// The stored name with its first letter in upper case: "Idea", "Writing", ...
std::string displayName(SongStatus status);

}  // namespace cadrillo
