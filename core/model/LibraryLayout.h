#pragma once

// Every folder name, file name and extension of a library folder, in one place. The
// records, the store and its companions spell the layout only through these names.
// Extensions are given without their dot.

#include <array>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace cadrillo::LibraryLayout {

// ---- The root ----

// Recordings that belong to no song yet.
inline constexpr std::string_view inboxFolderName = "Inbox";
// One wrapper folder per deleted item.
inline constexpr std::string_view recentlyDeletedFolderName = "Recently Deleted";
inline constexpr std::string_view setListsFolderName = "Set Lists";
inline constexpr std::string_view setListExtension = "setlist";
// Reserved at the root; nothing here creates it.
inline constexpr std::string_view commentsFolderName = "Cadrillo comments";
// The running Cadrillo's advisory lock on the library, and where it answers a second
// start (LibraryLock). Hidden, so nothing that reads the library takes it for content;
// it never travels: sync, move-in and imports leave it where it is.
inline constexpr std::string_view lockFileName = ".cadrillo.lock";

// ---- Package folders and their records ----

inline constexpr std::string_view projectExtension = "cwpr";
inline constexpr std::string_view albumExtension = "cwal";
inline constexpr std::string_view songExtension = "cwso";
inline constexpr std::array<std::string_view, 3> packageExtensions{projectExtension, albumExtension,
                                                                   songExtension};
inline constexpr std::string_view projectFileName = "project.json";
inline constexpr std::string_view albumFileName = "album.json";
inline constexpr std::string_view songFileName = "song.json";
// Appended to a record's or sidecar's name for the copy of bytes that did not decode.
inline constexpr std::string_view damagedSuffix = ".damaged";
// Loose albums and songs of an import go into the project of this title.
inline constexpr std::string_view importedProjectTitle = "Imported";

// Cover art: "art." + the image's extension.
inline constexpr std::string_view artBaseName = "art";
inline constexpr std::string_view defaultArtExtension = "jpg";

// ---- Texts of a package folder ----

inline constexpr std::string_view textExtension = "md";
inline constexpr std::string_view lyricsFileName = "lyrics.md";
inline constexpr std::string_view checklistFileName = "checklist.md";
inline constexpr std::string_view chordsFileName = "chords.md";
inline constexpr std::string_view notesFileName = "notes.md";
inline constexpr std::string_view chordShapesFileName = "chord-shapes.md";
// The starting checklist of a project's new songs, in the project folder.
inline constexpr std::string_view songChecklistTemplateFileName = "song-checklist-template.md";
// Saved versions of the texts of a folder, hidden inside it.
inline constexpr std::string_view historyFolderName = ".history";

// ---- A song folder ----

inline constexpr std::string_view takesFolderName = "takes";
inline constexpr std::string_view partsFolderName = "parts";
inline constexpr std::string_view tabsFolderName = "tabs";
// In "tabs": a tab part's file.
inline constexpr std::string_view tabExtension = "tab";
// In "parts": a part's MIDI file, and beside it files named after it.
inline constexpr std::string_view midiExtension = "mid";
inline constexpr std::string_view drumExtension = "drums";
inline constexpr std::string_view scoreExtension = "score";
// In "parts": a copy of every MIDI file imported into the song.
inline constexpr std::string_view importedMIDIFolderName = "imported";
// A part's sidecar: "." + the part's file name + this.
inline constexpr std::string_view partSidecarSuffix = ".cadrillo.json";

// Multitrack sessions: one folder per session in "daw", each with its "session.json"
// beside the clips' ".mid" and ".drums" files.
inline constexpr std::string_view dawFolderName = "daw";
inline constexpr std::string_view sessionFileName = "session.json";

inline std::string partSidecarName(std::string_view partFile) {
    return "." + std::string(partFile) + std::string(partSidecarSuffix);
}

// ---- Paths: where things lie, so no caller joins folder names ----

// The name ends in "." and the extension, as written.
inline bool hasExtension(std::string_view name, std::string_view extension) {
    return name.size() > extension.size() && name.ends_with(extension) &&
           name[name.size() - extension.size() - 1] == '.';
}

inline std::filesystem::path inboxFolder(const std::filesystem::path& root) {
    return root / inboxFolderName;
}
inline std::filesystem::path recentlyDeletedFolder(const std::filesystem::path& root) {
    return root / recentlyDeletedFolderName;
}
inline std::filesystem::path setListsFolder(const std::filesystem::path& root) {
    return root / setListsFolderName;
}
inline std::filesystem::path lockFile(const std::filesystem::path& root) {
    return root / lockFileName;
}

// Take files, the stems split from them among them.
inline std::filesystem::path takesFolder(const std::filesystem::path& song) {
    return song / takesFolderName;
}
// Part MIDI files with their sidecars, drum and score files.
inline std::filesystem::path partsFolder(const std::filesystem::path& song) {
    return song / partsFolderName;
}
inline std::filesystem::path importedMIDIFolder(const std::filesystem::path& song) {
    return partsFolder(song) / importedMIDIFolderName;
}
inline std::filesystem::path tabsFolder(const std::filesystem::path& song) {
    return song / tabsFolderName;
}
// The multitrack sessions, one folder each.
inline std::filesystem::path sessionsFolder(const std::filesystem::path& song) {
    return song / dawFolderName;
}
inline std::filesystem::path sessionFile(const std::filesystem::path& sessionFolder) {
    return sessionFolder / sessionFileName;
}

// The name of a file beside a part's MIDI file: the part's file name without its last
// extension, "." and the extension ("Bass.mid" -> "Bass.drums").
inline std::string partCompanionName(std::string_view partFile, std::string_view extension) {
    const auto dot = partFile.rfind('.');
    return std::string(dot == std::string_view::npos ? partFile : partFile.substr(0, dot)) + "." +
           std::string(extension);
}

// A multitrack clip's own file: its name + ".drums" for a drummer clip, else + ".mid".
inline std::string clipFileName(std::string_view name, bool drummer) {
    return std::string(name) + "." + std::string(drummer ? drumExtension : midiExtension);
}
// The name ends as a clip's own file does (".mid" or ".drums").
inline bool isClipFileName(std::string_view name, std::optional<bool> drummer = std::nullopt) {
    if (drummer) return hasExtension(name, *drummer ? drumExtension : midiExtension);
    return hasExtension(name, midiExtension) || hasExtension(name, drumExtension);
}

// The record file of a package folder of that extension, or none for another extension.
inline std::optional<std::string_view> recordFileName(std::string_view packageExtension) {
    if (packageExtension == projectExtension) return projectFileName;
    if (packageExtension == albumExtension) return albumFileName;
    if (packageExtension == songExtension) return songFileName;
    return std::nullopt;
}

// ---- Recently Deleted ----

// In each wrapper folder, beside the item.
inline constexpr std::string_view deletionRecordFileName = "deleted.json";
// What a Mac's file browser leaves in a folder; an emptied wrapper may still hold it.
inline constexpr std::string_view folderViewFileName = ".DS_Store";

// ---- Working names ----

// A package folder on its way to a name that differs only in letter case.
inline constexpr std::string_view renamingPrefix = ".renaming-";

// ---- Outside the library: the offline copies' own folder ----

inline constexpr std::string_view offlineManifestFileName = "manifest.json";
// The copies themselves, at their library paths.
inline constexpr std::string_view offlineFilesFolderName = "files";

}  // namespace cadrillo::LibraryLayout
