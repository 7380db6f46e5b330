/*
 * Turns step-entry settings into quarter notes, velocities and labels, and raw values back into
 * cases. Lengths come from a table that is indexed by case and searched by quarter count. A
 * dynamic needs no table, since its enum value is the velocity itself.
 */
#include "core/editing/StepInput.h"

namespace cadrillo {

namespace {

struct LengthFacts {
    StepInput::Length length;
    double quarters;
    std::string_view label;
};

// The rows must follow the order of the Length cases, because factsOf indexes by the enum value.
constexpr std::array<LengthFacts, 7> lengthFacts{{
    {StepInput::Length::whole, 4, "1/1"},
    {StepInput::Length::half, 2, "1/2"},
    {StepInput::Length::quarter, 1, "1/4"},
    {StepInput::Length::eighth, 0.5, "1/8"},
    {StepInput::Length::sixteenth, 0.25, "1/16"},
    {StepInput::Length::thirtySecond, 0.125, "1/32"},
    {StepInput::Length::sixtyFourth, 0.0625, "1/64"},
}};

const LengthFacts& factsOf(StepInput::Length length) {
    return lengthFacts[static_cast<std::size_t>(length)];
}

}  // namespace

QuarterNotes StepInput::quarters() const {
    QuarterNotes step = rawValue(length);
    // Both flags may be set, and the factors then cancel: 0.25 becomes 0.375 and then 0.25 again.
    if (dotted) step *= 1.5;
    if (triplet) step *= 2.0 / 3;
    return step;
}

QuarterNotes rawValue(StepInput::Length length) {
    return QuarterNotes(factsOf(length).quarters);
}

std::optional<StepInput::Length> StepInput::lengthFromRawValue(QuarterNotes quarters) {
    // Exact comparison works because these lengths are powers of two; a dotted eighth, 0.75, finds
    // none.
    for (const auto& facts : lengthFacts)
        if (facts.quarters == quarters.value()) return facts.length;
    return std::nullopt;
}

std::string_view label(StepInput::Length length) {
    return factsOf(length).label;
}

int rawValue(StepInput::Dynamic dynamic) {
    return static_cast<int>(dynamic);
}

std::optional<StepInput::Dynamic> StepInput::dynamicFromRawValue(int velocity) {
    for (auto d : allDynamics)
        if (static_cast<int>(d) == velocity) return d;
    return std::nullopt;
}

std::string_view label(StepInput::Dynamic dynamic) {
    switch (dynamic) {
        case StepInput::Dynamic::ppp:
            return "ppp";
        case StepInput::Dynamic::pp:
            return "pp";
        case StepInput::Dynamic::p:
            return "p";
        case StepInput::Dynamic::mp:
            return "mp";
        case StepInput::Dynamic::mf:
            return "mf";
        case StepInput::Dynamic::f:
            return "f";
        case StepInput::Dynamic::ff:
            return "ff";
        case StepInput::Dynamic::fff:
            return "fff";
    }
    // Reached only by a value that matches no case, such as one cast from another number.
    return {};
}

}  // namespace cadrillo
