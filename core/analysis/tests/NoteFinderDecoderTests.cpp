#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "core/analysis/NoteFinderDecoder.h"
#include "core/analysis/NoteFinderResult.h"

using namespace cadrillo;
namespace D = NoteFinderDecoder;

namespace {

// Activations of n frames, all silent, filled in by the test.
struct Frames {
    explicit Frames(std::int64_t n) : n(n), notes(std::size_t(n * 88), 0.0f), onsets(notes) {}
    float& note(std::int64_t t, std::int64_t key) { return notes[std::size_t(t * 88 + key)]; }
    float& onset(std::int64_t t, std::int64_t key) { return onsets[std::size_t(t * 88 + key)]; }
    // A held note with an onset peak at its first frame.
    void struck(std::int64_t key, std::int64_t from, std::int64_t to, float level = 0.8f) {
        for (auto t = from; t < to; ++t)
            note(t, key) = level;
        onset(from, key) = 0.9f;
    }
    std::vector<FoundNote> decode(const NoteFinderSettings& s = {}) const {
        return D::decode(notes, onsets, n, s);
    }
    std::int64_t n;
    std::vector<float> notes, onsets;
};

FoundNote note(std::int64_t start, std::int64_t end, std::int64_t pitch, float amplitude) {
    return {start, end, pitch, amplitude, std::nullopt, Seconds(0)};
}

}  // namespace

TEST(NoteFinderDecoder, AStruckNoteIsFollowedUntilItsEnergyStaysLow) {
    Frames f(60);
    f.struck(39, 10, 30, 0.8f);  // MIDI 60
    const auto notes = f.decode();
    ASSERT_EQ(notes.size(), 1u);
    EXPECT_EQ(notes[0], note(10, 30, 60, 0.8f));
}

TEST(NoteFinderDecoder, NotesMustBeLongerThanTheLeastLength) {
    struct Case {
        NoteSource source;
        std::int64_t frames;
        bool kept;
    };
    for (auto c : {Case{NoteSource::whole(), 11, false}, Case{NoteSource::whole(), 12, true},
                   Case{NoteSource::ofStem(StemPart::guitar), 8, false},
                   Case{NoteSource::ofStem(StemPart::guitar), 9, true}}) {
        Frames f(60);
        f.struck(39, 10, 10 + c.frames);
        // Onset peaks at 0.9 pass the guitar's threshold of 0.6 as well.
        auto s = NoteFinderSettings::forSource(c.source);
        s.melodia = false;
        EXPECT_EQ(f.decode(s).size(), c.kept ? 1u : 0u) << c.frames;
    }
}

TEST(NoteFinderDecoder, KeyRangesFollowTheSourcesFrequencies) {
    struct Case {
        NoteSource source;
        std::int64_t lowestKept, highestKept;
    };
    for (auto c :
         {Case{NoteSource::ofStem(StemPart::bass), 2, 49},
          Case{NoteSource::ofStem(StemPart::vocals), 16, 67}, Case{NoteSource::whole(), 0, 87}}) {
        for (std::int64_t key :
             {c.lowestKept - 1, c.lowestKept, c.highestKept, c.highestKept + 1}) {
            if (key < 0 || key > 87) continue;
            Frames f(40);
            f.struck(key, 5, 25);
            const bool inside = key >= c.lowestKept && key <= c.highestKept;
            EXPECT_EQ(f.decode(NoteFinderSettings::forSource(c.source)).size(), inside ? 1u : 0u)
                << NoteSource(c.source).text() << " key " << key;
        }
    }
}

TEST(NoteFinderDecoder, SettingsOfEachSource) {
    const auto bass = NoteFinderSettings::forSource(NoteSource::ofStem(StemPart::bass));
    EXPECT_EQ(bass, NoteFinderSettings::withRange(30.0, 500.0));
    EXPECT_EQ(NoteFinderSettings::forSource(NoteSource::ofStem(StemPart::vocals)),
              NoteFinderSettings::withRange(70.0, 1400.0));
    const auto guitar = NoteFinderSettings::forSource(NoteSource::ofStem(StemPart::guitar));
    EXPECT_EQ(guitar.onsetThreshold, 0.6f);
    EXPECT_EQ(guitar.minNoteFrames, 8);
    for (auto s : {NoteSource::whole(), NoteSource::ofStem(StemPart::drums),
                   NoteSource::ofStem(StemPart::piano), NoteSource::ofStem(StemPart::other)})
        EXPECT_EQ(NoteFinderSettings::forSource(s), NoteFinderSettings{});
    EXPECT_NE(std::hash<NoteFinderSettings>{}(bass), std::hash<NoteFinderSettings>{}(guitar));
}

