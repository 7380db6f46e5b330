/*
 * Converts between a part's notes and the sidecar that completes its MIDI file. On saving, split()
 * divides the notes, setNotes() stores the muted ones and the timing records, and encoded() gives
 * the bytes. On loading, decode() reads them and merged() puts the offsets and muted notes back
 * onto what the MIDI file gave.
 */
#include "core/model/PartExtras.h"

#include <cmath>

#include "core/model/FileNaming.h"
#include "core/model/LibraryJSON.h"
#include "core/model/LibraryLayout.h"
#include "core/model/RecordCoding.h"

namespace cadrillo {

// An expression counts even when it equals the neutral one, and so do unknown fields, so a sidecar
// holding just foreign keys is not taken for empty.
bool PartExtras::isEmpty() const {
    return mutedNotes.empty() && timing.empty() && !defaultNote && !quantize && !gate &&
           !expression && unknownFields.empty();
}

std::string PartExtras::fileName(std::string_view partFile) {
    return LibraryLayout::partSidecarName(partFile);
}

std::optional<std::filesystem::path> PartExtras::fileURL(std::string_view partFile,
                                                         const std::filesystem::path& songFolder) {
    if (!FileNaming::isPlainComponent(partFile)) return std::nullopt;
    return FileNaming::joinStoredName(LibraryLayout::partsFolder(songFolder), fileName(partFile));
}

std::string PartExtras::damagedFileName(std::string_view partFile) {
    return fileName(partFile) + std::string(LibraryLayout::damagedSuffix);
}

PartExtras PartExtras::fromJSON(const JSONValue& value) {
    RecordReader r(value);
    PartExtras x;
    // One element that does not read empties the whole list.
    x.mutedNotes =
        r.optional<std::vector<PartNote>>("mutedNotes").value_or(std::vector<PartNote>{});
    x.timing = r.optional<std::vector<PartTimingRecord>>("timing").value_or(
        std::vector<PartTimingRecord>{});
    x.defaultNote = r.optional<PartNote>("defaultNote");
    x.quantize = r.optional<QuantizeSettings>("quantize");
    x.expression = r.optional<PartExpression>("expression");
    if (auto text = r.optional<std::string>("gate")) x.gate = GateTime::parse(*text);
    // Kept so that toJSON can write them back; a new field must also be added to ownKeys, which
    // both directions use.
    x.unknownFields = r.unknownFields(ownKeys);
    return x;
}

JSONValue PartExtras::toJSON() const {
    RecordWriter w;
    // An empty list leaves no key, which fromJSON reads back as an empty list.
    if (!mutedNotes.empty()) w.set("mutedNotes", mutedNotes);
    if (!timing.empty()) w.set("timing", timing);
    w.set("defaultNote", defaultNote);
    w.set("quantize", quantize);
    if (gate) w.set("gate", gate->text());
    w.set("expression", expression);
    w.setUnknown(unknownFields, ownKeys);
    return std::move(w).finish();
}

std::optional<PartExtras> PartExtras::decode(std::string_view bytes, std::size_t maxValues) {
    // Both steps can throw: the decoder on the bytes, fromJSON on a top level that is no object.
    // Other exceptions pass through.
    try {
        return fromJSON(LibraryJSONDecoder(maxValues).decode(bytes));
    } catch (const DecodingError&) {
        return std::nullopt;
    }
}

std::string PartExtras::encoded() const {
    return makeLibraryJSONEncoder().encode(toJSON());
}

void PartExtras::setNotes(std::vector<PartNote> muted,
                          std::vector<PartTimingRecord> timingRecords) {
    mutedNotes = std::move(muted);
    timing = std::move(timingRecords);
}

PartExtras::SplitNotes PartExtras::split(const std::vector<PartNote>& notes) {
    SplitNotes out;
    for (const auto& original : notes) {
        PartNote n = original.roundedToTicks();
        // A muted note carries its offsets itself. A timing record for it could be taken by a
        // sounding note of the same pitch and start.
        if (n.muted) {
            out.muted.push_back(n);
            continue;
        }
        // Tests presence, not value: a velocity offset of 0 still gives a record.
        if (n.quantizeOffset || n.gateOffset || n.velocityOffset || n.pitchOffset)
            out.timing.push_back({n.pitch, n.start, n.quantizeOffset, n.gateOffset,
                                  n.velocityOffset, n.pitchOffset});
        out.sounding.push_back(std::move(n));
    }
    return out;
}

std::vector<PartNote> PartExtras::merged(std::vector<PartNote> midiNotes) const {
    constexpr QuarterNotes halfTick = toQuarterNotes(NoteTicks(1)) / 2.0;
    // Each record serves one note, so two notes of the same pitch and start take their records in
    // stored order.
    std::vector<bool> used(timing.size(), false);
    for (auto& n : midiNotes) {
        for (std::size_t i = 0; i < timing.size(); ++i) {
            const auto& t = timing[i];
            // With 960 ticks, half a tick is about 0.00052: a note at 1.0004 matches a record at
            // 1.0 but not one a tick later at 1.00104.
            if (used[i] || t.pitch != n.pitch ||
                !(std::abs((t.start - n.start).value()) < halfTick.value()))
                continue;
            used[i] = true;
            n.quantizeOffset = t.quantizeOffset;
            n.gateOffset = t.gateOffset;
            n.velocityOffset = t.velocityOffset;
            n.pitchOffset = t.pitchOffset;
            break;
        }
    }
    for (const auto& m : mutedNotes) {
        PartNote muted = m;
        // Set here because a stored note without the "muted" key reads as sounding.
        muted.muted = true;
        midiNotes.push_back(std::move(muted));
    }
    return midiNotes;
}

}  // namespace cadrillo
