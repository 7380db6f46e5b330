#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>
#include <unordered_set>

#include "core/theory/ChordNamer.h"
#include "core/theory/ShapeGuesser.h"
#include "core/theory/tests/FretHand.h"

using namespace cadrillo;

namespace {

const Tuning dropD{{38, 45, 50, 55, 59, 64}};
const Tuning bass{{28, 33, 38, 43}};

ChordShape shape(std::string_view text) {
    return *ChordShape::parse(text);
}

ChordSymbol chord(std::string_view name) {
    return *ChordSymbol::parse(name);
}

// The search as first described: every combination of muted, open, f .. f+3 on every string for
// each window start f from 1 to 9, kept when playable. Only small tunings are affordable.
std::unordered_set<ChordShape> referenceCandidates(const ChordSymbol& c, const Tuning& tuning,
                                                   int capo, bool chordTonesOnly) {
    const auto tones = c.pitchClasses();
    const auto required = ShapeGuesser::requiredTones(c);
    const auto lowest = ShapeGuesser::lowestTone(c);
    const std::size_t n = tuning.notes.size();
    std::unordered_set<ChordShape> out;
    for (int f = 1; f <= 9; ++f) {
        // A choice outside the chord's tones is cut at the string where it occurs.
        std::vector<std::vector<std::optional<int>>> options(n);
        for (std::size_t i = 0; i < n; ++i)
            for (std::optional<int> o :
                 {std::optional<int>(), std::optional<int>(0), std::optional<int>(f),
                  std::optional<int>(f + 1), std::optional<int>(f + 2), std::optional<int>(f + 3)})
                if (!chordTonesOnly || !o ||
                    tones.count(PitchClass(tuning.notes[i] + capo + *o).value()))
                    options[i].push_back(o);
        std::vector<std::size_t> index(n, 0);
        for (;;) {
            ChordShape s;
            for (std::size_t i = 0; i < n; ++i)
                s.frets.push_back(options[i][index[i]]);
            if (ShapeGuesser::isPlayable(s, tuning, capo, lowest, required)) out.insert(s);
            std::size_t i = 0;
            while (i < n && ++index[i] == options[i].size())
                index[i++] = 0;
            if (i == n) break;
        }
    }
    return out;
}

std::vector<float> energiesOf(const std::vector<std::pair<int, float>>& notes) {
    std::vector<float> e(88, 0.0f);
    for (auto [note, value] : notes)
        e[static_cast<std::size_t>(note - 21)] = value;
    return e;
}

double referenceScore(const ChordShape& s, const Tuning& tuning, int capo,
                      const std::vector<float>& e) {
    std::set<int> notes;
    for (int n : s.pitches(tuning, capo))
        if (n >= 21 && n <= 108) notes.insert(n);
    double sum = 0, squares = 0;
    for (int n : notes)
        sum += e[static_cast<std::size_t>(n - 21)];
    for (float v : e)
        squares += static_cast<double>(v) * v;
    return sum / (std::sqrt(squares) *
                  std::sqrt(std::max<double>(1, static_cast<double>(notes.size())))) -
           0.01 * ShapeGuesser::cost(s);
}

// What every shape proposed without heard notes must be: one per string, within the twelve
// frets searched, held by one hand (at most four fingers, no barre across an open string),
// sounding only the chord's tones, its required tones, and its bass lowest.
void expectSoundShape(const ChordSymbol& c, const Tuning& tuning, int capo,
                      const ChordShape& guessed, const std::string& where) {
    ASSERT_EQ(guessed.frets.size(), tuning.notes.size()) << where;
    for (const auto& fret : guessed.frets)
        EXPECT_LE(fret.value_or(0), 12) << where;
    const auto hand = testsupport::fretHand(guessed);
    EXPECT_LE(hand.size(), 4u) << where;
    for (const auto& finger : hand)
        for (int s = finger.firstString; s <= finger.lastString; ++s)
            EXPECT_NE(guessed.frets[static_cast<std::size_t>(s)], 0) << where;
    const auto notes = guessed.pitches(tuning, capo);
    ASSERT_GE(notes.size(), 3u) << where;
    const auto tones = c.pitchClasses();
    std::set<int> sounding;
    for (int note : notes) {
        EXPECT_TRUE(tones.count(PitchClass(note).value())) << where << ": " << note;
        sounding.insert(PitchClass(note).value());
    }
    for (int tone : ShapeGuesser::requiredTones(c))
        EXPECT_TRUE(sounding.count(tone)) << where << ": no " << tone;
    EXPECT_EQ(PitchClass(*std::min_element(notes.begin(), notes.end())),
              ShapeGuesser::lowestTone(c))
        << where;
}

struct Setup {
    const char* name;
    Tuning tuning;
};
const Setup setups[] = {{"standard", Tuning::standard()}, {"drop D", dropD}, {"bass", bass}};

// The guess without heard notes, checked to be sound; none only where no shape exists, which
// happens only when a bass's four strings cannot hold the tones required.
std::optional<ChordShape> checkedGuess(const ChordSymbol& c, const Setup& setup, int capo) {
    const auto name = c.description();
    const auto guessed = ShapeGuesser::guess(name, setup.tuning, capo);
    const auto where = std::string(setup.name) + " capo " + std::to_string(capo) + " " + name +
                       " " + (guessed ? guessed->text() : "none");
    if (!guessed) {
        EXPECT_EQ(std::string(setup.name), "bass") << where;
        EXPECT_TRUE(referenceCandidates(c, setup.tuning, capo, true).empty()) << where;
        return std::nullopt;
    }
    expectSoundShape(c, setup.tuning, capo, *guessed, where);
    return guessed;
}

}  // namespace

