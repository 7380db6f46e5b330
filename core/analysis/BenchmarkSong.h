#pragma once

// A synthetic band song with known truth: the notes of six parts and the exact beats
// and bar starts they were written on, with the tempo changes, pickups, meters, swing
// and feels that make finding beats hard. Rendering it to audio is up to the user.

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/analysis/TimedPitch.h"
#include "core/model/EnumCoding.h"
#include "core/model/Tempo.h"
#include "core/model/TimeSignature.h"
#include "core/model/TimeUnits.h"

namespace cadrillo {

struct BenchmarkSong {
    enum class Part { kick, snare, hat, bass, guitarLeft, guitarRight };
    static bool isDrum(Part part) {
        return part == Part::kick || part == Part::snare || part == Part::hat;
    }

    // What the band plays beyond the meter's beat: a rock band, a funk groove in sixteenths
    // (the hi-hat on every sixteenth, the kick on one and off the beat, the snare on two and
    // four with ghost notes between, a syncopated bass, chord stabs off the beat), a piano's
    // block chords on every beat with the root in octaves on one and three, or a band without
    // a drummer (a guitar strumming down, down up, up down up, another picking eighths, the
    // bass on one and three), and the grooves of the broadened set (BenchmarkGrooves.h): pop
    // over hi-hats in sixteenths, bossa, reggae's one-drop and steppers, four on the floor and a
    // piano's arpeggios in eighths over a bass. Funk needs a meter of 4/4, the others a meter of
    // four quarters.
    enum class Style {
        band,
        funk,
        blockChords,
        strummed,
        pop,
        bossa,
        oneDrop,
        steppers,
        fourOnTheFloor,
        arpeggios
    };

    struct Event {
        Part part = Part::kick;
        Seconds start{0};
        Seconds end{0};
        std::int64_t pitch = 0;  // MIDI note (a General MIDI drum note for drum parts)
        std::int64_t velocity = 0;

        friend bool operator==(const Event&, const Event&) = default;
    };

    struct Recipe {
        std::string name;  // also seeds the song's timing jitter
        TimeSignature timeSignature;
        // The tempo of beat i when the song has n beat times.
        std::function<double(std::int64_t i, std::int64_t n)> bpm;
        MeterBPM songBPM{120};   // what a song record would state
        std::int64_t bars = 48;  // after the pickup
        std::int64_t drumsFromBar = 0;
        bool pickup = false;  // a bar of lead-in with three pickup notes
        double swing = 50;    // percent position of the off-beat eighth
        bool doubled = false;
        bool halfTime = false;
        // The band's eighths kept on the floor tom, no hi-hat: a half-time groove whose time is
        // kept on the toms.
        bool toms = false;
        bool sixteenths = false;
        // Beats per accent group within a bar, such as 2, 2, 3 for a 7/8: a kick starts
        // the bar's first group and a snare every other. Empty: the meter's own pattern.
        std::vector<std::int64_t> grouping;
        bool solo = false;    // the guitar part alone: no drums, no bass
        bool sparse = false;  // guitar on the beats only, bass once a bar
        // Velocity a player adds on the beats, doubled on the starts of bar and groups.
        std::int64_t accent = 0;
        std::int64_t guitarProgram = 27;  // General MIDI program of the guitar parts
        // Swung time as a jazz drummer keeps it, over a bass that walks a note a beat (root,
        // fifth, octave, a half step into the next bar's root): the ride on every beat and
        // on the swung note after two and four, the hi-hat's pedal on two and four, the kick
        // on one and three. Needs a meter of quarter notes.
        bool walking = false;
        // Over the walking bass, as a small jazz band plays: the kick feathered softly on every
        // beat, the bass walking root, third, fifth and a half step into the next bar's root
        // from below and from above, and the chords comped in a phrase of two bars: on one
        // and on the swung note after two (the Charleston), then on the swung note after two
        // and on the one after four, pushing the next bar's chord.
        bool comping = false;
        Style style = Style::band;
        // What sets one render of a groove apart from another, as players and their sounds
        // differ: the General MIDI drum kit (0 leaves the player's default), the bass and a
        // second keyboard's programs (none: the guitar's), the chords (BenchmarkGrooves::
        // progression) and how many of each chord's lowest tones go up an octave, every velocity
        // moved by up to ± velocityRange at random and the drums' by drumsVelocity.
        std::int64_t kit = 0;
        std::int64_t bassProgram = 33;
        std::optional<std::int64_t> keysProgram;
        std::int64_t progression = 0, inversion = 0;
        std::int64_t velocityRange = 0, drumsVelocity = 0;
        // Arpeggios: chords a bar (one or two); the organ's bubble in eighths off the beat
        // under reggae's skank.
        std::int64_t chordsPerBar = 1;
        bool bubble = false;
        // What a groove's other written patterns add to each bar (BenchmarkGrooves::
        // writeVariation) and how they play its own kick and snare (BenchmarkGrooves::ownNote):
        // 0 nothing; 1 ghost notes, the kick on the ands and pushed an eighth early in every other
        // bar, the snare there a side stick (a side stick the snare), a crash on every bar and a
        // piano comping; 2 a fill every four bars in place of the groove's kick and snare and a
        // guitar strumming eighths.
        std::int64_t pattern = 0;
    };

