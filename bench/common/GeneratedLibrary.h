/*
 * Writes a whole library tree to disk in one constructor, working from projects down to songs.
 * Each record is written after the things it lists: a song's after its takes and parts, an album's
 * after its songs, a project's after its albums, because the IDs are gathered on the way. A last
 * walk over the finished tree counts files and bytes. A shared instance held in a function's
 * static serves callers that need just one library.
 */
#pragma once

// A library of 100 projects with 5 albums of 10 songs each, or as many as asked (5,000
// songs, every one with takes, parts and texts), made once per benchmark program in a temporary
// folder, and a console reporter that keeps each run's time so two runs can be compared at the end.
// Take files are small stand-ins: real recordings would only make plain reads slower.

#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "bench/common/RatioReporter.h"
#include "core/model/AlbumMeta.h"
#include "core/model/LibraryLayout.h"
#include "core/model/ProjectMeta.h"
#include "core/model/SongMeta.h"
#include "core/testing/RecordFiles.h"
#include "core/testing/TempDir.h"

namespace cadrillo::benchsupport {

inline constexpr int projectCount = 100;
inline constexpr int albumsPerProject = 5;
inline constexpr int songsPerAlbum = 10;
// Holds for the default sizes only. A library made with other sizes has its own count in songs: 10
// projects with the default albums and songs give 500.
inline constexpr int songCount = projectCount * albumsPerProject * songsPerAlbum;

class GeneratedLibrary {
  public:
    testsupport::TempDir dir;
    // Measured from the disk after everything is written, so both totals include records, sidecars
    // and checklists as well as takes.
    std::size_t fileCount = 0;
    std::size_t byteCount = 0;
    int songs = 0;

    explicit GeneratedLibrary(int projects = projectCount, int albums = albumsPerProject,
                              int songsInAlbum = songsPerAlbum)
        : songs(projects * albums * songsInAlbum) {
        namespace fs = std::filesystem;
        const std::string checklist =
            "# Song checklist\n- [x] Lyrics\n- [x] Melody\n- [ ] Demo\n- [ ] Mix\n- [ ] Master\n";
        // Plain filler with no audio structure, so these files suit benchmarks that read or list
        // takes, not ones that decode them. The MIDI bytes below likewise have only the header
        // tag, then filler, 124 bytes in all.
        const std::string takeBytes(256, '\0');
        const std::string midiBytes = "MThd" + std::string(120, '\x01');
        // Runs on through all albums and projects, so song titles are unique in the library: with
        // default sizes, the second album starts at "Song 10". Album titles do repeat from project
        // to project.
        int songNumber = 0;
        for (int p = 0; p < projects; ++p) {
            const fs::path project =
                testsupport::packageFolder<ProjectMeta>(dir.path(), "Project " + std::to_string(p));
            fs::create_directories(project);
            ProjectMeta projectMeta(UUID::random(), "Project " + std::to_string(p));
            for (int a = 0; a < albums; ++a) {
                const fs::path album =
                    testsupport::packageFolder<AlbumMeta>(project, "Album " + std::to_string(a));
                fs::create_directories(album);
                AlbumMeta albumMeta(UUID::random(), "Album " + std::to_string(a));
                for (int s = 0; s < songsInAlbum; ++s, ++songNumber) {
                    const std::string title = "Song " + std::to_string(songNumber);
                    const fs::path song = testsupport::packageFolder<SongMeta>(album, title);
                    const fs::path takes = LibraryLayout::takesFolder(song);
                    const fs::path parts = LibraryLayout::partsFolder(song);
                    // The folders must exist before the first put, since opening an output stream
                    // does not create them.
                    fs::create_directories(takes);
                    fs::create_directories(parts);
                    SongMeta meta(UUID::random(), title);
                    // Tempos rise by one within an album and start again in the next: 90 to 99 for
                    // ten songs.
                    meta.bpm = MeterBPM(90 + s);
                    meta.key = "A minor";
                    for (int t = 1; t <= 3; ++t) {
                        const std::string file = "Take " + std::to_string(t) + ".m4a";
                        meta.takes.emplace_back(UUID::random(), file, "Take " + std::to_string(t),
                                                std::chrono::system_clock::now());
                        put(takes / file, takeBytes);
                    }
                    // The newest take is the current one. The loop above has added three, so
                    // back() is valid.
                    meta.currentTakeID = meta.takes.back().id;
                    for (const char* name : {"Bass", "Keys"}) {
                        const std::string file =
                            std::string(name) + "." + std::string(LibraryLayout::midiExtension);
                        meta.parts.emplace_back(UUID::random(), name, file);
                        put(parts / file, midiBytes);
                        put(parts / LibraryLayout::partSidecarName(file), "{}\n");
                    }
                    // Comes after the takes, parts and current take are set, because later changes
                    // to meta would not reach the record.
                    testsupport::writeRecord(song, meta);
                    put(song / LibraryLayout::checklistFileName, checklist);
                    put(song / "lyrics.txt", lyrics(songNumber));
                    put(song / "chords.txt", "Am F C G\nAm F C G\n");
                    // Creation order becomes track order, and the album's record must wait until
                    // the last song is added.
                    albumMeta.trackOrder.push_back(meta.id);
                }
                testsupport::writeRecord(album, albumMeta);
                put(album / LibraryLayout::checklistFileName, checklist);
                projectMeta.albumOrder.push_back(albumMeta.id);
            }
            testsupport::writeRecord(project, projectMeta);
            put(project / LibraryLayout::songChecklistTemplateFileName, checklist);
        }
        // Must stay last, or files written later would be missing from the totals.
        for (const auto& entry : fs::recursive_directory_iterator(dir.path()))
            if (entry.is_regular_file()) {
                ++fileCount;
                byteCount += entry.file_size();
            }
    }

  private:
    static void put(const std::filesystem::path& file, const std::string& bytes) {
        // The temporary stream closes at the end of the statement, so the bytes are flushed before
        // the sizes are counted. Binary mode keeps them exactly as given.
        std::ofstream(file, std::ios::binary) << bytes;
    }

    // The song number in each line makes the text differ from song to song.
    static std::string lyrics(int n) {
        std::string text;
        for (int line = 0; line < 40; ++line)
            text += "Verse line " + std::to_string(line) + " of song " + std::to_string(n) +
                    ", with the words that go here\n";
        return text;
    }
};

// The library every benchmark of the program shares, made on first use with that many
// projects (later calls get the same library).
inline GeneratedLibrary& generatedLibrary(int projects = projectCount) {
    // The first call pays for building the whole tree, so make it outside a timed loop. After
    // generatedLibrary(10), a plain generatedLibrary() still returns the one with 10 projects.
    static GeneratedLibrary library(projects);
    return library;
}

}  // namespace cadrillo::benchsupport
