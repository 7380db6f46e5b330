/*
 * Stores a part's notes across two files and joins them again on reading: sounding notes and
 * controller events go to the MIDI file, muted notes and timing records to the sidecar. A save
 * runs in three stages, which callers may also run apart: prepareNotesSave reads, encodeNotes
 * builds the bytes and checks their size, and writeNotes writes. Failures in the first two stages
 * therefore leave the part's files as they were. The song's record is changed through
 * Library::updateMeta, and file paths are worked out from the part's stored name at each call.
 */
#include "core/library/SongParts.h"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <optional>
#include <system_error>
#include <utility>
#include <vector>

#include "core/library/CoordinatedFile.h"
#include "core/library/FileFacts.h"
#include "core/library/Library.h"
#include "core/library/LibraryDocument.h"
#include "core/library/LibraryError.h"
#include "core/library/RecentlyDeleted.h"
#include "core/library/ScoreFile.h"
#include "core/model/CloudPlaceholder.h"
#include "core/model/FileNaming.h"
#include "core/model/LibraryLayout.h"
#include "core/model/MIDIFile.h"
#include "core/model/SongMeta.h"
#include "core/text/NumberedTitle.h"
#include "core/text/WholeNumber.h"

namespace cadrillo {

namespace fs = std::filesystem;

std::string partFileBaseName(std::string_view file) {
    // Only the last dot counts: "Bass.v2.mid" gives "Bass.v2", and ".mid" gives an empty name.
    const auto dot = file.rfind('.');
    return std::string(dot == std::string_view::npos ? file : file.substr(0, dot));
}

namespace {

using LibraryLayout::partsFolder;

std::optional<fs::path> drumFileURL(const InstrumentPart& part, const fs::path& songFolder) {
    return partCompanionURL(part, songFolder, LibraryLayout::drumExtension);
}

[[noreturn]] void throwMissing(const fs::path& file) {
    throw fs::filesystem_error("cannot read", file,
                               std::make_error_code(std::errc::no_such_file_or_directory));
}

// Builds the whole file in memory from the song's tempo and time signature and the part's title
// and preset, so whatever a save doesn't pass in here is gone from the rewritten file.
MIDIFile partMIDIFile(const SongMeta& song, const InstrumentPart& part, std::vector<PartNote> notes,
                      std::vector<ControllerEvent> controllers) {
    std::optional<QuarterTempo> quarterBPM;
    // MIDI tempo counts quarter notes, while the song's beat depends on its time signature.
    if (song.bpm) quarterBPM = inQuarterNotes(*song.bpm, song.timeSignature);
    std::vector<MIDIFile::Track> tracks;
    // With neither notes nor events there is no track at all, so a new part's file holds just the
    // tempo and time signature.
    if (!notes.empty() || !controllers.empty()) {
        MIDIFile::Track track;
        track.name = part.title;
        const bool kit = isDrumKit(part.preset());
        // Channels count from zero here: 9 is General MIDI's percussion channel 10, where the note
        // number picks the drum, so a kit gets no program.
        track.channel = kit ? 9 : 0;
        if (!kit) track.program = program(part.preset());
        track.notes = std::move(notes);
        track.controllers = std::move(controllers);
        // One part may become several tracks here, which is why the readers below gather notes and
        // events from all tracks.
        tracks = MIDIFile::layered(std::move(track), noteTicksPerQuarter);
    }
    MIDIFile file(noteTicksPerQuarter, quarterBPM, song.timeSignature, std::move(tracks));
    file.changesTempo = false;
    return file;
}

MIDIFile readMIDIFile(const Library& library, const fs::path& file) {
    std::string bytes;
    try {
        // The limit is passed to the read, and its failure is turned into the library's own error,
        // which names the file without its folder. Parse errors pass through unchanged.
        bytes = library.readData(file, SongParts::maxMIDIFileSize);
    } catch (const CoordinatedFile::TooLarge&) {
        throw LibraryError::tooLarge(file.filename().string());
    }
    return MIDIFile::parse(bytes);
}

std::string bytesOf(const MIDIFile& file) {
    const auto encoded = file.encoded();
    return std::string(encoded.begin(), encoded.end());
}

}  // namespace

std::optional<fs::path> partMIDIFileURL(const InstrumentPart& part, const fs::path& songFolder) {
    const fs::path folder = partsFolder(songFolder);
    // An entry already there under another normalisation wins, so that a save writes over it
    // instead of adding a second file that looks the same. Otherwise the joined path is returned,
    // whether or not a file exists.
    if (auto found = FileNaming::resolveStoredName(folder, part.file)) return found;
    return FileNaming::joinStoredName(folder, part.file);
}

std::optional<fs::path> partCompanionURL(const InstrumentPart& part, const fs::path& songFolder,
                                         std::string_view extension) {
    // Checked before the companion's name is derived, since the rule is about the stored name, not
    // the result.
    if (!FileNaming::isPlainComponent(part.file)) return std::nullopt;
    const std::string name = LibraryLayout::partCompanionName(part.file, extension);
    // The file already there under another normalisation of the name is the one meant.
    if (auto found = FileNaming::resolveStoredName(partsFolder(songFolder), name)) return found;
    return FileNaming::joinStoredName(partsFolder(songFolder), name);
}

// With "Part 1", "Part 4" and "Part two" the next title is "Part 5": the gap is left and the third
// title isn't counted. The views point into `parts` and serve for this call only.
std::string nextNumberedTitle(const std::vector<InstrumentPart>& parts, std::string_view word) {
    std::vector<std::string_view> titles;
    titles.reserve(parts.size());
    for (const auto& part : parts)
        titles.push_back(part.title);
    return text::nextNumberedTitle(titles, word);
}

std::vector<std::string> SongParts::partFileNames(const fs::path& songFolder) {
    return visibleNames(partsFolder(songFolder));
}

InstrumentPart SongParts::createPart(std::optional<std::string> title, InstrumentPreset preset,
                                     const fs::path& songFolder) {
    // This copy gives the tempo, the time signature and the titles for numbering. The part is
    // later added to the record that updateMeta hands over, not to this copy.
    const SongMeta song = library_.readSongMeta(songFolder).meta;
    const std::string partTitle = title ? *title : nextPartTitle(song.parts);
    const fs::path folder = partsFolder(songFolder);
    fs::create_directories(folder);
    const fs::path file = FileNaming::uniqueFileURL(folder, FileNaming::safeName(partTitle),
                                                    LibraryLayout::midiExtension);

    InstrumentPart part(UUID::random(), partTitle, file.filename().string());
    part.setPreset(preset);
    // The file comes before the record: if writing it fails, the song never lists a part without a
    // file.
    library_.writeData(bytesOf(partMIDIFile(song, part, {}, {})), file);

    library_.updateMeta<SongMeta>(songFolder,
                                  [&](SongMeta& current) { current.parts.push_back(part); });
    return part;
}

// Gathers what the save needs while nothing has been written. Controllers given as an empty list
// differ from none given: the first clears the stored events, the second keeps them.
SongParts::NotesSave SongParts::prepareNotesSave(
    const std::optional<std::vector<ControllerEvent>>& controllers, const InstrumentPart& given,
    const fs::path& songFolder) const {
    NotesSave save{library_.readSongMeta(songFolder).meta, given, {}, {}, {}};
    const auto stored = std::find_if(save.song.parts.begin(), save.song.parts.end(),
                                     [&](const InstrumentPart& p) { return p.id == given.id; });
    // The given part may be older than the record, so the stored file name, title and preset win.
    // The given one serves when the song has no part with this id.
    if (stored != save.song.parts.end()) save.part = *stored;

    const auto file = partMIDIFileURL(save.part, songFolder);
    if (!file) throw LibraryError::unsafeFileName(save.part.file);
    save.file = *file;
    if (controllers) {
        // A file too large to read is not written over either.
        std::error_code ec;
        // A file that doesn't exist yet sets `ec` and passes. One of exactly 16,777,216 bytes
        // passes too; one byte more is refused.
        const auto size = fs::file_size(save.file, ec);
        if (!ec && size > maxMIDIFileSize)
            throw LibraryError::tooLarge(save.file.filename().string());
        save.controllers = *controllers;
    } else if (fileOrPlaceholderExists(save.file)) {
        // This read applies the same size limit itself. For a file not there yet, the events stay
        // empty.
        save.controllers = readPartMIDI(save.part, songFolder);
    }
    // Read now, not after the MIDI file is written: a sidecar that can't be read fails the
    // save while both files are as they were.
    save.extras = loadPartExtras(save.part, songFolder);
    return save;
}

void SongParts::savePartNotes(const std::vector<PartNote>& notes,
                              const std::optional<std::vector<ControllerEvent>>& controllers,
                              const InstrumentPart& given, const fs::path& songFolder) {
    writeNotes(prepareNotesSave(controllers, given, songFolder), notes, songFolder);
}

void SongParts::writeNotes(NotesSave save, const std::vector<PartNote>& notes,
                           const fs::path& songFolder) {
    // Encoding finishes before the other overload writes, so notes that are too large fail with
    // the old file still in place.
    EncodedNotes encoded = encodeNotes(save, notes);
    writeNotes(std::move(save), std::move(encoded), songFolder);
}

SongParts::EncodedNotes SongParts::encodeNotes(const NotesSave& save,
                                               const std::vector<PartNote>& notes) const {
    // The split decides which file a note goes to. Only its sounding notes reach the MIDI bytes;
    // the muted notes and timing records travel along for the sidecar.
    EncodedNotes encoded{{}, PartExtras::split(notes)};
    encoded.midi =
        bytesOf(partMIDIFile(save.song, save.part, encoded.split.sounding, save.controllers));
    // Written, it would be refused at the next read: the part's notes would vanish.
    if (encoded.midi.size() > maxMIDIFileSize)
        throw LibraryError::tooLargeToSave(save.file.filename().string());
    return encoded;
}

// Writes the MIDI file first, then the sidecar if needed. `save` must come from prepareNotesSave
// for the same part and folder, as its path and its sidecar are used without a new look.
void SongParts::writeNotes(NotesSave save, EncodedNotes encoded, const fs::path& songFolder) {
    library_.writeData(encoded.midi, save.file);
    PartExtras::SplitNotes& split = encoded.split;
    // Most of the sidecar's cost is avoided when notes merely moved or changed pitch without
    // touching these two lists. A sidecar that didn't decode compares as empty, so it also stays
    // untouched while there is nothing to put in it.
    if (save.extras.mutedNotes == split.muted && save.extras.timing == split.timing) return;
    writePartExtras(save.part, songFolder, std::move(split.muted), std::move(split.timing));
}

std::vector<PartNote> SongParts::storedForm(const std::vector<PartNote>& notes) {
    InstrumentPart kit;
    kit.setPreset(InstrumentPreset::standardKit);
    const MIDIFile read = MIDIFile::parse(
        bytesOf(partMIDIFile(SongMeta{}, kit, PartExtras::split(notes).sounding, {})));
    std::vector<PartNote> stored;
    for (const auto& track : read.tracks)
        stored.insert(stored.end(), track.notes.begin(), track.notes.end());
    return stored;
}

std::vector<PartNote> SongParts::readPartNotes(const InstrumentPart& part,
                                               const fs::path& songFolder) const {
    return readPart(part, songFolder).notes;
}

// Reads events alone, without the sidecar, so prepareNotesSave can carry them over into the
// rewritten file.
std::vector<ControllerEvent> SongParts::readPartMIDI(const InstrumentPart& part,
                                                     const fs::path& songFolder) const {
    const auto file = partMIDIFileURL(part, songFolder);
    // An unusable stored name gives no path to report, so the error names the folder.
    if (!file) throwMissing(partsFolder(songFolder));
    const MIDIFile midi = readMIDIFile(library_, *file);
    std::vector<ControllerEvent> events;
    for (const auto& track : midi.tracks)
        events.insert(events.end(), track.controllers.begin(), track.controllers.end());
    // The sort is stable because events at one position must keep their order within the file: for
    // the same controller, the last one takes effect.
    std::stable_sort(
        events.begin(), events.end(),
        [](const ControllerEvent& a, const ControllerEvent& b) { return a.position < b.position; });
    return events;
}

SongParts::NotesAndEvents SongParts::readPart(const InstrumentPart& part,
                                              const fs::path& songFolder) const {
    // The sidecar is loaded first and may throw; notes shown without their muted ones could
    // otherwise be saved back and lose them.
    const PartExtras extras = loadPartExtras(part, songFolder);
    const auto file = partMIDIFileURL(part, songFolder);
    if (!file) throwMissing(partsFolder(songFolder));
    const MIDIFile midi = readMIDIFile(library_, *file);

    NotesAndEvents read;
    std::vector<PartNote> midiNotes;
    for (const auto& track : midi.tracks) {
        midiNotes.insert(midiNotes.end(), track.notes.begin(), track.notes.end());
        read.controllers.insert(read.controllers.end(), track.controllers.begin(),
                                track.controllers.end());
    }
    // Merging comes before sorting, since it brings in the muted notes and they have to take their
    // place among the others.
    read.notes = extras.merged(std::move(midiNotes));
    std::stable_sort(read.notes.begin(), read.notes.end(),
                     [](const PartNote& a, const PartNote& b) {
                         // Notes at the same start are ordered by pitch: a chord of 67, 60 and 64
                         // comes out as 60, 64, 67.
                         if (a.start != b.start) return a.start < b.start;
                         return a.pitch < b.pitch;
                     });
    std::stable_sort(
        read.controllers.begin(), read.controllers.end(),
        [](const ControllerEvent& a, const ControllerEvent& b) { return a.position < b.position; });
    return read;
}

void SongParts::updatePart(const UUID& id, const fs::path& songFolder,
                           const std::function<void(InstrumentPart&)>& change) {
    // `change` runs on the record inside the update, so it sees the stored part rather than a
    // caller's older copy.
    library_.updateMeta<SongMeta>(songFolder, [&](SongMeta& song) {
        const auto it = std::find_if(song.parts.begin(), song.parts.end(),
                                     [&](const InstrumentPart& p) { return p.id == id; });
        if (it != song.parts.end()) change(*it);
    });
}

// Files are moved before the record is changed: when a move fails, the part is still in the song.
// If the record can't be written afterwards, its entry has no file and SongNode::parts leaves it
// out on the next load.
void SongParts::deletePart(const InstrumentPart& part, const fs::path& songFolder) {
    RecentlyDeleted recentlyDeleted(library_);
    const auto midi = partMIDIFileURL(part, songFolder);
    const auto drum = drumFileURL(part, songFolder);
    std::vector<fs::path> companions;
    std::optional<std::pair<fs::path, fs::path>> item;
    if (midi && itemExists(*midi)) {
        // The companions are looked up while everything is still in the "parts" folder. The MIDI
        // file leads the move and takes the part's record with it.
        for (const auto& companion :
             {PartExtras::fileURL(part.file, songFolder), drum, ScoreFile::url(part, songFolder)})
            if (companion && itemExists(*companion)) companions.push_back(*companion);
        item.emplace(*midi, recentlyDeleted.moveToRecentlyDeleted(
                                *midi, part.title, std::chrono::system_clock::now(), part));
    } else if (drum && itemExists(*drum)) {
        // With no MIDI file the drum file leads instead, and no part record is passed along.
        item.emplace(*drum, recentlyDeleted.moveToRecentlyDeleted(
                                *drum, part.title, std::chrono::system_clock::now()));
    }
    if (item) {
        // The drum file's bytes kept as ".damaged" go with the part, to come back with it.
        if (drum)
            for (fs::path& copy : LibraryDocument::damagedCopies(*drum))
                companions.push_back(std::move(copy));
        // `item` pairs the old place with the new one, which is how the companions end up beside
        // the file already moved.
        RecentlyDeleted::moveBeside(*item, companions);
    }

    // Runs even when no file was found, so a part whose files are gone can still be deleted. Every
    // record with the id goes, where updatePart changes just the first.
    library_.updateMeta<SongMeta>(songFolder, [&](SongMeta& song) {
        std::erase_if(song.parts, [&](const InstrumentPart& p) { return p.id == part.id; });
    });
}

PartExtras SongParts::loadPartExtras(const InstrumentPart& part, const fs::path& songFolder) const {
    const auto file = PartExtras::fileURL(part.file, songFolder);
    // A placeholder counts as existing, so a sidecar that is not readable yet throws below instead
    // of passing for an empty one.
    if (!file || !fileOrPlaceholderExists(*file)) return {};
    const auto bytes = LibraryDocument::read(library_, *file);
    if (!bytes) return {};
    return PartExtras::decode(*bytes, Library::maxRecordValues).value_or(PartExtras{});
}

// For callers that can do without the sidecar. An empty result doesn't tell a missing file from a
// failed read, so saving relies on loadPartExtras instead.
PartExtras SongParts::readPartExtras(const InstrumentPart& part,
                                     const fs::path& songFolder) const noexcept {
    try {
        return loadPartExtras(part, songFolder);
    } catch (...) {
        return {};
    }
}

void SongParts::updatePartExtras(const InstrumentPart& part, const fs::path& songFolder,
                                 const std::function<void(PartExtras&)>& change) {
    const auto file = PartExtras::fileURL(part.file, songFolder);
    if (!file) throw LibraryError::unsafeFileName(part.file);

    // Settled before anything is kept aside or written, because it later decides whether there is
    // a file to remove.
    const bool existed = fileOrPlaceholderExists(*file);
    PartExtras extras;
    if (existed) {
        // A failed read throws here, before `change` runs, so a sidecar that is merely out of
        // reach is never replaced by a nearly empty one.
        const auto bytes = LibraryDocument::read(library_, *file);
        if (!bytes) {
            // Past a record's bounds: kept whole without reading it all.
            LibraryDocument::keep(*file, PartExtras::damagedFileName(part.file));
        } else if (auto decoded = PartExtras::decode(*bytes, Library::maxRecordValues)) {
            extras = std::move(*decoded);
        } else {
            // Kept whole beside it, so the new sidecar loses nothing that was there.
            const fs::path kept = FileNaming::uniqueFileURL(file->parent_path(),
                                                            PartExtras::damagedFileName(part.file));
            library_.writeData(*bytes, kept);
        }
    }

    // After a sidecar that didn't decode, `change` starts from empty extras; otherwise the fields
    // it doesn't touch are stored again as they were.
    change(extras);

    if (extras.isEmpty()) {
        if (existed) CoordinatedFile::remove(*file);
        return;
    }
    library_.writeData(extras.encoded(), *file);
}

void SongParts::writePartExtras(const InstrumentPart& part, const fs::path& songFolder,
                                std::vector<PartNote> mutedNotes,
                                std::vector<PartTimingRecord> timing) {
    updatePartExtras(part, songFolder, [&](PartExtras& extras) {
        // Moving out of the parameters relies on updatePartExtras calling `change` once; a second
        // call would store empty lists.
        extras.setNotes(std::move(mutedNotes), std::move(timing));
    });
}

}  // namespace cadrillo
