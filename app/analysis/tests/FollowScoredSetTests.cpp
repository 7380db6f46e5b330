// A scored set of band takes followed as the application does by default: the beat job
// first, then split into stems, chords and the beat job again, beside the same takes
// followed whole. Chords are scored with mir_eval against the chords each take was
// written with, bar one against its true bar starts. On every take the split follows no
// worse than the whole take, adds no tone and keeps bar one where the whole take had it.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <optional>
#include <set>
#include <sstream>
#include <string>

#include <fmt/format.h>

#include "app/analysis/tests/FollowSplitFixture.h"
#include "app/testing/FollowSongs.h"
#include "core/model/MIDIFile.h"
#include "platform/audio/tests/AudioTestSupport.h"

namespace cadrillo {
namespace {

namespace fs = std::filesystem;
using testsupport::mustRun;
using testsupport::quoted;
using testsupport::writeFile;

// A chord as written: its name (with a slash bass), root, third and the note under it.
struct Written {
    std::string name;
    int root = 0, third = 0, fifth = 0, bass = 0;  // pitch classes
};

// Reads a letter, an optional sharp, an optional "m" and an optional slash bass, in that order;
// the name must begin with A to G. For "F#m" the root is 5 + 1 = 6, the third 9, the fifth 13 % 12
// = 1 and the bass the root. For "G/B" the root is 7, and the bass is 11 instead.
Written written(const std::string& name) {
    static const int letters[] = {9, 11, 0, 2, 4, 5, 7};  // A to G
    // The position is taken by reference and moves past what was read, so the same function reads
    // the root and, after the slash, the bass.
    auto pitch = [](const std::string& s, std::size_t& at) {
        int pc = letters[s[at++] - 'A'];
        if (at < s.size() && s[at] == '#') ++pc, ++at;
        return pc % 12;
    };
    Written out{name};
    std::size_t at = 0;
    out.root = pitch(name, at);
    const bool minor = at < name.size() && name[at] == 'm';
    if (minor) ++at;
    out.third = (out.root + (minor ? 3 : 4)) % 12;
    out.fifth = (out.root + 7) % 12;
    out.bass = out.root;
    if (at < name.size() && name[at] == '/') {
        ++at;
        out.bass = pitch(name, at);
    }
    return out;
}

// The lowest note of that pitch class at or above `from`.
int above(int pc, int from) {
    // The first remainder is negative when pc is below from, so 12 is added before the second one.
    // For pc 2 from 40, -38 % 12 is -2, which becomes 10 and gives note 50.
    return from + ((pc - from) % 12 + 12) % 12;
}

// A take written down as data. The audio and the true chord times both come from it, so the two
// can't drift apart when a take is changed.
struct ScoredTake {
    enum class Comp { stabs, strum, arpeggio };
    enum class BassLine { none, roots, walking, slap };

    std::string name;
    TimeSignature meter;
    double bpm = 120;                 // quarter notes a minute
    std::vector<std::string> chords;  // one a bar
    int chordProgram = 0;
    Comp comp = Comp::stabs;
    // The positions have to lie inside the bar: below 4 in 4/4, below 3.5 in 7/8.
    std::vector<double> stabs{0, 1, 2, 3};  // quarter notes into the bar
    int bassProgram = 33;
    BassLine bass = BassLine::roots;
    bool drums = true;
    bool swing = false;

