/*
 * Turns recipes into songs whose notes, beats and downbeats are known exactly. The constructor
 * sums the recipe's tempo into a table of beat times, then writes each bar through helpers that
 * speak in beats; its add function looks the times up, shifts them by a little seeded noise and
 * appends to events. After the last bar the events are sorted, and the beats and downbeats are
 * copied from the undisturbed table. The recipe lists are plain data, built into songs by all,
 * hard and split, and notes picks out the parts a caller wants.
 */
#include "core/analysis/BenchmarkSong.h"

#include <algorithm>
#include <cmath>
#include <tuple>

#include "core/analysis/BenchmarkGrooves.h"
#include "core/model/BeatMap.h"

namespace cadrillo {

namespace {

// The song's own random timing, seeded by its name.
class Jitter {
  public:
    // The same name gives the same numbers on each run. Bytes are read as unsigned so that
    // characters above 127 count alike whether or not the platform's char is signed. Adding or
    // removing a draw changes the noise of the notes after it.
    explicit Jitter(std::string_view name) {
        for (unsigned char b : name)
            state_ = state_ * 31 + b;
    }
    // A number in [0, 1).
    double draw() {
        // A linear congruential step; the unsigned product wraps at 64 bits by definition. The top
        // 53 bits divided by 2 to the power of 53 fill a double's mantissa and stay below 1.
        state_ = state_ * 6364136223846793005ULL + 1442695040888963407ULL;
        return static_cast<double>(state_ >> 11) / 9007199254740992.0;
    }

