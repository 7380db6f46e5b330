#pragma once

#include <optional>

#include "core/model/StemPart.h"

namespace cadrillo {

// Which audio of a take notes were found in: the whole recording or one of its stems.
struct NoteSource {
    std::optional<StemPart> stem;  // none for the whole recording

    static constexpr NoteSource whole() { return {}; }
    static constexpr NoteSource ofStem(StemPart part) { return {part}; }

    constexpr bool isWhole() const { return !stem; }

    friend bool operator==(const NoteSource&, const NoteSource&) = default;
};

}  // namespace cadrillo
