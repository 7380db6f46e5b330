#pragma once

// The parsed sources of clip files, keyed by the file's full path and trusted while the
// file's stamp (with the lane kind and the session's meter) is unchanged, so a plan
// rebuilt after an edit parses only the files that changed; files are read and parsed
// outside the cache's lock. Drummer patterns are generated once for each set of settings,
// bars and meter while the cache keeps them (its `hits`). Any store into a map of `capacity`
// entries or more empties it first.

#include <optional>
#include <string>

#include "core/multitrack/DAWSource.h"
#include "core/multitrack/StampedCache.h"

namespace cadrillo {

class DAWSourceCache : public StampedCache<DAWSource, 4000, FullCache::emptiedByAnyStore> {
  public:
    // The one cache of the process.
    static DAWSourceCache& shared();

    // DAWSource::read through the cache. A file without a stamp is read every time and
    // never kept; a failed read drops the key's entry.
    std::optional<DAWSource> source(const DAWClip& clip, bool onDrummerLane,
                                    const DAWSession& session, const DAWClipFiles& files);
    // The stamp an entry is kept under: the clip file's stamp, the lane kind and the meter.
    static std::string sourceStamp(const std::string& fileStamp, bool onDrummerLane,
                                   TimeSignature meter);

    DAWDrummerHits& hits() { return hits_; }

  private:
    DAWDrummerHits hits_;
};

}  // namespace cadrillo
