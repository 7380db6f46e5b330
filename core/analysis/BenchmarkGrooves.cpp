/*
 * Writes synthetic grooves bar by bar and builds the recipes for a grid of groove, tempo and
 * render. grooveRenders walks the table of grooves and calls grooveRecipe, which fills a recipe
 * from the table row and then lets the row's shape function change it. The BenchmarkSong
 * constructor asks progression for the chords once, then for each bar calls writeVariation and,
 * outside funk, writeBar with a writer that sends notes through ownNote. Positions are in beats,
 * and no state is kept between bars: longer figures follow from the bar number alone.
 */
#include "core/analysis/BenchmarkGrooves.h"

#include <algorithm>
#include <cmath>
#include <span>
#include <stdexcept>
#include <string>

namespace cadrillo::BenchmarkGrooves {

namespace {

using Part = BenchmarkSong::Part;
using Style = BenchmarkSong::Style;
using Recipe = BenchmarkSong::Recipe;

// Chords start in root position: the fourth tone repeats the first an octave up, and the bass is
// the same note one octave under the first tone, or two for 28 under 52. The writers add intervals
// to the bass as the root.
constexpr std::array<std::array<Chord, 4>, 3> progressions{{
    {{{28, {52, 55, 59, 64}},
      {36, {48, 52, 55, 60}},
      {31, {43, 47, 50, 55}},
      {38, {50, 54, 57, 62}}}},
    {{{36, {48, 52, 55, 60}},
      {33, {45, 48, 52, 57}},
      {29, {41, 45, 48, 53}},
      {31, {43, 47, 50, 55}}}},
    {{{38, {50, 54, 57, 62}},
      {35, {47, 50, 54, 59}},
      {31, {43, 47, 50, 55}},
      {33, {45, 49, 52, 57}}}},
}};

// The chord's upper three tones struck together at x.
void strike(const NoteWriter& note, Part part, double x, double length, const Chord& chord,
            std::int64_t velocity) {
    for (std::size_t k = 1; k < 4; ++k)
        note(part, x, length, chord.tones[k], velocity);
}

// Hi-hats every `every` beats, loudest on the beats.
void hats(const NoteWriter& note, double first, double every, std::int64_t pitch,
          std::int64_t onBeats, std::int64_t between) {
    // A step of 0.5 gives eight strokes, 0 to 3.5. The exact comparison with the floor needs steps
    // that add up without rounding, as halves and quarters do.
    for (double x = 0; x < 4 - 1e-9; x += every)
        note(Part::hat, first + x, 0.1, pitch, x == std::floor(x) ? onBeats : between);
}

// Pop: hi-hats in sixteenths, the kick on one, three and the and of three, the snare on two and
// four, the bass in eighths, the keys pushing the and of two.
void writePop(const NoteWriter& note, double first, std::int64_t bar, const Chord& chord,
              bool drums) {
    if (drums) {
        for (int i = 0; i < 16; ++i)
            note(Part::hat, first + i / 4.0, 0.1, 42, i % 4 == 0 ? 84 : i % 2 == 0 ? 68 : 52);
        // Odd bars pull the middle kick a sixteenth forward, from 2 to 1.75, so the figure repeats
        // every two bars.
        for (double x :
             bar % 2 == 0 ? std::vector<double>{0, 2, 2.5} : std::vector<double>{0, 1.75, 2.5})
            note(Part::kick, first + x, 0.2, 36, x == 0 ? 110 : 100);
        for (double x : {1.0, 3.0})
            note(Part::snare, first + x, 0.2, 38, 102);
    }
    for (double x = 0; x < 4; x += 0.5)
        note(Part::bass, first + x, 0.4, chord.bass + (x == 3.5 ? 12 : 0),
             x == std::floor(x) ? 95 : 84);
    for (const auto& [x, length] :
         {std::pair(0.0, 1.4), std::pair(1.5, 0.9), std::pair(2.5, 0.4), std::pair(3.0, 0.9)})
        strike(note, Part::guitarLeft, first + x, length, chord, x == 0 ? 80 : 70);
}

// Bossa: a shaker's eighths, the kick and the bass in dotted quarters and eighths on one and
// three, the side stick's two-bar clave, the chords comped across the bar line.
void writeBossa(const NoteWriter& note, double first, std::int64_t bar, const Chord& chord,
                const Chord& next, bool drums) {
    const bool opening = bar % 2 == 0;
    if (drums) {
        hats(note, first, 0.5, 42, 62, 48);
        for (const auto& [x, velocity] :
             {std::pair(0.0, 85), std::pair(1.5, 62), std::pair(2.0, 85), std::pair(3.5, 62)})
            note(Part::kick, first + x, 0.2, 36, velocity);
        for (double x : opening ? std::vector<double>{0, 1.5, 3} : std::vector<double>{1, 2.5})
            note(Part::snare, first + x, 0.1, 37, 78);
    }
    for (const auto& [x, length, interval] : {std::tuple(0.0, 1.4, 0), std::tuple(1.5, 0.45, 7),
                                              std::tuple(2.0, 1.4, 7), std::tuple(3.5, 0.45, 0)})
        note(Part::bass, first + x, length, chord.bass + interval, x == 0 ? 95 : 85);
    // In the second bar the chord at 3.5 is already the next bar's, shortened to 0.45 so that it
    // ends before that bar strikes it again on one.
    if (opening)
        for (double x : {0.0, 1.5, 3.0})
            strike(note, Part::guitarLeft, first + x, 0.9, chord, 72);
    else
        for (double x : {0.5, 2.0, 3.5})
            strike(note, Part::guitarLeft, first + x, x == 3.5 ? 0.45 : 0.9,
                   x == 3.5 ? next : chord, 72);
}

// Reggae: the one-drop's kick and side stick on three alone, or the steppers' kick on every
// beat; hi-hats in eighths, the skank on two and four, the bass's line round the chord and,
// where asked, the organ's bubble off the beat.
void writeReggae(const Recipe& recipe, const NoteWriter& note, double first, std::int64_t bar,
                 const Chord& chord, bool drums) {
    if (drums) {
        hats(note, first, 0.5, 42, 72, 56);
        if (bar % 2 == 1) note(Part::hat, first + 3.5, 0.4, 46, 70);
        const auto kicks = recipe.style == Style::oneDrop ? std::vector<double>{2}
                                                          : std::vector<double>{0, 1, 2, 3};
        for (double x : kicks)
            note(Part::kick, first + x, 0.2, 36, 106);
        note(Part::snare, first + 2, 0.1, 37, 96);
    }
    for (const auto& [x, length, interval] :
         {std::tuple(0.0, 0.9, 0), std::tuple(1.5, 0.4, 0), std::tuple(2.0, 0.9, 7),
          std::tuple(3.0, 0.4, 10), std::tuple(3.5, 0.4, 7)})
        note(Part::bass, first + x, length, chord.bass + interval, x == 0 ? 96 : 86);
    for (double x : {1.0, 3.0})
        strike(note, Part::guitarLeft, first + x, 0.2, chord, 88);
    if (recipe.bubble)
        for (double x : {0.5, 1.5, 2.5, 3.5})
            for (std::size_t k = 0; k < 3; ++k)
                note(Part::guitarRight, first + x, 0.3, chord.tones[k], 56);
}

// Four on the floor: the kick on every beat, a clap on two and four, the open hi-hat off the
// beat (closed ones between in sixteenths where asked), the bass off the beat in octaves, a
// pad held through the bar and a stab before the next.
void writeFourOnTheFloor(const Recipe& recipe, const NoteWriter& note, double first,
                         const Chord& chord, bool drums) {
    if (drums) {
        for (double x : {0.0, 1.0, 2.0, 3.0})
            note(Part::kick, first + x, 0.2, 36, 112);
        for (double x : {1.0, 3.0})
            note(Part::snare, first + x, 0.2, 39, 96);
        for (double x : {0.5, 1.5, 2.5, 3.5})
            note(Part::hat, first + x, 0.2, 46, 80);
        if (recipe.sixteenths)
            for (double x : {0.25, 0.75, 1.25, 1.75, 2.25, 2.75, 3.25, 3.75})
                note(Part::hat, first + x, 0.1, 42, 50);
    }
    for (double x : {0.5, 1.5, 2.5, 3.5})
        note(Part::bass, first + x, 0.4, chord.bass + (x == 1.5 || x == 3.5 ? 12 : 0), 94);
    strike(note, Part::guitarLeft, first, 3.4, chord, 60);
    strike(note, Part::guitarLeft, first + 3.5, 0.3, chord, 76);
}

// A piano's arpeggios in eighths, rising through each chord and, over a whole bar, falling
// back, held as the pedal holds them; the bass holds each chord's root; the soft drums, where
// they play, are a kick on one and the side stick on two and four.
void writeArpeggios(const Recipe& recipe, const NoteWriter& note, double first, std::int64_t bar,
                    const std::array<Chord, 4>& chords, bool drums) {
    const std::int64_t perBar = std::max<std::int64_t>(1, recipe.chordsPerBar);
    const double span = 4.0 / static_cast<double>(perBar);
    static constexpr std::size_t rising[] = {0, 1, 2, 3}, turning[] = {0, 1, 2, 3, 4, 3, 2, 1};
    // The arrays differ in size, so both arms become spans to share a type. Four rising eighths
    // fill a span of 2 beats, eight turning ones a span of 4.
    const std::span<const std::size_t> pattern =
        perBar > 1 ? std::span<const std::size_t>(rising) : std::span<const std::size_t>(turning);
    for (std::int64_t k = 0; k < perBar; ++k) {
        // Chords are counted through the song, not one a bar: with two a bar, bar 0 takes chords 0
        // and 1 and bar 1 takes 2 and 3, which is why all four are passed in.
        const Chord& chord = chords[static_cast<std::size_t>((perBar * bar + k) % 4)];
        const double from = first + static_cast<double>(k) * span;
        note(Part::bass, from, 0.95 * span, chord.bass, 82);
        for (std::size_t n = 0; 0.5 * static_cast<double>(n) < span - 1e-9; ++n) {
            const std::size_t index = pattern[n % pattern.size()];
            const std::int64_t pitch = index < 4 ? chord.tones[index] : chord.tones[0] + 12;
            const double x = 0.5 * static_cast<double>(n);
            // The length is what is left of the span, so the notes pile up and end together when
            // the chord changes. With an accent of 8 the velocities are 96 at the start, 80 on the
            // beats and 64 between.
            note(Part::guitarLeft, from + x, span - x, pitch,
                 n == 0               ? 80 + 2 * recipe.accent
                 : x == std::floor(x) ? 72 + recipe.accent
                                      : 64);
        }
    }
    if (drums) {
        note(Part::kick, first, 0.2, 36, 60);
        for (double x : {1.0, 3.0})
            note(Part::snare, first + x, 0.1, 37, 58);
    }
}

// What each of the four renders of a groove plays on.
struct Sounds {
    // grooveRecipe takes entry render % 4 of each array, so renders past the fourth meet the same
    // sounds again.
    std::array<std::int64_t, 4> kit, bass, guitar;
};

constexpr Sounds rockSounds{{0, 8, 16, 1}, {33, 34, 33, 34}, {27, 29, 30, 28}};
constexpr Sounds popSounds{{0, 8, 1, 24}, {33, 34, 38, 33}, {4, 0, 27, 5}};
constexpr Sounds funkSounds{{0, 8, 16, 2}, {33, 34, 36, 33}, {27, 28, 4, 27}};
constexpr Sounds jazzSounds{{32, 40, 33, 41}, {32, 32, 35, 33}, {0, 26, 4, 0}};
constexpr Sounds bossaSounds{{32, 40, 0, 8}, {32, 33, 35, 32}, {24, 0, 4, 26}};
constexpr Sounds reggaeSounds{{0, 8, 9, 2}, {33, 34, 33, 38}, {27, 28, 0, 27}};
constexpr Sounds floorSounds{{24, 25, 0, 16}, {38, 39, 33, 34}, {0, 4, 89, 81}};
constexpr Sounds bandSounds{{0, 0, 0, 0}, {33, 34, 32, 33}, {25, 24, 25, 27}};
constexpr Sounds pianoSounds{{0, 8, 32, 40}, {33, 32, 35, 33}, {0, 1, 4, 2}};
constexpr Sounds guitarSounds{{0, 0, 0, 0}, {33, 33, 33, 33}, {24, 25, 26, 27}};

// One row of the table below. Tempos run from slowest to fastest, both included, by step. The
// shape function gets a recipe whose common fields are already filled and changes what sets the
// groove apart.
struct Groove {
    std::string_view name;
    TimeSignature meter;
    std::int64_t slowest, fastest, step;
    const Sounds* sounds;
    void (*shape)(Recipe&, std::int64_t render);
};

void noShape(Recipe&, std::int64_t) {}
void pop(Recipe& r, std::int64_t) {
    r.style = Style::pop;
}
void funk(Recipe& r, std::int64_t) {
    r.style = Style::funk;
}
void halfTime(Recipe& r, std::int64_t) {
    r.halfTime = true;
}
void halfTimeOnToms(Recipe& r, std::int64_t) {
    r.halfTime = true;
    r.toms = true;
}
// Swing is the place of the off-beat in percent of the beat, so 50 is straight and 200 / 3 falls
// on the last third of a triplet. Even renders stop just short of that.
void shuffle(Recipe& r, std::int64_t render) {
    r.swing = render % 2 == 0 ? 66 : 200.0 / 3;
}
void bossa(Recipe& r, std::int64_t) {
    r.style = Style::bossa;
}

// The four renders cover four combinations: 0 and 1 swing at two thirds, 2 and 3 at 60 percent,
// and the odd one of either pair comps.
void walkingSwing(Recipe& r, std::int64_t render) {
    r.walking = true;
    r.comping = render % 2 == 1;
    r.swing = render < 2 ? 200.0 / 3 : 60;
}

// The organ's bubble in every other render, in one of two organs.
void reggae(Recipe& r, std::int64_t render, Style style, bool bubbleOnEven) {
    r.style = style;
    // With false, as one-drop passes, the bubble plays in renders 1 and 3; with true, as steppers
    // passes, in 0 and 2. The program changes after render 1, so either groove has one bubbling
    // render with 16 and one with 17.
    r.bubble = (render % 2 == 0) == bubbleOnEven;
    r.keysProgram = 16 + render / 2;
}
void oneDrop(Recipe& r, std::int64_t render) {
    reggae(r, render, Style::oneDrop, false);
}
void steppers(Recipe& r, std::int64_t render) {
    reggae(r, render, Style::steppers, true);
}

void fourOnTheFloor(Recipe& r, std::int64_t render) {
    r.style = Style::fourOnTheFloor;
    r.sixteenths = render % 2 == 1;
}

// Bars count from 0, so a first drum bar equal to the bar count lies beyond the last one and the
// drums stay silent. The recipe's bars must be final before this runs.
void withoutDrums(Recipe& r, Style style, std::int64_t chordsPerBar) {
    r.style = style;
    r.chordsPerBar = chordsPerBar;
    r.drumsFromBar = r.bars;
}
void strummed(Recipe& r, std::int64_t) {
    withoutDrums(r, Style::strummed, r.chordsPerBar);
}
void arpeggios(Recipe& r, std::int64_t) {
    withoutDrums(r, Style::arpeggios, r.chordsPerBar);
}
void ballad(Recipe& r, std::int64_t) {
    withoutDrums(r, Style::arpeggios, 2);
}

void pianoChords(Recipe& r, std::int64_t) {
    r.style = Style::blockChords;
    r.solo = true;
}
// The same figures as ballad, but drumsFromBar is left alone, so the soft kit of writeArpeggios
// plays.
void balladSideStick(Recipe& r, std::int64_t) {
    r.style = Style::arpeggios;
    r.chordsPerBar = 2;
}
void soloGuitar(Recipe& r, std::int64_t) {
    r.solo = true;
}

// clang-format off
const std::array<Groove, 19> grooves{{
    {"rock",               {4, 4},  90, 230,  7, &rockSounds,   noShape},
    {"pop",                {4, 4},  70, 126,  8, &popSounds,    pop},
    {"funk",               {4, 4},  76, 118,  6, &funkSounds,   funk},
    {"half-time",          {4, 4}, 120, 180, 10, &rockSounds,   halfTime},
    {"half-time-toms",     {4, 4}, 140, 154,  7, &rockSounds,   halfTimeOnToms},
    {"shuffle",            {4, 4},  80, 150, 10, &rockSounds,   shuffle},
    {"walking-swing",      {4, 4},  96, 216, 10, &jazzSounds,   walkingSwing},
    {"bossa",              {4, 4}, 104, 152,  8, &bossaSounds,  bossa},
    {"one-drop",           {4, 4},  60,  96,  6, &reggaeSounds, oneDrop},
    {"steppers",           {4, 4},  64, 100,  6, &reggaeSounds, steppers},
    {"waltz",              {3, 4},  84, 174, 10, &rockSounds,   noShape},
    {"six-eight",          {6, 8}, 150, 240, 10, &rockSounds,   noShape},
    {"four-on-the-floor",  {4, 4},  96, 136,  8, &floorSounds,  fourOnTheFloor},
    {"band-without-drums", {4, 4},  70, 140, 10, &bandSounds,   strummed},
    {"piano-chords",       {4, 4},  80, 136,  8, &pianoSounds,  pianoChords},
    {"arpeggios",          {4, 4},  60, 116,  8, &pianoSounds,  arpeggios},
    {"ballad",             {4, 4},  52,  88,  6, &pianoSounds,  ballad},
    {"ballad-side-stick",  {4, 4},  52,  88,  6, &pianoSounds,  balladSideStick},
    {"solo-guitar",        {4, 4},  60, 120, 10, &guitarSounds, soloGuitar},
}};
// clang-format on

}  // namespace

// An index outside 0 to 2 throws from at, negative ones included, as the cast makes them huge. The
// inversion counts modulo 4, so 4 gives root position again.
std::array<Chord, 4> progression(std::int64_t which, std::int64_t inversion) {
    auto out = progressions.at(static_cast<std::size_t>(which));
    for (Chord& chord : out) {
        for (std::int64_t k = 0; k < inversion % 4; ++k)
            chord.tones[static_cast<std::size_t>(k)] += 12;
        // Raised tones can pass the ones left in place: two inversions turn 52, 55, 59, 64 into
        // 64, 67, 59, 64, which sorts to 59, 64, 64, 67. The writers rely on tones running from
        // low to high.
        std::sort(chord.tones.begin(), chord.tones.end());
    }
    return out;
}

// False means that nothing has been written, so the caller can write the bar in another way
// without doubling notes.
bool writeBar(const Recipe& recipe, const NoteWriter& note, double first, std::int64_t bar,
              const std::array<Chord, 4>& chords, bool drums) {
    const Chord& chord = chords[static_cast<std::size_t>(bar % 4)];
    const Chord& next = chords[static_cast<std::size_t>((bar + 1) % 4)];
    switch (recipe.style) {
        case Style::pop:
            writePop(note, first, bar, chord, drums);
            return true;
        case Style::bossa:
            writeBossa(note, first, bar, chord, next, drums);
            return true;
        case Style::oneDrop:
        case Style::steppers:
            writeReggae(recipe, note, first, bar, chord, drums);
            return true;
        case Style::fourOnTheFloor:
            writeFourOnTheFloor(recipe, note, first, chord, drums);
            return true;
        case Style::arpeggios:
            writeArpeggios(recipe, note, first, bar, chords, drums);
            return true;
        default:
            return false;
    }
}

namespace {

// The beat a player feels (a dotted quarter in a compound meter), its and, swung as the groove
// swings, and the span of a bar the fill of pattern 2 takes: its last two beats in a bar of four
// or more of them, else its last.
struct Feel {
    // The lengths are in beats of the meter, eighths in 6/8. writeVariation unpacks the struct by
    // position, so the order of the fields matters.
    double beats, pulse, offBeat, fillFrom;
    bool compound;
};

Feel feelOf(const Recipe& recipe) {
    const auto beats = static_cast<double>(recipe.timeSignature.beats);
    const bool compound = recipe.timeSignature.unit == 8 && recipe.timeSignature.beats % 3 == 0;
    const double pulse = compound ? 3 : 1;
    // Compound meters ignore the swing. In 4/4 with a swing of 60 the off-beat is at 0.6; in 6/8
    // it is at 1.5.
    const double offBeat = pulse * (compound || recipe.swing == 50 ? 0.5 : recipe.swing / 100);
    // 4/4 has four pulses, so its fill takes two and starts at beat 2. 3/4 and 6/8 give it one
    // pulse, from beat 2 and beat 3.
    const double fillPulses = beats / pulse >= 4 ? 2 : 1;
    return {beats, pulse, offBeat, beats - fillPulses * pulse, compound};
}

constexpr std::int64_t kickPitch = 36, snarePitch = 38, sideStick = 37;

}  // namespace

std::optional<std::pair<double, std::int64_t>> ownNote(const Recipe& recipe, std::int64_t bar,
                                                       Part part, double x, std::int64_t pitch) {
    const std::pair written(x, pitch);
    if (recipe.pattern == 0 || (part != Part::kick && part != Part::snare)) return written;
    const Feel feel = feelOf(recipe);
    // The fill of writeVariation takes the place of these notes in the last bar of every four. The
    // margin catches a position that the caller's subtraction has left slightly under the limit.
    if (recipe.pattern == 2)
        return bar % 4 == 3 && x >= feel.fillFrom - 1e-9 ? std::nullopt : std::optional(written);
    if (bar % 2 == 0) return written;
    // The two pitches swap; another one on the snare part, such as the clap at 39, stays.
    if (part == Part::snare)
        return std::pair(x, pitch == snarePitch  ? sideStick
                            : pitch == sideStick ? snarePitch
                                                 : pitch);
    // Zero for a position on a pulse. A kick at 2 in straight 4/4 moves to 1.5, with a swing of 60
    // to 1.6, and one at 3 in 6/8 moves to 2.
    const double onPulse = std::fmod(x, feel.pulse);
    // The toms share the kick part but have other pitches, so they do not move, and neither does a
    // kick within the first pulse.
    if (pitch != kickPitch || x < feel.pulse - 1e-9 || std::fabs(onPulse) > 1e-9) return written;
    // An eighth early: the swung and before the beat, or a compound beat's last eighth.
    return std::pair(x - (feel.compound ? 1 : feel.pulse - feel.offBeat), pitch);
}

// The writer passed in must not filter through ownNote, or pattern 2 would lose the fill it writes
// here.
void writeVariation(const Recipe& recipe, const NoteWriter& note, double first, std::int64_t bar,
                    const Chord& chord, bool drums) {
    if (recipe.pattern == 0) return;
    const auto [beats, pulse, offBeat, fillFrom, compound] = feelOf(recipe);
    // A player alone comps on their own instrument.
    const Part comp = recipe.solo ? Part::guitarLeft : Part::guitarRight;
    if (recipe.pattern == 1) {
        if (drums) {
            note(Part::hat, first, 0.8, 49, 100);
            // Soft snare strokes fall on the last sixteenth of each pulse, 0.75, 1.75 and so on in
            // 4/4, or on the off-beat when the groove swings.
            for (double x = 0; x < beats - 1e-9; x += pulse)
                note(Part::snare, first + x + (recipe.swing == 50 ? 0.75 * pulse : offBeat), 0.1,
                     38, 34);
            if (bar % 2 == 1)
                for (double x : {pulse + offBeat, beats - pulse + offBeat})
                    if (x < beats) note(Part::kick, first + x, 0.2, 36, 92);
        }
        // The chords fall at 0.5 and 2.5 in 4/4. In 6/8 the second place would be 7.5, past the
        // bar, so just the one at 1.5 plays.
        for (double x : {offBeat, 2 * pulse + offBeat})
            if (x < beats) strike(note, comp, first + x, 0.4 * pulse, chord, 66);
        return;
    }
    if (drums && bar % 4 == 3) {
        // Sixteenths over the fill's span in place of the groove's kick and snare (ownNote):
        // the high tom, the snare, then down the toms.
        static constexpr std::int64_t toms[] = {47, 45, 43};
        // Four strokes a pulse: 8 for the two pulses of 4/4, 4 for the one pulse of 3/4 or 6/8.
        const auto count = static_cast<std::int64_t>(std::llround(4 * (beats - fillFrom) / pulse));
        note(Part::kick, first + fillFrom, 0.2, 50, 76);
        // With 8 strokes the snare takes 1 to 3 and the toms 4 to 7, where 3 * (k - 4) / 4 gives
        // 0, 0, 1, 2 and so 47, 47, 45, 43. The velocity climbs from 79 at stroke 1 to 100 at the
        // last.
        for (std::int64_t k = 1; k < count; ++k) {
            const bool snare = 2 * k < count;
            const auto tom = static_cast<std::size_t>(std::min<std::int64_t>(
                2, 3 * (k - (count + 1) / 2) / std::max<std::int64_t>(1, count / 2)));
            note(snare ? Part::snare : Part::kick,
                 first + fillFrom + 0.25 * pulse * static_cast<double>(k), 0.2,
                 snare ? snarePitch : toms[tom],
                 76 + 24 * k / std::max<std::int64_t>(1, count - 1));
        }
    }
    if (drums && bar % 4 == 0 && bar > 0) note(Part::hat, first, 1.5, 57, 104);
    for (double x = 0; x < beats - 1e-9; x += pulse)
        for (double at : {x, x + offBeat}) {
            // The off-beat is more than zero, so this tells the two strokes of a pulse apart.
            // Downstrokes sweep from tone 0 to tone 3, 0.02 of a beat apart, and upstrokes run the
            // other way.
            const bool down = at == x;
            for (std::size_t k = 0; k < 4; ++k) {
                const double sweep = 0.02 * static_cast<double>(down ? k : 3 - k);
                note(comp, first + at + sweep, 0.4 * pulse, chord.tones[k], down ? 64 : 50);
            }
        }
}

}  // namespace cadrillo::BenchmarkGrooves

