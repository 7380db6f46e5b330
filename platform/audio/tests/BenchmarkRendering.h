#pragma once

// Renders a benchmark song's first seconds to a WAV file with FluidSynth and Debian's
// General MIDI SoundFont. Renders are kept in the build folder by the contents of their
// MIDI file, so a second run reuses them.

#include <filesystem>
#include <functional>
#include <string>

#include "core/analysis/BenchmarkSong.h"
#include "core/model/MIDIFile.h"
#include "core/testing/TempDir.h"
#include "platform/audio/tests/AudioTestSupport.h"

namespace cadrillo::testsupport {

// At 60 quarter notes a minute a quarter note is one second.
inline MIDIFile benchmarkMIDI(const BenchmarkSong& song, Seconds clip) {
    using Part = BenchmarkSong::Part;
    MIDIFile::Track drums, bass, left, right;
    drums.channel = 9;
    // The player's own kit unless the song names another.
    if (song.kit != 0) drums.program = static_cast<std::uint8_t>(song.kit);
    bass.channel = 0;
    bass.program = static_cast<std::uint8_t>(song.bassProgram);
    left.channel = 1;
    left.program = static_cast<std::uint8_t>(song.guitarProgram);
    right.channel = 2;
    right.program = static_cast<std::uint8_t>(song.keysProgram.value_or(song.guitarProgram));
    left.controllers = {{ControllerKind::cc(10), QuarterNotes(0), 24}};
    right.controllers = {{ControllerKind::cc(10), QuarterNotes(0), 104}};
    for (const auto& e : song.events) {
        if (e.start >= clip) continue;
        const Seconds end = std::min(e.end, clip);
        PartNote note(static_cast<std::uint8_t>(e.pitch), QuarterNotes(e.start.value()),
                      QuarterNotes(std::max(end - e.start, Seconds(0.002)).value()),
                      static_cast<std::uint8_t>(e.velocity));
        switch (e.part) {
            case Part::kick:
            case Part::snare:
            case Part::hat:
                drums.notes.push_back(note);
                break;
            case Part::bass:
                bass.notes.push_back(note);
                break;
            case Part::guitarLeft:
                left.notes.push_back(note);
                break;
            case Part::guitarRight:
                right.notes.push_back(note);
                break;
        }
    }
    return MIDIFile(960, QuarterTempo(60.0), song.timeSignature, {drums, bass, left, right});
}

inline std::filesystem::path renderedFixtureFolder() {
    return std::filesystem::path(CADRILLO_TEST_FIXTURES_DIR) / "benchmark-songs";
}

inline std::filesystem::path renderBenchmark(const BenchmarkSong& song, Seconds clip) {
    auto bytes = benchmarkMIDI(song, clip).encoded();
    const std::string midi(bytes.begin(), bytes.end());
    const auto folder = renderedFixtureFolder();
    std::filesystem::create_directories(folder);
    const auto stem = song.name + "-" + std::to_string(std::hash<std::string>{}(midi));
    const auto wav = folder / (stem + ".wav");
    if (!std::filesystem::exists(wav)) renderWithFluidSynth(midi, wav);
    return wav;
}

}  // namespace cadrillo::testsupport
