#pragma once

// The sidecar note beside a recording in progress: the song it goes into and its take.
// Written with the platform's default JSON settings (compact, "/" escaped, dates as
// seconds since 2001-01-01 00:00:00 UTC), not the library's, so a note left by a crash
// reads back wherever it was written.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "core/model/Take.h"
#include "core/model/UUID.h"

namespace cadrillo {

// The audio a recording holds, for reading it when its header was lost.
struct RecordingFormat {
    double sampleRate = 0;
    std::int64_t channels = 0;

    friend bool operator==(const RecordingFormat&, const RecordingFormat&) = default;
};

struct RecordingNote {
    std::optional<UUID> songID;  // none: an idea, which goes to the Inbox
    Take take;
    // None in the notes of earlier versions, or where it doesn't read as a rate above 0 and
    // a channel count from 1 to 64.
    std::optional<RecordingFormat> format = std::nullopt;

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
