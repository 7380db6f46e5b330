#pragma once

// A small thread-safe cache for values derived from files, trusted while the file's stamp
// is unchanged. Shared by the multitrack readers, which run on several threads.

#include <cstddef>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>

namespace cadrillo {

// What a store does to a full map.
enum class FullCache {
    // Only a new key empties it; replacing a kept entry keeps the others.
    emptiedByNewKey,
    // Any store empties it first.
    emptiedByAnyStore,
};

// Values kept by key and trusted while the stamp they were kept with is unchanged: a
// stale entry stays until it is stored again, removed or the map is emptied. A full map
// is emptied at once, not thinned. One mutex guards the map and is held for one lookup,
// store or removal; a found value is copied outside it.
template <typename Value, std::size_t Capacity, FullCache whenFull>
class StampedCache {
  public:
    static constexpr std::size_t capacity = Capacity;

    // The value kept for the key when it was kept with this stamp.
    std::optional<Value> find(const std::string& key, const std::string& stamp) const {
        std::shared_ptr<const Value> found;
        {
            const std::lock_guard lock(mutex_);
            if (auto it = entries_.find(key); it != entries_.end() && it->second.stamp == stamp)
                found = it->second.value;
        }
        if (!found) return std::nullopt;
        return *found;
    }

    void store(const std::string& key, std::string stamp, Value value) {
        auto shared = std::make_shared<const Value>(std::move(value));
        const std::lock_guard lock(mutex_);
        if (entries_.size() >= capacity &&
            (whenFull == FullCache::emptiedByAnyStore || !entries_.contains(key)))
            entries_.clear();
        entries_.insert_or_assign(key, Entry{std::move(stamp), std::move(shared)});
    }

    void remove(const std::string& key) {
        const std::lock_guard lock(mutex_);
        entries_.erase(key);
    }

    void clear() {
        const std::lock_guard lock(mutex_);
        entries_.clear();
    }

    std::size_t count() const {
        const std::lock_guard lock(mutex_);
        return entries_.size();
    }

  private:
    struct Entry {
        std::string stamp;
        std::shared_ptr<const Value> value;
    };

    mutable std::mutex mutex_;
    std::unordered_map<std::string, Entry> entries_;
};

}  // namespace cadrillo