TEST(ShapeGuesser, CostAndInnerMutes) {
    EXPECT_EQ(ShapeGuesser::innerMutedCount(shape("x32010")), 0);
    EXPECT_EQ(ShapeGuesser::innerMutedCount(shape("3x0x03")), 2);
    EXPECT_EQ(ShapeGuesser::innerMutedCount(shape("xxxxxx")), 0);
    // 0.6 x 1 + 0.5 x 2 + 0 + 0.4 x (6 - 5) - 0.3 x 2
    EXPECT_NEAR(ShapeGuesser::cost(shape("x32010")), 1.4, 1e-12);
    EXPECT_NEAR(ShapeGuesser::cost(shape("000000")), 0.4 * 0 - 0.3 * 6, 1e-12);
    // The 6 is fixed whatever the number of strings.
    EXPECT_NEAR(ShapeGuesser::cost(shape("5 5 5 5 5 5 5 5")), 3 - 0.8, 1e-12);
}

TEST(ShapeGuesser, Playability) {
    const auto c = chord("C");
    const auto req = ShapeGuesser::requiredTones(c);
    const auto low = ShapeGuesser::lowestTone(c);
    const auto& standard = Tuning::standard();
    EXPECT_TRUE(ShapeGuesser::isPlayable(shape("x32010"), standard, 0, low, req));
    EXPECT_FALSE(ShapeGuesser::isPlayable(shape("x3201x"), standard, 0, low, req) &&
                 ShapeGuesser::isPlayable(shape("x3xxxx"), standard, 0, low, req));  // two strings
    EXPECT_FALSE(ShapeGuesser::isPlayable(shape("xx5xx1"), standard, 0, low, req));  // two strings
    EXPECT_FALSE(
        ShapeGuesser::isPlayable(shape("x3x0x0"), standard, 0, low, req));  // two inner mutes
    EXPECT_FALSE(ShapeGuesser::isPlayable(shape("x 3 5 5 5 1"), standard, 0, low,
                                          req));  // four-fret stretch
    EXPECT_FALSE(ShapeGuesser::isPlayable(shape("032010"), standard, 0, low, req));  // E under C
    // Four strings above the barre fret.
    const auto f = chord("F");
    EXPECT_FALSE(ShapeGuesser::isPlayable(shape("1 3 3 2 2 x"), standard, 0,
                                          ShapeGuesser::lowestTone(f),
                                          ShapeGuesser::requiredTones(f)));
    EXPECT_TRUE(ShapeGuesser::isPlayable(shape("133211"), standard, 0, ShapeGuesser::lowestTone(f),
                                         ShapeGuesser::requiredTones(f)));
    // No barre across an open string: strings at the lowest fret with an open string between
    // them take a finger each, and with the strings above more than four fingers do not fit.
    struct BarreCase {
        const char* chord;
        const char* shape;
        bool playable;
    };
    const BarreCase barres[] = {
        {"Abmaj7", "4 3 1 0 1 3", false},  // five fingers: 4, 3, 1, 1, 3
        {"Abmaj7", "4 3 1 1 1 3", true},   // the barre at 1 over D G B
        {"F#sus4", "2 4 4 4 0 2", false},
        {"F#sus4", "2 2 4 4 2 2", true},
        {"Faug", "1 0 3 2 2 1", false},
        {"Faug", "1 0 3 2 2 x", true},
        {"Gadd9", "320203", true},  // two fingers at fret 2 and two at 3: four
        {"Em7", "0 2 2 0 3 0", true},
        {"F", "1 x 3 2 1 1", true},  // a muted string does not part the barre
        {"Am7", "x 0 2 0 1 0", true},
    };
    for (const auto& b : barres) {
        const auto symbol = chord(b.chord);
        EXPECT_EQ(
            ShapeGuesser::isPlayable(shape(b.shape), standard, 0, ShapeGuesser::lowestTone(symbol),
                                     ShapeGuesser::requiredTones(symbol)),
            b.playable)
            << b.chord << " " << b.shape;
    }
    // D/F# needs F# lowest.
    const auto d = chord("D/F#");
    EXPECT_EQ(ShapeGuesser::requiredTones(d), (std::set<int>{2, 6}));
    EXPECT_TRUE(ShapeGuesser::isPlayable(shape("200232"), standard, 0, PitchClass(6),
                                         ShapeGuesser::requiredTones(d)));
    EXPECT_FALSE(ShapeGuesser::isPlayable(shape("xx0232"), standard, 0, PitchClass(6),
                                          ShapeGuesser::requiredTones(d)));
}

