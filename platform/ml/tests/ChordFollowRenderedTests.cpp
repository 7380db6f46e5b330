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

const std::filesystem::path soundFont = "/usr/share/sounds/sf2/FluidR3_GM.sf2";

struct KnownChord {
    const char* name;
    std::vector<int> left, right;  // MIDI notes of each hand
};

// Two beats a chord at 120 quarter notes a minute: a chord a second.
const std::vector<KnownChord> progression{
    {"C", {48, 55}, {60, 64, 67}},      {"Am", {45, 52}, {60, 64, 69}},
    {"F", {41, 48}, {60, 65, 69}},      {"G", {43, 50}, {59, 62, 67}},
    {"Em", {40, 47}, {59, 64, 67}},     {"Dm", {38, 45}, {62, 65, 69}},
    {"G7", {43, 50}, {59, 62, 65, 67}}, {"C", {48, 55}, {60, 64, 67}},
};
constexpr double secondsPerChord = 1.0;
constexpr double secondsPerBeat = 0.5;

// Piano striking each chord on every beat, bass holding its root, rendered by FluidSynth at
// the note finder's rate. Kept in the build folder by the MIDI file's contents.
std::filesystem::path renderProgression() {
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
                    piano.notes.emplace_back(static_cast<std::uint8_t>(note), start + beat, 0.95,
                                             std::uint8_t{80});
        bass.notes.emplace_back(static_cast<std::uint8_t>(progression[i].left[0] - 12), start, 1.9,
                                std::uint8_t{90});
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
double rightShare(const std::vector<ChordSpan>& spans) {
    const double end = secondsPerChord * static_cast<double>(progression.size());
    std::size_t right = 0, steps = 0;
    for (double t = 0.005; t < end; t += 0.01, ++steps) {
        const auto truth = progression[static_cast<std::size_t>(t / secondsPerChord)].name;
        const auto heard = FollowSheet::chordAt(spans, t);
        if (heard && heard->chord == truth) ++right;
    }
    return static_cast<double>(right) / static_cast<double>(steps);
}

TEST(ChordFollowRendered, FollowsARenderedProgressionOnTheBeatGrid) {
    const auto audio = testsupport::decodeWithOurReader(renderProgression());
    ASSERT_EQ(audio.sampleRate, 22050);
    NoteTranscriptionModel model(std::filesystem::path(CADRILLO_SOURCE_DIR) / "resources" /
                                 NoteTranscriptionModel::resourceFolder);
    const auto frames = NoteModelFrames::transcribe(audio.mono(), model).frames;
    const BeatGrid grid{0, secondsPerBeat};

    // The song's own chords, as its chord shapes list them: the follow's first choice.
    const auto songChords = ChordCandidate::fromShapes(
        ChordShapesDocument::parse("- C\n- Am\n- F\n- G\n- Em\n- Dm\n- G7\n"));
    const auto onGrid = ChordFollower::follow(frames, std::nullopt, songChords, grid);
    std::string found;
    for (const auto& s : onGrid)
        found += s.chord + "@" + std::to_string(s.start.value()).substr(0, 4) + " ";
    EXPECT_GE(rightShare(onGrid), 0.85) << found;
    EXPECT_GE(rightShare(ChordFollower::follow(frames, std::nullopt, songChords, std::nullopt)),
              0.85);
    EXPECT_GT(ChordFollower::fit(frames, std::nullopt, songChords), 0.5f);

    // The standard set, for the record: its four-note chords gain more from the model's floor
    // of about 0.1 on every key than the triads played, and often win over them.
    const auto standard = ChordCandidate::standard();
    RecordProperty("songChordsOnGrid", std::to_string(rightShare(onGrid)));
    RecordProperty(
        "standardOnGrid",
        std::to_string(rightShare(ChordFollower::follow(frames, std::nullopt, standard, grid))));
}

}  // namespace
}  // namespace cadrillo
