#pragma once

// A folder of songs rendered by another hand, each `<set>/<song>/` with `audio.wav`, its true
// `beats.txt` and `downbeats.txt` and a `meta.json`, through the take's beat search without and
// with the song's tempo, scored song by song (beat F at 70 ms by mir_eval, the tempo level, bar
// one) beside aubio's beats; and two builds' lines of the same folder compared song by song.

#include <filesystem>
#include <optional>

namespace cadrillo::benchsupport {

// Prints a line a song and the totals; writes the lines to `perSong` too when given.
// Returns false when the folder holds no song.
bool songFolderRows(const std::filesystem::path& folder,
                    const std::optional<std::filesystem::path>& perSong);

// Prints every song whose level or bar one differs between the two files `songFolderRows`
// wrote, without and with the tempo, and how many each build has right.
bool compareSongLines(const std::filesystem::path& before, const std::filesystem::path& after);

}  // namespace cadrillo::benchsupport
