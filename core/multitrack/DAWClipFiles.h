#pragma once

// How the multitrack code reads a session's clip files without touching the disk itself,
// so tests can hand it files from memory. Implementations must be safe to call from
// several threads at once.

#include <optional>
#include <string>
#include <string_view>

namespace cadrillo {

// A clip file's cache key (its full path) and a stamp that changes whenever the file does.
struct DAWClipStamp {
    std::string key;
    std::string stamp;

    friend bool operator==(const DAWClipStamp&, const DAWClipStamp&) = default;
};

// The clip files of one session folder, as the applier and the playback plan read them.
// A plan calls both from several threads at once.
class DAWClipFiles {
  public:
    virtual ~DAWClipFiles() = default;

    // The file's bytes; none when there is no such file. Throws when the name is not
    // allowed (DAWError refused) or the file is there but cannot be read.
    virtual std::optional<std::string> readClipFile(std::string_view name) const = 0;
    // None when the name is not allowed or the file's size and date cannot be had.
    virtual std::optional<DAWClipStamp> clipStamp(std::string_view name) const = 0;
};

}  // namespace cadrillo
