#include "core/multitrack/DAWSessionCache.h"

#include <charconv>

namespace cadrillo {

DAWSessionCache& DAWSessionCache::shared() {
    static DAWSessionCache cache;
    return cache;
}

std::string DAWSessionCache::stampText(const FileStamp& stamp) {
    const double seconds = std::chrono::duration<double>(stamp.modified.time_since_epoch()).count();
    char buffer[64];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, seconds);
    return std::string(buffer, result.ptr) + "|" + std::to_string(stamp.size);
}

std::optional<std::string> DAWSessionCache::stamp(const std::filesystem::path& file) {
    const auto facts = fileSizeAndDate(file);
    if (!facts) return std::nullopt;
    return stampText(*facts);
}

std::optional<DAWSession> DAWSessionCache::session(const std::string& key,
                                                   const std::string& stamp) const {
    std::shared_ptr<const DAWSession> found;
    {
        const std::lock_guard lock(mutex_);
        if (auto it = entries_.find(key); it != entries_.end() && it->second.stamp == stamp)
            found = it->second.session;
    }
    if (!found) return std::nullopt;
    return *found;
}

void DAWSessionCache::store(const DAWSession& session, const std::string& key, std::string stamp) {
    auto shared = std::make_shared<const DAWSession>(session);
    const std::lock_guard lock(mutex_);
    if (entries_.size() >= capacity && !entries_.contains(key)) entries_.clear();
    entries_.insert_or_assign(key, Entry{std::move(stamp), std::move(shared)});
}

void DAWSessionCache::remove(const std::string& key) {
    const std::lock_guard lock(mutex_);
    entries_.erase(key);
}

void DAWSessionCache::clear() {
    const std::lock_guard lock(mutex_);
    entries_.clear();
}

std::size_t DAWSessionCache::count() const {
    const std::lock_guard lock(mutex_);
    return entries_.size();
}

}  // namespace cadrillo
