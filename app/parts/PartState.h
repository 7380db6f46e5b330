#pragma once

// One undo step's end of a part: its notes and controller events, and its score marks
// or texts when the step concerns them. An absent marks or texts equals only an absent
// one, and writing the state back leaves the stored ones as they are.

#include <optional>
#include <vector>

#include "core/model/ControllerEvent.h"
#include "core/model/PartNote.h"
#include "core/score/ScoreMarks.h"
#include "core/score/ScoreTexts.h"

namespace cadrillo {

struct PartState {
    std::vector<PartNote> notes;
    std::vector<ControllerEvent> controllers;
    std::optional<ScoreMarks> marks;
    std::optional<ScoreTexts> texts;

    friend bool operator==(const PartState&, const PartState&) = default;
};

}  // namespace cadrillo
