#pragma once

// The sound of a part, tab or lane: 35 melodic presets and 8 drum kits, in menu order.
// The stored text is the case name.

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

#include "core/model/EnumCoding.h"

namespace cadrillo {

enum class InstrumentPreset {
    grandPiano,
    electricPiano,
    organ,
    cleanGuitar,
    bass,
    cleanBass,
    strings,
    synthPad,
    synthLead,
    standardKit,
    roomKit,
    powerKit,
    electronicKit,
    kit808,
    danceKit,
    jazzKit,
    brushKit,
    trumpet,
    trombone,
    tuba,
    frenchHorn,
    brassSection,
    piccolo,
    flute,
    oboe,
    clarinet,
    bassoon,
    altoSax,
    tenorSax,
    baritoneSax,
    glockenspiel,
    xylophone,
    marimba,
    vibraphone,
    tubularBells,
    timpani,
    celesta,
    violin,
    viola,
    cello,
    pizzicato,
    harp,
    choir,
};

// The groups of the sound menus; never stored in a file.
enum class InstrumentFamily { keys, guitarBass, brass, woodwinds, mallets, strings, synth };

template <>
struct EnumNames<InstrumentPreset> {
    static constexpr std::array<std::pair<InstrumentPreset, std::string_view>, 43> cases{{
        {InstrumentPreset::grandPiano, "grandPiano"},
        {InstrumentPreset::electricPiano, "electricPiano"},
        {InstrumentPreset::organ, "organ"},
        {InstrumentPreset::cleanGuitar, "cleanGuitar"},
        {InstrumentPreset::bass, "bass"},
        {InstrumentPreset::cleanBass, "cleanBass"},
        {InstrumentPreset::strings, "strings"},
        {InstrumentPreset::synthPad, "synthPad"},
        {InstrumentPreset::synthLead, "synthLead"},
        {InstrumentPreset::standardKit, "standardKit"},
        {InstrumentPreset::roomKit, "roomKit"},
        {InstrumentPreset::powerKit, "powerKit"},
        {InstrumentPreset::electronicKit, "electronicKit"},
        {InstrumentPreset::kit808, "kit808"},
        {InstrumentPreset::danceKit, "danceKit"},
        {InstrumentPreset::jazzKit, "jazzKit"},
        {InstrumentPreset::brushKit, "brushKit"},
        {InstrumentPreset::trumpet, "trumpet"},
        {InstrumentPreset::trombone, "trombone"},
        {InstrumentPreset::tuba, "tuba"},
        {InstrumentPreset::frenchHorn, "frenchHorn"},
        {InstrumentPreset::brassSection, "brassSection"},
        {InstrumentPreset::piccolo, "piccolo"},
        {InstrumentPreset::flute, "flute"},
        {InstrumentPreset::oboe, "oboe"},
        {InstrumentPreset::clarinet, "clarinet"},
        {InstrumentPreset::bassoon, "bassoon"},
        {InstrumentPreset::altoSax, "altoSax"},
        {InstrumentPreset::tenorSax, "tenorSax"},
        {InstrumentPreset::baritoneSax, "baritoneSax"},
        {InstrumentPreset::glockenspiel, "glockenspiel"},
        {InstrumentPreset::xylophone, "xylophone"},
        {InstrumentPreset::marimba, "marimba"},
        {InstrumentPreset::vibraphone, "vibraphone"},
        {InstrumentPreset::tubularBells, "tubularBells"},
        {InstrumentPreset::timpani, "timpani"},
        {InstrumentPreset::celesta, "celesta"},
        {InstrumentPreset::violin, "violin"},
        {InstrumentPreset::viola, "viola"},
        {InstrumentPreset::cello, "cello"},
        {InstrumentPreset::pizzicato, "pizzicato"},
        {InstrumentPreset::harp, "harp"},
        {InstrumentPreset::choir, "choir"},
    }};
};

template <>
struct EnumNames<InstrumentFamily> {
    static constexpr std::array<std::pair<InstrumentFamily, std::string_view>, 7> cases{{
        {InstrumentFamily::keys, "keys"},
        {InstrumentFamily::guitarBass, "guitarBass"},
        {InstrumentFamily::brass, "brass"},
        {InstrumentFamily::woodwinds, "woodwinds"},
        {InstrumentFamily::mallets, "mallets"},
        {InstrumentFamily::strings, "strings"},
        {InstrumentFamily::synth, "synth"},
    }};
};

// Menu texts: "Grand Piano", "808/909", "Pizzicato Strings", ...
std::string_view displayName(InstrumentPreset preset);
// "Keys", "Guitar & Bass", "Mallets & Timpani", ...
std::string_view displayName(InstrumentFamily family);

// The General MIDI program in the sound bank; for a kit, its percussion-bank program.
std::uint8_t program(InstrumentPreset preset);
// The sampler's overall gain for this preset, in decibels; 0 for every kit.
float levelOffsetDecibels(InstrumentPreset preset);
// True exactly for standardKit through brushKit.
bool isDrumKit(InstrumentPreset preset);
// None exactly for the drum kits.
std::optional<InstrumentFamily> family(InstrumentPreset preset);

// The preset or family stored under exactly this text (letter case counts), or none.
std::optional<InstrumentPreset> instrumentPresetFromText(std::string_view text);
std::optional<InstrumentFamily> instrumentFamilyFromText(std::string_view text);

namespace InstrumentPresets {

// All 43, in menu order.
std::span<const InstrumentPreset, 43> all();
// The eight kits, in menu order.
std::span<const InstrumentPreset, 8> drumKits();
// The 35 melodic presets family by family, in menu order within a family.
std::span<const InstrumentPreset, 35> byFamily();

}  // namespace InstrumentPresets

}  // namespace cadrillo
