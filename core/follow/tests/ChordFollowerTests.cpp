#include <gtest/gtest.h>

#include <cmath>

#include "core/analysis/NoteFinderWindows.h"
#include "core/follow/BassOvertones.h"
#include "core/follow/ChordFollower.h"

namespace cadrillo {
namespace {

// Notes sounding from start to end, struck at start.
struct Played {
    double start = 0, end = 0;
    std::vector<int> notes;  // MIDI
    float level = 0.8f;
};

const std::vector<int> cMajor{48, 52, 55, 60, 64};
const std::vector<int> gMajor{43, 47, 50, 55, 59, 67};
const std::vector<int> aMinor{45, 52, 57, 60, 64};
const std::vector<int> fMajor{41, 48, 53, 57, 60, 65};

// Model frames as the note finder would give them for what was played.
NoteFrames framesOf(const std::vector<Played>& played, double seconds) {
    NoteFrames frames;
    frames.count = NoteFinderWindows::frameCount(static_cast<std::int64_t>(seconds * 22050));
    const auto size = static_cast<std::size_t>(frames.count * NoteFrames::keys);
    frames.notes.assign(size, 0.0f);
    frames.onsets.assign(size, 0.0f);
    for (const auto& p : played) {
        bool struck = false;
        for (std::int64_t n = 0; n < frames.count; ++n) {
            const double t = NoteFinderWindows::time(n).value();
            if (t < p.start || t >= p.end) continue;
            for (int note : p.notes) {
                const auto at = static_cast<std::size_t>(n * NoteFrames::keys + note - 21);
                frames.notes[at] = p.level;
                if (!struck) frames.onsets[at] = 0.9f;
            }
            struck = true;
        }
    }
    return frames;
}

std::vector<Played> progression(const std::vector<std::vector<int>>& chords, double from,
                                double each) {
    std::vector<Played> out;
    for (std::size_t i = 0; i < chords.size(); ++i)
        out.push_back({from + each * static_cast<double>(i),
                       from + each * static_cast<double>(i + 1), chords[i]});
    return out;
}

std::vector<std::string> names(const std::vector<ChordSpan>& spans) {
    std::vector<std::string> out;
    for (const auto& s : spans)
        out.push_back(s.chord);
    return out;
}

double firstOnsetFrameAtOrAfter(double t) {
    std::int64_t n = NoteFinderWindows::frame(Seconds(t));
    while (NoteFinderWindows::time(n).value() < t)
        ++n;
    return NoteFinderWindows::time(n).value();
}

TEST(ChordFollower, FollowsAProgressionOntoItsOnsets) {
    // A second of silence at each end: more than a short run, so it stays silence.
    const auto played = progression({cMajor, gMajor, aMinor, fMajor}, 1.0, 2.0);
    const auto spans = ChordFollower::follow(framesOf(played, 10.0), std::nullopt,
                                             ChordCandidate::standard(), std::nullopt);
    ASSERT_EQ(names(spans), (std::vector<std::string>{"C", "G", "Am", "F"}));
    for (std::size_t i = 0; i < spans.size(); ++i) {
        // Starts move to the frame that carries the onset.
        EXPECT_DOUBLE_EQ(spans[i].start.value(), firstOnsetFrameAtOrAfter(played[i].start)) << i;
        EXPECT_FALSE(spans[i].fixed);
        EXPECT_FALSE(spans[i].shape);
        if (i + 1 < spans.size()) {
            EXPECT_EQ(spans[i].end, spans[i + 1].start);
        }
    }
    // Without a grid the last end stays on the slot grid.
    EXPECT_NEAR(spans.back().end.value(), 9.0, 1e-9);
}

TEST(ChordFollower, SnapsToTheHalfBeatGrid) {
    // Changes played a little off the beat of a 100 bpm take whose bar one is at 1.2 s.
    auto played = progression({cMajor, gMajor, aMinor, fMajor}, 1.23, 2.4);
    played[1].start = played[0].end = 3.59;
    played.back().end = 10.97;
    const BeatGrid grid{Seconds(1.2), Seconds(0.6)};
    const auto spans = ChordFollower::follow(framesOf(played, 12.0), std::nullopt,
                                             ChordCandidate::standard(), grid);
    ASSERT_EQ(names(spans), (std::vector<std::string>{"C", "G", "Am", "F"}));
    const double expected[] = {1.2, 3.6, 6.0, 8.4};
    for (std::size_t i = 0; i < spans.size(); ++i)
        EXPECT_NEAR(spans[i].start.value(), expected[i], 1e-9) << i;
    EXPECT_NEAR(spans.back().end.value(), 11.1, 1e-9);
    EXPECT_EQ(grid.nearestHalfBeat(Seconds(1.5)), Seconds(1.5));
    EXPECT_NEAR(grid.nearestHalfBeat(Seconds(1.35)).value(), 1.5, 1e-12);  // halves away from zero
    EXPECT_NEAR(grid.snap(Seconds(1.34)).value(), 1.2, 1e-12);
    EXPECT_NEAR(grid.snap(Seconds(0.0)).value(), 0.0, 1e-12);
}

TEST(ChordFollower, WeakLeadingEdgesTurnToSilenceExceptAtTheStart) {
    // A fifth of a second of something unlike C before the C: absorbed into the C's run,
    // then trimmed from its start unless the run begins the take.
    const std::vector<int> other{54, 58, 61, 66};
    auto spansFrom = [&](double at) {
        const std::vector<Played> played{{at, at + 0.25, other}, {at + 0.25, at + 3.0, cMajor}};
        return ChordFollower::follow(framesOf(played, at + 4.0), std::nullopt,
                                     ChordCandidate::standard(), std::nullopt);
    };
    auto spans = spansFrom(0.0);
    ASSERT_EQ(names(spans), std::vector<std::string>{"C"});
    EXPECT_EQ(spans[0].start, Seconds(0));
    spans = spansFrom(1.0);
    ASSERT_EQ(names(spans), std::vector<std::string>{"C"});
    EXPECT_GT(spans[0].start, Seconds(1.1));
}

TEST(ChordFollower, BeatGridOfATake) {
    Take take(UUID::random(), "a.wav", "a", distantPast);
    EXPECT_FALSE(BeatGrid::forTake(take));
    take.downbeatOffset = Seconds(0.5);
    EXPECT_FALSE(BeatGrid::forTake(take));  // no tempo
    take.bpm = MeterBPM(0);
    EXPECT_FALSE(BeatGrid::forTake(take));
    take.beats = BeatMap::make({Seconds(0.5), Seconds(1.0), Seconds(1.5)}, 0);
    EXPECT_FALSE(BeatGrid::forTake(take));  // beats alone make no grid
    take.bpm = MeterBPM(120);
    take.latencyOffset = Seconds(0.25);
    EXPECT_EQ(BeatGrid::forTake(take), (BeatGrid{Seconds(0.75), Seconds(0.5)}));
    take.downbeatOffset.reset();
    EXPECT_FALSE(BeatGrid::forTake(take));
}

TEST(ChordFollower, BassFramesDecideBetweenChordsSharingTheirNotes) {
    // A C E G over the whole take: Am7 by the notes alone, C over a C in the bass.
    const std::vector<Played> played{{0.0, 6.0, {45, 48, 52, 55, 57, 60, 64, 67}}};
    const auto frames = framesOf(played, 6.0);
    const auto bass = framesOf({{0.0, 6.0, {36}}}, 6.0);
    const auto candidates = ChordCandidate::fromShapes(ChordShapesDocument::parse("- C\n- Am7\n"));
    EXPECT_EQ(names(ChordFollower::follow(frames, std::nullopt, candidates, std::nullopt)),
              std::vector<std::string>{"Am7"});
    EXPECT_EQ(names(ChordFollower::follow(frames, bass, candidates, std::nullopt)),
              std::vector<std::string>{"C"});
    // Bass frames without their notes change nothing.
    NoteFrames empty = bass;
    empty.notes.resize(10);
    EXPECT_EQ(names(ChordFollower::follow(frames, empty, candidates, std::nullopt)),
              std::vector<std::string>{"Am7"});
}

TEST(ChordFollower, ShortChangesAreFoldedIntoTheirNeighbours) {
    // A 0.5 s G between C and Am is absorbed; the C and Am remain, touching.
    std::vector<Played> played{{0.0, 3.0, cMajor}, {3.0, 3.5, gMajor}, {3.5, 6.5, aMinor}};
    auto spans = ChordFollower::follow(framesOf(played, 6.5), std::nullopt,
                                       ChordCandidate::standard(), std::nullopt);
    ASSERT_EQ(names(spans), (std::vector<std::string>{"C", "Am"}));
    EXPECT_EQ(spans[0].end, spans[1].start);

    // A chord alone between silences stays even when short of 0.75 s.
    played = {{1.0, 1.74, cMajor}};
    spans = ChordFollower::follow(framesOf(played, 3.0), std::nullopt, ChordCandidate::standard(),
                                  std::nullopt);
    ASSERT_EQ(names(spans), std::vector<std::string>{"C"});
    EXPECT_LT((spans[0].end - spans[0].start).value(), 0.75);
}

TEST(ChordFollower, TwoFingeringsOfOneChordMakeOneSpan) {
    const auto candidates = ChordCandidate::fromShapes(
        ChordShapesDocument::parse("- G: 3 2 0 0 0 3\n- G: 3 5 5 4 3 3\n- C: x 3 2 0 1 0\n"));
    ASSERT_EQ(candidates.size(), 3u);
    // Both fingerings in turn, the barre one longer; then C.
    const std::vector<Played> played{{0.0, 1.5, {43, 47, 50, 55, 59, 67}},
                                     {1.5, 4.0, {43, 50, 55, 59, 62, 67}},
                                     {4.0, 6.0, {48, 52, 55, 60, 64}}};
    const auto spans =
        ChordFollower::follow(framesOf(played, 6.0), std::nullopt, candidates, std::nullopt);
    ASSERT_EQ(names(spans), (std::vector<std::string>{"G", "C"}));
    EXPECT_EQ(spans[0].shape, "3 5 5 4 3 3");
    EXPECT_EQ(spans[1].shape, "x 3 2 0 1 0");
}

TEST(ChordFollower, RefusesAndFindsNothing) {
    const auto standard = ChordCandidate::standard();
    const auto frames = framesOf(progression({cMajor}, 0, 2), 2.0);
    EXPECT_TRUE(ChordFollower::follow(frames, std::nullopt, {}, std::nullopt).empty());
    EXPECT_TRUE(ChordFollower::follow(NoteFrames{}, std::nullopt, standard, std::nullopt).empty());
    NoteFrames shortNotes = frames;
    shortNotes.notes.pop_back();
    EXPECT_TRUE(ChordFollower::follow(shortNotes, std::nullopt, standard, std::nullopt).empty());
    EXPECT_EQ(ChordFollower::fit(shortNotes, std::nullopt, standard), 0.0f);
    EXPECT_EQ(ChordFollower::fit(frames, std::nullopt, {}), 0.0f);

    // Silence: every slot silent, no chord wins everywhere.
    const auto silence = framesOf({}, 3.0);
    EXPECT_TRUE(ChordFollower::follow(silence, std::nullopt, standard, std::nullopt).empty());
    EXPECT_EQ(ChordFollower::fit(silence, std::nullopt, standard), 0.0f);
    const auto scored = ChordFollower::slotScores(silence, std::nullopt, standard);
    for (std::size_t s = 0; s < scored.slotCount(); ++s) {
        EXPECT_EQ(scored.row(s).back(), 1.0f);
        EXPECT_EQ(*std::max_element(scored.row(s).begin(), scored.row(s).end() - 1), 0.0f);
    }

    // One frame gives one slot: a chord there lasts 0.05 s and is dropped.
    NoteFrames one = frames;
    one.count = 1;
    EXPECT_EQ(ChordFollower::slotScores(one, std::nullopt, standard).slotCount(), 1u);
    EXPECT_TRUE(ChordFollower::follow(one, std::nullopt, standard, std::nullopt).empty());
}

// The note model leaves a floor of about 0.1 on every key: over it, chords named without a
// shape must still be told apart by their tones, a triad from the seventh chords holding
// it, a seventh chord from its triad, and chords of the same tones by the lowest note.
TEST(ChordFollower, StandardChordsCompeteFairlyOnTheModelsFloor) {
    const std::vector<int> g7{43, 50, 59, 62, 65, 67};
    const std::vector<int> am7{45, 52, 55, 60, 64};
    const std::vector<int> esus4{40, 47, 57, 64, 69};
    const std::vector<int> asus2{45, 52, 59, 64, 69};
    const std::vector<int> fmaj7{41, 48, 57, 64, 72};
    auto frames =
        framesOf(progression({cMajor, g7, am7, esus4, asus2, aMinor, fmaj7}, 1.0, 2.0), 16.0);
    for (std::int64_t n = 0; n < frames.count; ++n)
        for (std::size_t k = 0; k < NoteFrames::keys; ++k) {
            float& v = frames.notes[static_cast<std::size_t>(n) * NoteFrames::keys + k];
            v = std::max(v, 0.1f);
        }
    const auto spans =
        ChordFollower::follow(frames, std::nullopt, ChordCandidate::standard(), std::nullopt);
    EXPECT_EQ(names(spans),
              (std::vector<std::string>{"C", "G7", "Am7", "Esus4", "Asus2", "Am", "Fmaj7"}));
}

// The note model hears a piano's inner voices more softly than its outer ones: a chord tone
// at under a third of the others is still the chord's, where a faint stray tone is not.
TEST(ChordFollower, ASoftChordToneCountsAndAFaintStrayToneDoesNot) {
    struct Case {
        const char* what;
        std::vector<int> loud;
        int soft;
        float softLevel;
        const char* heard;
    };
    const std::vector<int> gTriad{43, 50, 59, 62, 67};
    const std::vector<int> cTriad{48, 55, 60, 64, 67};
    const std::vector<Case> cases{
        {"a soft seventh", gTriad, 65, 0.25f, "G7"},
        {"a soft major seventh", cTriad, 71, 0.25f, "Cmaj7"},
        {"a soft minor third", {45, 52, 57, 64, 69}, 60, 0.25f, "Am"},
        {"a faint stray seventh", gTriad, 65, 0.05f, "G"},
        {"a faint stray sixth", cTriad, 69, 0.05f, "C"},
    };
    for (const auto& c : cases) {
        const auto frames = framesOf({{1.0, 3.0, c.loud}, {1.0, 3.0, {c.soft}, c.softLevel}}, 4.0);
        const auto spans =
            ChordFollower::follow(frames, std::nullopt, ChordCandidate::standard(), std::nullopt);
        EXPECT_EQ(names(spans), std::vector<std::string>{c.heard}) << c.what;
    }
}

TEST(ChordFollower, FitMeasuresHowWellTheCandidatesExplainTheFrames) {
    const auto frames = framesOf(progression({cMajor, gMajor}, 0.5, 2.0), 5.0);
    const float fit = ChordFollower::fit(frames, std::nullopt, ChordCandidate::standard());
    EXPECT_GT(fit, 0.7f);
    EXPECT_LE(fit, 1.0f);
    // Candidates that explain the notes badly fit worse.
    const auto poor = ChordCandidate::fromShapes(ChordShapesDocument::parse("- C#\n- F#\n"));
    EXPECT_LT(ChordFollower::fit(frames, std::nullopt, poor), fit - 0.3f);
}

TEST(ChordFollower, SlotScoreDetails) {
    // A quarter of the take quiet at exactly a tenth of the median energy: still sounding.
    std::vector<Played> played{{0.0, 2.0, {60}, 0.5f}, {2.0, 8.0, {60, 64}, 0.5f}};
    NoteFrames frames = framesOf(played, 8.0);
    for (std::int64_t n = 0; n < frames.count; ++n)
        if (NoteFinderWindows::time(n).value() >= 2.0)
            frames.notes[static_cast<std::size_t>(n * 88 + 60 - 21)] = 1.5f;
    const auto standard = ChordCandidate::standard();
    auto scored = ChordFollower::slotScores(frames, std::nullopt, standard);
    EXPECT_EQ(scored.row(5).back(), 0.35f);  // energy 0.25 against a median of 2.5

    // Keys above every candidate's highest key count in the energy but score nothing.
    frames = framesOf({{0.0, 3.0, {100}}}, 3.0);
    scored = ChordFollower::slotScores(frames, std::nullopt, standard);
    EXPECT_EQ(scored.row(20).back(), 0.35f);
    EXPECT_EQ(*std::max_element(scored.row(20).begin(), scored.row(20).end() - 1), 0.0f);
    EXPECT_EQ(scored.means[20 * 88 + 100 - 21], 0.0f);

    // Onsets that do not cover every frame give no onset strength.
    frames = framesOf(progression({cMajor}, 0.5, 2.0), 3.0);
    auto withOnsets = ChordFollower::slotScores(frames, std::nullopt, standard);
    EXPECT_GT(*std::max_element(withOnsets.onsetStrengths.begin(), withOnsets.onsetStrengths.end()),
              3.0f);
    frames.onsets.pop_back();
    withOnsets = ChordFollower::slotScores(frames, std::nullopt, standard);
    EXPECT_EQ(*std::max_element(withOnsets.onsetStrengths.begin(), withOnsets.onsetStrengths.end()),
              0.0f);
}

TEST(ChordFollower, BassBonusGoesToRootAndSlashBass) {
    const auto candidates =
        ChordCandidate::fromShapes(ChordShapesDocument::parse("- C/G\n- Odd: x 3 2 0 1 0\n"));
    ASSERT_EQ(candidates.size(), 2u);
    // No G an octave or two above the bass: its overtones leave the chord alone.
    const auto frames = framesOf({{0.0, 4.0, {48, 52, 60, 64, 67}}}, 4.0);
    // The bass plays G for the first two seconds only.
    const auto bass = framesOf({{0.0, 2.0, {31}}}, 2.0);
    const auto plain = ChordFollower::slotScores(frames, std::nullopt, candidates);
    const auto withBass = ChordFollower::slotScores(frames, bass, candidates);
    // G alone in the bass: chroma 1 on G, so C/G gains 0.5; the unparsable name nothing.
    EXPECT_NEAR(withBass.row(10)[0] - plain.row(10)[0], 0.5, 1e-5);
    EXPECT_NEAR(withBass.row(10)[1] - plain.row(10)[1], 0.0, 1e-6);
    // Beyond the bass frames' reach there is no bonus.
    EXPECT_NEAR(withBass.row(70)[0] - plain.row(70)[0], 0.0, 1e-6);
}

TEST(ChordFollower, BassOvertonesAreLowered) {
    NoteFrames frames = framesOf({{0.0, 1.0, {48, 60, 61}}}, 1.0);
    const NoteFrames bass = framesOf({{0.0, 0.5, {36}, 0.5f}}, 1.0);
    const auto cleaned = removingBassOvertones(frames, bass);
    auto at = [&](const NoteFrames& f, std::int64_t n, int note) {
        return f.notes[static_cast<std::size_t>(n * 88 + note - 21)];
    };
    EXPECT_FLOAT_EQ(at(cleaned, 10, 48), 0.5f);  // an octave up: lowered by at most 0.3
    EXPECT_FLOAT_EQ(at(cleaned, 10, 60), 0.5f);  // two octaves up
    EXPECT_FLOAT_EQ(at(cleaned, 10, 61), 0.8f);
    EXPECT_FLOAT_EQ(at(cleaned, 70, 48), 0.8f);  // the bass has stopped
    NoteFrames unusable = bass;
    unusable.notes.clear();
    EXPECT_EQ(removingBassOvertones(frames, unusable), frames);
}

TEST(ChordFollower, AbsorbsShortRunsIntoTheBetterNeighbour) {
    const std::vector<std::string> stateNames{"C", "G", "Am", ""};
    auto path = [](std::initializer_list<std::pair<std::int32_t, int>> runs) {
        std::vector<std::int32_t> p;
        for (auto [state, length] : runs)
            p.insert(p.end(), static_cast<std::size_t>(length), state);
        return p;
    };
    const auto before = path({{0, 20}, {1, 10}, {2, 20}});
    std::vector<float> scores(before.size() * 4, 0.0f);
    // Equal scores: the earlier neighbour wins.
    EXPECT_EQ(ChordFollower::absorbShortRuns(before, stateNames, scores), path({{0, 30}, {2, 20}}));
    // The later neighbour wins when it scores strictly better over the run.
    for (std::size_t s = 20; s < 30; ++s)
        scores[s * 4 + 2] = 0.1f;
    EXPECT_EQ(ChordFollower::absorbShortRuns(before, stateNames, scores), path({{0, 20}, {2, 30}}));
    // The shortest run goes first; a run of 15 slots stays.
    EXPECT_EQ(ChordFollower::absorbShortRuns(path({{0, 15}, {1, 3}, {3, 15}}), stateNames,
                                             std::vector<float>(33 * 4, 0.0f)),
              path({{0, 18}, {3, 15}}));
    EXPECT_EQ(ChordFollower::absorbShortRuns(path({{0, 5}}), stateNames, std::vector<float>(20)),
              path({{0, 5}}));
}

TEST(ChordFollower, ViterbiPaysForChanges) {
    // Two states and no chord; state 1 is slightly better for one slot only.
    const std::size_t states = 3;
    std::vector<float> scores;
    for (int s = 0; s < 6; ++s) {
        const bool blip = s == 3;
        scores.insert(scores.end(), {blip ? 0.5f : 1.0f, blip ? 1.0f : 0.5f, 0.35f});
    }
    const std::vector<float> similarity(states * states, 0.0f);
    EXPECT_EQ(ChordFollower::viterbi(scores, states, similarity),
              (std::vector<std::int32_t>{0, 0, 0, 0, 0, 0}));
    EXPECT_EQ(
        ChordFollower::pitchClassVector(ChordCandidate::standard()[0].keyTemplate),
        (std::array<float, 12>{0.57735026f, 0, 0, 0, 0.57735026f, 0, 0, 0.57735026f, 0, 0, 0, 0}));
}

TEST(ChordFollower, SnapsToTheStrongestNearbyOnset) {
    std::vector<float> strengths(200, 0.0f);
    strengths[50] = 0.31f;
    strengths[52] = 0.9f;
    strengths[70] = 5.0f;  // too far
    const double t50 = NoteFinderWindows::time(50).value();
    EXPECT_EQ(ChordFollower::snapToOnset(Seconds(t50 + 0.01), strengths),
              NoteFinderWindows::time(52));
    strengths[52] = 0.2f;
    EXPECT_EQ(ChordFollower::snapToOnset(Seconds(t50 + 0.01), strengths),
              NoteFinderWindows::time(50));
    strengths[50] = 0.3f;  // not above 0.3
    EXPECT_EQ(ChordFollower::snapToOnset(Seconds(t50 + 0.01), strengths), Seconds(t50 + 0.01));
}

// A bass line under followed chords names the slash bass only among each chord's own
// tones, and only where it holds one tone under most of the chord.
TEST(ChordFollower, TheBassUnderAChordChoosesItsSlashAmongItsTones) {
    struct Case {
        const char* what;
        std::string chord;
        bool shaped;
        std::vector<Played> bass;  // within 0...2 s
        std::string named;
    };
    auto held = [](std::vector<int> notes) { return std::vector<Played>{{0, 2, notes}}; };
    const Case cases[] = {
        {"the third held", "C", false, held({40}), "C/E"},
        {"the third of a minor chord", "Am", false, held({36}), "Am/C"},
        {"the fifth an octave up too", "G", false, held({38, 50}), "G/D"},
        {"the root held", "G", false, held({43}), "G"},
        {"a tone the chord lacks", "C", false, held({38}), "C"},
        {"a walking line on the root",
         "D",
         false,
         {{0, 0.5, {38}}, {0.5, 1, {45}}, {1, 1.5, {50}}, {1.5, 2, {42}}},
         "D"},
        {"a chord from the song's shapes", "C", true, held({40}), "C"},
        {"a slash already named", "C/G", false, held({40}), "C/G"},
        {"nothing under it", "C", false, {}, "C"},
    };
    for (const auto& c : cases) {
        ChordSpan span{Seconds(0), Seconds(2), c.chord, std::nullopt, false};
        if (c.shaped) span.shape = "x32010";
        const auto named = ChordFollower::withHeldBass({span}, framesOf(c.bass, 3));
        ASSERT_EQ(named.size(), 1u) << c.what;
        EXPECT_EQ(named[0].chord, c.named) << c.what;
        EXPECT_EQ(named[0].start, span.start) << c.what;
        EXPECT_EQ(named[0].end, span.end) << c.what;
    }
}

}  // namespace
}  // namespace cadrillo