TEST(ShapeGuesser, PrunedSearchFindsExactlyTheFullSearch) {
    struct Case {
        const char* chord;
        Tuning tuning;
        int capo;
    };
    const Case cases[] = {
        {"C", Tuning::standard(), 0},
        {"Cm6", Tuning::standard(), 0},
        {"D/F#", dropD, 2},
        {"A5", bass, 0},
        {"G13", bass, 3},
        {"Ebdim7", Tuning{{40, 45, 50, 55, 59}}, 1},
        {"Abmaj7", Tuning::standard(), 0},
        {"F#sus4", Tuning{{40, 45, 50, 55, 59}}, 0},
    };
    for (const auto& c : cases)
        for (bool tonesOnly : {true, false}) {
            if (!tonesOnly && c.tuning.notes.size() > 5)
                continue;  // the reference is too slow there
            const auto found =
                ShapeGuesser::candidates(chord(c.chord), c.tuning, c.capo, tonesOnly);
            const std::unordered_set<ChordShape> asSet(found.begin(), found.end());
            EXPECT_EQ(asSet.size(), found.size()) << c.chord << ": a shape listed twice";
            EXPECT_EQ(asSet, referenceCandidates(chord(c.chord), c.tuning, c.capo, tonesOnly))
                << c.chord;
        }
}

