#pragma once

#include <cstddef>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>

#include "core/library/FileFacts.h"
#include "core/multitrack/DAWSession.h"

namespace cadrillo {

// Decoded sessions, keyed by the path of their "session.json" and trusted while the file's
// stamp is unchanged, so an unchanged session is decoded once however often it is asked
// for. One mutex guards the map and is held for one lookup, store or removal.
class DAWSessionCache {
  public:
    // A store of a new key into a map of this many entries or more empties it first.
    static constexpr std::size_t capacity = 16;

    // The one cache of the process.
    static DAWSessionCache& shared();

    // The file's modification time in seconds since 1970 (the shortest decimal that reads
    // back as the same double), "|", its size; none when they can't be had.
    static std::optional<std::string> stamp(const std::filesystem::path& file);
    static std::string stampText(const FileStamp& stamp);

    // The session kept for the key when it was kept with this stamp. A stale entry stays.
    std::optional<DAWSession> session(const std::string& key, const std::string& stamp) const;
    void store(const DAWSession& session, const std::string& key, std::string stamp);
    void remove(const std::string& key);
    void clear();
    std::size_t count() const;

  private:
    struct Entry {
        std::string stamp;
        std::shared_ptr<const DAWSession> session;
    };

    mutable std::mutex mutex_;
    std::unordered_map<std::string, Entry> entries_;
};

}  // namespace cadrillo
