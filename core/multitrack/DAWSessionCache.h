#pragma once

// Decoded sessions, keyed by the path of their "session.json" and trusted while the file's
// stamp is unchanged, so an unchanged session is decoded once however often it is asked
// for. A store of a new key into a map of `capacity` entries or more empties it first.

#include <filesystem>
#include <optional>
#include <string>

#include "core/library/FileFacts.h"
#include "core/multitrack/DAWSession.h"
#include "core/multitrack/StampedCache.h"

namespace cadrillo {

class DAWSessionCache : public StampedCache<DAWSession, 16, FullCache::emptiedByNewKey> {
  public:
    // The one cache of the process.
    static DAWSessionCache& shared();

    // The file's modification time in seconds since 1970 (the shortest decimal that reads
    // back as the same double), "|", its size; none when they can't be had.
    static std::optional<std::string> stamp(const std::filesystem::path& file);
    static std::string stampText(const FileStamp& stamp);

    // The session kept for the key when it was kept with this stamp. A stale entry stays.
    std::optional<DAWSession> session(const std::string& key, const std::string& stamp) const {
        return find(key, stamp);
    }
    void store(const DAWSession& session, const std::string& key, std::string stamp) {
        StampedCache::store(key, std::move(stamp), session);
    }
};

}  // namespace cadrillo
