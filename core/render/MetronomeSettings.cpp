/*
 * Keeps metronome settings within their ranges, copies the musical part of them to and from a
 * song, and reads and writes them as JSON. Settings taken from a song or from JSON pass through
 * the same clamping before they are returned. The accent list may differ in length from the bar,
 * so lookups fall back to a default by beat. The pulse brightness is computed from the same
 * settings and the time since the beat.
 */
#include "core/render/MetronomeSettings.h"

#include <algorithm>
#include <cctype>

#include "core/model/RecordCoding.h"

namespace cadrillo {

std::string displayName(ClickSound sound) {
    std::string name(enumName(sound));
    // The cast to unsigned char matters because toupper is undefined for negative values other
    // than EOF.
    if (!name.empty())
        name[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(name[0])));
    return name;
}

void MetronomeSettings::clamp() {
    bpm = tempoRange.clamped(bpm);
    if (!timeSignature.isValid()) timeSignature = TimeSignature::fourFour;
    countInBars = std::clamp<std::int64_t>(countInBars, 0, 2);
    if (volume <= 0)
        volume = 0;
    else if (volume > 1)
        volume = 1;
}

MetronomeSettings MetronomeSettings::clamped() const {
    MetronomeSettings copy = *this;
    copy.clamp();
    return copy;
}

BeatAccent MetronomeSettings::accent(std::int64_t beat) const {
    if (beat >= 0 && beat < static_cast<std::int64_t>(accents.size()))
        return accents[static_cast<std::size_t>(beat)];
    return beat == 0 ? BeatAccent::accent : BeatAccent::normal;
}

// The whole bar is written out first, so beats that relied on the fallback keep their accent once
// the list is explicit. In 4/4 with an empty list, cycling beat 1 gives accent, mute, normal,
// normal.
MetronomeSettings MetronomeSettings::cyclingAccent(std::int64_t beat) const {
    const std::int64_t beats = timeSignature.beats;
    if (beat < 0 || beat >= beats) return *this;
    std::vector<BeatAccent> list;
    list.reserve(static_cast<std::size_t>(beats));
    for (std::int64_t i = 0; i < beats; ++i)
        list.push_back(accent(i));
    auto& entry = list[static_cast<std::size_t>(beat)];
    switch (entry) {
        case BeatAccent::accent:
            entry = BeatAccent::normal;
            break;
        case BeatAccent::normal:
            entry = BeatAccent::mute;
            break;
        case BeatAccent::mute:
            entry = BeatAccent::accent;
            break;
    }
    MetronomeSettings copy = *this;
    copy.accents = std::move(list);
    return copy;
}

MetronomeSettings MetronomeSettings::withSong(const SongMeta& song) const {
    MetronomeSettings copy = *this;
    // A song without a tempo leaves the current one in place; the meter, subdivision and accents
    // are replaced regardless.
    if (song.bpm) copy.bpm = *song.bpm;
    copy.timeSignature = song.timeSignature;
    copy.subdivision = song.subdivision;
    copy.accents = song.accents;
    copy.clamp();
    return copy;
}

void MetronomeSettings::writeToSong(SongMeta& song) const {
    song.bpm = bpm;
    song.timeSignature = timeSignature;
    song.subdivision = subdivision;
    song.accents = accents;
}

// Accent lists are compared entry by entry, so an empty list does not match one that spells out
// the default accents.
bool MetronomeSettings::matches(const SongMeta& song) const {
    return song.bpm && *song.bpm == bpm && song.timeSignature == timeSignature &&
           song.subdivision == subdivision && song.accents == accents;
}

MetronomeSettings MetronomeSettings::fromJSON(const JSONValue& value) {
    RecordReader r(value);
    MetronomeSettings s;
    s.bpm = r.get("bpm", s.bpm);
    // The meter is decoded by its own reader, which can throw; catching that here keeps one bad
    // meter from discarding the other keys.
    if (auto meter = r.value("timeSignature")) {
        try {
            s.timeSignature = TimeSignature::fromJSON(*meter);
        } catch (const DecodingError&) {
            // A meter without both whole numbers is the default meter.
        }
    }
    s.subdivision = r.get("subdivision", s.subdivision);
    s.accents = r.get("accents", s.accents);
    s.countInBars = r.get("countInBars", s.countInBars);
    s.clickWhileRecording = r.get("clickWhileRecording", s.clickWhileRecording);
    s.sound = r.get("sound", s.sound);
    s.volume = r.get("volume", s.volume);
    s.muted = r.get("muted", s.muted);
    // Stored numbers may be out of range, so clamping comes after every field is read.
    s.clamp();
    return s;
}

JSONValue MetronomeSettings::toJSON() const {
    RecordWriter w;
    w.set("bpm", bpm);
    w.set("timeSignature", timeSignature.toJSON());
    w.set("subdivision", subdivision);
    w.set("accents", accents);
    w.set("countInBars", countInBars);
    w.set("clickWhileRecording", clickWhileRecording);
    w.set("sound", sound);
    w.set("volume", volume);
    w.set("muted", muted);
    return std::move(w).finish();
}

namespace MetronomePulse {

double level(std::int64_t beat, const MetronomeSettings& settings, Seconds sinceOnset) {
    // A listed normal beat keeps this weight, so beat 0 stays at 1.0 even when marked normal; an
    // accent elsewhere raises 0.45 to 0.75.
    double weight = beat == 0 ? 1.0 : 0.45;
    if (beat >= 0 && beat < static_cast<std::int64_t>(settings.accents.size())) {
        switch (settings.accents[static_cast<std::size_t>(beat)]) {
            case BeatAccent::accent:
                weight = beat == 0 ? 1.0 : 0.75;
                break;
            case BeatAccent::normal:
                break;
            case BeatAccent::mute:
                return 0;
        }
    }
    const double beatPulse =
        0.6 * 60.0 / static_cast<double>(std::max<std::int64_t>(settings.bpm.value(), 1));
    // The pulse lasts 0.6 of a beat, at most 0.18 s: at 120 bpm 0.3 s is cut to 0.18, at 240 bpm
    // it is 0.15.
    const double duration = beatPulse < 0.18 ? beatPulse : 0.18;
    const double t = sinceOnset.value();
    if (t < 0 || t >= duration) return 0;
    // The fall is squared, so halfway through the pulse a quarter of the weight is left.
    const double fall = 1 - t / duration;
    return weight * fall * fall;
}

}  // namespace MetronomePulse

}  // namespace cadrillo
