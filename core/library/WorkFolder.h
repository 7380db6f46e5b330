#pragma once

// The user's work folder outside the library (PrivateFolder), shared by every Cadrillo the
// user runs, whatever library each has open: the names Cadrillo gives what it makes
// there, the mark each running Cadrillo holds, and the sweep at start of what a run that
// was killed left behind.

#include <filesystem>
#include <memory>
#include <string_view>
#include <vector>

#include "core/library/FileDescriptor.h"
#include "core/model/Date.h"

namespace cadrillo::WorkFolder {

// Files made fresh, each named its prefix + UUID + its suffix: a render before it is filed
// (".m4a"), a square cut from a picture on its way to become cover art (".png" or ".jpg"),
// and the language model made from a song's lyrics while the recogniser loads it.
inline constexpr std::string_view bouncePrefix = "bounce-";
inline constexpr std::string_view artCropPrefix = "art-";
inline constexpr std::string_view lyricsModelPrefix = "lyrics-";
inline constexpr std::string_view lyricsModelSuffix = ".arpa";
// Folders made fresh, each named its prefix + UUID: the copy of a MIDI file being imported,
// a zip or package being unpacked, a lyric sheet, a take export and a stem split.
inline constexpr std::string_view midiImportPrefix = "midi-import-";
inline constexpr std::string_view packageImportPrefix = "cadrillo-import-";
inline constexpr std::string_view lyricSheetPrefix = "LyricSheet-";
inline constexpr std::string_view exportPrefix = "Export-";
inline constexpr std::string_view stemSplitPrefix = "CadrilloParts-";
// The player's pictures for the desktop, one per artwork.
inline constexpr std::string_view nowPlayingArt = "Now Playing Art";
// The file every running Cadrillo holds a shared lock on.
inline constexpr std::string_view runningMark = ".running";

// Held for the life of a running Cadrillo: a shared lock on the folder's running mark.
class Presence {
  public:
    Presence() = default;
    explicit Presence(FileDescriptor mark) : mark_(std::move(mark)) {}
    bool holds() const { return static_cast<bool>(mark_); }

  private:
    FileDescriptor mark_;
};

// What a start found: whether it ran alone, and what it removed.
struct Swept {
    bool alone = false;
    std::vector<std::filesystem::path> removed;
};

// At start, on any thread: marks this Cadrillo as running, and when no other one runs
// (none holds the mark) removes what Cadrillo made there and nothing uses any more: one of
// the fresh files or folders above, a picture of the player or a temporary one
// made before `start` (with what it holds, never through a link). Nothing younger than
// the start goes, and nothing at all while another Cadrillo runs: it may still use what
// it made. A folder that isn't this user's alone is left as it is, with no mark.
Swept claimAndSweep(const std::filesystem::path& folder, Date start,
                    std::shared_ptr<Presence>& presence);

}  // namespace cadrillo::WorkFolder
