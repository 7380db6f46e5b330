/*
 * Turns a clip's file into the notes it plays. The lane kind, not the file's content, decides
 * whether the data is read as drum settings or as MIDI. Missing data, a read that throws and
 * content that does not parse give none alike, so the caller can't tell these cases apart.
 */
#include "core/multitrack/DAWSource.h"

#include "core/drums/DrumMachine.h"
#include "core/model/MIDIFile.h"
#include "core/multitrack/DAWDrumsContent.h"

namespace cadrillo {

std::string DAWSource::hitsKey(const DAWDrumsContent& content, TimeSignature meter) {
    // The drum file of the settings alone, which holds each of them with the seed.
    DAWDrumsContent inputs;
    // The fixed name keeps the content's own name out of the key, so patterns that differ only in
    // name share one entry.
    inputs.settings = content.settings;
    inputs.bars = content.bars;
    inputs.name = "A";
    inputs.meter = meter;
    return std::to_string(content.bars) + "|" + std::to_string(meter.beats) + "/" +
           std::to_string(meter.unit) + "|" + inputs.fileData(meter);
}

std::optional<DAWSource> DAWSource::read(const DAWClip& clip, bool onDrummerLane,
                                         const DAWSession& session, const DAWClipFiles& files,
                                         DAWDrummerHits* hits) {
    std::optional<std::string> data;
    try {
        data = files.readClipFile(clip.file);
    } catch (const std::exception&) {
        return std::nullopt;
    }
    if (!data) return std::nullopt;

    if (onDrummerLane) {
        auto content = DAWDrumsContent::read(*data);
        if (!content) return std::nullopt;
        // Settled once here, so the notes and their key can't disagree on the meter.
        const TimeSignature meter = content->meter.value_or(session.timeSignature);
        const auto generate = [&] {
            DrumPattern pattern;
            pattern.name = content->name;
            pattern.bars = content->bars;
            pattern.drummer = content->settings;
            const DrumMachine machine({std::move(pattern)}, {content->name}, 0, 4, {});
            return machine.notes(meter);
        };
        if (!hits) return DAWSource{generate(), content->settings.loudness};
        const std::string key = hitsKey(*content, meter);
        // The stamp is empty here and in the store below because the key itself holds the inputs:
        // changed settings give another key, not a stale entry.
        if (auto kept = hits->find(key, {}))
            return DAWSource{std::move(*kept), content->settings.loudness};
        auto notes = generate();
        hits->store(key, {}, notes);
        return DAWSource{std::move(notes), content->settings.loudness};
    }
    MIDIFile file;
    try {
        file = MIDIFile::parse(*data);
    } catch (const MIDIFile::Error&) {
        return std::nullopt;
    }
    DAWSource source;
    for (const auto& track : file.tracks)
        for (const auto& note : track.notes)
            if (!note.muted) source.notes.push_back(note);
    return source;
}

}  // namespace cadrillo
