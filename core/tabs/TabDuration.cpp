/*
 * Turns a note value with its dot and triplet into ticks, and into and out of its written form.
 * Ticks are worked out in steps, with the triplet applied last to the plain length.
 */
#include "core/tabs/TabDuration.h"

namespace cadrillo {

NoteTicks TabDuration::plainTicks() const {
    // The value is a public field and may have been set without the constructor's check, so zero
    // and negative values count as a quarter instead of dividing by them.
    std::int64_t t = wholeTicks / (value > 0 ? value : 4);
    if (dotted) t = t * 3 / 2;
    return NoteTicks(t);
}

NoteTicks TabDuration::ticks() const {
    std::int64_t t = plainTicks().value();
    // Multiplying first keeps the result whole: a dotted 64th is 60 x 3 / 2 = 90 ticks, and as a
    // triplet 90 x 2 / 3 = 60.
    if (triplet) t = t * 2 / 3;
    return NoteTicks(t);
}

QuarterNotes TabDuration::quarters() const {
    return toQuarterNotes(ticks());
}

std::string TabDuration::text() const {
    std::string out = std::to_string(value);
    if (dotted) out += '.';
    if (triplet) out += 't';
    return out;
}

std::optional<TabDuration> TabDuration::parse(std::string_view word) {
    std::size_t digits = 0;
    while (digits < word.size() && word[digits] >= '0' && word[digits] <= '9')
        ++digits;
    if (digits == 0 || word.size() - digits > 2) return std::nullopt;
    // Leading zeros are allowed, so only the digits after them count towards the value.
    int number = 0;
    for (std::size_t i = 0; i < digits; ++i) {
        number = number * 10 + (word[i] - '0');
        // Stopping as soon as the number passes 64 also keeps a long run of digits from
        // overflowing it.
        if (number > 64) return std::nullopt;
    }
    if (!isValue(number)) return std::nullopt;
    bool dot = false, triplet = false;
    for (char c : word.substr(digits)) {
        // Each mark is accepted once, so "4.t" and "4t." parse alike while "4.." gives none.
        if (c == '.' && !dot) {
            dot = true;
        } else if (c == 't' && !triplet) {
            triplet = true;
        } else {
            return std::nullopt;
        }
    }
    return TabDuration(number, dot, triplet);
}

TabDuration TabDuration::longer() const {
    return TabDuration(value > 1 ? value / 2 : 1, dotted, triplet);
}

TabDuration TabDuration::shorter() const {
    return TabDuration(value < 64 ? value * 2 : 64, dotted, triplet);
}

}  // namespace cadrillo
