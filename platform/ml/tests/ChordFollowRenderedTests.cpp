#include <gtest/gtest.h>

#include <functional>

#include "core/analysis/NoteModelFrames.h"
#include "core/follow/ChordFollower.h"
#include "core/follow/FollowSheet.h"
#include "core/model/MIDIFile.h"
#include "core/testing/TempDir.h"
#include "platform/audio/tests/AudioTestSupport.h"
#include "platform/ml/NoteTranscriptionModel.h"

namespace cadrillo {
namespace {

using testsupport::mustRun;
using testsupport::quoted;
using testsupport::soundFont;

struct KnownChord {
    const char* name;
    std::vector<int> left, right;  // MIDI notes of each hand
};

// Two beats a chord at 120 quarter notes a minute: a chord a second.
using Progression = std::vector<KnownChord>;
const Progression progression{
    {"C", {48, 55}, {60, 64, 67}},      {"Am", {45, 52}, {60, 64, 69}},
    {"F", {41, 48}, {60, 65, 69}},      {"G", {43, 50}, {59, 62, 67}},
    {"Em", {40, 47}, {59, 64, 67}},     {"Dm", {38, 45}, {62, 65, 69}},
    {"G7", {43, 50}, {59, 62, 65, 67}}, {"C", {48, 55}, {60, 64, 67}},
};
// Sevenths, major sevenths, minor sevenths and suspended chords beside triads, as a
// songwriter voices them on a piano.
const Progression colours{
    {"Dm7", {38, 45}, {60, 65, 69}},   {"G7", {43, 50}, {59, 65, 67}},
    {"Cmaj7", {36, 43}, {59, 64, 67}}, {"Am7", {45, 52}, {60, 64, 67}},
    {"Fmaj7", {41, 48}, {64, 69, 72}}, {"Esus4", {40, 47}, {57, 64, 69}},
    {"E", {40, 47}, {56, 64, 68}},     {"Am", {45, 52}, {60, 64, 69}},
    {"Dsus2", {38, 45}, {62, 64, 69}}, {"D", {38, 45}, {62, 66, 69}},
    {"Gsus4", {43, 50}, {60, 62, 67}}, {"G", {43, 50}, {59, 62, 67}},
    {"Em7", {40, 47}, {59, 62, 67}},   {"A7", {45, 52}, {61, 67, 69}},
    {"Dm", {38, 45}, {62, 65, 69}},    {"C", {48, 55}, {60, 64, 67}},
};
constexpr double secondsPerChord = 1.0;
constexpr double secondsPerBeat = 0.5;

// Piano striking each chord on every beat, bass holding its root, rendered by FluidSynth at
// the note finder's rate. Kept in the build folder by the MIDI file's contents.
std::filesystem::path renderProgression(const Progression& progression) {
    MIDIFile::Track piano, bass;
    piano.channel = 0;
    piano.program = 0;
    bass.channel = 1;
    bass.program = 33;
    // Positions in quarter notes: two a chord.
    for (std::size_t i = 0; i < progression.size(); ++i) {
        const double start = 2.0 * static_cast<double>(i);
        for (double beat = 0; beat < 2; beat += 1)
            for (const auto* hand : {&progression[i].left, &progression[i].right})
                for (int note : *hand)
                    piano.notes.emplace_back(static_cast<std::uint8_t>(note),
                                             QuarterNotes(start + beat), QuarterNotes(0.95),
                                             std::uint8_t{80});
        bass.notes.emplace_back(static_cast<std::uint8_t>(progression[i].left[0] - 12),
                                QuarterNotes(start), QuarterNotes(1.9), std::uint8_t{90});
    }
    const auto bytes =
        MIDIFile(960, QuarterTempo(120.0), TimeSignature::fourFour, {piano, bass}).encoded();
    const std::string midi(bytes.begin(), bytes.end());
    const auto folder = std::filesystem::path(CADRILLO_TEST_FIXTURES_DIR) / "chord-follow";
    std::filesystem::create_directories(folder);
    const auto stem = "progression-" + std::to_string(std::hash<std::string>{}(midi));
    const auto wav = folder / (stem + ".wav");
    if (std::filesystem::exists(wav)) return wav;
    const auto mid = folder / (stem + ".mid");
    testsupport::writeFile(mid, midi);
    const auto partial = folder / (stem + ".partial.wav");
    mustRun("fluidsynth -ni -q -C 0 -R 0 -g 0.6 -r 22050 -T wav -F " + quoted(partial) + " " +
            quoted(soundFont) + " " + quoted(mid) + " >/dev/null");
    std::filesystem::rename(partial, wav);
    return wav;
}

// The share of the progression's time, in 10 ms steps, on which the right chord sounds.
double rightShare(const std::vector<ChordSpan>& spans, const Progression& progression) {
    const double end = secondsPerChord * static_cast<double>(progression.size());
    std::size_t right = 0, steps = 0;
    for (double t = 0.005; t < end; t += 0.01, ++steps) {
        const auto truth = progression[static_cast<std::size_t>(t / secondsPerChord)].name;
        const auto heard = FollowSheet::chordAt(spans, Seconds(t));
        if (heard && heard->chord == truth) ++right;
    }
    return static_cast<double>(right) / static_cast<double>(steps);
}

std::string spansText(const std::vector<ChordSpan>& spans) {
    std::string out;
    for (const auto& s : spans)
        out += s.chord + "@" + std::to_string(s.start.value()).substr(0, 4) + " ";
    return out;
}

NoteFrames transcribed(const Progression& progression) {
    const auto audio = testsupport::decodeWithOurReader(renderProgression(progression));
    EXPECT_EQ(audio.sampleRate, 22050);
    NoteTranscriptionModel model(std::filesystem::path(CADRILLO_SOURCE_DIR) / "resources" /
                                 NoteTranscriptionModel::resourceFolder);
    return NoteModelFrames::transcribe(audio.mono(), model).frames;
}

TEST(ChordFollowRendered, FollowsARenderedProgressionOnTheBeatGrid) {
    const auto frames = transcribed(progression);
    const BeatGrid grid{Seconds(0), Seconds(secondsPerBeat)};

    // The song's own chords, as its chord shapes list them: the follow's first choice.
    const auto songChords = ChordCandidate::fromShapes(
        ChordShapesDocument::parse("- C\n- Am\n- F\n- G\n- Em\n- Dm\n- G7\n"));
    const auto onGrid = ChordFollower::follow(frames, std::nullopt, songChords, grid);
    EXPECT_GE(rightShare(onGrid, progression), 0.95) << spansText(onGrid);
    EXPECT_GE(rightShare(ChordFollower::follow(frames, std::nullopt, songChords, std::nullopt),
                         progression),
              0.95);
    EXPECT_GT(ChordFollower::fit(frames, std::nullopt, songChords), 0.5f);

    // The standard set, which a first take without chord shapes is followed with: its
    // four-note chords must not win over the triads played on the model's floor.
    const auto standard =
        ChordFollower::follow(frames, std::nullopt, ChordCandidate::standard(), grid);
    EXPECT_GE(rightShare(standard, progression), 0.85) << spansText(standard);
    RecordProperty("songChordsOnGrid", std::to_string(rightShare(onGrid, progression)));
    RecordProperty("standardOnGrid", std::to_string(rightShare(standard, progression)));
}

TEST(ChordFollowRendered, FollowsSeventhsAndSuspendedChordsWithoutShapes) {
    const auto frames = transcribed(colours);
    const BeatGrid grid{Seconds(0), Seconds(secondsPerBeat)};
    const auto standard =
        ChordFollower::follow(frames, std::nullopt, ChordCandidate::standard(), grid);
    std::string names;
    for (const auto& chord : colours)
        names += std::string("- ") + chord.name + "\n";
    const auto songChords = ChordFollower::follow(
        frames, std::nullopt, ChordCandidate::fromShapes(ChordShapesDocument::parse(names)), grid);
    EXPECT_GE(rightShare(standard, colours), 0.9) << spansText(standard);
    EXPECT_GE(rightShare(songChords, colours), 0.9) << spansText(songChords);
}

}  // namespace
}  // namespace cadrillo
