/*
 * Converts takes and their layers between stored records and values in memory. Reading repairs
 * rather than refuses: out-of-range optional values are dropped, gain and latencyOffset are
 * clamped, and a beat map that does not read is held in raw form. Writing goes through one
 * template, so the JSON value and the printed form get the same fields in the same order.
 */
#include "core/model/Take.h"

#include <algorithm>

#include "core/model/RecordCoding.h"

namespace cadrillo {

TakeLayer TakeLayer::fromJSON(const JSONValue& value) {
    RecordReader r(value);
    TakeLayer layer;
    layer.takeId = r.require<UUID>("takeId");
    layer.gain = std::clamp(r.get<double>("gain", 1), 0.0, 2.0);
    return layer;
}

JSONValue TakeLayer::toJSON() const {
    RecordWriter w;
    w.set("takeId", takeId);
    w.set("gain", gain);
    return std::move(w).finish();
}

std::string fileNameWithoutExtension(std::string_view name) {
    auto dot = name.rfind('.');
    // Only the last dot counts, so "a.b.m4a" gives "a.b".
    if (dot == std::string_view::npos || dot == 0) return std::string(name);
    return std::string(name.substr(0, dot));
}

Take::Take(UUID id, std::string file, std::string title, Date createdAt)
    : id(id), file(std::move(file)), title(std::move(title)), createdAt(createdAt) {}

// The exact spelling is hashed: "a.wav" and "A.wav" get different ids, although
// TakeList::reconcile matches them as one file.
UUID Take::defaultID(std::string_view file) {
    return stableUUID("take:" + std::string(file));
}

Take Take::fromJSON(const JSONValue& value) {
    RecordReader r(value);
    Take take;
    take.file = r.require<std::string>("file");
    // The file must be read before this, since the default id and the default title are both built
    // from it.
    take.id = r.get("id", defaultID(take.file));
    take.title = r.get("title", fileNameWithoutExtension(take.file));
    take.createdAt = r.get("createdAt", distantPast);
    take.starred = r.get("starred", false);
    take.bpm = r.optional<MeterBPM>("bpm");
    // An out-of-range tempo becomes absent and is not clamped: 401 leaves bpm empty, not 400.
    if (take.bpm && !tempoRange.contains(*take.bpm)) take.bpm.reset();
    take.timeSignature = r.optional<TimeSignature>("timeSignature");
    if (take.timeSignature && !take.timeSignature->isValid()) take.timeSignature.reset();
    take.downbeatOffset = std::optional<Seconds>(r.optional<double>("downbeatOffset"));
    // Written as a negated >= so that NaN, which fails every comparison, is dropped along with
    // negative offsets.
    if (take.downbeatOffset && !(*take.downbeatOffset >= Seconds(0))) take.downbeatOffset.reset();
    take.layers = r.list<TakeLayer>("layers");
    take.latencyOffset = Seconds(std::clamp(r.get<double>("latencyOffset", 0), 0.0, 2.0));
    take.imported = r.get("imported", false);
    take.stemOf = r.optional<UUID>("stemOf");
    take.stemPart = r.optional<StemPart>("stemPart");
    // Tested first to keep an absent timeline apart from a stored empty one; a value that is not
    // an array leaves it absent.
    if (r.value("chordTimeline") && r.value("chordTimeline")->isArray())
        take.chordTimeline = r.list<ChordSpan>("chordTimeline");
    if (r.value("lyricTimeline") && r.value("lyricTimeline")->isArray())
        take.lyricTimeline = r.list<LyricLineTiming>("lyricTimeline");
    if (auto stored = r.object().find("beats"); stored != r.object().end()) {
        if (auto map = readJSON<BeatMap>(stored->second))
            take.beats = std::move(*map);
        else
            take.unreadBeats = stored->second;
    }
    take.unknownFields = r.unknownFields(ownKeys);
    return take;
}

JSONValue Take::toJSON() const {
    return writeFields(RecordWriter{});
}

template <class Writer>
typename Writer::Result Take::writeFields(Writer w) const {
    w.set("id", id);
    w.set("file", file);
    w.set("title", title);
    w.set("createdAt", createdAt);
    w.set("starred", starred);
    w.set("bpm", bpm);
    w.set("timeSignature", timeSignature);
    w.set("downbeatOffset", downbeatOffset);
    w.set("layers", layers);
    w.set("latencyOffset", latencyOffset);
    w.set("imported", imported);
    w.set("stemOf", stemOf);
    w.set("stemPart", stemPart);
    w.set("chordTimeline", chordTimeline);
    w.set("lyricTimeline", lyricTimeline);
    if (beats)
        w.set("beats", *beats);
    else if (unreadBeats)
        w.set("beats", *unreadBeats);
    w.setUnknown(unknownFields, ownKeys);
    return std::move(w).finish();
}

// The template's body is visible only in this file, so each writer type used elsewhere needs its
// instantiation here.
template JSONValue Take::writeFields(RecordWriter) const;
template void Take::writeFields(RecordPrinter) const;

}  // namespace cadrillo
