#pragma once

#include <cstddef>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>

#include "core/multitrack/DAWSource.h"

namespace cadrillo {

// The parsed sources of clip files, keyed by the file's full path and trusted while the
// file's stamp (with the lane kind and the session's meter) is unchanged, so a plan
// rebuilt after an edit parses only the files that changed. One mutex guards the map and
// is held for one lookup, store or removal; files are read and parsed outside it.
class DAWSourceCache {
  public:
    // A store into a map of this many entries or more empties it first.
    static constexpr std::size_t capacity = 4000;

    // The one cache of the process.
    static DAWSourceCache& shared();

    // DAWSource::read through the cache. A file without a stamp is read every time and
    // never kept; a failed read drops the key's entry.
    std::optional<DAWSource> source(const DAWClip& clip, bool onDrummerLane,
                                    const DAWSession& session, const DAWClipFiles& files);
    // The stamp an entry is kept under: the clip file's stamp, the lane kind and the meter.
    static std::string sourceStamp(const std::string& fileStamp, bool onDrummerLane,
                                   TimeSignature meter);

    void store(const std::string& key, std::string stamp, DAWSource source);
    void remove(const std::string& key);
    void clear();
    std::size_t count() const;

  private:
    struct Entry {
        std::string stamp;
        std::shared_ptr<const DAWSource> notes;
    };

    mutable std::mutex mutex_;
    std::unordered_map<std::string, Entry> entries_;
};

}  // namespace cadrillo