TEST(NoteFinderDecoder, RefusesTooFewFramesAndPeaksAtTheEdges) {
    Frames f(40);
    f.struck(39, 5, 25);
    EXPECT_TRUE(D::decode(f.notes, f.onsets, 0, {}).empty());
    EXPECT_TRUE(D::decode(f.notes, std::vector<float>(10), 40, {}).empty());
    EXPECT_TRUE(D::decode(f.notes, f.onsets, 41, {}).empty());

    // Under three frames no onset peaks exist, but the second pass still runs (its notes
    // there are empty, so only a negative least length lets them through).
    NoteFinderSettings loose;
    loose.minNoteFrames = -1;
    Frames two(2);
    two.note(0, 39) = 0.9f;
    two.note(1, 39) = 0.9f;
    two.onset(0, 39) = 1.0f;
    const auto notes = two.decode(loose);
    ASSERT_FALSE(notes.empty());
    EXPECT_EQ(notes[0].pitch, 60);

    // A peak at the last frame never makes a note.
    Frames last(20);
    last.onset(18, 39) = 0.9f;
    last.onset(19, 39) = 0.95f;
    NoteFinderSettings onlyPeaks = loose;
    onlyPeaks.melodia = false;
    onlyPeaks.inferOnsets = false;
    EXPECT_TRUE(last.decode(onlyPeaks).empty());
}

TEST(NoteFinderDecoder, TheSecondPassFindsNotesWithoutOnsets) {
    Frames f(80);
    for (std::int64_t t = 20; t < 50; ++t)
        f.note(t, 50) = t == 30 ? 0.9f : 0.6f;  // no onset, no rise big enough to infer one
    NoteFinderSettings s;
    s.inferOnsets = false;
    auto notes = f.decode(s);
    ASSERT_EQ(notes.size(), 1u);
    EXPECT_EQ(notes[0].startFrame, 20);
    // The forward walk stops one frame short of the energy's end.
    EXPECT_EQ(notes[0].endFrame, 49);
    EXPECT_EQ(notes[0].pitch, 71);
    s.melodia = false;
    EXPECT_TRUE(f.decode(s).empty());
}

TEST(NoteFinderDecoder, InferredOnsetsScaleRisesToTheStrongestOnset) {
    Frames f(6);
    EXPECT_EQ(D::inferredOnsets(f.onsets, f.notes, 6),
              std::vector<double>(f.onsets.begin(), f.onsets.end()));
    f.onset(1, 0) = 0.5f;
    f.note(3, 0) = 0.4f;  // rises by 0.4 over both frames before
    f.note(4, 1) = 0.2f;
    const auto p = D::inferredOnsets(f.onsets, f.notes, 6);
    EXPECT_DOUBLE_EQ(p[3 * 88], 0.5);
    EXPECT_NEAR(p[4 * 88 + 1], 0.25, 1e-7);
    EXPECT_DOUBLE_EQ(p[1 * 88], 0.5);
    EXPECT_DOUBLE_EQ(p[4 * 88], 0.0);  // a fall is no onset
}

TEST(NoteFinderDecoder, PitchBendsFollowTheContourNearTheNote) {
    const std::int64_t n = 10;
    std::vector<float> contour(std::size_t(n * 264), 0.0f);
    const std::int64_t bin = 3 * (60 - 21);
    for (std::int64_t t = 0; t < n; ++t)
        contour[std::size_t(t * 264 + bin + (t < 5 ? 0 : 3))] = 1.0f;
    auto notes = D::pitchBends(contour, n, {note(2, 8, 60, 1), note(8, 20, 60, 1)}, 25);
    ASSERT_TRUE(notes[0].bends);
    EXPECT_EQ(*notes[0].bends, (std::vector<int>{0, 0, 0, 3, 3, 3}));
    // A note beyond the last frame stops there.
    EXPECT_EQ(*notes[1].bends, (std::vector<int>{3, 3}));
    // Near the lowest key the window is cut at bin 0 and the index still counts from the
    // note's own bin.
    std::vector<float> low(std::size_t(n * 264), 0.0f);
    low[1] = 1.0f;
    auto lowNotes = D::pitchBends(low, 1, {note(0, 1, 21, 1)}, 25);
    EXPECT_EQ(*lowNotes[0].bends, std::vector<int>{1});
}

TEST(NoteFinderResult, OneNoteAtATimeKeepsTheLouderNote) {
    // A quieter note overlapping a louder one in its middle keeps its longer free part.
    auto kept = NoteFinderResult::monophonic({note(0, 40, 50, 0.2f), note(10, 25, 60, 0.9f)}, 11);
    ASSERT_EQ(kept.size(), 2u);
    EXPECT_EQ(kept[0], note(10, 25, 60, 0.9f));
    EXPECT_EQ(kept[1], note(25, 40, 50, 0.2f));
    // Free parts of 11 frames or fewer disappear.
    kept = NoteFinderResult::monophonic({note(0, 30, 50, 0.2f), note(10, 25, 60, 0.9f)}, 11);
    ASSERT_EQ(kept.size(), 1u);
    EXPECT_EQ(kept[0].pitch, 60);
    // So do notes of 11 frames or fewer themselves.
    EXPECT_TRUE(NoteFinderResult::monophonic({note(0, 11, 50, 1)}, 11).empty());
    // Bends are cut with the note.
    auto bent = note(0, 40, 50, 0.3f);
    bent.bends = std::vector<int>(40);
    for (int i = 0; i < 40; ++i)
        (*bent.bends)[std::size_t(i)] = i;
    kept = NoteFinderResult::monophonic({bent, note(0, 15, 60, 0.9f)}, 11);
    ASSERT_EQ(kept.size(), 2u);
    EXPECT_EQ(kept[1].startFrame, 15);
    EXPECT_EQ(kept[1].bends->front(), 15);
    EXPECT_EQ(kept[1].bends->size(), 25u);
}
