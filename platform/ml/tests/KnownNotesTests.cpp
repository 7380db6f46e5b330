// Known notes: a MIDI file of a piano melody over piano chords, a guitar and a bass line,
// rendered by FluidSynth with Debian's General MIDI SoundFont, transcribed by the model,
// decoded, scored against the notes that were written, and placed on a beat map.

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

#include "core/analysis/NoteFinderPlacement.h"
#include "core/analysis/NoteFinderResult.h"
#include "core/analysis/NoteFinderWindows.h"
#include "core/analysis/NoteScore.h"
#include "core/model/MIDIFile.h"
#include "core/testing/TempDir.h"
#include "platform/audio/tests/AudioTestSupport.h"
#include "platform/ml/NoteTranscriptionModel.h"

using namespace cadrillo;
using namespace cadrillo::testsupport;

namespace {

const auto modelFolder = std::filesystem::path(CADRILLO_SOURCE_DIR) / "resources" /
                         NoteTranscriptionModel::resourceFolder;

constexpr double bpm = 120;   // a quarter lasts 0.5 s
constexpr double leadIn = 2;  // quarters of silence before bar one
constexpr int beatsPerBar = 4;

// Four bars of C, Am, F, G: what each part plays, in quarters from bar one.
struct Written {
    std::vector<PartNote> melody, chords, guitar, bass;
};

Written song() {
    Written w;
    const int melody[][2] = {{76, 1}, {74, 1}, {72, 2}, {72, 1}, {76, 1}, {79, 2}, {77, 1},
                             {76, 1}, {74, 1}, {72, 1}, {74, 2}, {71, 1}, {74, 1}};
    double at = 0;
    for (const auto& [pitch, length] : melody) {
        w.melody.emplace_back(static_cast<std::uint8_t>(pitch), QuarterNotes(leadIn + at),
                              QuarterNotes(length * 0.9), 96);
        at += length;
    }
    const int chords[][3] = {{48, 52, 55}, {45, 48, 52}, {53, 57, 60}, {55, 59, 62}};
    const int roots[] = {36, 33, 41, 43};
    for (int bar = 0; bar < 4; ++bar) {
        const double start = leadIn + bar * beatsPerBar;
        for (int p : chords[bar])
            w.chords.emplace_back(static_cast<std::uint8_t>(p), QuarterNotes(start),
                                  QuarterNotes(3.8), 60);
        for (int e = 0; e < 8; ++e)  // an eighth-note arpeggio on the guitar
            w.guitar.emplace_back(static_cast<std::uint8_t>(chords[bar][e % 3]),
                                  QuarterNotes(start + 2 + e * 0.25), QuarterNotes(0.22), 70);
        for (int q = 0; q < 4; ++q)
            w.bass.emplace_back(static_cast<std::uint8_t>(roots[bar] + (q == 2 ? 7 : 0)),
                                QuarterNotes(start + q), QuarterNotes(0.9), 100);
    }
    return w;
}

// The tracks rendered at 22,050 Hz, mono; kept in the build folder between runs.
std::vector<float> render(const std::string& name, std::vector<MIDIFile::Track> tracks) {
    auto bytes =
        MIDIFile(960, QuarterTempo(bpm), TimeSignature::fourFour, std::move(tracks)).encoded();
    const std::string midi(bytes.begin(), bytes.end());
    const auto folder = std::filesystem::path(CADRILLO_TEST_FIXTURES_DIR) / "known-notes";
    std::filesystem::create_directories(folder);
    const auto stem = name + "-" + std::to_string(std::hash<std::string>{}(midi));
    const auto wav = folder / (stem + ".wav");
    if (!std::filesystem::exists(wav)) {
        writeFile(folder / (stem + ".mid"), midi);
        const auto partial = folder / (stem + ".partial.wav");
        mustRun("fluidsynth -ni -q -C 0 -R 0 -g 0.6 -r 22050 -T wav -F " + quoted(partial) + " " +
                quoted(soundFont) + " " + quoted(folder / (stem + ".mid")) + " >/dev/null");
        std::filesystem::rename(partial, wav);
    }
    const auto audio = decodeWithOurReader(wav);
    EXPECT_EQ(audio.sampleRate, 22050.0);
    return audio.mono();
}

MIDIFile::Track track(std::uint8_t channel, std::uint8_t program, std::vector<PartNote> notes) {
    MIDIFile::Track t;
    t.channel = channel;
    t.program = program;
    t.notes = std::move(notes);
    return t;
}

std::vector<TimedPitch> truth(const std::vector<PartNote>& notes) {
    std::vector<TimedPitch> out;
    for (const auto& n : notes)
        out.push_back({Seconds(n.start.value() * 60 / bpm),
                       Seconds((n.start + n.length).value() * 60 / bpm), n.pitch});
    return out;
}

std::vector<TimedPitch> timed(const std::vector<FoundNote>& notes,
                              std::function<bool(std::int64_t)> keep) {
    std::vector<TimedPitch> out;
    for (const auto& n : notes)
        if (keep(n.pitch)) out.push_back({n.startTime(), n.endTime(), n.pitch});
    return out;
}

class KnownNotes : public ::testing::Test {
  protected:
    static void SetUpTestSuite() { model_ = std::make_unique<NoteTranscriptionModel>(modelFolder); }
    static void TearDownTestSuite() { model_.reset(); }

