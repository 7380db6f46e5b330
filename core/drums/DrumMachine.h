#pragma once

// A drum part: its patterns, played along the chain, or by regions on the bar timeline
// when there are any (the chain is then kept but neither played nor stored).

#include <cstdint>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "core/drums/ClosedRange.h"
#include "core/drums/DrumPattern.h"
#include "core/drums/DrumRegion.h"
#include "core/drums/DrummerContext.h"
#include "core/model/PartNote.h"
#include "core/model/Tempo.h"
#include "core/model/TimeSignature.h"

namespace cadrillo {

struct DrummerPreset;

struct DrumMachine {
    static constexpr ClosedRange<std::int64_t> swingRange{0, 60};
    // Bar counts on the region timeline.
    static constexpr ClosedRange<std::int64_t> barRange{1, 999};

    std::vector<DrumPattern> patterns;
    std::vector<std::string> chain;
    // Percent; applies to 16ths only.
    std::int64_t swing = 0;
    // 4 (16ths) or 3 (triplets).
    std::int64_t stepsPerBeat = 4;
    std::vector<DrumRegion> regions;

    // The starter machine.
    DrumMachine();
    // Swing clamped to swingRange; steps per beat 3 when 3 is given, 4 otherwise.
    DrumMachine(std::vector<DrumPattern> patterns, std::vector<std::string> chain,
                std::int64_t swing, std::int64_t stepsPerBeat, std::vector<DrumRegion> regions);

    // A new part's machine: pattern "A" of one bar with kick, snare and closed hat rows.
    static DrumMachine starter();

    // beats x 4 / unit x perBeat, rounded half away from zero, at least 1. A meter
    // without a valid unit counts as 4/4.
    static std::int64_t stepsPerBar(std::int64_t beats, std::int64_t unit, std::int64_t perBeat);
    std::int64_t stepsPerBar(TimeSignature meter) const;

    // The first pattern of that name, or none.
    const DrumPattern* pattern(std::string_view name) const;
    DrumPattern* pattern(std::string_view name);
    // What the chain plays, in order; without a match the first pattern alone.
    std::vector<const DrumPattern*> chainPatterns() const;
    // The machine's length in bars, at least 1.
    std::int64_t bars() const;
    // "A" to "Z", then "P" and a number from the pattern count + 1 on: a name not in use.
    std::string nextPatternName() const { return nextPatternName(patterns); }
    static std::string nextPatternName(const std::vector<DrumPattern>& patterns);
    // The step of the voice's row in the named pattern; off when anything is missing.
    DrumStep step(std::string_view patternName, DrumVoice voice, std::int64_t index) const;

    // ---- Edits of the step editor (none reports an error; a missing pattern does nothing) ----

    // Appends an empty step pattern under nextPatternName; bars clamped to 1...4.
    std::string addPattern(std::int64_t bars);
    // A step pattern copying the rows (and, clamped, the bars) of the named one.
    std::optional<std::string> duplicatePattern(std::string_view name);
    // Renames the first pattern of the old name in the chain and in the regions too.
    // Refused for a name that is empty once trimmed, holds white space, "]" or "@"
    // (earlier versions could not read it back from a Regions line), or is taken.
    bool renamePattern(std::string_view oldName, std::string_view newName);
    // Removes every pattern of the name and its chain entries; regions stay as they are.
    // Nothing happens while fewer than two patterns exist.
    void deletePattern(std::string_view name);
    // Bars clamped to 1...4; every row fitted to the new length.
    void setBars(std::string_view name, std::int64_t bars, TimeSignature meter);
    void setStep(std::string_view name, DrumVoice voice, std::int64_t index, DrumStep step,
                 TimeSignature meter);
    void cycleStep(std::string_view name, DrumVoice voice, std::int64_t index, TimeSignature meter);
    // 3 for triplets, 4 for anything else; the step patterns' hits move to the new grid.
    void setStepsPerBeat(std::int64_t perBeat, TimeSignature meter);
    // A copy whose step patterns keep the first steps of each bar of the new meter.
    DrumMachine withMeter(TimeSignature oldMeter, TimeSignature newMeter) const;

    // ---- Regions on the bar timeline ----

    // The bars a region may take: from the end of the one before (0 for the first) up to
    // the start of the one after (none for the last).
    struct RegionRoom {
        std::int64_t lower = 0;
        std::optional<std::int64_t> upper;

        friend bool operator==(const RegionRoom&, const RegionRoom&) = default;
    };

