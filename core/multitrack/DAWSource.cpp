#include "core/multitrack/DAWSource.h"

#include "core/drums/DrumMachine.h"
#include "core/model/MIDIFile.h"
#include "core/multitrack/DAWDrumsContent.h"

namespace cadrillo {

std::optional<DAWSource> DAWSource::read(const DAWClip& clip, bool onDrummerLane,
                                         const DAWSession& session, const DAWClipFiles& files) {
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
        DrumPattern pattern;
        pattern.name = content->name;
        pattern.bars = content->bars;
        pattern.drummer = content->settings;
        const DrumMachine machine({std::move(pattern)}, {content->name}, 0, 4, {});
        return DAWSource{machine.notes(content->meter.value_or(session.timeSignature)),
                         content->settings.loudness};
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
