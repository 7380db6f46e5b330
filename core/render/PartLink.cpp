/*
 * Places a part's notes, counted in quarter notes from its first bar, on the times of a
 * recording's beats. Positions become fractional beat indices, which are interpolated between
 * neighbouring beat times, so notes follow the tempo of the take. Other functions find the take a
 * part's title refers to, move a part to a new first bar without changing where its notes fall,
 * and hash what determines its sound and placement.
 */
#include "core/render/PartLink.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <utility>

#include <fmt/format.h>

namespace cadrillo::PartLink {

namespace {

constexpr double tolerance = 0.000001;

struct Label {
    std::string_view text;
    NoteSource source;
};

constexpr std::array<Label, 7> labels{{
    {"Notes", NoteSource::whole()},
    {"Drums", NoteSource::ofStem(StemPart::drums)},
    {"Bass", NoteSource::ofStem(StemPart::bass)},
    {"Other", NoteSource::ofStem(StemPart::other)},
    {"Vocals", NoteSource::ofStem(StemPart::vocals)},
    {"Guitar", NoteSource::ofStem(StemPart::guitar)},
    {"Piano", NoteSource::ofStem(StemPart::piano)},
}};

// The time of a fractional beat index; the first and last intervals extend outwards.
double beatTime(const std::vector<Seconds>& times, double position) {
    // Index of the last interval, which is why callers check for two beats first. With times 0,
    // 0.5, 1.0 and position 3, interval 1 is used and gives 0.5 + 2 * 0.5 = 1.5.
    const double last = static_cast<double>(times.size()) - 2;
    const double floored = std::floor(position);
    // NaN must be replaced before the cast, since converting it to an integer is undefined.
    const auto i =
        static_cast<std::size_t>(std::isnan(floored) ? 0.0 : std::clamp(floored, 0.0, last));
    const double t0 = times[i].value();
    const double t1 = times[i + 1].value();
    return t0 + (position - static_cast<double>(i)) * (t1 - t0);
}

void needTwoBeats(const BeatMap& beats) {
    if (beats.times.size() < 2)
        throw PartLinkError(PartLinkError::Kind::tooFewBeats,
                            "a part needs at least two beats to be placed on");
}

// Bars count from 1: with barOne 2, four beats a bar and firstBar 3, the part starts at beat index
// 10.
double baseBeat(const BeatMap& beats, std::int64_t firstBar, std::int64_t beatsPerBar) {
    return static_cast<double>(beats.barOne) +
           static_cast<double>(beatsPerBar) * static_cast<double>(firstBar - 1);
}

class Hash {
  public:
    // FNV-1a over the eight bytes, lowest first, so the result does not depend on the machine's
    // byte order.
    void mix(std::uint64_t value) {
        for (int k = 0; k < 8; ++k) {
            hash_ = (hash_ ^ ((value >> (8 * k)) & 0xFF)) * 1099511628211ULL;
        }
    }
    void mix(std::int64_t value) { mix(static_cast<std::uint64_t>(value)); }
    // Rounding to millionths keeps tiny floating-point differences from usually changing the hash.
    void mixMillionths(double value) {
        const double m = std::round(value * 1'000'000.0);
        // 2^63 is the first value a signed 64-bit integer cannot hold.
        if (!std::isfinite(m) || m >= 9223372036854775808.0 || m < -9223372036854775808.0)
            throw PartLinkError(PartLinkError::Kind::notFinite,
                                "a fingerprint needs finite times and positions");
        mix(static_cast<std::int64_t>(m));
    }
    std::uint64_t value() const { return hash_; }

