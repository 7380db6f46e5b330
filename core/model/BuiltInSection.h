#pragma once

// The sections every song page can show. A built-in section's id (in a song's
// section order and as a corkboard card key) is its case name.

#include <array>
#include <optional>
#include <string_view>

#include "core/model/EnumCoding.h"
#include "core/model/LibraryLayout.h"

namespace cadrillo {

enum class BuiltInSection { lyrics, checklist, takes, chords, notes, chordShapes, parts, tabs };

template <>
struct EnumNames<BuiltInSection> {
    static constexpr std::array<std::pair<BuiltInSection, std::string_view>, 8> cases{{
        {BuiltInSection::lyrics, "lyrics"},
        {BuiltInSection::checklist, "checklist"},
        {BuiltInSection::takes, "takes"},
        {BuiltInSection::chords, "chords"},
        {BuiltInSection::notes, "notes"},
        {BuiltInSection::chordShapes, "chordShapes"},
        {BuiltInSection::parts, "parts"},
        {BuiltInSection::tabs, "tabs"},
    }};
};

// The section whose id is exactly this text (letter case counts), or none.
constexpr std::optional<BuiltInSection> builtInSection(std::string_view id) {
    return enumFromName<BuiltInSection>(id);
}

constexpr std::string_view sectionID(BuiltInSection section) {
    return enumName(section);
}

// The title shown for the section.
constexpr std::string_view builtInTitle(BuiltInSection section) {
    switch (section) {
        case BuiltInSection::lyrics:
            return "Lyrics";
        case BuiltInSection::checklist:
            return "Checklist";
        case BuiltInSection::takes:
            return "Takes";
        case BuiltInSection::chords:
            return "Chords";
        case BuiltInSection::notes:
            return "Notes";
        case BuiltInSection::chordShapes:
            return "Chord Shapes";
        case BuiltInSection::parts:
            return "DAW";
        case BuiltInSection::tabs:
            return "Tabs";
    }
    return {};
}

// The section's text file directly in the song folder; takes, parts and tabs show
// the contents of their own folders and have none.
constexpr std::optional<std::string_view> builtInFileName(BuiltInSection section) {
    switch (section) {
        case BuiltInSection::lyrics:
            return LibraryLayout::lyricsFileName;
        case BuiltInSection::checklist:
            return LibraryLayout::checklistFileName;
        case BuiltInSection::chords:
            return LibraryLayout::chordsFileName;
        case BuiltInSection::notes:
            return LibraryLayout::notesFileName;
        case BuiltInSection::chordShapes:
            return LibraryLayout::chordShapesFileName;
        case BuiltInSection::takes:
        case BuiltInSection::parts:
        case BuiltInSection::tabs:
            return std::nullopt;
    }
    return std::nullopt;
}

// The folder in the song folder whose contents the section shows; none for the sections
// with a text file.
constexpr std::optional<std::string_view> builtInFolderName(BuiltInSection section) {
    switch (section) {
        case BuiltInSection::takes:
            return LibraryLayout::takesFolderName;
        case BuiltInSection::parts:
            return LibraryLayout::partsFolderName;
        case BuiltInSection::tabs:
            return LibraryLayout::tabsFolderName;
        case BuiltInSection::lyrics:
        case BuiltInSection::checklist:
        case BuiltInSection::chords:
        case BuiltInSection::notes:
        case BuiltInSection::chordShapes:
            return std::nullopt;
    }
    return std::nullopt;
}

}  // namespace cadrillo
