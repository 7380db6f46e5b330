/*
 * Returns a clip's parsed source from memory while its stamp matches, and otherwise reads it and
 * updates the entry.
 */
#include "core/multitrack/DAWSourceCache.h"

namespace cadrillo {

DAWSourceCache& DAWSourceCache::shared() {
    static DAWSourceCache cache;
    return cache;
}

std::string DAWSourceCache::sourceStamp(const std::string& fileStamp, bool onDrummerLane,
                                        TimeSignature meter) {
    // A file stamp "s" on an instrument lane in 4/4 gives "s|false|4/4".
    return fileStamp + (onDrummerLane ? "|true|" : "|false|") + std::to_string(meter.beats) + "/" +
           std::to_string(meter.unit);
}

std::optional<DAWSource> DAWSourceCache::source(const DAWClip& clip, bool onDrummerLane,
                                                const DAWSession& session,
                                                const DAWClipFiles& files) {
    const auto fileStamp = files.clipStamp(clip.file);
    if (!fileStamp) return DAWSource::read(clip, onDrummerLane, session, files, &hits_);
    // This stamp was taken before the read. If the file changes in between, its new content is
    // kept under the old stamp, and the next lookup misses and reads again.
    std::string stamp = sourceStamp(fileStamp->stamp, onDrummerLane, session.timeSignature);
    if (auto cached = find(fileStamp->key, stamp)) return cached;
    auto read = DAWSource::read(clip, onDrummerLane, session, files, &hits_);
    if (read)
        store(fileStamp->key, std::move(stamp), *read);
    else
        remove(fileStamp->key);
    return read;
}

}  // namespace cadrillo