  private:
    std::uint64_t hash_ = 14695981039346656037ULL;
};

}  // namespace

std::optional<TitleSource> sourceFromTitle(std::string_view title, const std::vector<Take>& takes) {
    constexpr std::string_view separator = " from ";
    const auto at = title.find(separator);
    // The first separator splits the title, so a take's own title may contain it: "Drums from
    // Letter from Home" looks for the take "Letter from Home".
    if (at == std::string_view::npos) return std::nullopt;
    const auto label = title.substr(0, at);
    const auto takeTitle = title.substr(at + separator.size());
    const auto source = std::find_if(takes.begin(), takes.end(), [&](const Take& t) {
        // Stem takes are skipped here; a stem is reached only through its parent take below.
        return t.title == takeTitle && !t.stemOf;
    });
    if (source == takes.end()) return std::nullopt;
    const auto match =
        std::find_if(labels.begin(), labels.end(), [&](const Label& l) { return l.text == label; });
    if (match == labels.end()) return std::nullopt;
    if (match->source.isWhole()) return TitleSource{*source, NoteSource::whole()};
    const auto stem = std::find_if(takes.begin(), takes.end(), [&](const Take& t) {
        return t.stemOf == source->id && t.stemPart == match->source.stem;
    });
    if (stem == takes.end()) return std::nullopt;
    return TitleSource{*stem, match->source};
}

// Moves the notes back by shiftBeats, then trades whole bars between the shift and firstBar until
// the earliest note starts within the first bar. With four quarters a bar, a note landing at -1
// lowers firstBar by one and starts at 3.
Reanchored reanchor(std::vector<PartNote> notes, std::vector<ControllerEvent> controllers,
                    std::int64_t firstBar, std::int64_t shiftBeats, std::int64_t beatsPerBar,
                    double quartersPerBeat) {
    double shift = -(static_cast<double>(shiftBeats) * quartersPerBeat);
    const double barLength =
        quartersPerBeat * static_cast<double>(std::max<std::int64_t>(beatsPerBar, 1));
    if (!notes.empty() && barLength > 0 && std::isfinite(shift)) {
        double minStart = notes.front().start.value();
        for (const auto& n : notes)
            minStart = std::min(minStart, n.start.value());
        if (std::isfinite(minStart)) {
            // Whole bars at once, so a note far away costs no long walk; the steps below
            // settle the edges with the tolerance of one millionth.
            const double bars = std::floor((minStart + shift) / barLength);
            // A note landing at 41 with four-quarter bars takes ten bars in one step and ends at
            // 1. The upper bound keeps the cast to an integer within range.
            if (std::fabs(bars) > 2 && std::fabs(bars) < 1e15) {
                shift -= bars * barLength;
                firstBar += static_cast<std::int64_t>(bars);
            }
            while (minStart + shift < -tolerance) {
                --firstBar;
                shift += barLength;
            }
            // The tolerance moves a start of 3.9999995 in a four-quarter bar to the next bar,
            // leaving it a hair below 0, which the loop above would accept.
            while (minStart + shift >= barLength - tolerance) {
                ++firstBar;
                shift -= barLength;
            }
        }
    }
    double maxEnd = 0;
    bool anyNote = false;
    for (auto& n : notes) {
        n.start = n.start + QuarterNotes(shift);
        const double end = (n.start + n.length).value();
        // The first note sets the maximum outright, so an end below 0 is not hidden by the initial
        // value.
        maxEnd = anyNote ? std::max(maxEnd, end) : end;
        anyNote = true;
    }
    for (auto& c : controllers) {
        const double moved = c.position.value() + shift;
        // Controllers that would fall before the part are held at its start, so their values still
        // apply there.
        c.position = QuarterNotes(moved <= 0 ? 0.0 : moved);
    }
    // The small allowance stops rounding noise from adding a bar: with four-quarter bars an end at
    // 8 needs two, at 8.5 three.
    const double needed = std::ceil(maxEnd / barLength - 0.000000001);
    // NaN fails both comparisons and so gives one bar, as for an empty part with a zero bar
    // length.
    const std::int64_t bars = needed >= 999 ? 999
                              : needed >= 1 ? static_cast<std::int64_t>(needed)
                                            : 1;
    return {std::move(notes), std::move(controllers), firstBar, bars};
}

std::vector<RenderEvent> render(const std::vector<PartNote>& notes, const BeatMap& beats,
                                std::int64_t firstBar, std::int64_t beatsPerBar,
                                double quartersPerBeat) {
    std::vector<RenderEvent> events;
    const double base = baseBeat(beats, firstBar, beatsPerBar);
    for (const auto& note : notes) {
        if (note.muted) continue;
        // Checked per sounding note, so an empty or fully muted part renders to nothing even
        // without beats.
        needTwoBeats(beats);
        const double g = note.start.value() / quartersPerBeat + base;
        // The end is mapped on its own rather than adding a length in seconds, so a note crossing
        // a tempo change stretches with the beats.
        const double h = (note.start + note.length).value() / quartersPerBeat + base;
        events.push_back({Seconds(beatTime(beats.times, g)), Seconds(beatTime(beats.times, h)),
                          note.pitch, note.velocity});
    }
    // Notes with the same start and pitch keep their order from the part.
    std::stable_sort(events.begin(), events.end(), [](const RenderEvent& a, const RenderEvent& b) {
        if (a.start != b.start) return a.start < b.start;
        return a.pitch < b.pitch;
    });
    return events;
}

// Uses the same mapping as render(), so a position here agrees with the start of a note placed
// there.
Seconds time(QuarterNotes position, const BeatMap& beats, std::int64_t firstBar,
             std::int64_t beatsPerBar, double quartersPerBeat) {
    needTwoBeats(beats);
    return Seconds(beatTime(
        beats.times, position.value() / quartersPerBeat + baseBeat(beats, firstBar, beatsPerBar)));
}

// The order of mixing is part of the result: reordering these steps, or the notes themselves,
// gives another fingerprint. The preset enters by name, so its place in the enum does not matter.
std::string fingerprint(const std::vector<PartNote>& notes, const BeatMap& beats,
                        std::int64_t firstBar, InstrumentPreset preset) {
    Hash hash;
    for (unsigned char byte : enumName(preset))
        hash.mix(static_cast<std::uint64_t>(byte));
    hash.mix(firstBar);
    hash.mix(beats.barOne);
    for (const auto& t : beats.times)
        hash.mixMillionths(t.value());
    for (const auto& note : notes) {
        hash.mix(static_cast<std::uint64_t>(note.pitch));
        hash.mixMillionths(note.start.value());
        hash.mixMillionths(note.length.value());
        hash.mix(static_cast<std::uint64_t>(note.velocity));
        hash.mix(static_cast<std::uint64_t>(note.muted ? 1 : 0));
    }
    return fmt::format("{:x}", hash.value());
}

}  // namespace cadrillo::PartLink
