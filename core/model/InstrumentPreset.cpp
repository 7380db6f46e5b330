/*
 * Holds one table with a row for each sound preset and answers questions about a preset from its
 * row. The enumeration's value is the row's index, which a compile-time check guards, so these
 * lookups need no search. The menu lists are constants too; the one by family is built from the
 * table and leaves out the drum kits. The texts and spans handed out refer to data that lasts for
 * the whole program.
 */
#include "core/model/InstrumentPreset.h"

#include <cstddef>

namespace cadrillo {

namespace {

// One preset's fixed data. A row with no family is a drum kit; isDrumKit and makeByFamily both go
// by that.
struct PresetRow {
    InstrumentPreset preset;
    std::string_view displayName;
    std::optional<InstrumentFamily> family;
    std::uint8_t program;
    float levelOffsetDecibels;
};

using F = InstrumentFamily;
using P = InstrumentPreset;
constexpr std::nullopt_t kit = std::nullopt;

// In the enumeration's order, so a preset's row is at its index.
constexpr std::array<PresetRow, 43> rows{{
    {P::grandPiano, "Grand Piano", F::keys, 0, -4.5f},
    {P::electricPiano, "Electric Piano", F::keys, 4, 1.3f},
    {P::organ, "Organ", F::keys, 16, -0.6f},
    {P::cleanGuitar, "Clean Guitar", F::guitarBass, 27, 10.0f},
    {P::bass, "Bass", F::guitarBass, 33, 4.8f},
    {P::cleanBass, "Clean Bass", F::guitarBass, 33, 4.8f},
    {P::strings, "Strings", F::strings, 48, 3.8f},
    {P::synthPad, "Synth Pad", F::synth, 89, 3.3f},
    {P::synthLead, "Synth Lead", F::synth, 81, -18.6f},
    {P::standardKit, "Standard Kit", kit, 0, 0.0f},
    {P::roomKit, "Room Kit", kit, 8, 0.0f},
    {P::powerKit, "Power Kit", kit, 16, 0.0f},
    {P::electronicKit, "Electronic Kit", kit, 24, 0.0f},
    {P::kit808, "808/909", kit, 25, 0.0f},
    {P::danceKit, "Dance Kit", kit, 26, 0.0f},
    {P::jazzKit, "Jazz Kit", kit, 32, 0.0f},
    {P::brushKit, "Brushes", kit, 40, 0.0f},
    {P::trumpet, "Trumpet", F::brass, 56, 5.7f},
    {P::trombone, "Trombone", F::brass, 57, 4.8f},
    {P::tuba, "Tuba", F::brass, 58, 3.4f},
    {P::frenchHorn, "French Horn", F::brass, 60, -2.4f},
    {P::brassSection, "Brass Section", F::brass, 61, 1.8f},
    {P::piccolo, "Piccolo", F::woodwinds, 72, -2.6f},
    {P::flute, "Flute", F::woodwinds, 73, 2.7f},
    {P::oboe, "Oboe", F::woodwinds, 68, 5.9f},
    {P::clarinet, "Clarinet", F::woodwinds, 71, 1.4f},
    {P::bassoon, "Bassoon", F::woodwinds, 70, 0.4f},
    {P::altoSax, "Alto Sax", F::woodwinds, 65, 4.2f},
    {P::tenorSax, "Tenor Sax", F::woodwinds, 66, 4.9f},
    {P::baritoneSax, "Baritone Sax", F::woodwinds, 67, 7.6f},
    {P::glockenspiel, "Glockenspiel", F::mallets, 9, 12.0f},
    {P::xylophone, "Xylophone", F::mallets, 13, 12.0f},
    {P::marimba, "Marimba", F::mallets, 12, -12.6f},
    {P::vibraphone, "Vibraphone", F::mallets, 11, 6.4f},
    {P::tubularBells, "Tubular Bells", F::mallets, 14, 8.3f},
    {P::timpani, "Timpani", F::mallets, 47, 9.2f},
    {P::celesta, "Celesta", F::mallets, 8, 8.3f},
    {P::violin, "Violin", F::strings, 40, -1.1f},
    {P::viola, "Viola", F::strings, 41, 4.2f},
    {P::cello, "Cello", F::strings, 42, 3.4f},
    {P::pizzicato, "Pizzicato Strings", F::strings, 45, 12.0f},
    {P::harp, "Harp", F::strings, 46, 2.6f},
    {P::choir, "Choir", F::strings, 52, 5.3f},
}};

// Guards row(): swapping the first two rows would put preset 1 at index 0 and stop the build.
// Leaving a row out is caught too, as the last row would then be zeroed and hold preset 0 instead
// of 42.
constexpr bool rowsInOrder() {
    for (std::size_t i = 0; i < rows.size(); ++i)
        if (static_cast<std::size_t>(rows[i].preset) != i) return false;
    return true;
}
static_assert(rowsInOrder());

// No range check: the value has to be one of the enumerators. A preset added at the end needs its
// row as well, since rowsInOrder goes through the rows and not the enumeration.
const PresetRow& row(InstrumentPreset preset) {
    return rows[static_cast<std::size_t>(preset)];
}

constexpr auto allPresets = allCases<InstrumentPreset>();

// Listed by hand, matching rows 9 to 16. A new kit has to be added here as well as to the table,
// and the size changed together with the header's span.
constexpr std::array<InstrumentPreset, 8> kits{P::standardKit,   P::roomKit, P::powerKit,
                                               P::electronicKit, P::kit808,  P::danceKit,
                                               P::jazzKit,       P::brushKit};

// Goes through the table once per family, so presets keep the table's order within one: strings
// comes right before violin, though their rows are 31 apart. A kit's empty family equals none of
// them. The 35 places match the rows that have a family, 3 + 3 + 5 + 8 + 7 + 7 + 2; one more would
// write past the end and fail to compile, one fewer would leave a grandPiano in the last place.
constexpr std::array<InstrumentPreset, 35> makeByFamily() {
    std::array<InstrumentPreset, 35> out{};
    std::size_t n = 0;
    for (auto f : allCases<InstrumentFamily>())
        for (const auto& r : rows)
            if (r.family == f) out[n++] = r.preset;
    return out;
}

constexpr auto presetsByFamily = makeByFamily();

}  // namespace

std::string_view displayName(InstrumentPreset preset) {
    return row(preset).displayName;
}

std::string_view displayName(InstrumentFamily family) {
    switch (family) {
        case InstrumentFamily::keys:
            return "Keys";
        case InstrumentFamily::guitarBass:
            return "Guitar & Bass";
        case InstrumentFamily::brass:
            return "Brass";
        case InstrumentFamily::woodwinds:
            return "Woodwinds";
        case InstrumentFamily::mallets:
            return "Mallets & Timpani";
        case InstrumentFamily::strings:
            return "Strings & Voices";
        case InstrumentFamily::synth:
            return "Synth";
    }
    // Reached just for a value outside the enumeration.
    return {};
}

// Does not identify a sound by itself: organ and powerKit both have 16, so the bank has to be
// chosen by isDrumKit.
std::uint8_t program(InstrumentPreset preset) {
    return row(preset).program;
}

float levelOffsetDecibels(InstrumentPreset preset) {
    return row(preset).levelOffsetDecibels;
}

bool isDrumKit(InstrumentPreset preset) {
    return !row(preset).family;
}

std::optional<InstrumentFamily> family(InstrumentPreset preset) {
    return row(preset).family;
}

// Goes by the case names, not the menu texts: "kit808" is a preset, "808/909" is not.
std::optional<InstrumentPreset> instrumentPresetFromText(std::string_view text) {
    return enumFromName<InstrumentPreset>(text);
}

std::optional<InstrumentFamily> instrumentFamilyFromText(std::string_view text) {
    return enumFromName<InstrumentFamily>(text);
}

namespace InstrumentPresets {

std::span<const InstrumentPreset, 43> all() {
    return allPresets;
}
std::span<const InstrumentPreset, 8> drumKits() {
    return kits;
}
std::span<const InstrumentPreset, 35> byFamily() {
    return presetsByFamily;
}

}  // namespace InstrumentPresets

}  // namespace cadrillo