TEST(ShapeGuesser, GuessWithoutHeardNotes) {
    const auto& standard = Tuning::standard();
    EXPECT_EQ(ShapeGuesser::guess("C", standard, 0), shape("x32010"));
    EXPECT_EQ(ShapeGuesser::guess("D", standard, 2), shape("x32010"));
    EXPECT_EQ(ShapeGuesser::guess("Dm", standard, -1), shape("xx0231"));
    EXPECT_EQ(ShapeGuesser::guess("H7", standard, 0), std::nullopt);

    // Not in the library: the cheapest shape of the chord's tones.
    for (const auto& [name, tuning, capo] : {std::tuple{"Cm6", standard, 0},
                                             {"D", dropD, 0},
                                             {"Gmaj7", bass, 0},
                                             {"A7sus4", dropD, 3}}) {
        const auto c = chord(name);
        const auto guessed = ShapeGuesser::guess(name, tuning, capo);
        ASSERT_TRUE(guessed) << name;
        const auto all = referenceCandidates(c, tuning, capo, true);
        ASSERT_TRUE(all.count(*guessed)) << name;
        double cheapest = 1e9;
        for (const auto& s : all)
            cheapest = std::min(cheapest, ShapeGuesser::cost(s));
        EXPECT_NEAR(ShapeGuesser::cost(*guessed), cheapest, 1e-12) << name;
    }
    // With the chord's tones only, an A5 sounds nothing but A and E.
    const auto a5 = ShapeGuesser::candidates(chord("A5"), standard, 0, true);
    EXPECT_FALSE(a5.empty());
    for (const auto& s : a5)
        for (int note : s.pitches(standard, 0))
            EXPECT_TRUE(note % 12 == 9 || note % 12 == 4) << s.text();

    // On drop D the library is never asked: the bass note of D is the low open D.
    EXPECT_EQ(ShapeGuesser::guess("D", dropD, 0)->frets.front(), 0);

    // Shapes that once barred across an open string, now each held by four fingers at most.
    for (const auto& [name, tuning, capo, expected] :
         {std::tuple{"Abmaj7", standard, 0, "4 3 1 1 1 3"},
          {"F#sus4", standard, 0, "2 2 4 4 2 2"},
          {"Faug", standard, 0, "1 0 3 2 2 x"},
          {"Bmaj7", standard, 3, "4 3 1 1 1 3"},
          {"Fdim", dropD, 0, "3 2 3 1 0 x"}})
        EXPECT_EQ(ShapeGuesser::guess(name, tuning, capo), shape(expected)) << name;
}

TEST(ShapeGuesser, GuessMatchesHeardNotes) {
    const auto& standard = Tuning::standard();
    // Silence and missing energies fall back to the library.
    EXPECT_EQ(ShapeGuesser::guess("C", standard, 0, std::vector<float>(88, 0.0f)), shape("x32010"));
    EXPECT_EQ(ShapeGuesser::guess("C", standard, 0, std::vector<float>{}), shape("x32010"));

    // An A5 heard with a ringing high E and a B: the shape may sound notes beyond the chord.
    const auto heard = energiesOf({{45, 1.0f}, {52, 0.9f}, {57, 0.8f}, {59, 0.7f}, {64, 0.6f}});
    const auto guessed = ShapeGuesser::guess("A5", Tuning{{40, 45, 50, 55, 59}}, 0, heard);
    ASSERT_TRUE(guessed);
    double best = -1e9;
    for (const auto& s : referenceCandidates(chord("A5"), Tuning{{40, 45, 50, 55, 59}}, 0, false))
        best = std::max(best, referenceScore(s, Tuning{{40, 45, 50, 55, 59}}, 0, heard));
    EXPECT_NEAR(referenceScore(*guessed, Tuning{{40, 45, 50, 55, 59}}, 0, heard), best, 1e-9);
    const auto notes = guessed->pitches(Tuning{{40, 45, 50, 55, 59}}, 0);
    EXPECT_TRUE(std::find(notes.begin(), notes.end(), 59) != notes.end());

    // Negative energies are scored without the bound and still give the best shape.
    auto mixed = heard;
    mixed[0] = -0.5f;
    const auto withNegative = ShapeGuesser::guess("A5", Tuning{{40, 45, 50, 55, 59}}, 0, mixed);
    ASSERT_TRUE(withNegative);
    double bestMixed = -1e9;
    for (const auto& s : referenceCandidates(chord("A5"), Tuning{{40, 45, 50, 55, 59}}, 0, false))
        bestMixed = std::max(bestMixed, referenceScore(s, Tuning{{40, 45, 50, 55, 59}}, 0, mixed));
    EXPECT_NEAR(referenceScore(*withNegative, Tuning{{40, 45, 50, 55, 59}}, 0, mixed), bestMixed,
                1e-9);

    // Shapes matched to what was heard may sound other notes, but one hand holds them and the
    // bass stays: each chord heard as its tones over a low floor, in three octaves.
    for (const char* suffix : {"", "m", "7", "maj7", "m7b5"})
        for (int root = 0; root < 12; ++root) {
            const ChordSymbol c(PitchClass(root), *ChordQuality::parse(suffix));
            const auto tones = c.pitchClasses();
            std::vector<float> heardTones(88, 0.01f);
            for (int note = 40; note <= 76; ++note)
                if (tones.count(note % 12)) heardTones[static_cast<std::size_t>(note - 21)] = 0.6f;
            const auto guessedShape = ShapeGuesser::guess(c.description(), standard, 0, heardTones);
            ASSERT_TRUE(guessedShape) << c.description();
            const auto where = c.description() + " " + guessedShape->text();
            EXPECT_LE(testsupport::fretHand(*guessedShape).size(), 4u) << where;
            EXPECT_TRUE(ShapeGuesser::isPlayable(*guessedShape, standard, 0, c.root(),
                                                 ShapeGuesser::requiredTones(c)))
                << where;
        }
}