    // The tempo counts quarter notes whatever the meter's unit, so bars are measured in quarters
    // too. A 7/8 bar is 4 * 7 / 8 = 3.5 quarters, which at 100 a minute lasts 2.1 seconds; six
    // such bars last 12.6.
    double barQuarters() const {
        return 4.0 * static_cast<double>(meter.beats) / static_cast<double>(meter.unit);
    }
    double barSeconds() const { return barQuarters() * 60 / bpm; }
    double seconds() const { return barSeconds() * static_cast<double>(chords.size()); }
};

// Swung eighths fall two thirds into their beat.
double swung(const ScoredTake& take, double x) {
    // The exact comparison with 0.5 holds because halves have an exact binary form. A swung 1.5
    // becomes 1.667, while whole beats and other fractions stay where they are.
    if (take.swing && x - std::floor(x) == 0.5) return std::floor(x) + 2.0 / 3;
    return x;
}

// Writes the take bar by bar into a chord, a bass and a drum track, with positions in quarter
// notes from the start. The chord voicings and bass notes are computed from pitch classes, so a
// new chord name needs no table of its own.
std::string midiOf(const ScoredTake& take) {
    MIDIFile::Track chords, bass, drums;
    chords.channel = 0;
    chords.program = static_cast<std::uint8_t>(take.chordProgram);
    bass.channel = 1;
    bass.program = static_cast<std::uint8_t>(take.bassProgram);
    drums.channel = 9;
    auto note = [](MIDIFile::Track& track, int pitch, double at, double length, int velocity) {
        track.notes.emplace_back(static_cast<std::uint8_t>(pitch), QuarterNotes(at),
                                 QuarterNotes(length), static_cast<std::uint8_t>(velocity));
    };
    const double bar = take.barQuarters();
    std::vector<double> eighths;
    // The small margin keeps rounding from adding an eighth at the bar line. A 4/4 bar gets eight
    // positions and a 7/8 bar seven.
    for (double x = 0; x < bar - 1e-9; x += 0.5)
        eighths.push_back(x);
    for (std::size_t b = 0; b < take.chords.size(); ++b) {
        const Written chord = written(take.chords[b]);
        // The last bar looks ahead to the first chord, so the index never runs past the end. Only
        // the walking bass uses it.
        const Written next = written(take.chords[(b + 1) % take.chords.size()]);
        const double start = bar * static_cast<double>(b);
        const int low = above(chord.bass, 40);
        // The bass note lies below a triad that starts at 60, so a slash chord is heard as one.
        // G/B gives 59 under 67, 71 and 62.
        const std::vector<int> piano{above(chord.bass, 48), above(chord.root, 60),
                                     above(chord.third, 60), above(chord.fifth, 60)};
        // Each tone is searched from a higher starting point than the one before, which spreads
        // the chord over six rising notes. E gives 40, 47, 52, 56, 59 and 64.
        const std::vector<int> guitar{low,
                                      above(chord.fifth, low + 1),
                                      above(chord.root, low + 8),
                                      above(chord.third, low + 12),
                                      above(chord.fifth, low + 15),
                                      above(chord.root, low + 20)};
        switch (take.comp) {
            case ScoredTake::Comp::stabs:
                for (double x : take.stabs)
                    for (int p : piano)
                        note(chords, p, start + swung(take, x), 0.45, 78);
                break;
            case ScoredTake::Comp::strum:
                // Each note starts 0.008 quarters after the one below it, so the sixth comes 0.04
                // quarters after the first, about 18 ms at 132 a minute. Strokes on the beat are
                // louder than those between.
                for (double x : eighths)
                    for (std::size_t s = 0; s < guitar.size(); ++s)
                        note(chords, guitar[s], start + x + 0.008 * static_cast<double>(s), 0.45,
                             x == std::floor(x) ? 90 : 70);
                break;
            case ScoredTake::Comp::arpeggio: {
                // Goes up through the six notes and part of the way back, one run in the eight
                // eighths of a 4/4 bar. Each note lasts a full quarter and so overlaps the next.
                static const std::size_t pattern[] = {0, 1, 2, 3, 4, 5, 4, 3};
                for (std::size_t n = 0; n < eighths.size(); ++n)
                    note(chords, guitar[pattern[n % 8]], start + eighths[n], 1.0, 80);
                break;
            }
        }
        // The bass plays the note under the slash, not the chord's root: for G/B it starts from
        // 35, not from 31.
        const int root = above(chord.bass, 28);
        switch (take.bass) {
            case ScoredTake::BassLine::none:
                break;
            case ScoredTake::BassLine::roots:
                // The low note falls on the beat and its octave on the eighth between.
                for (double x : eighths)
                    note(bass, std::fmod(x, 1.0) == 0 ? root : root + 12, start + swung(take, x),
                         0.45, 92);
                break;
            case ScoredTake::BassLine::walking: {
                // Root, fifth, octave and a step from below into the next bar's root.
                const int into = above(next.bass, 28);
                // The fourth step is a semitone below the next bar's bass, unless that would fall
                // under 28, where the line comes from above instead. D going to Bm plays 38, 45,
                // 50 and 34; a bar before Em ends on 29, since Em's bass is 28 itself.
                const int steps[] = {root, above(chord.fifth, root), root + 12,
                                     into - 1 >= 28 ? into - 1 : into + 1};
                // Four steps fill a 4/4 bar, so a walking bass suits only takes in that meter.
                for (int beat = 0; beat < 4; ++beat)
                    note(bass, steps[beat], start + beat, 0.9, 95);
                break;
            }
            case ScoredTake::BassLine::slap: {
                // The last hit lies at 3.5 quarters, so this line also needs a 4/4 bar. Hits above
                // the root are played louder.
                const std::pair<double, int> hits[] = {{0, root},
                                                       {0.75, root},
                                                       {1.5, root + 12},
                                                       {2, root},
                                                       {2.5, root},
                                                       {2.75, root + 12},
                                                       {3.5, above(chord.fifth, root + 1)}};
                for (const auto& [x, pitch] : hits)
                    note(bass, pitch, start + x, 0.2, pitch > root ? 110 : 100);
                break;
            }
        }
        if (!take.drums) continue;
        const bool sevenEight = take.meter.beats == 7;
        // The accents show where the bar starts. In 7/8, note 36 falls on the start of the bar and
        // note 38 on quarters 1 and 2, which groups the eighths 2 + 2 + 3; in 4/4 the two notes
        // alternate on the beats.
        for (double x : sevenEight ? std::vector<double>{0} : std::vector<double>{0, 2})
            note(drums, 36, start + x, 0.2, 110);
        for (double x : sevenEight ? std::vector<double>{1, 2} : std::vector<double>{1, 3})
            note(drums, 38, start + x, 0.2, 100);
        for (double x : eighths)
            note(drums, take.swing ? 51 : 42, start + swung(take, x), 0.1, 65);
    }
    std::vector<MIDIFile::Track> tracks{chords};
    // A part the take does not have gets no track at all, rather than an empty one.
    if (take.bass != ScoredTake::BassLine::none) tracks.push_back(bass);
    if (take.drums) tracks.push_back(drums);
    const auto bytes = MIDIFile(960, QuarterTempo(take.bpm), take.meter, tracks).encoded();
    return std::string(bytes.begin(), bytes.end());
}

// Renders are kept in the build folder by the contents of their MIDI file.
fs::path rendered(const ScoredTake& take) {
    const std::string midi = midiOf(take);
    const fs::path folder = fs::path(CADRILLO_TEST_FIXTURES_DIR) / "scored-takes";
    fs::create_directories(folder);
    // A changed take has other MIDI bytes and so normally another file name, which keeps an old
    // render from being scored against new chords. Should std::hash give other values in another
    // build, that only costs a new render.
    const auto wav =
        folder / (take.name + "-" + std::to_string(std::hash<std::string>{}(midi)) + ".wav");
    if (!fs::exists(wav)) testsupport::renderWithFluidSynth(midi, wav);
    return wav;
}

// Band takes of the kinds a follow meets: triads over a bass that walks, a rock band, a
// guitar alone, slap bass, swing, 7/8 and slash chords.
std::vector<ScoredTake> scoredTakes() {
    using C = ScoredTake::Comp;
    using B = ScoredTake::BassLine;
    std::vector<ScoredTake> out;
    // The reference points into the vector, and the next push_back may move its elements. Each
    // take is therefore finished before the next one is added.
    auto take = [&](std::string name, TimeSignature meter, double bpm,
                    std::vector<std::string> chords) -> ScoredTake& {
        ScoredTake t;
        t.name = std::move(name);
        t.meter = meter;
        t.bpm = bpm;
        t.chords = std::move(chords);
        out.push_back(std::move(t));
        return out.back();
    };
    take("walking-bass", {4, 4}, 112, {"D", "Bm", "G", "A", "Em", "A"}).bass = B::walking;
    {
        auto& t = take("rock-band", {4, 4}, 132, {"A", "F#m", "D", "E", "C#m", "E"});
        t.chordProgram = 29;
        t.comp = C::strum;
        t.bassProgram = 34;
    }
    {
        auto& t = take("solo-guitar", {4, 4}, 90, {"Am", "F", "C", "G", "Dm", "E"});
        t.chordProgram = 25;
        t.comp = C::arpeggio;
        t.bass = B::none;
        t.drums = false;
    }
    {
        auto& t = take("slap-bass", {4, 4}, 104, {"Em", "G", "D", "A", "C", "B"});
        t.chordProgram = 4;
        t.stabs = {0, 1.5, 2.5};
        t.bassProgram = 36;
        t.bass = B::slap;
    }
    {
        auto& t = take("swing", {4, 4}, 150, {"F", "Dm", "Gm", "C", "Am", "C"});
        t.stabs = {0, 1.5, 3};
        t.bassProgram = 32;
        t.bass = B::walking;
        t.swing = true;
    }
    {
        auto& t = take("seven-eight", {7, 8}, 100, {"Em", "C", "G", "D", "Am", "Em"});
        t.chordProgram = 27;
        t.stabs = {0, 1, 2};
    }
    take("slash-chords", {4, 4}, 100, {"C", "G/B", "Am", "C/G", "F/A", "C/E"});
    return out;
}

// How each followed timeline is scored, in mir_eval's words: its labels from the chord
// names the follow gives.
constexpr const char* scoring = R"(import sys, re, warnings
import mir_eval
import numpy as np
warnings.simplefilter('ignore')
NOTES = {'C': 0, 'D': 2, 'E': 4, 'F': 5, 'G': 7, 'A': 9, 'B': 11}
KINDS = {'': 'maj', 'm': 'min', '7': '7', 'maj7': 'maj7', 'm7': 'min7', 'sus2': 'sus2',
         'sus4': 'sus4', 'dim': 'dim', 'aug': 'aug', 'm7b5': 'hdim7', '6': 'maj6', 'm6': 'min6'}
DEGREES = ['1', 'b2', '2', 'b3', '3', '4', 'b5', '5', 'b6', '6', 'b7', '7']
def pc(s):
    return (NOTES[s[0]] + sum(1 if a == '#' else -1 for a in s[1:])) % 12
def label(name):
    m = re.match(r'([A-G][#b]?)([^/]*)(?:/([A-G][#b]?))?$', name)
    if not m or m.group(2) not in KINDS:
        return 'N'
    out = m.group(1) + ':' + KINDS[m.group(2)]
    if m.group(3):
        out += '/' + DEGREES[(pc(m.group(3)) - pc(m.group(1))) % 12]
    return out
def read(path):
    spans = [line.split() for line in open(path) if line.strip()]
    return ([[float(a), float(b)] for a, b, _ in spans], [label(c) for _, _, c in spans])
for line in open(sys.argv[1]):
    ref, est = line.split()
    ri, rl = read(ref)
    ei, el = read(est)
    ri = np.array(ri)
    if not ei:
        ei, el = [[ri.min(), ri.max()]], ['N']
    ei, el = mir_eval.util.adjust_intervals(np.array(ei), el, ri.min(), ri.max(),
                                           mir_eval.chord.NO_CHORD, mir_eval.chord.NO_CHORD)
    ints, r, e = mir_eval.util.merge_labeled_intervals(ri, rl, ei, el)
    d = mir_eval.util.intervals_to_durations(ints)
    print(mir_eval.chord.weighted_accuracy(mir_eval.chord.majmin(r, e), d),
          mir_eval.chord.weighted_accuracy(mir_eval.chord.majmin_inv(r, e), d))
)";

// Both are shares of the time, from 0 to 1; the test multiplies them by 100 only for printing.
struct Scores {
    double majmin = 0, inversions = 0;
};

// mir_eval's duration-weighted major/minor accuracy, without and with the bass, for each
// (truth, followed) pair of lab files.
std::vector<Scores> mirEvalChords(const std::vector<std::pair<fs::path, fs::path>>& pairs,
                                  const fs::path& folder) {
    // One run of the script scores all the pairs and prints one line for each, in the order given.
    // The script splits its lines at white space, so the paths must contain none.
    writeFile(folder / "chords.py", scoring);
    std::string list;
    for (const auto& [truth, followed] : pairs)
        list += truth.string() + " " + followed.string() + "\n";
    writeFile(folder / "pairs.txt", list);
    std::istringstream lines(mustRun("/usr/bin/python3 " + quoted(folder / "chords.py") + " " +
                                     quoted(folder / "pairs.txt")));
    std::vector<Scores> out;
    // Reading ends at the first line that does not hold two numbers, so fewer scores than pairs
    // can come back; the caller compares the counts.
    for (Scores s; lines >> s.majmin >> s.inversions;)
        out.push_back(s);
    return out;
}

// No spans give an empty file, which the script scores as one stretch without a chord instead of
// failing.
std::string labText(const std::vector<ChordSpan>& spans) {
    std::string out;
    for (const auto& s : spans)
        out += fmt::format("{:.3f} {:.3f} {}\n", s.start.value(), s.end.value(), s.chord);
    return out;
}

// Each chord fills exactly its own bar. At 150 a minute a 4/4 bar lasts 1.6 seconds, so the swing
// take begins with F from 0.000 to 1.600 and Dm from 1.600 to 3.200.
std::string truthText(const ScoredTake& take) {
    std::string out;
    for (std::size_t b = 0; b < take.chords.size(); ++b)
        out += fmt::format("{:.3f} {:.3f} {}\n", take.barSeconds() * static_cast<double>(b),
                           take.barSeconds() * static_cast<double>(b + 1), take.chords[b]);
    return out;
}

// The share of the written bars' time on which the follow names a chord with a tone the
// triads lack.
double addedToneShare(const std::vector<ChordSpan>& spans, const ScoredTake& take) {
    double added = 0;
    for (const auto& s : spans) {
        // The bass after the slash is cut off first, so only the chord itself is judged; a name
        // without a slash is kept whole. "Am7" then counts as an added tone and "G/B" does not.
        const std::string quality = s.chord.substr(0, s.chord.find('/'));
        if (quality.find_first_of("79") == std::string::npos &&
            quality.find("sus") == std::string::npos)
            continue;
        // Only time within the written bars counts, as the audio may ring on after them. With 12
        // seconds written, a span from 11 to 14 adds 1 second, and one that starts after 12 adds
        // nothing.
        added += std::max(0.0, std::min(s.end.value(), take.seconds()) - s.start.value());
    }
    return added / take.seconds();
}

// Bar one lies within 70 ms of a true bar start.
bool barOneRight(const std::optional<BeatMap>& map, const ScoredTake& take) {
    if (!map || map->times.empty()) return false;
    // barOne is an index into the beat times, so the empty list has to be ruled out before this
    // line.
    const double at = map->times[static_cast<std::size_t>(map->barOne)].value();
    // The start of any written bar will do, not just the first. At 112 a minute the second bar
    // starts at 2.143 seconds, so 2.20 is right and 2.25 is not.
    for (std::size_t b = 0; b < take.chords.size(); ++b)
        if (std::fabs(at - take.barSeconds() * static_cast<double>(b)) <= 0.07) return true;
    return false;
}

// One take of the set a test: the takes run side by side, each in a few minutes under the
// sanitizers, where the whole set in one would outlast a test's time.
class FollowScoredSet : public testsupport::FollowSplitTest,
                        public testing::WithParamInterface<std::size_t> {
  protected:
    void SetUp() override {
        // The base goes first, so nothing it sets up can replace the beat finder chosen below.
        FollowSplitTest::SetUp();
        // The application's own beat finder.
        takes->beats().searchBeats = nullptr;
    }

    // Runs one follow to its end, with the beat work that comes after it. The take is read from
    // the library again because the caller's copy does not hold the new chords; a follow without a
    // timeline gives an empty list.
    std::vector<ChordSpan> followed(const Take& take, bool split) {
        following->follow(stored(take.id), song(), split);
        runFollow();
        settleBeats();
        EXPECT_EQ(following->followMessage(), std::nullopt);
        return stored(take.id).chordTimeline.value_or(std::vector<ChordSpan>{});
    }
};

TEST_P(FollowScoredSet, ASplitFollowsNoWorseThanTheWholeTake) {
    const ScoredTake scored = scoredTakes().at(GetParam());
    const fs::path audio = rendered(scored);
    // The set drops repeated chords, so a take that plays A in two bars lists it once.
    std::string shapes;
    for (const auto& name : std::set<std::string>(scored.chords.begin(), scored.chords.end()))
        shapes += "- " + name + "\n";
    Take copies[2];
    // The same audio is stored as two takes, so that each way of following keeps its own beats and
    // chords. The flag doubles as the index: 0 is followed whole, 1 is split.
    for (const bool split : {false, true}) {
        const std::string file = scored.name + (split ? "-split.wav" : "-whole.wav");
        copies[split] = add(file, [&](Take& t) { t.timeSignature = scored.meter; });
        // The rendered audio has to be in place under the take's file name before the beat search
        // below reads it.
        fs::copy_file(audio, song().takesFolder() / file, fs::copy_options::overwrite_existing);
        awaitWithTime(takes->beats().findBeats(copies[split], song(), false, true));
    }
    // This is taken after the beat search and before any follow, as the state that the split must
    // not make worse.
    const bool barOneBefore = barOneRight(stored(copies[true].id).beats, scored);
    std::vector<ChordSpan> spans[2][2];  // [shapes][split]
    // Both takes are followed without the song's chord shapes first and then with them. Each
    // follow is read from the same stored take, so the spans are put aside before the next run.
    for (const bool withShapes : {false, true}) {
        writeSongText(LibraryLayout::chordShapesFileName, withShapes ? shapes : "");
        for (const bool split : {false, true})
            spans[withShapes][split] = followed(copies[split], split);
    }
    const bool barOneAfter = barOneRight(stored(copies[true].id).beats, scored);

    const fs::path truth = dir / (scored.name + ".truth.lab");
    writeFile(truth, truthText(scored));
    std::vector<std::pair<fs::path, fs::path>> pairs;
    // The order of these loops fixes the order of the scores: whole and split without shapes, then
    // whole and split with them. at() relies on it, so at(1, 0) is the third score.
    for (int withShapes = 0; withShapes < 2; ++withShapes)
        for (int split = 0; split < 2; ++split) {
            const fs::path lab = dir / fmt::format("{}.{}{}.lab", scored.name, withShapes, split);
            writeFile(lab, labText(spans[withShapes][split]));
            pairs.emplace_back(truth, lab);
        }
    const auto scores = mirEvalChords(pairs, dir.path());
    // This must stop the test, because at() would otherwise read past the end of a short list.
    ASSERT_EQ(scores.size(), pairs.size());
    auto at = [&](int withShapes, int split) { return scores[withShapes * 2 + split]; };
    // Added tones are compared only for the runs without shapes.
    const double addedWhole = addedToneShare(spans[0][0], scored);
    const double addedSplit = addedToneShare(spans[0][1], scored);

    std::printf(
        "%-14s chords right (bass counted): no shapes whole %5.1f (%5.1f), split %5.1f "
        "(%5.1f); with shapes whole %5.1f (%5.1f), split %5.1f (%5.1f); added tones "
        "whole %4.1f, split %4.1f; bar one before the split %s, after %s\n",
        scored.name.c_str(), 100 * at(0, 0).majmin, 100 * at(0, 0).inversions,
        100 * at(0, 1).majmin, 100 * at(0, 1).inversions, 100 * at(1, 0).majmin,
        100 * at(1, 0).inversions, 100 * at(1, 1).majmin, 100 * at(1, 1).inversions,
        100 * addedWhole, 100 * addedSplit, barOneBefore ? "right" : "wrong",
        barOneAfter ? "right" : "wrong");

    for (int withShapes = 0; withShapes < 2; ++withShapes) {
        const char* how = withShapes ? " with shapes: " : ": ";
        // The margin lets two equal scores pass when they differ by rounding alone.
        EXPECT_GE(at(withShapes, 1).majmin + 1e-9, at(withShapes, 0).majmin)
            << how << testsupport::spansText(spans[withShapes][1]);
        EXPECT_GE(at(withShapes, 1).inversions + 1e-9, at(withShapes, 0).inversions)
            << how << testsupport::spansText(spans[withShapes][1]);
        // Being no worse than the whole take is not enough: the split must also name the right
        // chord for 90 percent of the time.
        EXPECT_GE(at(withShapes, 1).majmin, 0.9)
            << how << testsupport::spansText(spans[withShapes][1]);
    }
    EXPECT_LE(addedSplit, addedWhole + 1e-9);
    // After a split the Bass stem names most slash chords' bass without the song's shapes
    // (the whole take names none of them).
    if (std::any_of(scored.chords.begin(), scored.chords.end(),
                    [](const std::string& c) { return c.find('/') != std::string::npos; })) {
        EXPECT_GE(at(0, 1).inversions, 0.8) << testsupport::spansText(spans[0][1]);
    }
    // If the first beat search already missed the bar start, nothing is asked of the split here.
    if (barOneBefore) {
        EXPECT_TRUE(barOneAfter) << "the split moved bar one";
    }
}

// Each index into the list becomes one test, 0 to 6 for the seven takes, so a take added to the
// list gets its test without a change here.
INSTANTIATE_TEST_SUITE_P(Takes, FollowScoredSet,
                         testing::Range<std::size_t>(0, scoredTakes().size()),
                         [](const testing::TestParamInfo<std::size_t>& info) {
                             std::string name = scoredTakes().at(info.param).name;
                             // GoogleTest allows only letters, digits and underscores in these
                             // names, so "walking-bass" becomes "walkingbass". Names must still
                             // differ from each other once the hyphens are gone.
                             std::erase(name, '-');
                             return name;
                         });

}  // namespace
}  // namespace cadrillo
