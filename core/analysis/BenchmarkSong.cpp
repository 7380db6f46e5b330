#include "core/analysis/BenchmarkSong.h"

#include <algorithm>
#include <cmath>
#include <tuple>

#include "core/model/BeatMap.h"

namespace cadrillo {

namespace {

// The song's own random timing, seeded by its name.
class Jitter {
  public:
    explicit Jitter(std::string_view name) {
        for (unsigned char b : name)
            state_ = state_ * 31 + b;
    }
    // A number in [0, 1).
    double draw() {
        state_ = state_ * 6364136223846793005ULL + 1442695040888963407ULL;
        return static_cast<double>(state_ >> 11) / 9007199254740992.0;
    }

  private:
    std::uint64_t state_ = 17;
};

struct Chord {
    std::int64_t bass;
    std::array<std::int64_t, 4> tones;
};

// E minor, C, G and D, one a bar.
constexpr std::array<Chord, 4> chords{{{28, {52, 55, 59, 64}},
                                       {36, {48, 52, 55, 60}},
                                       {31, {43, 47, 50, 55}},
                                       {38, {50, 54, 57, 62}}}};
constexpr std::array<std::size_t, 6> guitarPattern{0, 1, 2, 3, 2, 1};

}  // namespace

BenchmarkSong::BenchmarkSong(const Recipe& recipe)
    : name(recipe.name), timeSignature(recipe.timeSignature), songBPM(recipe.songBPM) {
    using P = BenchmarkSong::Part;
    const std::int64_t beatsPerBar = recipe.timeSignature.beats;
    const bool compound = recipe.timeSignature.unit == 8 && beatsPerBar % 3 == 0;
    const std::int64_t pickupBeats = recipe.pickup ? beatsPerBar : 0;
    const std::int64_t count = recipe.bars * beatsPerBar + pickupBeats;
    const auto beatsValue = static_cast<double>(beatsPerBar);

    std::vector<Seconds> t(static_cast<std::size_t>(count + 1));
    for (std::int64_t i = 0; i < count; ++i)
        t[static_cast<std::size_t>(i + 1)] =
            t[static_cast<std::size_t>(i)] + Seconds(60 / recipe.bpm(i, count + 1));
    const Seconds shift =
        recipe.pickup ? Seconds(1.3) - BeatMap::interpolate(t, beatsValue - 1.5) : Seconds(0.6);
    for (auto& time : t)
        time += shift;
    auto time = [&](double x) { return BeatMap::interpolate(t, x); };

    Jitter jitter(recipe.name);
    auto add = [&](P part, double x, double lengthBeats, std::int64_t pitch,
                   std::int64_t velocity) -> Event& {
        Seconds start = time(x) + Seconds((2 * jitter.draw() - 1) * 0.008);
        Seconds end = std::max(time(x + lengthBeats), start + Seconds(0.05));
        events.push_back({part, start, end, pitch, velocity});
        return events.back();
    };

    const double step = compound ? 1 : 0.5;
    const double guitarStep = recipe.sixteenths ? step / 2 : step;
    const bool swung = recipe.swing != 50 && !compound;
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
    std::vector<double> kicks, snares;
    if (compound) {
        kicks = {0, 3};
        snares = {3};
    } else if (beatsPerBar == 3) {
        kicks = {0};
        snares = {1, 2};
    } else if (recipe.halfTime) {
        kicks = {0};
        snares = {2};
    } else {
        kicks = {0, 2};
        snares = {1, 3};
    }
    std::erase_if(kicks, [&](double x) { return x >= beatsValue; });
    std::erase_if(snares, [&](double x) { return x >= beatsValue; });
    const auto steps = positions(step, swung);
    const auto guitarSteps = positions(guitarStep, swung && !recipe.sixteenths);

    for (std::int64_t bar = 0; bar < recipe.bars; ++bar) {
        const double first = static_cast<double>(pickupBeats + bar * beatsPerBar);
        const Chord& chord = chords[static_cast<std::size_t>(bar % 4)];
        if (bar >= recipe.drumsFromBar) {
            for (double x : kicks)
                add(P::kick, first + x, 0.2, 36, 110);
            for (double x : snares)
                add(P::snare, first + x, 0.2, 38, 100);
            for (double x : steps)
                add(P::hat, first + x, 0.1, 42, 70);
        }
        for (double x : steps)
            add(P::bass, first + x, 0.9 * step, chord.bass, 95);
        for (std::size_t n = 0; n < guitarSteps.size(); ++n) {
            const std::int64_t pitch = chord.tones[guitarPattern[n % 6]];
            Event left = add(P::guitarLeft, first + guitarSteps[n], 1.5 * guitarStep, pitch, 80);
            if (recipe.doubled) {
                const Seconds late((0.012 + (2 * jitter.draw() - 1) * 0.006));
                events.push_back({P::guitarRight, left.start + late, left.end + late, pitch, 80});
            }
        }
    }
    if (recipe.pickup) {
        add(P::guitarLeft, beatsValue - 1.5, 0.45, 52, 80);
        add(P::guitarLeft, beatsValue - 1, 0.45, 55, 80);
        add(P::guitarLeft, beatsValue - 0.5, 0.45, 59, 80);
    }
    std::sort(events.begin(), events.end(), [](const Event& a, const Event& b) {
        return std::make_tuple(a.start, enumName(a.part), a.pitch) <
               std::make_tuple(b.start, enumName(b.part), b.pitch);
    });

    for (std::int64_t bar = 0; bar < recipe.bars; ++bar)
        downbeats.push_back(t[static_cast<std::size_t>(pickupBeats + bar * beatsPerBar)]);
    const Seconds earliest = events.empty() ? t[0] : events.front().start;
    for (std::int64_t i = 0; i < count; ++i)
        if (t[static_cast<std::size_t>(i)] >= earliest - Seconds(0.03))
            beats.push_back(t[static_cast<std::size_t>(i)]);
}

std::vector<BenchmarkSong::Recipe> BenchmarkSong::recipes() {
    auto steady = [](double bpm) { return [bpm](std::int64_t, std::int64_t) { return bpm; }; };
    std::vector<Recipe> out;
    auto recipe = [&](std::string name, TimeSignature meter, auto bpm,
                      std::int64_t songBPM) -> Recipe& {
        Recipe r;
        r.name = std::move(name);
        r.timeSignature = meter;
        r.bpm = bpm;
        r.songBPM = songBPM;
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
    recipe(
        "intro-change", {4, 4}, [](std::int64_t i, std::int64_t) { return i < 32 ? 150.0 : 160.0; },
        160)
        .drumsFromBar = 8;
    recipe("pickup", {4, 4}, steady(136), 132).pickup = true;
    recipe("waltz-3-4", {3, 4}, steady(140), 138);
    recipe("six-eight", {6, 8}, steady(180), 180);
    recipe("shuffle", {4, 4}, steady(100), 100).swing = 66;
    recipe("doubled", {4, 4}, steady(160), 160).doubled = true;
    recipe("half-time-feel", {4, 4}, steady(170), 170).halfTime = true;
    recipe("sixteenths-fast", {4, 4}, steady(160), 160).sixteenths = true;
    return out;
}

std::vector<BenchmarkSong> BenchmarkSong::all() {
    std::vector<BenchmarkSong> out;
    for (const auto& r : recipes())
        out.emplace_back(r);
    return out;
}

std::vector<TimedPitch> BenchmarkSong::notes(const std::set<Part>& parts) const {
    std::vector<TimedPitch> out;
    for (const auto& e : events)
        if (parts.contains(e.part)) out.push_back({e.start, e.end, e.pitch});
    std::stable_sort(out.begin(), out.end(), [](const TimedPitch& a, const TimedPitch& b) {
        return std::tie(a.start, a.pitch) < std::tie(b.start, b.pitch);
    });
    return out;
}

}  // namespace cadrillo