  private:
    std::uint64_t state_ = 17;
};

using BenchmarkGrooves::Chord;
using BenchmarkGrooves::NoteWriter;
// Up and down the four tones in six steps. A bar of eight eighths starts it over at the seventh,
// playing 0 1 2 3 2 1 0 1, and each bar begins at 0 again.
constexpr std::array<std::size_t, 6> guitarPattern{0, 1, 2, 3, 2, 1};

using Part = BenchmarkSong::Part;
using Style = BenchmarkSong::Style;

struct DrumPattern {
    std::vector<double> kicks, snares;
    std::vector<double> groupStarts{0};  // of the accent groups, and the bar's end
};

// Where the kick and the snare fall in a bar of the recipe's meter, in beats.
DrumPattern drumPattern(const BenchmarkSong::Recipe& recipe) {
    const std::int64_t beatsPerBar = recipe.timeSignature.beats;
    const bool compound = recipe.timeSignature.unit == 8 && beatsPerBar % 3 == 0;
    DrumPattern out;
    // A running sum: groups 2, 2, 3 give starts 0, 2, 4, 7. The snares below take the inner ones,
    // 2 and 4, leaving out the bar's first beat and its end.
    for (std::int64_t g : recipe.grouping)
        out.groupStarts.push_back(out.groupStarts.back() + static_cast<double>(g));
    if (!recipe.grouping.empty()) {
        out.kicks = {0};
        out.snares.assign(out.groupStarts.begin() + 1, out.groupStarts.end() - 1);
    } else if (compound) {
        // The branches are in order of precedence: a grouping outranks the compound meter, that
        // outranks three beats, and halfTime counts only when none of them applies.
        out.kicks = {0, 3};
        out.snares = {3};
    } else if (beatsPerBar == 3) {
        out.kicks = {0};
        out.snares = {1, 2};
    } else if (recipe.halfTime) {
        out.kicks = {0};
        out.snares = {2};
    } else {
        out.kicks = {0, 2};
        out.snares = {1, 3};
    }
    // Trims the four-beat figures for a shorter bar: in 2/4 the kick at 2 and the snare at 3 fall
    // away.
    const auto beyond = [&](double x) { return x >= static_cast<double>(beatsPerBar); };
    std::erase_if(out.kicks, beyond);
    std::erase_if(out.snares, beyond);
    return out;
}

// A funk groove of two bars in sixteenths (0 ... 15 of the bar).
void writeFunkBar(const NoteWriter& note, double first, std::int64_t bar, const Chord& chord,
                  bool drums, bool bass) {
    const bool even = bar % 2 == 0;
    auto at = [first](int sixteenth) { return first + sixteenth / 4.0; };
    if (drums) {
        // The hi-hat on every sixteenth, loudest on the beats, open on the and of four.
        for (int i = 0; i < 16; ++i) {
            const bool open = !even && i == 14;
            note(Part::hat, at(i), open ? 0.4 : 0.1, open ? 46 : 42,
                 i % 4 == 0   ? 90
                 : i % 2 == 0 ? 72
                              : 58);
        }
        // The kick on one and off the beat; the snare on two and four, ghosted between.
        for (int i : even ? std::vector<int>{0, 7, 10} : std::vector<int>{0, 2, 10, 13})
            note(Part::kick, at(i), 0.2, 36, i == 0 ? 112 : 96);
        for (int i : {4, 12})
            note(Part::snare, at(i), 0.2, 38, 106);
        for (int i : even ? std::vector<int>{3, 9, 15} : std::vector<int>{7, 9, 11, 15})
            note(Part::snare, at(i), 0.1, 38, 42);
    }
    if (bass) {
        // A bass note: its start in sixteenths, its semitones over the root and its length in
        // sixteenths. A sixteenth sounds for 0.2 of its 0.25 beat, so a length of 3 lasts 0.6 beat
        // and leaves a gap.
        struct Step {
            int at;
            std::int64_t interval;
            int sixteenths;
        };
        // Root, octave, seventh and fifth, pushed off the beat.
        constexpr Step line[] = {{0, 0, 3},  {3, 0, 1},   {6, 12, 1}, {8, 10, 2},
                                 {10, 7, 2}, {13, 12, 1}, {14, 0, 2}};
        for (const Step& s : line)
            note(Part::bass, at(s.at), 0.2 * s.sixteenths, chord.bass + s.interval,
                 s.at == 0 ? 105 : 90);
    }
    // The guitar scratches muted sixteenths, its chord ringing out off the beat.
    for (int i = 0; i < 16; ++i) {
        // A stab plays the upper three tones for 0.2 beat; the scratches between take two tones
        // for 0.06 beat, much softer.
        const bool stab = i == 2 || i == 6 || i == 9 || i == 14;
        for (std::size_t k = stab ? 1 : 2; k < 4; ++k)
            note(Part::guitarLeft, at(i), stab ? 0.2 : 0.06, chord.tones[k], stab ? 78 : 44);
    }
}

// A jazz pianist's comping, two bars long: on one and on the swung note after two (the
// Charleston), then on the swung note after two and, pushed, on the one after four with the
// next bar's chord.
void writeComping(const NoteWriter& note, double first, std::int64_t bar, const Chord& chord,
                  const Chord& next, double swing) {
    const double late = swing / 100;
    const bool charleston = bar % 2 == 0;
    // With a swing of 60 even bars strike at 0 and 1.6, odd bars at 1.6 and 3.6. That last one is
    // the sole place past 3, which is how the loop knows to use the next chord.
    const std::pair<double, double> hits[] = {{charleston ? 0.0 : 1 + late, charleston ? 1.2 : 0.5},
                                              {charleston ? 1 + late : 3 + late, 0.8}};
    for (const auto& [x, length] : hits)
        for (std::size_t k = 1; k < 4; ++k)
            note(Part::guitarLeft, first + x, length, (x > 3 ? next : chord).tones[k], 72);
}

// A piano alone: chords on every beat, the root in octaves on one and three.
void writeBlockChords(const NoteWriter& note, double first, const Chord& chord,
                      const std::function<std::int64_t(double)>& accented) {
    for (double x : {0.0, 1.0, 2.0, 3.0}) {
        for (std::size_t k = 1; k < 4; ++k)
            note(Part::guitarLeft, first + x, 0.9, chord.tones[k], accented(x));
        // The left hand stands in for a bass: a root of 28 is doubled at 40 and 52 and held for
        // almost two beats.
        if (x == 0 || x == 2)
            for (std::int64_t octave : {12, 24})
                note(Part::guitarLeft, first + x, 1.9, chord.bass + octave, accented(x));
    }
}

// A strummed guitar (down, down up, up down up), the strings swept low to high on the way
// down, and a second one picking the chord in eighths.
void writeStrummedBar(const NoteWriter& note, double first, const Chord& chord,
                      const std::function<std::int64_t(double)>& accented) {
    for (double x : {0.0, 1.0, 1.5, 2.5, 3.0, 3.5}) {
        // Strokes on a beat go down and those between go up. The test uses the place before the
        // sweep is added, as accented also compares exact positions.
        const bool down = x == std::floor(x);
        for (std::size_t k = 0; k < 4; ++k) {
            const double sweep = 0.02 * static_cast<double>(down ? k : 3 - k);
            note(Part::guitarLeft, first + x + sweep, 0.45, chord.tones[k],
                 down ? accented(x) : 62);
        }
    }
    for (std::size_t n = 0; n < 8; ++n)
        note(Part::guitarRight, first + 0.5 * static_cast<double>(n), 0.7,
             chord.tones[guitarPattern[n % 6]], 58);
}

// The band's steps in a bar: its eighths (or a compound meter's beats), swung as the recipe
// swings, and its guitar's.
struct BandBar {
    std::vector<double> steps, guitarSteps;
    // The distances between places before swinging, from which the note lengths are taken.
    double step, guitarStep;
};

// A band's drums in one bar, or a jazz drummer's: the ride on every beat and on the swung note
// after two and four, the hi-hat's pedal on the snare's beats.
void writeBandDrums(const NoteWriter& note, const BenchmarkSong::Recipe& recipe, double first,
                    const DrumPattern& pattern, const std::vector<double>& steps) {
    const auto beats = static_cast<double>(recipe.timeSignature.beats);
    if (recipe.walking) {
        // A small band's drummer feathers the kick softly on every beat.
        std::vector<double> everyBeat;
        for (double x = 0; x < beats - 1e-9; x += 1)
            everyBeat.push_back(x);
        for (double x : recipe.comping ? everyBeat : pattern.kicks)
            note(Part::kick, first + x, 0.2, 36, recipe.comping ? 45 : 100);
        for (double x : everyBeat) {
            note(Part::hat, first + x, 0.3, 51, 80);
            // Adds the swung ride stroke after the second and fourth beats, at 1.6 and 3.6 for a
            // swing of 60.
            if (static_cast<std::int64_t>(x) % 2 == 1)
                note(Part::hat, first + x + recipe.swing / 100, 0.3, 51, 65);
        }
        for (double x : pattern.snares)
            note(Part::hat, first + x, 0.1, 44, 70);
        return;
    }
    for (double x : pattern.kicks)
        note(Part::kick, first + x, 0.2, 36, 110);
    for (double x : pattern.snares)
        note(Part::snare, first + x, 0.2, 38, 100);
    // The toms take the place of the hi-hat and go on the kick part. Their pitch is not the
    // kick's, so ownNote does not push them early.
    for (double x : steps)
        if (recipe.toms)
            note(Part::kick, first + x, 0.3, 43, x == std::floor(x) ? 88 : 76);
        else
            note(Part::hat, first + x, 0.1, 42, 70);
}

// A band's bass in one bar: walking a note a beat, on one and three under a strummed guitar,
// once a bar in a sparse song, else on every step.
void writeBandBass(const NoteWriter& note, const BenchmarkSong::Recipe& recipe, double first,
                   std::int64_t bar, const Chord& chord, const Chord& next, const BandBar& band) {
    const std::int64_t beatsPerBar = recipe.timeSignature.beats;
    if (recipe.walking) {
        const std::int64_t third = chord.tones[1] - chord.tones[0];
        // The fourth note leads into the next root by a semitone, from below or, in a comping
        // band's odd bars, from above. Without comping, E minor at 28 before C at 36 walks 28, 35,
        // 40, 35.
        const std::int64_t approach = recipe.comping && bar % 2 == 1 ? 1 : -1;
        const std::int64_t walk[] = {chord.bass, chord.bass + (recipe.comping ? third : 7),
                                     chord.bass + (recipe.comping ? 7 : 12), next.bass + approach};
        for (std::int64_t beat = 0; beat < beatsPerBar; ++beat)
            note(Part::bass, first + static_cast<double>(beat), 0.9, walk[beat % 4], 95);
    } else if (recipe.style == Style::strummed) {
        note(Part::bass, first, 1.8, chord.bass, 95);
        note(Part::bass, first + 2, 1.8, chord.bass + 7, 90);
    } else if (recipe.sparse) {
        note(Part::bass, first, 0.9 * static_cast<double>(beatsPerBar), chord.bass, 95);
    } else {
        for (double x : band.steps)
            note(Part::bass, first + x, 0.9 * band.step, chord.bass, 95);
    }
}

}  // namespace

// Fills events, downbeats and beats from the recipe. The beat table has to be complete and shifted
// before the first note is added, and the events sorted before the beats are cut to the first
// note.
BenchmarkSong::BenchmarkSong(const Recipe& recipe)
    : name(recipe.name),
      timeSignature(recipe.timeSignature),
      songBPM(recipe.songBPM),
      guitarProgram(recipe.guitarProgram),
      kit(recipe.kit),
      bassProgram(recipe.bassProgram),
      keysProgram(recipe.keysProgram) {
    using P = BenchmarkSong::Part;
    const std::int64_t beatsPerBar = recipe.timeSignature.beats;
    const bool compound = recipe.timeSignature.unit == 8 && beatsPerBar % 3 == 0;
    const std::int64_t pickupBeats = recipe.pickup ? beatsPerBar : 0;
    const std::int64_t count = recipe.bars * beatsPerBar + pickupBeats;
    const auto beatsValue = static_cast<double>(beatsPerBar);

    std::vector<Seconds> t(static_cast<std::size_t>(count + 1));
    // Each entry is the one before plus the length of its beat, so at 120 the table starts 0, 0.5,
    // 1. It has one entry more than there are beats, for the end of the last one.
    for (std::int64_t i = 0; i < count; ++i)
        t[static_cast<std::size_t>(i + 1)] =
            t[static_cast<std::size_t>(i)] + Seconds(60 / recipe.bpm(i, count + 1));
    // A pickup song is placed by its first note, which lands at 1.3 s, other songs by beat 0 at
    // 0.6 s. At 92 in 4/4 that note is at beat 2.5, or 1.63 s, so the table moves back by 0.33 s
    // and its first beats may be negative.
    const Seconds shift =
        recipe.pickup ? Seconds(1.3) - BeatMap::interpolate(t, beatsValue - 1.5) : Seconds(0.6);
    for (auto& time : t)
        time += shift;
    auto time = [&](double x) { return BeatMap::interpolate(t, x); };

    // Timing and velocity draw from separate streams, so a change to the velocity range leaves the
    // timing of a song as it was.
    Jitter jitter(recipe.name);
    Jitter touch(recipe.name + " touch");
    auto played = [&](P part, std::int64_t velocity) {
        // A recipe without velocity changes keeps the written values exactly. Otherwise a drum at
        // 100 with an offset of -24 and a range of 10 ends up between 66 and 86.
        if (recipe.velocityRange == 0 && recipe.drumsVelocity == 0) return velocity;
        const double moved =
            static_cast<double>(velocity + (isDrum(part) ? recipe.drumsVelocity : 0)) +
            (2 * touch.draw() - 1) * static_cast<double>(recipe.velocityRange);
        return std::clamp<std::int64_t>(std::llround(moved), 1, 127);
    };
    auto add = [&](P part, double x, double lengthBeats, std::int64_t pitch,
                   std::int64_t velocity) -> Event& {
        // The start moves by up to 8 ms either way, while the end stays on the grid. The minimum
        // of 50 ms matters for very short notes: 0.06 beat at 120 is 30 ms, which the shifted
        // start could nearly use up.
        Seconds start = time(x) + Seconds((2 * jitter.draw() - 1) * 0.008);
        Seconds end = std::max(time(x + lengthBeats), start + Seconds(0.05));
        events.push_back({part, start, end, pitch, played(part, velocity)});
        return events.back();
    };

    // Beats of an eighth are played one note a beat.
    const double step = recipe.timeSignature.unit == 8 ? 1 : 0.5;
    const double guitarStep = recipe.sparse ? 1 : recipe.sixteenths ? step / 2 : step;
    const bool swung = recipe.swing != 50 && !compound;
    // Places are multiplied out rather than summed, so they stay exact and a half can be
    // recognised by equality. With a swing of 66 the place 1.5 becomes 1.66; sixteenths at 0.25
    // and 0.75 would not move.
    auto positions = [&](double every, bool swing) {
        std::vector<double> out;
        for (std::int64_t k = 0;; ++k) {
            double x = static_cast<double>(k) * every;
            if (!(x < beatsValue - 1e-9)) break;
            if (swing && x - std::floor(x) == 0.5) x = std::floor(x) + recipe.swing / 100;
            out.push_back(x);
        }
        return out;
    };
    const DrumPattern pattern = drumPattern(recipe);
    // The condition follows the precedence in drumPattern, so the half level is recorded just when
    // the half-time kick and snare are really played.
    if (recipe.halfTime && recipe.grouping.empty() && !compound && beatsPerBar != 3)
        otherTappedLevels = {0.5};
    const BandBar band{positions(step, swung), positions(guitarStep, swung && !recipe.sixteenths),
                       step, guitarStep};
    const auto chords = BenchmarkGrooves::progression(recipe.progression, recipe.inversion);

    // Takes a place within the bar. With an accent of 8 the bar's start gives 96, another beat 88
    // and an off-beat 80. In 5/4 grouped 3 + 2 beat 3 also gives 96.
    auto accented = [&](double x) {
        const auto& starts = pattern.groupStarts;
        const bool groupStart = std::find(starts.begin(), starts.end(), x) != starts.end();
        const std::int64_t beat = x == std::floor(x) ? recipe.accent : 0;
        return 80 + (x == 0 || (groupStart && !recipe.grouping.empty()) ? 2 * recipe.accent : beat);
    };
    const NoteWriter note = [&](P part, double x, double lengthBeats, std::int64_t pitch,
                                std::int64_t velocity) {
        add(part, x, lengthBeats, pitch, velocity);
    };
    for (std::int64_t bar = 0; bar < recipe.bars; ++bar) {
        const double first = static_cast<double>(pickupBeats + bar * beatsPerBar);
        const Chord& chord = chords[static_cast<std::size_t>(bar % 4)];
        const Chord& next = chords[static_cast<std::size_t>((bar + 1) % 4)];
        const bool drums = bar >= recipe.drumsFromBar && !recipe.solo;
        // The variation gets the plain writer: sent through ownNote, the fill of pattern 2 would
        // be dropped along with the notes it replaces.
        BenchmarkGrooves::writeVariation(recipe, note, first, bar, chord, drums);
        // The groove's own notes, as the recipe's other written pattern plays them.
        const NoteWriter own = [&](P part, double x, double lengthBeats, std::int64_t pitch,
                                   std::int64_t velocity) {
            // ownNote works with places inside the bar, so the bar's start is taken off and added
            // back. A note left out draws no random number.
            if (const auto played = BenchmarkGrooves::ownNote(recipe, bar, part, x - first, pitch))
                add(part, first + played->first, lengthBeats, played->second, velocity);
        };
        if (recipe.style == Style::funk) {
            writeFunkBar(own, first, bar, chord, drums, !recipe.solo);
            continue;
        }
        // writeBar returns false for styles it does not write, and the band code below then fills
        // the bar.
        if (BenchmarkGrooves::writeBar(recipe, own, first, bar, chords, drums)) continue;
        if (drums) writeBandDrums(own, recipe, first, pattern, band.steps);
        if (!recipe.solo) writeBandBass(own, recipe, first, bar, chord, next, band);
        if (recipe.comping)
            writeComping(note, first, bar, chord, next, recipe.swing);
        else if (recipe.style == Style::blockChords)
            writeBlockChords(note, first, chord, accented);
        else if (recipe.style == Style::strummed)
            writeStrummedBar(note, first, chord, accented);
        else
            for (std::size_t n = 0; n < band.guitarSteps.size(); ++n) {
                const std::int64_t pitch = chord.tones[guitarPattern[n % 6]];
                const double x = band.guitarSteps[n];
                // add returns a reference into events, which a later push can invalidate, so the
                // event is copied. The length of one and a half steps lets each note ring into the
                // next.
                Event left =
                    add(P::guitarLeft, first + x, 1.5 * band.guitarStep, pitch, accented(x));
                if (recipe.doubled) {
                    // The doubling guitar comes 6 to 18 ms after the left one. It follows the left
                    // note's shifted times, so the gap does not depend on that note's own noise.
                    const Seconds late((0.012 + (2 * jitter.draw() - 1) * 0.006));
                    events.push_back(
                        {P::guitarRight, left.start + late, left.end + late, pitch, 80});
                }
            }
    }
    if (recipe.pickup) {
        // Three eighths lead up to bar one, at 2.5, 3 and 3.5 in 4/4. The first is the note that
        // the shift above puts at 1.3 s.
        add(P::guitarLeft, beatsValue - 1.5, 0.45, 52, 80);
        add(P::guitarLeft, beatsValue - 1, 0.45, 55, 80);
        add(P::guitarLeft, beatsValue - 0.5, 0.45, 59, 80);
    }
    // Part and pitch settle equal start times, because std::sort promises no order for ties and
    // the list should come out the same on each run.
    std::sort(events.begin(), events.end(), [](const Event& a, const Event& b) {
        return std::make_tuple(a.start, enumName(a.part), a.pitch) <
               std::make_tuple(b.start, enumName(b.part), b.pitch);
    });

    for (std::int64_t bar = 0; bar < recipe.bars; ++bar)
        downbeats.push_back(t[static_cast<std::size_t>(pickupBeats + bar * beatsPerBar)]);
    // Beats before the music are left out: with a pickup in 4/4 the first note is at 2.5, so beats
    // 0 to 2 go and the list begins at 3. The 30 ms of slack keep a beat whose own note came up to
    // 8 ms early or late.
    const Seconds earliest = events.empty() ? t[0] : events.front().start;
    for (std::int64_t i = 0; i < count; ++i)
        if (t[static_cast<std::size_t>(i)] >= earliest - Seconds(0.03))
            beats.push_back(t[static_cast<std::size_t>(i)]);
}

std::vector<BenchmarkSong::Recipe> BenchmarkSong::recipes() {
    auto steady = [](double bpm) { return [bpm](std::int64_t, std::int64_t) { return bpm; }; };
    std::vector<Recipe> out;
    // Returns the new entry so that a caller can set more fields. The reference holds until the
    // next call, as the growing vector may move its elements.
    auto recipe = [&](std::string name, TimeSignature meter, auto bpm,
                      std::int64_t songBPM) -> Recipe& {
        Recipe r;
        r.name = std::move(name);
        r.timeSignature = meter;
        r.bpm = bpm;
        r.songBPM = MeterBPM(songBPM);
        out.push_back(std::move(r));
        return out.back();
    };
    recipe("steady-120", {4, 4}, steady(120), 120);
    recipe(
        "drift-163-160", {4, 4},
        [](std::int64_t i, std::int64_t n) {
            return 163 - 3 * static_cast<double>(i) /
                             static_cast<double>(std::max<std::int64_t>(n - 1, 1));
        },
        160);
    // Beat 32 is the start of bar 8, so the tempo jumps just as the drums enter.
    recipe(
        "intro-change", {4, 4}, [](std::int64_t i, std::int64_t) { return i < 32 ? 150.0 : 160.0; },
        160)
        .drumsFromBar = 8;
    // The stated tempo need not be the played one: here 136 is played and 132 stated, and the
    // waltz below differs by 2.
    recipe("pickup", {4, 4}, steady(136), 132).pickup = true;
    recipe("waltz-3-4", {3, 4}, steady(140), 138);
    recipe("six-eight", {6, 8}, steady(180), 180);
    recipe("shuffle", {4, 4}, steady(100), 100).swing = 66;
    recipe("doubled", {4, 4}, steady(160), 160).doubled = true;
    recipe("half-time-feel", {4, 4}, steady(170), 170).halfTime = true;
    recipe("sixteenths-fast", {4, 4}, steady(160), 160).sixteenths = true;
    return out;
}

namespace {

// The range constructor makes a song of each recipe through BenchmarkSong's constructor, in the
// same order.
std::vector<BenchmarkSong> built(const std::vector<BenchmarkSong::Recipe>& recipes) {
    return {recipes.begin(), recipes.end()};
}

}  // namespace

std::vector<BenchmarkSong> BenchmarkSong::all() {
    return built(recipes());
}

// The tempo changes evenly by beat, not by second. Sixteen bars of 4/4 pass n as 65, so from 100
// to 130 beat 32 plays at 115 and the last one, 63, at about 129.5. The lower limit of 1 avoids
// dividing by zero when n is 1.
std::function<double(std::int64_t, std::int64_t)> BenchmarkSong::ramp(double from, double to) {
    return [from, to](std::int64_t i, std::int64_t n) {
        return from + (to - from) * static_cast<double>(i) /
                          static_cast<double>(std::max<std::int64_t>(n - 1, 1));
    };
}

std::vector<BenchmarkSong::Recipe> BenchmarkSong::hardRecipes() {
    auto steady = [](double bpm) { return [bpm](std::int64_t, std::int64_t) { return bpm; }; };
    std::vector<Recipe> out;
    auto recipe = [&](std::string name, TimeSignature meter,
                      std::function<double(std::int64_t, std::int64_t)> bpm,
                      std::int64_t songBPM) -> Recipe& {
        Recipe r;
        r.name = std::move(name);
        r.timeSignature = meter;
        r.bpm = std::move(bpm);
        r.songBPM = MeterBPM(songBPM);
        r.bars = 20;
        out.push_back(std::move(r));
        return out.back();
    };
    recipe("accelerando-100-130", {4, 4}, ramp(100, 130), 100).bars = 16;
    recipe("ritardando-120-90", {4, 4}, ramp(120, 90), 120).bars = 16;
    recipe(
        "sudden-96-132", {4, 4}, [](std::int64_t i, std::int64_t) { return i < 32 ? 96.0 : 132.0; },
        96)
        .bars = 16;
    recipe("swing-112", {4, 4}, steady(112), 112).swing = 66;
    recipe("waltz-96", {3, 4}, steady(96), 96).accent = 8;
    // 66 dotted quarters; the record and the beats count eighths.
    recipe("six-eight-66", {6, 8}, steady(198), 198).accent = 8;
    // The groups have to add up to the bar's beats, as 3 + 2 does here, because drumPattern takes
    // the last sum as the bar's end and puts no snare there.
    auto& fiveFour = recipe("five-four-3-2", {5, 4}, steady(120), 120);
    fiveFour.grouping = {3, 2};
    fiveFour.accent = 8;
    auto& sevenEight = recipe("seven-eight-2-2-3", {7, 8}, steady(180), 180);
    sevenEight.grouping = {2, 2, 3};
    sevenEight.accent = 8;
    auto& pickup = recipe("pickup-92", {4, 4}, steady(92), 92);
    pickup.pickup = true;
    pickup.accent = 8;
    auto& noDrums = recipe("no-drums-126", {4, 4}, steady(126), 126);
    // Reads the 20 bars set by the helper, so a later change to bars would need this line after
    // it.
    noDrums.drumsFromBar = noDrums.bars;
    noDrums.accent = 8;
    auto& piano = recipe("solo-piano-100", {4, 4}, steady(100), 100);
    piano.solo = true;
    piano.accent = 10;
    piano.guitarProgram = 0;
    auto& guitar = recipe("solo-guitar-84", {4, 4}, steady(84), 84);
    guitar.solo = true;
    guitar.accent = 10;
    guitar.guitarProgram = 25;
    auto& ballad = recipe("sparse-ballad-68", {4, 4}, steady(68), 68);
    // A sparse song has one bass note a bar and one guitar note a beat.
    ballad.sparse = true;
    ballad.drumsFromBar = ballad.bars;
    ballad.accent = 10;
    ballad.guitarProgram = 0;
    // Slow and fast steady songs: a tempo finder's preference for the middle of the range
    // pulls them to twice or half their written beat.
    for (const std::int64_t bpm : {60, 66, 75, 200})
        recipe("steady-" + std::to_string(bpm), {4, 4}, steady(static_cast<double>(bpm)), bpm);
    // Tempos that run on over a minute and over short songs, one by three quarters; the
    // record states where they start.
    recipe("accelerando-90-140", {4, 4}, ramp(90, 140), 90).bars = 32;
    recipe("accelerando-120-176", {4, 4}, ramp(120, 176), 120).bars = 16;
    recipe("accelerando-80-140", {4, 4}, ramp(80, 140), 80).bars = 16;
    return out;
}

std::vector<BenchmarkSong> BenchmarkSong::hard() {
    return built(hardRecipes());
}

std::vector<BenchmarkSong::Recipe> BenchmarkSong::splitRecipes() {
    std::vector<Recipe> out;
    auto recipe = [&](std::string name, double bpm) -> Recipe& {
        Recipe r;
        r.name = std::move(name);
        r.timeSignature = {4, 4};
        r.bpm = [bpm](std::int64_t, std::int64_t) { return bpm; };
        r.songBPM = MeterBPM(static_cast<std::int64_t>(bpm));
        r.bars = 20;
        out.push_back(std::move(r));
        return out.back();
    };
    recipe("rock-184", 184);
    recipe("half-time-140", 140).halfTime = true;
    auto& piano = recipe("no-drums-piano-64", 64);
    piano.drumsFromBar = piano.bars;
    piano.accent = 8;
    piano.guitarProgram = 0;
    auto& guitar = recipe("no-drums-guitar-86", 86);
    guitar.drumsFromBar = guitar.bars;
    guitar.accent = 8;
    guitar.guitarProgram = 25;
    auto& nylon = recipe("solo-nylon-76", 76);
    nylon.solo = true;
    nylon.accent = 10;
    nylon.guitarProgram = 24;
    // Without comping the walking band keeps the ordinary kick on one and three, and its bass goes
    // through root, fifth and octave.
    for (const double bpm : {96, 140, 176}) {
        auto& swing = recipe("walking-swing-" + std::to_string(static_cast<int>(bpm)), bpm);
        swing.swing = 200.0 / 3;
        swing.walking = true;
    }
    // Slow funk, whose sixteenths fill the off-beats as a fast song's backbeat does.
    for (const double bpm : {78, 84, 88, 100})
        recipe("funk-" + std::to_string(static_cast<int>(bpm)), bpm).style = Style::funk;
    // A jazz band's swing, 2:1 and 3:2, its walk heard on every beat.
    for (const auto& [bpm, swing] :
         {std::pair(108.0, 200.0 / 3), std::pair(124.0, 60.0), std::pair(160.0, 200.0 / 3)}) {
        auto& jazz = recipe("jazz-swing-" + std::to_string(static_cast<int>(bpm)), bpm);
        jazz.swing = swing;
        jazz.walking = true;
        jazz.comping = true;
        jazz.guitarProgram = 0;
    }
    auto& band = recipe("strummed-band-112", 112);
    band.style = Style::strummed;
    band.drumsFromBar = band.bars;
    band.accent = 8;
    band.guitarProgram = 25;
    auto& chords = recipe("piano-chords-118", 118);
    chords.style = Style::blockChords;
    chords.solo = true;
    chords.accent = 8;
    chords.guitarProgram = 0;
    recipe("rock-210", 210);
    // A slow song speeding up by half, the record stating where it starts.
    auto& accelerando = recipe("accelerando-70-104", 70);
    // Replaces the steady tempo that the helper set; songBPM stays at 70, the tempo of the first
    // beat.
    accelerando.bpm = ramp(70, 104);
    accelerando.bars = 24;
    return out;
}

std::vector<BenchmarkSong> BenchmarkSong::split() {
    return built(splitRecipes());
}

std::vector<TimedPitch> BenchmarkSong::notes(const std::set<Part>& parts) const {
    std::vector<TimedPitch> out;
    for (const auto& e : events)
        if (parts.contains(e.part)) out.push_back({e.start, e.end, e.pitch});
    // Notes with the same start go by pitch, and the stable sort leaves full ties in the order of
    // events. An empty set of parts gives an empty list.
    std::stable_sort(out.begin(), out.end(), [](const TimedPitch& a, const TimedPitch& b) {
        return std::tie(a.start, a.pitch) < std::tie(b.start, b.pitch);
    });
    return out;
}

}  // namespace cadrillo
