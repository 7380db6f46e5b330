#pragma once

// What the song player plays: a song and the take of it to play.

#include <cstddef>
#include <functional>

#include "core/model/UUID.h"

namespace cadrillo {

struct QueueItem {
    UUID songID;
    UUID takeID;

    friend bool operator==(const QueueItem&, const QueueItem&) = default;
};

}  // namespace cadrillo

template <>
struct std::hash<cadrillo::QueueItem> {
    std::size_t operator()(const cadrillo::QueueItem& item) const noexcept {
        std::size_t seed = std::hash<cadrillo::UUID>{}(item.songID);
        seed ^= std::hash<cadrillo::UUID>{}(item.takeID) + 0x9e3779b97f4a7c15ULL + (seed << 6) +
                (seed >> 2);
        return seed;
    }
};
