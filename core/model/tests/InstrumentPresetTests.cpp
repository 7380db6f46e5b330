/*
 * Guards the table of instrument presets and the lists drawn from it. Selected rows are checked in
 * full, then the whole list is checked for its count, its distinct texts and the rule that kits
 * and pitched presets differ in family and level. Order is pinned for the drum kits and for the
 * listing by family. Lookups from text must match exactly.
 */
#include <gtest/gtest.h>

#include <set>

#include "core/model/InstrumentPreset.h"

using namespace cadrillo;

TEST(InstrumentPreset, TableRows) {
    using P = InstrumentPreset;
    using F = InstrumentFamily;
    // An empty family marks a drum kit. Texts are what enumName gives and the lookup reads; names
    // are for display.
    struct Row {
        P preset;
        const char* text;
        const char* name;
        std::optional<F> family;
        int program;
        float level;
    };
    // The program number does not identify a preset: grandPiano and standardKit both have 0, and
    // bass and cleanBass share 33 and the level, differing just in their texts.
    const Row rows[] = {
        {P::grandPiano, "grandPiano", "Grand Piano", F::keys, 0, -4.5f},
        {P::cleanGuitar, "cleanGuitar", "Clean Guitar", F::guitarBass, 27, 10},
        {P::bass, "bass", "Bass", F::guitarBass, 33, 4.8f},
        {P::cleanBass, "cleanBass", "Clean Bass", F::guitarBass, 33, 4.8f},
        {P::strings, "strings", "Strings", F::strings, 48, 3.8f},
        {P::synthLead, "synthLead", "Synth Lead", F::synth, 81, -18.6f},
        {P::standardKit, "standardKit", "Standard Kit", std::nullopt, 0, 0},
        {P::kit808, "kit808", "808/909", std::nullopt, 25, 0},
        {P::brushKit, "brushKit", "Brushes", std::nullopt, 40, 0},
        {P::frenchHorn, "frenchHorn", "French Horn", F::brass, 60, -2.4f},
        {P::baritoneSax, "baritoneSax", "Baritone Sax", F::woodwinds, 67, 7.6f},
        {P::marimba, "marimba", "Marimba", F::mallets, 12, -12.6f},
        {P::timpani, "timpani", "Timpani", F::mallets, 47, 9.2f},
        {P::celesta, "celesta", "Celesta", F::mallets, 8, 8.3f},
        {P::pizzicato, "pizzicato", "Pizzicato Strings", F::strings, 45, 12},
        {P::choir, "choir", "Choir", F::strings, 52, 5.3f},
    };
    for (const auto& r : rows) {
        EXPECT_EQ(enumName(r.preset), r.text);
        // Reading the text back must give the same preset, so enumName and the lookup have to
        // change together.
        EXPECT_EQ(instrumentPresetFromText(r.text), r.preset);
        EXPECT_EQ(displayName(r.preset), r.name);
        EXPECT_EQ(family(r.preset), r.family) << r.text;
        EXPECT_EQ(program(r.preset), r.program) << r.text;
        // The floats are compared exactly, which works because the expected values are literals
        // too and nothing is computed.
        EXPECT_EQ(levelOffsetDecibels(r.preset), r.level) << r.text;
    }
}

TEST(InstrumentPreset, ListsKitsAndFamilies) {
    // The count, the first and the last are fixed here, so adding a preset means updating these
    // numbers along with the lists below.
    auto all = InstrumentPresets::all();
    EXPECT_EQ(all.size(), 43u);
    EXPECT_EQ(all.front(), InstrumentPreset::grandPiano);
    EXPECT_EQ(all.back(), InstrumentPreset::choir);
    // A set drops repeats, so reaching 43 again proves that no two presets share a text.
    std::set<std::string_view> texts;
    for (auto p : all)
        texts.insert(enumName(p));
    EXPECT_EQ(texts.size(), 43u);

    auto kits = InstrumentPresets::drumKits();
    EXPECT_EQ(std::vector(kits.begin(), kits.end()),
              (std::vector{InstrumentPreset::standardKit, InstrumentPreset::roomKit,
                           InstrumentPreset::powerKit, InstrumentPreset::electronicKit,
                           InstrumentPreset::kit808, InstrumentPreset::danceKit,
                           InstrumentPreset::jazzKit, InstrumentPreset::brushKit}));
    // Three facts must agree for every preset: being in the kit list, having no family and having
    // a level offset of exactly zero. A pitched preset with an offset of 0 would therefore fail
    // here.
    for (auto p : all) {
        bool kit = std::find(kits.begin(), kits.end(), p) != kits.end();
        EXPECT_EQ(isDrumKit(p), kit) << enumName(p);
        EXPECT_EQ(family(p).has_value(), !kit) << enumName(p);
        EXPECT_EQ(levelOffsetDecibels(p) == 0, kit) << enumName(p);
    }

    // Kits have no family and are missing from this list: 35 names here and 8 kits make up the 43.
    // The order differs from that of all(), which ends with choir, while here the synths come
    // last.
    auto grouped = InstrumentPresets::byFamily();
    std::vector<std::string_view> names;
    for (auto p : grouped)
        names.push_back(enumName(p));
    EXPECT_EQ(names,
              (std::vector<std::string_view>{
                  "grandPiano",   "electricPiano", "organ",      "cleanGuitar",  "bass",
                  "cleanBass",    "trumpet",       "trombone",   "tuba",         "frenchHorn",
                  "brassSection", "piccolo",       "flute",      "oboe",         "clarinet",
                  "bassoon",      "altoSax",       "tenorSax",   "baritoneSax",  "glockenspiel",
                  "xylophone",    "marimba",       "vibraphone", "tubularBells", "timpani",
                  "celesta",      "strings",       "violin",     "viola",        "cello",
                  "pizzicato",    "harp",          "choir",      "synthPad",     "synthLead"}));
}

TEST(InstrumentPreset, TextsMatchExactly) {
    // The lookup neither folds letter case nor trims spaces, and a display name is not accepted in
    // place of the text.
    for (const char* bad :
         {"GrandPiano", "grandpiano", " grandPiano", "grandPiano ", "", "Grand Piano"})
        EXPECT_FALSE(instrumentPresetFromText(bad)) << bad;
    EXPECT_EQ(instrumentFamilyFromText("guitarBass"), InstrumentFamily::guitarBass);
    EXPECT_FALSE(instrumentFamilyFromText("Keys"));
    const std::pair<InstrumentFamily, const char*> families[] = {
        {InstrumentFamily::keys, "Keys"},
        {InstrumentFamily::guitarBass, "Guitar & Bass"},
        {InstrumentFamily::brass, "Brass"},
        {InstrumentFamily::woodwinds, "Woodwinds"},
        {InstrumentFamily::mallets, "Mallets & Timpani"},
        {InstrumentFamily::strings, "Strings & Voices"},
        {InstrumentFamily::synth, "Synth"},
    };
    for (const auto& [f, name] : families)
        EXPECT_EQ(displayName(f), name);
    // Seven matches the rows above, so a new family fails here until its display name is added to
    // them.
    EXPECT_EQ(allCases<InstrumentFamily>().size(), 7u);
}