    std::vector<FoundNote> notesOf(const std::vector<float>& samples, NoteSource source) {
        return NoteFinderResult::notes(NoteModelFrames::transcribe(samples, *model_), source,
                                       samples);
    }

    static std::unique_ptr<NoteTranscriptionModel> model_;
};

std::unique_ptr<NoteTranscriptionModel> KnownNotes::model_;

}  // namespace

TEST_F(KnownNotes, TheMelodyOverChordsAndGuitarIsFoundAndPlacedInItsBars) {
    const auto written = song();
    const auto audio = render("band", {track(0, 0, written.melody), track(1, 0, written.chords),
                                       track(2, 25, written.guitar)});
    const auto found = notesOf(audio, NoteSource::whole());
    // The melody is what sounds above the accompaniment (MIDI 69 and up).
    const auto melody = timed(found, [](std::int64_t p) { return p >= 69; });
    const auto score = NoteScore::score(melody, truth(written.melody), Seconds(0.05));
    EXPECT_GE(score.fMeasure, 0.8)
        << "precision " << score.precision << ", recall " << score.recall;

    // Placed along beats every half second with bar one at the end of the lead-in, each
    // matched melody note lands in the bar and on the beat it was written for.
    std::vector<Seconds> beats;
    for (int i = 0; i < 30; ++i)
        beats.emplace_back(i * 60 / bpm);
    const NoteFinderPlacement placement{MeterTempo(bpm), std::nullopt, TimeSignature::fourFour,
                                        BeatMap::make(beats, static_cast<std::int64_t>(leadIn))};
    std::vector<FoundNote> melodyNotes;
    for (const auto& n : found)
        if (n.pitch >= 69) melodyNotes.push_back(n);
    const auto placed = placement.place(melodyNotes, NoteSource::whole());
    EXPECT_EQ(placed.firstBar, 1);
    EXPECT_GE(placed.bars, 4);  // a last note may ring into a fifth bar
    const auto placedTimes = [&] {
        std::vector<TimedPitch> out;
        for (const auto& n : placed.notes)
            out.push_back(
                {Seconds(n.start.value()), Seconds((n.start + n.length).value()), n.pitch});
        return out;
    }();
    std::vector<TimedPitch> writtenQuarters;
    for (const auto& n : written.melody)
        writtenQuarters.push_back({Seconds(n.start.value() - leadIn),
                                   Seconds((n.start + n.length).value() - leadIn), n.pitch});
    // 0.1 quarter is 0.05 s at this tempo.
    const auto pairs = NoteScore::matches(placedTimes, writtenQuarters, Seconds(0.1));
    EXPECT_GE(pairs.size(), written.melody.size() * 8 / 10);
    for (const auto& [p, w] : pairs) {
        const auto bar = [](double q) {
            return static_cast<int>(std::floor(q / beatsPerBar + 1e-9)) + 1;
        };
        EXPECT_EQ(bar(placedTimes[p].start.value()), bar(writtenQuarters[w].start.value()));
    }
}

TEST_F(KnownNotes, TheBassLineIsFoundWithTheBassSettings) {
    const auto written = song();
    const auto audio = render("bass", {track(3, 33, written.bass)});
    const auto found = notesOf(audio, NoteSource::ofStem(StemPart::bass));
    const auto bass = timed(found, [](std::int64_t) { return true; });
    const auto score = NoteScore::score(bass, truth(written.bass), Seconds(0.05));
    EXPECT_GE(score.fMeasure, 0.8)
        << "precision " << score.precision << ", recall " << score.recall;
}
