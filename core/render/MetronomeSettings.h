#pragma once

// The metronome's settings, how they move to and from a song, and the pulse of its face.
// Kept in the user's defaults: each key reads back on its own, a bad one as its default.

#include <cstdint>
#include <string>
#include <vector>

#include "core/model/BeatAccent.h"
#include "core/model/EnumCoding.h"
#include "core/model/JSONValue.h"
#include "core/model/SongMeta.h"
#include "core/model/Subdivision.h"
#include "core/model/Tempo.h"
#include "core/model/TimeSignature.h"
#include "core/model/TimeUnits.h"

namespace cadrillo {

// The three sounds the click can make.
enum class ClickSound { click, wood, beep };

template <>
struct EnumNames<ClickSound> {
    static constexpr std::array<std::pair<ClickSound, std::string_view>, 3> cases{{
        {ClickSound::click, "click"},
        {ClickSound::wood, "wood"},
        {ClickSound::beep, "beep"},
    }};
};

// "Click", "Wood", "Beep".
std::string displayName(ClickSound sound);

// Everything the metronome is: tempo, meter, subdivision, accents, count-in, whether it
// clicks during a take, its sound, volume and mute.
struct MetronomeSettings {
    MeterBPM bpm{120};
    TimeSignature timeSignature = TimeSignature::fourFour;
    Subdivision subdivision = Subdivision::none;
    // One entry a beat from the bar's first; may be shorter or longer than the bar.
    std::vector<BeatAccent> accents;
    std::int64_t countInBars = 1;
    bool clickWhileRecording = false;
    ClickSound sound = ClickSound::click;
    double volume = 0.8;  // linear
    bool muted = false;

    // Tempo within tempoRange, count-in 0...2, volume 0...1 and an invalid meter as 4/4.
    MetronomeSettings clamped() const;
    // The same, in place: the render side takes settings this way without copying lists.
    void clamp();

    // The list's entry, else accent for beat 0 and normal for every other beat.
    BeatAccent accent(std::int64_t beat) const;
    // One beat of the bar advanced accent -> normal -> mute -> accent, the list made
    // exactly one bar long; a beat outside the bar changes nothing.
    MetronomeSettings cyclingAccent(std::int64_t beat) const;

    // The song's tempo (when it has one), meter, subdivision and accents, clamped.
    MetronomeSettings withSong(const SongMeta& song) const;
    void writeToSong(SongMeta& song) const;
    // The song has a tempo and holds exactly these tempo, meter, subdivision and accents.
    bool matches(const SongMeta& song) const;

    // Every key is optional: a missing, null or mistyped one leaves its field at the
    // default, an accent list with one unknown name reads empty, and the result is
    // clamped. Only a value that is no object fails (DecodingError).
    static MetronomeSettings fromJSON(const JSONValue& value);
    // All nine keys, values as they stand.
    JSONValue toJSON() const;

    friend bool operator==(const MetronomeSettings&, const MetronomeSettings&) = default;
};

// The brightness of the metronome face's pulse for one beat.
namespace MetronomePulse {

// 0...1 at a time since the beat's onset; 0 for a muted beat and outside the pulse.
double level(std::int64_t beat, const MetronomeSettings& settings, Seconds sinceOnset);

}  // namespace MetronomePulse

}  // namespace cadrillo
