#include "core/multitrack/DAWSourceCache.h"

namespace cadrillo {

DAWSourceCache& DAWSourceCache::shared() {
    static DAWSourceCache cache;
    return cache;
}

std::string DAWSourceCache::sourceStamp(const std::string& fileStamp, bool onDrummerLane,
                                        TimeSignature meter) {
    return fileStamp + (onDrummerLane ? "|true|" : "|false|") + std::to_string(meter.beats) + "/" +
           std::to_string(meter.unit);
}

std::optional<DAWSource> DAWSourceCache::source(const DAWClip& clip, bool onDrummerLane,
                                                const DAWSession& session,
                                                const DAWClipFiles& files) {
    const auto fileStamp = files.clipStamp(clip.file);
    if (!fileStamp) return DAWSource::read(clip, onDrummerLane, session, files);
    std::string stamp = sourceStamp(fileStamp->stamp, onDrummerLane, session.timeSignature);
    std::shared_ptr<const DAWSource> cached;
    {
        const std::lock_guard lock(mutex_);
        if (auto it = entries_.find(fileStamp->key);
            it != entries_.end() && it->second.stamp == stamp)
            cached = it->second.notes;
    }
    // Copied outside the lock.
    if (cached) return *cached;
    auto read = DAWSource::read(clip, onDrummerLane, session, files);
    if (read)
        store(fileStamp->key, std::move(stamp), *read);
    else
        remove(fileStamp->key);
    return read;
}

void DAWSourceCache::store(const std::string& key, std::string stamp, DAWSource source) {
    auto shared = std::make_shared<const DAWSource>(std::move(source));
    const std::lock_guard lock(mutex_);
    if (entries_.size() >= capacity) entries_.clear();
    entries_.insert_or_assign(key, Entry{std::move(stamp), std::move(shared)});
}

void DAWSourceCache::remove(const std::string& key) {
    const std::lock_guard lock(mutex_);
    entries_.erase(key);
}

void DAWSourceCache::clear() {
    const std::lock_guard lock(mutex_);
    entries_.clear();
}

std::size_t DAWSourceCache::count() const {
    const std::lock_guard lock(mutex_);
    return entries_.size();
}

}  // namespace cadrillo
