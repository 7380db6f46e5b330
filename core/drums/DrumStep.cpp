#include "core/drums/DrumStep.h"

#include "core/text/Unicode.h"

namespace cadrillo {

namespace DrumSteps {

std::optional<DrumStep> fromCharacter(std::string_view c) {
    if (c == " " || c == "|" || c == "\t") return std::nullopt;
    if (c == "x" || c == "o" || c == "*") return DrumStep::on;
    if (c == "X" || c == "O") return DrumStep::accent;
    return DrumStep::off;
}

std::vector<DrumStep> parseRow(std::string_view text) {
    std::vector<DrumStep> steps;
    for (auto c : text::graphemes(text))
        if (auto step = fromCharacter(c)) steps.push_back(*step);
    return steps;
}

}  // namespace DrumSteps

char character(DrumStep step) {
    switch (step) {
        case DrumStep::off:
            return '-';
        case DrumStep::on:
            return 'x';
        case DrumStep::accent:
            return 'X';
    }
    return '-';
}

DrumStep next(DrumStep step) {
    switch (step) {
        case DrumStep::off:
            return DrumStep::on;
        case DrumStep::on:
            return DrumStep::accent;
        case DrumStep::accent:
            return DrumStep::off;
    }
    return DrumStep::off;
}

}  // namespace cadrillo
