#pragma once

// The record "song.json" of a song folder: title, status, musical settings, the
// sections the song page shows, its takes, parts and tabs, and the corkboard.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/model/BeatAccent.h"
#include "core/model/Corkboard.h"
#include "core/model/CustomSection.h"
#include "core/model/InstrumentPart.h"
#include "core/model/JSONValue.h"
#include "core/model/LibraryLayout.h"
#include "core/model/SongStatus.h"
#include "core/model/Subdivision.h"
#include "core/model/TabPartRef.h"
#include "core/model/Take.h"
#include "core/model/Tempo.h"
#include "core/model/TimeSignature.h"
#include "core/model/UUID.h"

namespace cadrillo {

struct SongMeta {
    static constexpr std::string_view fileName = LibraryLayout::songFileName;
    static constexpr std::string_view folderExtension = LibraryLayout::songExtension;

    // Tempos a song may have, in beats of its meter's unit per minute, both ends included.
    using BPMRange = TempoRange;
    static constexpr BPMRange bpmRange = tempoRange;
    static constexpr std::array<std::string_view, 3> defaultSectionOrder{"lyrics", "checklist",
                                                                         "takes"};

    // Written back exactly as read.
    std::int64_t formatVersion = 1;
    UUID id;
    std::string title = "Untitled";
    SongStatus status = SongStatus::idea;
    std::optional<MeterBPM> bpm;
    // As the user wrote it; editors parse it into a musical key.
    std::optional<std::string> key;
    TimeSignature timeSignature = TimeSignature::fourFour;
    Subdivision subdivision = Subdivision::none;
    std::vector<BeatAccent> accents;
    // The section ids the song page shows, in order: built-in and custom ids.
    std::vector<std::string> sectionOrder{defaultSectionOrder.begin(), defaultSectionOrder.end()};
    std::vector<CustomSection> customSections;
    // The art image in the song folder, as stored: check it with
    // FileNaming::isPlainComponent before joining it to a folder.
    std::optional<std::string> artFile;
    std::vector<Take> takes;
    std::vector<InstrumentPart> parts;
    std::vector<TabPartRef> tabs;
    std::optional<UUID> currentTakeID;
    std::optional<UUID> chordsTakeID;
    // The song's follow switch; when not set, followIsOn() decides.
    std::optional<bool> follow;
    std::optional<Corkboard> corkboard;
    JSONObject unknownFields;

    static constexpr std::array<std::string_view, 19> ownKeys{
        "formatVersion", "id",           "title",          "status",
        "bpm",           "key",          "timeSignature",  "subdivision",
        "accents",       "sectionOrder", "customSections", "artFile",
        "takes",         "parts",        "tabs",           "currentTakeID",
        "chordsTakeID",  "follow",       "corkboard"};

    SongMeta() = default;
    SongMeta(UUID id, std::string title) : id(id), title(std::move(title)) {}

    // Requires an object with the text of a UUID under "id". Every other field falls
    // back to its default when missing or bad; lists skip elements that do not read,
    // and the section order loses repeated ids.
    static SongMeta fromJSON(const JSONValue& value);
    // The fields a library's outline shows (id, title, status and parts, and the format
    // version), read as fromJSON reads them and failing where it fails; the rest keep
    // their defaults.
    static SongMeta outlineFromJSON(const JSONValue& value);
    JSONValue toJSON() const;
    // The fields, written by a RecordWriter or a RecordPrinter (RecordCoding.h).
    template <class Writer>
    typename Writer::Result writeFields(Writer w) const;

    // The title shown for a section id: a built-in title, else the first custom section
    // with that id, else the id itself.
    std::string sectionTitle(std::string_view sectionID) const;
    // The section's text file in the song folder, or none. A custom section's file is
    // returned as stored and must pass FileNaming::isPlainComponent before any join.
    std::optional<std::string> sectionFileName(std::string_view sectionID) const;
    // The follow switch, else whether the current take has a chord or lyric timeline.
    bool followIsOn() const;
    // Built-in ids in their order, then custom ids, that the section order leaves out.
    std::vector<std::string> hiddenSections() const;

    // Shows an existing section: a custom one at the end, a built-in one next to its
    // nearest built-in neighbour that is shown. Unknown or shown ids change nothing.
    void addSection(std::string_view sectionID);
    // Hides the section; the custom section and its file stay.
    void removeSection(std::string_view sectionID);
    // Swaps the section with the one offset places away, clamped to the order's ends.
    void moveSection(std::string_view sectionID, std::int64_t offset);
    // A new shown custom section with a file name free among the song's section files
    // (ignoring case); the disk is not consulted.
    CustomSection addCustomSection(const std::string& title);

    // The first unmuted drum-kit part marked as the click, or none.
    std::optional<InstrumentPart> clickPart() const;
    // Marks the drum-kit part with this id as the click and unmarks every other part.
    void setClickPart(std::optional<UUID> partID);

    friend bool operator==(const SongMeta&, const SongMeta&) = default;
};

}  // namespace cadrillo