TEST(ShapeGuesser, EveryQualityHasAPlayableShapeThatNamesBack) {
    for (const auto& setup : setups)
        for (int capo : {0, 3})
            for (const auto& quality : ChordQuality::all())
                for (int root = 0; root < 12; ++root) {
                    const ChordSymbol c(PitchClass(root), quality);
                    const auto guessed = checkedGuess(c, setup, capo);
                    if (!guessed) continue;
                    const auto name = c.description();
                    const auto where = std::string(setup.name) + " capo " + std::to_string(capo) +
                                       " " + name + " " + guessed->text();
                    // Built-in shapes are taken as they are (the C9 barre at the third fret holds
                    // the shape, not one at its lowest fret).
                    const bool fromLibrary =
                        setup.tuning == Tuning::standard() &&
                        ChordShapeLibrary::shape(name, setup.tuning, capo) == guessed;
                    if (!fromLibrary) {
                        EXPECT_TRUE(ShapeGuesser::isPlayable(*guessed, setup.tuning, capo, c.root(),
                                                             ShapeGuesser::requiredTones(c)))
                            << where;
                    }
                    const auto names =
                        ChordNamer::candidates(guessed->pitches(setup.tuning, capo), 1000);
                    EXPECT_TRUE(std::any_of(names.begin(), names.end(), [&](const auto& n) {
                        return n.symbol.libraryKey() == c.libraryKey();
                    })) << where;
                }
}

TEST(ShapeGuesser, SlashChordsKeepTheirBass) {
    // Inversions over each of their tones but the root, and a bass outside the chord.
    for (const auto& setup : setups)
        for (int capo : {0, 3})
            for (const char* suffix : {"", "m", "7", "maj7", "m7"})
                for (int root = 0; root < 12; ++root) {
                    const auto quality = *ChordQuality::parse(suffix);
                    std::vector<int> basses;
                    for (int interval : quality.intervals)
                        if (interval != 0) basses.push_back(root + interval);
                    basses.push_back(root + 2);
                    for (int bassNote : basses)
                        checkedGuess(ChordSymbol(PitchClass(root), quality, PitchClass(bassNote)),
                                     setup, capo);
                }
}