    bool hasRegions() const { return !regions.empty(); }
    std::optional<std::int64_t> regionIndex(std::string_view patternName) const;
    std::optional<std::int64_t> indexOfRegion(std::string_view patternName,
                                              std::int64_t start) const;
    // start + the bars of the named pattern (1 when missing), never past the largest
    // 64-bit number.
    std::int64_t regionEnd(std::string_view patternName, std::int64_t start) const;
    // None for an index outside the regions.
    std::optional<RegionRoom> regionRoom(std::int64_t index) const;
    // Whether the region before ended with a fill, measured in the song's meter.
    DrummerContext regionContext(std::int64_t index, TimeSignature meter) const;
    std::set<std::int64_t> validRegionIndexes(const std::set<std::int64_t>& indexes) const;

    // A copy of the first pattern of the source name with the given bars (and seed, when
    // it has Drummer settings); a missing source gives an empty pattern. Returns its name.
    std::string copyPattern(std::string_view source, std::int64_t bars,
                            std::optional<std::uint32_t> seed);
    std::string addDrummerPattern(std::int64_t bars, DrummerSettings settings);
    // After the given region (none: after the last; the first region of a machine without
    // any plays rock); returns the new region's index.
    std::int64_t addRegion(std::optional<std::int64_t> after, std::int64_t bars,
                           std::uint32_t seed);
    // Start and length clamped into the region's room, at most 999 bars.
    void setRegion(std::int64_t index, std::int64_t start, std::int64_t bars);
    // Moves the start edge, the end staying where it is.
    void resizeRegionStart(std::int64_t index, std::int64_t start);
    // False, changing nothing, when the region would overlap another there.
    bool moveRegion(std::int64_t index, std::int64_t start);
    void splitRegion(std::int64_t index, std::int64_t bar, std::uint32_t seed);
    std::optional<std::int64_t> duplicateRegion(std::int64_t index, std::uint32_t seed);
    // Never removes the last region; the pattern goes when no other region plays it.
    void deleteRegion(std::int64_t index);
    void editRegions(const std::set<std::int64_t>& indexes,
                     const std::function<void(DrummerSettings&)>& edit);
    void applyPresetToRegions(const std::set<std::int64_t>& indexes, const DrummerPreset& preset);
    // A new seed from the source for each chosen region, and no tempo.
    void regenerateRegions(const std::set<std::int64_t>& indexes,
                           const std::function<std::uint32_t()>& seedSource);
    // A token of a drum file's Regions line: a pattern's name, "@" and a bar counted from 1.
    struct RegionToken {
        std::string pattern;
        std::int64_t bar = 1;

        friend bool operator==(const RegionToken&, const RegionToken&) = default;
    };
    // What the token names: the text before its last "@" when a pattern has that very name
    // (a name from a file edited elsewhere may hold "@"), otherwise its two pieces between
    // "@"s as every earlier version read them. None when it names no pattern of the
    // machine or no bar number.
    std::optional<RegionToken> regionToken(std::string_view token) const;
    // The regions of a drum file's Regions line ("A@1 B@9", bars from 1, clamped to
    // barRange); returns the tokens that could not be placed, in line order.
    std::vector<std::string> placeRegions(const std::vector<std::string>& tokens);
    // A chain of Drummer patterns becomes back-to-back regions and the chain is emptied;
    // one longer than barRange stays a chain.
    void regionsFromChain();
    // Stable, by start.
    void sortRegions();

    // ---- Rendering ----

    // The General MIDI drum notes the machine plays, by start, then pitch.
    std::vector<PartNote> notes(TimeSignature meter) const;
    // The notes that start inside the chosen regions (invalid indexes ignored).
    std::vector<PartNote> regionNotes(TimeSignature meter,
                                      const std::set<std::int64_t>& indexes) const;

    // ---- Step patterns and the Drummer ----

    // The pattern is played by the Drummer (rock, this seed) from now on.
    void useDrummer(std::string_view name, std::uint32_t seed);
    // A Drummer pattern gets a new seed, the current generator and no tempo.
    void regenerate(std::string_view name, std::uint32_t seed);
    // A Drummer pattern becomes the step pattern of what the Drummer plans for it.
    void convertToSteps(std::string_view name, TimeSignature meter);
    // Drummer patterns that are new or changed since `previous` record the tempo.
    void stampTempo(std::optional<MeterBPM> tempo, const DrumMachine* previous);
    // A new Drummer part: one 8-bar region at bar 0.
    static DrumMachine drummerStarter(std::uint32_t seed);

    friend bool operator==(const DrumMachine&, const DrumMachine&) = default;
};

}  // namespace cadrillo
