#pragma once

// The sidecar note beside a recording in progress: the song it goes into and its take.
// Written with the platform's default JSON settings (compact, "/" escaped, dates as
// seconds since 2001-01-01 00:00:00 UTC), not the library's, so a note left by a crash
// reads back wherever it was written.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "core/model/Take.h"
#include "core/model/UUID.h"

namespace cadrillo {

struct RecordingNote {
    std::optional<UUID> songID;  // none: an idea, which goes to the Inbox
    Take take;

    std::string encoded() const;
    // Throws DecodingError for anything that is not a note.
    static RecordingNote decoded(std::string_view bytes);
    // Replaces the file whole through a temporary beside it; throws on failure.
    void writeAtomically(const std::filesystem::path& file) const;
    // Whether the file is such a temporary, left behind when the process ended before the
    // rename.
    static bool isTemporary(const std::filesystem::path& file);

    friend bool operator==(const RecordingNote&, const RecordingNote&) = default;
};

}  // namespace cadrillo
