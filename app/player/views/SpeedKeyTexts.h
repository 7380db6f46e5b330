#pragma once

// What the speed and key chips say and which of their buttons show, decided from the
// player's speed, key and tempo and the metronome's tempo.

#include <QString>

#include <cstdint>
#include <optional>

#include "core/theory/MusicalKey.h"

namespace cadrillo {

struct SpeedKeyReading {
    double rate = 1;
    int semitones = 0;
    std::optional<std::int64_t> baseBPM;
    std::int64_t currentBPM = 0;
    std::optional<MusicalKey> baseKey;
    std::optional<MusicalKey> currentKey;
    std::int64_t metronomeBPM = 0;
};

struct SpeedKeyTexts {
    // More than a thousandth away from the recording's own speed.
    bool speedChanged = false;
    bool keyChanged = false;
    QString speedValue;
    QString speedCaption;
    QString keyValue;
    QString keyCaption;
    // The row with "Revert to Original" (and perhaps the click button).
    bool showsRevertRow = false;
    // Offers the tempo a changed speed reached, when the metronome is elsewhere.
    bool showsClick = false;
    QString clickTitle;

    static SpeedKeyTexts of(const SpeedKeyReading& reading);
};

}  // namespace cadrillo
