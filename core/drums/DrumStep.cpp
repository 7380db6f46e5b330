/*
 * Turns row text into steps and steps back into characters. Both reading paths end in fromByte,
 * which drops blanks and bar lines, so a text can give fewer steps than it has characters. Writing
 * uses one character per state, so an o that was read comes back as x.
 */
#include "core/drums/DrumStep.h"

#include "core/text/Unicode.h"

namespace cadrillo {

namespace DrumSteps {

namespace {

// The step of a character of one byte.
std::optional<DrumStep> fromByte(char c) {
    switch (c) {
        case ' ':
        case '|':
        case '\t':
            return std::nullopt;
        case 'x':
        case 'o':
        case '*':
            return DrumStep::on;
        case 'X':
        case 'O':
            return DrumStep::accent;
        default:
            return DrumStep::off;
    }
}

}  // namespace

std::optional<DrumStep> fromCharacter(std::string_view c) {
    // A character of several bytes, such as an accented letter, is one off step, and so is an
    // empty view.
    return c.size() == 1 ? fromByte(c.front()) : DrumStep::off;
}

std::vector<DrumStep> parseRow(std::string_view text) {
    std::vector<DrumStep> steps;
    // A byte of ASCII is a character: a long row is read without cutting it into views.
    if (text::isASCII(text)) {
        steps.reserve(text.size());
        for (const char c : text)
            if (auto step = fromByte(c)) steps.push_back(*step);
        return steps;
    }
    // Cut into graphemes, since going byte by byte would make several off steps of one character.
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
