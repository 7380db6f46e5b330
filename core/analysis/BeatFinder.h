#pragma once

// Beat finding on a recorded take: one pass over the take's file (and its Drums stem,
// when it has one loud enough) into onset envelopes and chroma, the beat tracker on a
// fixed list of envelopes until one gives a steady beat, the beats tidied, bar one
// chosen. No state; calls may run at once on any threads.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <vector>

#include "core/analysis/AudioFileReader.h"
#include "core/analysis/ChromaBuilder.h"
#include "core/analysis/DownbeatFinder.h"
#include "core/model/BeatMap.h"
#include "core/model/Tempo.h"
#include "core/model/TimeUnits.h"

namespace cadrillo::BeatFinder {

// What one read of an audio file leaves for beat finding.
struct Listening {
    std::vector<float> full;  // onset envelope of the whole spectrum
    double fullFPS = 0;       // also the rate of lowMid and band
    std::vector<float> low;   // up to 150 Hz
    double lowFPS = 0;
    std::vector<float> lowMid;                         // up to 2000 Hz
    std::optional<std::vector<float>> band;            // up to the caller's band limit
    std::vector<ChromaFrame> chroma;                   // empty unless asked for
    std::vector<ChromaFrame> bassChroma, chordChroma;  // the same
    double chromaFPS = 0;                              // set also without chroma
    float level = 0;                                   // RMS of the mono mix over every frame

    friend bool operator==(const Listening&, const Listening&) = default;
};

enum class HalfBeatShift { never, takeOnly, always };

// The defaults are what the take model's beat search passes.
struct Settings {
    float takeShare = 0.3f;  // weight of the take's envelope added to a Drums envelope
    double stemTightness = 100;
    DownbeatFinder::Weights weights{1.0, 1.5, 2.0, 1.0, 0.5, 1.0};
    bool checkOffbeats = false;
    std::optional<double> bandLimit = 2000;
    double takeTightness = 1000;
    bool stemTightnessForTake = false;
    HalfBeatShift shiftHalfBeat = HalfBeatShift::takeOnly;
    bool fillBackToStart = true;
};

// One envelope offered to the tracker, with the bands of the file it comes from.
struct Candidate {
    std::vector<float> envelope;
    double fps = 0;
    const std::vector<float>* low = nullptr;
    double lowFPS = 0;
    const std::vector<float>* lowMid = nullptr;
    bool fromDrums = false;
    const std::vector<float>* full = nullptr;  // the whole spectrum's, at fps
};

// The onsets above 2 kHz: the whole spectrum's less those up to 2 kHz, floored at 0.
std::vector<float> above(const std::vector<float>& full, const std::vector<float>& lowMid);

// Reads the file from its first to its last frame in blocks of 65,536. Throws what
// opening or reading throws (AudioFileError for a file with no channels or rate).
Listening listen(const std::filesystem::path& file, bool chroma, std::optional<double> bandLimit,
                 const AudioFileOpener& opener);

// A Drums stem counts only while the take makes a sound and the stem holds drums: a fifth
// of the take's level and most of the strength of its onsets.
bool drumsUsable(const Listening& take, const Listening& drums);

// Whether a map found with the Drums stem counts the take's beats over the whole take: its
// beats and the take map's lie on each other within 70 ms, both ways, but for two beats or
// one in fifty (so at the same level, from the same start to the same end), and one of its
// beats falls on the take map's bar one.
bool drumsAgree(const BeatMap& drums, const BeatMap& take);

// The envelopes in the order they are tried: with a Drums listening its band and full
// envelopes mixed with the take's, then the take's own full and band envelopes.
std::vector<Candidate> candidates(const Listening& take, const Listening* drums,
                                  const Settings& settings);

// Element i of the Drums envelope plus `share` of the take's frame at the same time.
std::vector<float> mixed(const std::vector<float>& drums, double drumsFPS,
                         const std::vector<float>& take, double takeFPS, float share);

// The beat map of listenings already made; a Drums listening that holds no drums is
// ignored. The take's own map unless the Drums stem's agrees with it (then the stem's beats
// with the take's bar one) or the take alone has no steady beat.
std::optional<BeatMap> find(const Listening& take, const std::optional<Listening>& drums,
                            std::optional<MeterBPM> hintBPM, std::int64_t beatsPerBar,
                            std::int64_t beatUnit, const std::vector<Seconds>& chordChanges,
                            const std::vector<Seconds>& bassStarts, const Settings& settings);

// Listens to the take (with chroma) and its Drums stem (without), then finds the map.
// None when no steady beat is found; throws the errors of listen.
std::optional<BeatMap> find(const std::filesystem::path& take,
                            const std::optional<std::filesystem::path>& drums,
                            std::optional<MeterBPM> hintBPM, std::int64_t beatsPerBar,
                            std::int64_t beatUnit, const std::vector<Seconds>& chordChanges,
                            const std::vector<Seconds>& bassStarts, const Settings& settings,
                            const AudioFileOpener& opener);

}  // namespace cadrillo::BeatFinder
