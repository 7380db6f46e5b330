#pragma once

// One fretted note of a tab beat. Strings count from 1, the highest-sounding string.

#include <cstddef>
#include <functional>
#include <optional>
#include <vector>

#include "core/tabs/TabTechnique.h"

namespace cadrillo {

struct TabNote {
    int string = 1;
    int fret = 0;
    // Not struck: it goes on sounding the note of the same string from an earlier beat.
    bool tied = false;
    // Each case at most once, in declaration order.
    std::vector<TabTechnique> techniques;

    TabNote() = default;
    // The techniques are kept once each, in declaration order.
    TabNote(int string, int fret, bool tied = false,
            const std::vector<TabTechnique>& techniques = {});

    // Each case of the list once, in declaration order.
    static std::vector<TabTechnique> canonical(const std::vector<TabTechnique>& techniques);

    // The first bend among the techniques, or none.
    std::optional<TabTechnique> bend() const;
    bool has(TabTechnique technique) const;

    friend bool operator==(const TabNote&, const TabNote&) = default;
};

}  // namespace cadrillo

template <>
struct std::hash<cadrillo::TabNote> {
    std::size_t operator()(const cadrillo::TabNote& note) const noexcept;
};