    // One render of a groove at one tempo in the broadened set.
    struct GrooveRender {
        std::string groove;  // "rock", "one-drop", …
        std::int64_t bpm = 0;
        // 0 and 1 are the renders rules are tuned on; 2 and 3 are held out to judge them.
        std::int64_t render = 0;
        std::int64_t pattern = 0;  // Recipe::pattern; renders a to d play 0
        Recipe recipe;
    };

    std::string name;
    TimeSignature timeSignature;
    MeterBPM songBPM{0};
    std::int64_t guitarProgram = 27;
    std::int64_t kit = 0, bassProgram = 33;
    std::optional<std::int64_t> keysProgram;
    std::vector<Seconds> beats;      // the true beat times
    std::vector<Seconds> downbeats;  // the true start of every bar
    // Multiples of the written tempo that a listener taps as readily, as a tempo truth
    // holds two levels: a half-time groove's notes are those of a song at half its tempo.
    std::vector<double> otherTappedLevels;
    std::vector<Event> events;  // sorted by start, part name, pitch

    explicit BenchmarkSong(const Recipe& recipe);

    // The ten recipes, in order.
    static std::vector<Recipe> recipes();
    static std::vector<BenchmarkSong> all();
    // Shorter songs of the kinds that trip beat finders: tempo that speeds up, slows
    // down or jumps, swing, odd and compound meters, a pickup, no drums, one instrument
    // alone, a sparse ballad, steady songs far from the middle of the tempo range and
    // tempos that run on for a minute.
    static std::vector<Recipe> hardRecipes();
    static std::vector<BenchmarkSong> hard();
    // Songs whose Drums stem, as a split makes it, hears another beat than the song, and songs
    // whose level or bar one is hard to hear: fast rock beats, a half-time groove, slow funk in
    // sixteenths, songs without drums, an instrument alone, a piano's chords, swing over a
    // walking bass with and without a jazz band's comping, and a slow song speeding up.
    static std::vector<Recipe> splitRecipes();
    static std::vector<BenchmarkSong> split();
    // Every groove of the songs above (rock, pop over sixteenth hi-hats, funk, half-time,
    // shuffle, swing over a walking bass, bossa, reggae's one-drop and steppers, waltz, 6/8,
    // four on the floor, a band without drums, a piano's chords on every beat, its arpeggios in
    // eighths with one chord a bar, a slow ballad's with two, with and without soft drums, and
    // a guitar alone) at every few beats a minute from its slowest common tempo to its fastest,
    // each in four renders (BenchmarkGrooves.h) of its written pattern, then in one render of each
    // of two other patterns (on render b's sounds and on render c's).
    static std::vector<GrooveRender> grooveRenders();
    // One of them, at any tempo; renders from the fifth (4) to the 26th (25) repeat the first
    // four's sounds with a seed of their own. Throws std::out_of_range for a groove the set lacks,
    // a render outside 0...25 or a pattern outside 0...2.
    static Recipe grooveRecipe(std::string_view groove, std::int64_t bpm, std::int64_t render,
                               std::int64_t pattern = 0);
    // A tempo moving evenly from one value to another over the song's beats.
    static std::function<double(std::int64_t, std::int64_t)> ramp(double from, double to);

    // The events of those parts as (start, end, pitch), sorted by start, then pitch.
    std::vector<TimedPitch> notes(const std::set<Part>& parts) const;
};

template <>
struct EnumNames<BenchmarkSong::Part> {
    static constexpr std::array<std::pair<BenchmarkSong::Part, std::string_view>, 6> cases{{
        {BenchmarkSong::Part::kick, "kick"},
        {BenchmarkSong::Part::snare, "snare"},
        {BenchmarkSong::Part::hat, "hat"},
        {BenchmarkSong::Part::bass, "bass"},
        {BenchmarkSong::Part::guitarLeft, "guitarLeft"},
        {BenchmarkSong::Part::guitarRight, "guitarRight"},
    }};
};

}  // namespace cadrillo