TEST(ShapeGuesser, HeardEnergyOfAChord) {
    // Three frames: at 0, about 0.0116 and 0.0232 seconds.
    std::vector<float> frames(3 * 88, 0.0f);
    frames[0 * 88 + 10] = 1.0f;
    frames[1 * 88 + 10] = 3.0f;
    frames[2 * 88 + 20] = 4.0f;
    const std::vector<ChordSpan> timeline{{Seconds(0.0), Seconds(0.02), "Am", std::nullopt, false},
                                          {Seconds(0.01), Seconds(0.05), "Am", std::nullopt, false},
                                          {Seconds(0.02), Seconds(1.0), "G", std::nullopt, false}};
    const auto am = ShapeGuesser::heardEnergy(frames, 3, timeline, "Am");
    ASSERT_TRUE(am);
    ASSERT_EQ(am->size(), 88u);
    // Every frame counted once although the two spans overlap.
    EXPECT_FLOAT_EQ((*am)[10], 4.0f / 3);
    EXPECT_FLOAT_EQ((*am)[20], 4.0f / 3);
    const auto g = ShapeGuesser::heardEnergy(frames, 3, timeline, "G");
    ASSERT_TRUE(g);
    EXPECT_FLOAT_EQ((*g)[20], 4.0f);
    EXPECT_FLOAT_EQ((*g)[10], 0.0f);
    EXPECT_EQ(ShapeGuesser::heardEnergy(frames, 3, timeline, "C"), std::nullopt);
    EXPECT_EQ(ShapeGuesser::heardEnergy(frames, 4, timeline, "Am"),
              std::nullopt);  // too few values
    EXPECT_EQ(ShapeGuesser::heardEnergy(
                  frames, 3, {{Seconds(0.5), Seconds(1.0), "Am", std::nullopt, false}}, "Am"),
              std::nullopt);

    // A span from 1.0 to 2.0 seconds: frame k lies at k x 256 / 22050 less a drift every 172
    // frames.
    const int count = 200;
    std::vector<float> many(static_cast<std::size_t>(count) * 88, 1.0f);
    for (int k = 0; k < count; ++k)
        many[static_cast<std::size_t>(k) * 88] = static_cast<float>(k);
    const auto mean = ShapeGuesser::heardEnergy(
        many, count, {{Seconds(1.0), Seconds(2.0), "E", std::nullopt, false}}, "E");
    ASSERT_TRUE(mean);
    // Frame 86 lies at 0.9985 s, 87 at 1.0101 s; 173 at 2.0085 - 0.0103 = 1.9982 s, 174 at 2.0098
    // s.
    EXPECT_FLOAT_EQ((*mean)[0], (87 + 173) / 2.0f);
}

TEST(ShapeGuesser, RingingOpenStrings) {
    const auto& standard = Tuning::standard();
    // x32010 with the low E (40) ringing is not opened: it lies below the bass.
    auto heard =
        energiesOf({{40, 1.0f}, {48, 0.4f}, {52, 0.4f}, {55, 0.4f}, {60, 0.4f}, {64, 0.4f}});
    EXPECT_EQ(ShapeGuesser::addRingingOpenStrings(shape("x32010"), standard, 0, heard),
              std::nullopt);
    // xx0232 (D) with the open A (45) ringing above its D... the A string lies below the bass
    // string.
    heard = energiesOf({{50, 0.6f}, {57, 0.6f}, {62, 0.6f}, {66, 0.6f}, {45, 0.9f}});
    EXPECT_EQ(ShapeGuesser::addRingingOpenStrings(shape("xx0232"), standard, 0, heard),
              std::nullopt);
    // x 0 2 2 x 0 with the open B (59) heard loud enough: opened.
    heard = energiesOf({{45, 0.6f}, {52, 0.6f}, {57, 0.6f}, {64, 0.6f}, {59, 0.3f}});
    EXPECT_EQ(ShapeGuesser::addRingingOpenStrings(shape("x022x0"), standard, 0, heard),
              shape("x02200"));
    // Too quiet against the shape's own notes (below half their mean), or below 0.15.
    heard = energiesOf({{45, 0.9f}, {52, 0.9f}, {57, 0.9f}, {64, 0.9f}, {59, 0.4f}});
    EXPECT_EQ(ShapeGuesser::addRingingOpenStrings(shape("x022x0"), standard, 0, heard),
              std::nullopt);
    heard = energiesOf({{45, 0.1f}, {52, 0.1f}, {57, 0.1f}, {64, 0.1f}, {59, 0.14f}});
    EXPECT_EQ(ShapeGuesser::addRingingOpenStrings(shape("x022x0"), standard, 0, heard),
              std::nullopt);
    // The capo moves the open notes.
    heard = energiesOf({{47, 0.6f}, {54, 0.6f}, {59, 0.6f}, {66, 0.6f}, {61, 0.3f}});
    EXPECT_EQ(ShapeGuesser::addRingingOpenStrings(shape("x022x0"), standard, 2, heard),
              shape("x02200"));
    EXPECT_EQ(ShapeGuesser::addRingingOpenStrings(shape("xxxxxx"), standard, 0, heard),
              std::nullopt);
    EXPECT_EQ(ShapeGuesser::addRingingOpenStrings(shape("x022x0"), standard, 0,
                                                  std::vector<float>(87, 1.0f)),
              std::nullopt);
}
