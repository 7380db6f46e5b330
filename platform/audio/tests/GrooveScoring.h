#pragma once

// The take's beat search (BeatFinder, with the settings the takes model passes) on renders of
// the broadened set's grooves, judged against the beats and bars they were written on: the
// level of the beats found and bar one, without and with the song's tempo.

#include <chrono>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "core/analysis/BeatFinder.h"
#include "core/analysis/BenchmarkSong.h"
#include "core/testing/BeatTimes.h"
#include "platform/audio/SystemAudioFileOpener.h"

namespace cadrillo::testsupport {

struct GrooveVerdict {
    bool found = false;
    double bpm = 0;
    bool level = false;   // within 4 % of a tempo the song's truth holds
    bool barOne = false;  // bar one's beats on the bars
    std::vector<Seconds> beats;
};

struct GrooveScore {
    double truthBPM = 0;
    GrooveVerdict free, hinted;  // without and with the song's tempo
    // Seconds spent reading the file and finding the beats without and with the tempo.
    double listening = 0, freeSearch = 0, hintedSearch = 0;
};

// The tempo of a song's written beats.
inline double truthTempo(const BenchmarkSong& song) {
    return static_cast<double>(song.beats.size() - 1) * 60 /
           (song.beats.back() - song.beats.front()).value();
}

inline GrooveVerdict judgedMap(const std::optional<BeatMap>& map, const BenchmarkSong& song) {
    GrooveVerdict out;
    if (!map || map->times.size() < 2) return out;
    out.found = true;
    out.bpm = map->averageBPM();
    const double truth = truthTempo(song);
    out.level = std::fabs(out.bpm / truth - 1) <= 0.04;
    for (double level : song.otherTappedLevels)
        out.level = out.level || std::fabs(out.bpm / (truth * level) - 1) <= 0.04;
    out.barOne = barOneOnTheBars(*map, song.downbeats, song.timeSignature.beats);
    out.beats = map->times;
    return out;
}

// The take's beat search on the rendered song, reading it once, without and with its tempo.
inline GrooveScore scoreGroove(const BenchmarkSong& song, const std::filesystem::path& wav) {
    using Clock = std::chrono::steady_clock;
    const auto since = [](Clock::time_point start) {
        return std::chrono::duration<double>(Clock::now() - start).count();
    };
    const BeatFinder::Settings settings;
    GrooveScore out;
    out.truthBPM = truthTempo(song);
    auto start = Clock::now();
    const auto listening =
        BeatFinder::listen(wav, true, settings.bandLimit, SystemAudioFileOpener());
    out.listening = since(start);
    for (const bool hint : {false, true}) {
        start = Clock::now();
        const auto map = BeatFinder::find(
            listening, std::nullopt, hint ? std::optional(song.songBPM) : std::nullopt,
            song.timeSignature.beats, song.timeSignature.unit, {}, {}, settings);
        (hint ? out.hintedSearch : out.freeSearch) = since(start);
        (hint ? out.hinted : out.free) = judgedMap(map, song);
    }
    return out;
}

}  // namespace cadrillo::testsupport
