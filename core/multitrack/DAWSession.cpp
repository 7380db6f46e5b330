/*
 * Builds a multitrack session, finds where its last clip ends, and converts it to and from JSON,
 * with two helpers that count bars. Reading is lenient with some single values, which fall back to
 * a default, and strict with the lane and clip lists. Fields it does not know are kept on reading
 * and written out again.
 */
#include "core/multitrack/DAWSession.h"

#include <algorithm>
#include <cmath>

#include "core/model/RecordCoding.h"
#include "core/multitrack/DAWGrid.h"

namespace cadrillo {

DAWSession::DAWSession(UUID id, std::string name, QuarterBPM bpm, TimeSignature timeSignature)
    : id(id), name(std::move(name)), bpm(bpm), timeSignature(timeSignature) {}

// The first clip's end is taken as it is, so clips that all end below 0 give a negative result; 0
// stands for no clips.
QuarterNotes DAWSession::end() const {
    QuarterNotes out{0};
    bool any = false;
    for (const auto& c : clips) {
        out = any ? std::max(out, c.end()) : c.end();
        any = true;
    }
    return out;
}

DAWSession DAWSession::fromJSON(const JSONValue& value) {
    RecordReader r(value);
    DAWSession s;
    s.id = r.require<UUID>("id");
    s.name = r.require<std::string>("name");
    s.revision =
        std::max<std::int64_t>(r.requireIfPresent<std::int64_t>("revision").value_or(0), 0);
    const auto bpm = r.requireIfPresent<QuarterBPM>("bpm").value_or(defaultBPM);
    // A tempo outside the range is replaced by the default rather than clamped to the nearest
    // bound.
    s.bpm = tempoRange.contains(bpm) ? bpm : defaultBPM;
    s.timeSignature =
        r.requireIfPresent<TimeSignature>("timeSignature").value_or(TimeSignature::fourFour);
    // An empty or reversed loop is dropped and the session loads without one.
    if (auto loop = r.requireIfPresent<DAWRange>("loop"); loop && loop->start < loop->end)
        s.loop = loop;
    // A list element that does not read fails the whole session, never skipped.
    if (const JSONValue* lanes = r.value("lanes")) {
        const auto* a = lanes->asArray();
        if (!a) throw DecodingError("\"lanes\" is not a list");
        for (const auto& e : *a)
            s.lanes.push_back(DAWLane::fromJSON(e));
    }
    if (const JSONValue* clips = r.value("clips")) {
        const auto* a = clips->asArray();
        if (!a) throw DecodingError("\"clips\" is not a list");
        for (const auto& e : *a)
            s.clips.push_back(DAWClip::fromJSON(e));
    }
    s.unknownFields = r.unknownFields(ownKeys);
    return s;
}

JSONValue DAWSession::toJSON() const {
    RecordWriter w;
    w.set("formatVersion", formatVersion);
    w.set("id", id);
    w.set("name", name);
    w.set("revision", revision);
    w.set("bpm", bpm);
    w.set("timeSignature", timeSignature);
    w.set("loop", loop);
    w.set("lanes", lanes);
    w.set("clips", clips);
    w.setUnknown(unknownFields, ownKeys);
    return std::move(w).finish();
}

std::int64_t barsToEnd(std::int64_t beats, std::int64_t unit, QuarterNotes start,
                       QuarterNotes length) {
    const double bar = DAWGrid::barQuarters({beats, unit}).value();
    // The small slack keeps rounding noise from adding a bar: with 4-quarter bars, an end at
    // 8.000000001 still gives 2, while 8.5 gives 3.
    const double x = std::ceil((start + length).value() / bar - 0.000000001);
    // Caught before the cast, since converting NaN or infinity to an integer is undefined; NaN
    // fails the comparison and gives 1.
    if (!std::isfinite(x)) return x > 0 ? 999 : 1;
    return static_cast<std::int64_t>(std::clamp(x, 1.0, 999.0));
}

// Unlike barsToEnd(), this has no slack, so the least excess over a full bar counts as another,
// and zero or negative lengths give 0.
std::int64_t barsCovering(std::int64_t beats, std::int64_t unit, QuarterNotes quarters) {
    const double bar = DAWGrid::barQuarters({beats, unit}).value();
    const double x = std::ceil(quarters.value() / bar);
    if (!std::isfinite(x)) return x > 0 ? 100000 : 0;
    return static_cast<std::int64_t>(std::clamp(x, 0.0, 100000.0));
}

}  // namespace cadrillo