namespace cadrillo {

BenchmarkSong::Recipe BenchmarkSong::grooveRecipe(std::string_view groove, std::int64_t bpm,
                                                  std::int64_t render, std::int64_t pattern) {
    using namespace BenchmarkGrooves;
    const auto found = std::find_if(grooves.begin(), grooves.end(),
                                    [&](const Groove& g) { return g.name == groove; });
    // A render becomes one letter of the name, a to z, which limits it to 25.
    if (found == grooves.end() || render < 0 || render > 25 || pattern < 0 || pattern > 2)
        throw std::out_of_range("no such groove render");
    const auto r = static_cast<std::size_t>(render % 4);
    static constexpr std::int64_t velocityRanges[] = {6, 10, 14, 18};
    static constexpr std::int64_t drumsVelocities[] = {0, -24, 8, -18};
    static constexpr std::int64_t accents[] = {8, 4, 12, 6};
    Recipe recipe;
    // The constructor seeds the timing and velocity noise from the name, so renders differ in both
    // when their names do. Render 1 of rock at 90 with pattern 2 is rock-90-b-pattern-2.
    recipe.name = std::string(groove) + "-" + std::to_string(bpm) + "-" +
                  static_cast<char>('a' + render) +
                  (pattern > 0 ? "-pattern-" + std::to_string(pattern) : "");
    recipe.timeSignature = found->meter;
    // The tempo also sets the length: at 120 in 4/4, 36 s hold 72 beats or 18 bars. At 52 the sum
    // gives 8 bars and the clamp raises it to 12, about 55 s.
    const auto tempo = static_cast<double>(bpm);
    recipe.bpm = [tempo](std::int64_t, std::int64_t) { return tempo; };
    recipe.songBPM = MeterBPM(bpm);
    // About 36 s a render.
    recipe.bars = std::clamp<std::int64_t>(
        std::llround(36 * tempo / 60 / static_cast<double>(found->meter.beats)), 12, 40);
    recipe.accent = accents[r];
    recipe.kit = found->sounds->kit[r];
    recipe.bassProgram = found->sounds->bass[r];
    recipe.guitarProgram = found->sounds->guitar[r];
    recipe.progression = render % 3;
    recipe.inversion = render % 4;
    recipe.velocityRange = velocityRanges[r];
    recipe.drumsVelocity = drumsVelocities[r];
    // Runs once bars is set, because the shapes without drums copy it into drumsFromBar.
    found->shape(recipe, render % 4);
    // The comp of the other patterns: a piano, or a steel-string guitar strumming.
    recipe.pattern = pattern;
    // Set after shape, so it replaces the organ that the reggae grooves chose. A solo player comps
    // on the left guitar part and needs no keys.
    if (pattern > 0 && !recipe.solo) recipe.keysProgram = pattern == 1 ? 0 : 25;
    return recipe;
}

// Each tempo yields six entries, so the 21 tempos of rock yield 126. The plain renders come before
// the patterns.
std::vector<BenchmarkSong::GrooveRender> BenchmarkSong::grooveRenders() {
    std::vector<GrooveRender> out;
    for (const auto& groove : BenchmarkGrooves::grooves)
        for (std::int64_t bpm = groove.slowest; bpm <= groove.fastest; bpm += groove.step) {
            for (std::int64_t render = 0; render < 4; ++render)
                out.push_back({std::string(groove.name), bpm, render, 0,
                               grooveRecipe(groove.name, bpm, render)});
            // Pattern 1 is built on the settings of render 1 and pattern 2 on those of render 2,
            // so each has a plain render with the same letter beside it.
            for (std::int64_t pattern : {1, 2})
                out.push_back({std::string(groove.name), bpm, pattern, pattern,
                               grooveRecipe(groove.name, bpm, pattern, pattern)});
        }
    return out;
}

}  // namespace cadrillo
