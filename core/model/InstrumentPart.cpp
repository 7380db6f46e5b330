/*
 * Reads a part from its JSON record and writes it back with what it could not understand. fromJSON
 * keeps an unknown preset text, an unreadable source and foreign fields beside the typed values,
 * and writeFields puts them back. One template serves both kinds of writer, so both get the same
 * fields in the same order.
 */
#include "core/model/InstrumentPart.h"

#include <algorithm>
#include <cmath>

#include "core/model/RecordCoding.h"
#include "core/model/Take.h"

namespace cadrillo {

InstrumentPart::InstrumentPart(UUID id, std::string title, std::string file)
    : id(id), title(std::move(title)), file(std::move(file)) {}

// Worked in doubles, as a bar need not be whole quarters: 4 bars of 6/8 are 4 * 6 * 4 / 8 = 12,
// one bar of 3/8 is 1.5.
QuarterNotes InstrumentPart::lengthInQuarters(const TimeSignature& meter) const {
    if (meter.unit == 0) return QuarterNotes(0);
    return QuarterNotes(static_cast<double>(bars) * static_cast<double>(meter.beats) * 4.0 /
                        static_cast<double>(meter.unit));
}

UUID InstrumentPart::defaultID(std::string_view file) {
    return stableUUID("part:" + std::string(file));
}

// A fractional "bars" is ignored and leaves the default 4; 0 becomes 1 and 5000 becomes 999.
InstrumentPart InstrumentPart::fromJSON(const JSONValue& value) {
    RecordReader r(value);
    InstrumentPart part;
    part.file = r.require<std::string>("file");
    // The default is a hash: made only when wanted.
    const std::optional<UUID> id = r.optional<UUID>("id");
    part.id = id ? *id : defaultID(part.file);
    part.title = r.get("title", fileNameWithoutExtension(part.file));
    if (auto text = r.optional<std::string>("preset")) {
        if (auto preset = instrumentPresetFromText(*text))
            part.preset_ = *preset;
        else
            part.presetName_ = std::move(*text);
    }
    // Any whole number is clamped, however large.
    if (auto bars = r.optional<double>("bars"); bars && *bars == std::trunc(*bars))
        part.bars = static_cast<std::int64_t>(std::clamp(*bars, 1.0, 999.0));
    part.muted = r.get("muted", false);
    part.asClick = r.get("asClick", false);
    // Looked up in the raw object, because a value that does not read as a source is kept as it
    // stands.
    if (auto stored = r.object().find("madeFrom"); stored != r.object().end()) {
        if (auto source = readJSON<PartSource>(stored->second))
            part.madeFrom_ = std::move(*source);
        else
            part.unreadMadeFrom_ = stored->second;
    }
    part.unknownFields = r.unknownFields(ownKeys);
    return part;
}

JSONValue InstrumentPart::toJSON() const {
    return writeFields(RecordWriter{});
}

template <class Writer>
typename Writer::Result InstrumentPart::writeFields(Writer w) const {
    w.set("id", id);
    w.set("title", title);
    w.set("file", file);
    // A kept foreign text wins over preset_, which still has its grandPiano default then.
    if (presetName_)
        w.set("preset", *presetName_);
    else
        w.set("preset", preset_);
    w.set("bars", bars);
    w.set("muted", muted);
    // Left out when false; a record without it reads back as false.
    if (asClick) w.set("asClick", true);
    if (madeFrom_)
        w.set("madeFrom", *madeFrom_);
    else if (unreadMadeFrom_)
        w.set("madeFrom", *unreadMadeFrom_);
    w.setUnknown(unknownFields, ownKeys);
    return std::move(w).finish();
}

// The template's body is in this file, so a further writer type needs its own instantiation here.
template JSONValue InstrumentPart::writeFields(RecordWriter) const;
template void InstrumentPart::writeFields(RecordPrinter) const;

}  // namespace cadrillo
