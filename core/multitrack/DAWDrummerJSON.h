#pragma once

// Drummer settings in the plain form a multitrack setDrummer edit carries, applied
// tolerantly: a name this version does not know leaves its setting as it was.

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "core/drums/DrummerSettings.h"
#include "core/drums/ManualPattern.h"
#include "core/model/JSONValue.h"

namespace cadrillo {

// The manual rows of Drummer settings as plain values.
struct DAWManualJSON {
    std::int64_t bars = 1;
    std::vector<bool> kick;
    std::vector<bool> snare;
    bool kickMuted = false;
    bool snareMuted = false;
    // Keyed by manual piece name.
    std::optional<std::map<std::string, std::vector<bool>>> others;
    std::optional<std::vector<std::string>> othersMuted;

    DAWManualJSON() = default;
    explicit DAWManualJSON(const ManualPattern& pattern);
    // Rows copied as they are; names that are no manual piece skipped.
    ManualPattern pattern() const;

    static DAWManualJSON fromJSON(const JSONValue& value);
    JSONValue toJSON() const;

    friend bool operator==(const DAWManualJSON&, const DAWManualJSON&) = default;
};

// Drummer settings as a setDrummer edit carries them: enumerations by name, maps keyed by
// piece names. The style name, the tempo and the followed take never travel in it.
struct DAWDrummerJSON {
    std::string style;
    std::int64_t complexity = 0;
    std::int64_t loudness = 0;
    std::int64_t fillAmount = 0;
    std::int64_t fillComplexity = 0;
    std::int64_t swing = 0;
    std::int64_t ghostNotes = 0;
    std::int64_t humanize = 0;
    // Piece name to choice text ("auto", "off", or the pattern counted from 1).
    std::map<std::string, std::string> pieces;
    std::optional<bool> swingSixteenths;
    std::optional<std::int64_t> feel;
    std::optional<std::int64_t> dynamics;
    std::optional<std::string> time;
    std::optional<std::string> snare;
    std::optional<std::string> hiHat;
    std::optional<std::string> lead;
    std::optional<std::string> cymbalSound;
    std::optional<std::string> percussion;
    std::optional<std::int64_t> seed;
    std::optional<std::int64_t> generator;
    std::optional<DAWManualJSON> manual;
    std::optional<std::map<std::string, std::int64_t>> busy;
    std::optional<std::vector<std::vector<double>>> placedFills;
    // Whether the settings follow a take; informational, applying leaves the followed take.
    std::optional<bool> following;
    // Set by the editor when the edit removed the manual pattern.
    std::optional<bool> clearManual;
    std::optional<std::vector<std::string>> locks;

    DAWDrummerJSON() = default;
    // Every field but clearManual; manual only when the settings have a pattern.
    explicit DAWDrummerJSON(const DrummerSettings& settings);

    // The settings with this applied, tolerantly (unknown names leave a setting as it
    // was) and clamped; a known style clears the style name.
    DrummerSettings applied(const DrummerSettings& settings) const;

    // Required fields must be there; optional ones may be missing or null; a value of the
    // wrong type fails (DecodingError).
    static DAWDrummerJSON fromJSON(const JSONValue& value);
    JSONValue toJSON() const;

    friend bool operator==(const DAWDrummerJSON&, const DAWDrummerJSON&) = default;
};

}  // namespace cadrillo
