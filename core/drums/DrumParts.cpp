#include "core/drums/DrumParts.h"

#include <algorithm>
#include <system_error>
#include <tuple>

#include "core/library/CoordinatedFile.h"
#include "core/library/DeletedItem.h"
#include "core/library/FileFacts.h"
#include "core/library/Library.h"
#include "core/library/LibraryDocument.h"
#include "core/library/LibraryError.h"
#include "core/library/RecentlyDeleted.h"
#include "core/library/SongParts.h"
#include "core/model/CloudPlaceholder.h"
#include "core/model/FileNaming.h"
#include "core/model/LibraryLayout.h"
#include "core/model/PartExtras.h"
#include "core/model/UserError.h"
#include "core/text/UTF8.h"
#include "core/text/Unicode.h"

namespace cadrillo {

namespace fs = std::filesystem;

namespace {

std::optional<InstrumentPart> partWithID(const SongMeta& song, const UUID& id) {
    const auto it = std::find_if(song.parts.begin(), song.parts.end(),
                                 [&](const InstrumentPart& p) { return p.id == id; });
    if (it == song.parts.end()) return std::nullopt;
    return *it;
}

// Removal while undoing: a failure there must not hide the failure being undone.
void removeQuietly(const std::optional<fs::path>& item) {
    if (!item) return;
    try {
        CoordinatedFile::remove(*item);
    } catch (...) {
    }
}

// A beat longer than a part's record can hold, said in plain words.
UserError tooLong(const InstrumentPart& part) {
    return UserError("\u201C" + part.title + "\u201D can't be longer than " +
                     std::to_string(DrumMachine::barRange.upperBound) +
                     " bars, so this change wasn't saved.");
}

// A beat its own drum file could not hold, said in plain words.
UserError notReadBack(const InstrumentPart& part) {
    return UserError("This change to \u201C" + part.title +
                     "\u201D couldn't be written as a drum file Cadrillo reads back, so it "
                     "wasn't saved.");
}

// A drum file that could not be read at all, said in plain words: the system's text names
// the whole path and its own error code.
UserError unreadableDrumFile(const fs::path& file, std::error_code code) {
    const std::string name = "\u201C" + file.filename().string() + "\u201D";
    if (code == std::errc::permission_denied || code == std::errc::operation_not_permitted)
        return UserError("Cadrillo isn't allowed to read " + name +
                         ", so nothing was changed. Check the file's permissions, then try again.");
    return UserError(name + " couldn't be read, so nothing was changed. Try again in a moment.");
}

// One order for every field of a note, so that two lists of notes compare as collections.
bool noteBefore(const PartNote& a, const PartNote& b) {
    return std::tuple(a.start, a.pitch, a.length, a.velocity, a.muted) <
           std::tuple(b.start, b.pitch, b.length, b.velocity, b.muted);
}

std::vector<PartNote> sortedNotes(std::vector<PartNote> notes) {
    std::sort(notes.begin(), notes.end(), noteBefore);
    return notes;
}

}  // namespace

std::optional<fs::path> DrumParts::drumFileURL(const InstrumentPart& part,
                                               const fs::path& songFolder) {
    return partCompanionURL(part, songFolder, DrumFile::fileExtension);
}

std::string DrumParts::savedNotesTitle(const std::string& partTitle) {
    return partTitle + " \u2013 saved notes";
}

std::string DrumParts::beatInMeterTitle(const std::string& partTitle, TimeSignature meter) {
    return partTitle + " \u2013 as it was in " + meter.description();
}

std::string DrumParts::stepsBeforeDrummerTitle(const std::string& partTitle) {
    return partTitle + " \u2013 steps before the Drummer";
}

std::optional<DrumParts::Kept> DrumParts::saveDrumPart(const DrumMachine& machine,
                                                       const std::vector<std::string>& keptLines,
                                                       const InstrumentPart& part,
                                                       const fs::path& songFolder,
                                                       const std::optional<std::string>& keepAs) {
    const auto file = drumFileURL(part, songFolder);
    if (!file) throw LibraryError::unsafeFileName(part.file);
    SongParts parts(library_);
    // The notes' save reads what it needs before the drum file is written: a sidecar that
    // can't be read fails the save with the drum file and the MIDI file still in step.
    SongParts::NotesSave notesSave =
        parts.prepareNotesSave(std::vector<ControllerEvent>{}, part, songFolder);
    // Read once, for the drum file, the part's bars and the notes alike.
    const SongMeta& song = notesSave.song;
    const auto stored = partWithID(song, part.id);

    // A part's record holds 1 to 999 bars: a longer beat could never be read back.
    const std::int64_t bars = machine.bars();
    if (bars > DrumMachine::barRange.upperBound) throw tooLong(stored.value_or(part));
    // Both files are made and checked as their readers will take them before either is
    // written: the MIDI file holds what the drum file, read back, plays.
    const std::string text = DrumFile::write(machine, keptLines, song.timeSignature);
    if (!LibraryDocument::fitsRecord(text))
        throw LibraryError::tooLargeToSave(file->filename().string());
    const auto reread = DrumFile::parseWhole(text, bars);
    if (!reread) throw notReadBack(stored.value_or(part));
    SongParts::EncodedNotes encoded =
        parts.encodeNotes(notesSave, reread->machine.notes(song.timeSignature));
    const InstrumentPart& record = stored.value_or(part);
    // The notes and steps this save replaces can be restored after a restart.
    std::optional<Kept> kept = keepReplaced(
        record, songFolder, keepAs, *file, standing(*file, record, songFolder, song.timeSignature));
    // Where that copy holds the drum file, so that it is not kept twice.
    std::optional<fs::path> keptCopy;
    if (kept)
        keptCopy = kept->wrapper / (file->filename().string() +
                                    (kept->notes ? std::string(LibraryLayout::damagedSuffix) : ""));
    try {
        const std::optional<std::string> before =
            keepDamaged(*file, record, songFolder, song.timeSignature, keptCopy);
        writeFiles(text, before, *file, bars, stored, part, songFolder, std::move(notesSave),
                   std::move(encoded));
    } catch (...) {
        // Nothing was replaced, so the copy would only come back as a second part.
        if (kept) {
            try {
                DeletedItem copy;
                copy.wrapper = kept->wrapper;
                RecentlyDeleted(library_).purgeDeleted(copy);
            } catch (...) {
            }
        }
        throw;
    }
    return kept;
}

void DrumParts::writeFiles(const std::string& text, const std::optional<std::string>& before,
                           const fs::path& file, std::int64_t bars,
                           const std::optional<InstrumentPart>& stored, const InstrumentPart& part,
                           const fs::path& songFolder, SongParts::NotesSave notesSave,
                           SongParts::EncodedNotes encoded) {
    SongParts parts(library_);
    const auto writeBars = [&] {
        parts.updatePart(part.id, songFolder, [&](InstrumentPart& p) { p.bars = bars; });
    };
    // The record never says more than the drum file holds, or a failure between the two
    // writes would leave a whole file read as cut short: fewer bars are recorded before the
    // file is written, more after.
    const bool shorter = stored && bars < stored->bars;
    if (shorter) writeBars();
    library_.writeData(text, file);
    try {
        parts.writeNotes(std::move(notesSave), std::move(encoded), songFolder);
    } catch (...) {
        // The drum file goes back to the beat its MIDI file still holds.
        if (before) {
            try {
                library_.writeData(*before, file);
            } catch (...) {
            }
        }
        throw;
    }
    if (!shorter && (!stored || stored->bars != bars)) writeBars();
}

std::optional<fs::path> DrumParts::keepInRecentlyDeleted(const InstrumentPart& part,
                                                         const fs::path& songFolder, Date deletedAt,
                                                         const std::optional<std::string>& title) {
    const auto drum = drumFileURL(part, songFolder);
    if (!drum || !itemExists(*drum)) return std::nullopt;
    const InstrumentPart record = recordOf(part, songFolder).first;
    const std::string listed = title.value_or(record.title);
    RecentlyDeleted deleted(library_);
    const auto midi = partMIDIFileURL(record, songFolder);
    if (!midi || !itemExists(*midi)) {
        return deleted.copyToRecentlyDeleted(*drum, {}, listed, deletedAt, std::nullopt)
            .parent_path();
    }
    // A part of its own: restored, it stands beside this one, under the title it was listed
    // by, instead of replacing it.
    InstrumentPart kept = record;
    kept.id = UUID::random();
    kept.title = listed;
    kept.asClick = false;  // the song keeps one click
    return deleted.copyToRecentlyDeleted(*midi, {*drum}, listed, deletedAt, kept).parent_path();
}

std::optional<fs::path> DrumParts::keepNotesInRecentlyDeleted(const InstrumentPart& part,
                                                              const fs::path& songFolder,
                                                              Date deletedAt,
                                                              const std::string& title) {
    const auto drum = drumFileURL(part, songFolder);
    if (!drum || !itemExists(*drum)) return std::nullopt;
    const InstrumentPart record = recordOf(part, songFolder).first;
    const auto midi = partMIDIFileURL(record, songFolder);
    if (!midi || !itemExists(*midi))
        return keepInRecentlyDeleted(part, songFolder, deletedAt, title);
    std::vector<fs::path> companions;
    if (const auto extras = PartExtras::fileURL(record.file, songFolder);
        extras && itemExists(*extras))
        companions.push_back(*extras);
    companions.push_back(*drum);
    // A part of notes of its own beside this one: the kit's sounds, no grid.
    InstrumentPart kept = record;
    kept.id = UUID::random();
    kept.title = title;
    kept.asClick = false;  // the song keeps one click
    const fs::path copy =
        RecentlyDeleted(library_).copyToRecentlyDeleted(*midi, companions, title, deletedAt, kept);
    const fs::path wrapper = copy.parent_path();
    // The drum file as the grid read it is its old bytes, not the part's grid: restored, it
    // lies beside the notes as their ".damaged" copy.
    const std::string name = drum->filename().string();
    try {
        CoordinatedFile::move(wrapper / name,
                              wrapper / (name + std::string(LibraryLayout::damagedSuffix)));
    } catch (...) {
        std::error_code ignored;
        fs::remove_all(wrapper, ignored);
        throw;
    }
    return wrapper;
}

std::optional<DrumParts::Kept> DrumParts::keepReplaced(const InstrumentPart& record,
                                                       const fs::path& songFolder,
                                                       const std::optional<std::string>& keepAs,
                                                       const fs::path& file, const Standing& was) {
    const auto now = std::chrono::system_clock::now();
    std::optional<fs::path> wrapper;
    std::string title;
    bool notes = false;
    if (keepAs) {
        title = *keepAs;
        wrapper = keepInRecentlyDeleted(record, songFolder, now, title);
    } else if (was.otherNotes) {
        title = savedNotesTitle(record.title);
        wrapper = keepNotesInRecentlyDeleted(record, songFolder, now, title);
        // Kept as a beat when there was no MIDI file to keep as notes.
        notes = wrapper && !itemExists(*wrapper / file.filename());
    } else if (was.otherMeter) {
        title = beatInMeterTitle(record.title, *was.otherMeter);
        wrapper = keepInRecentlyDeleted(record, songFolder, now, title);
    }
    if (!wrapper) return std::nullopt;
    return Kept{std::move(*wrapper), std::move(title), was.differs(), notes};
}

std::optional<DrumFile::Parsed> DrumParts::readDrumFile(const InstrumentPart& part,
                                                        const fs::path& songFolder,
                                                        bool* differs) const {
    const auto file = drumFileURL(part, songFolder);
    if (!file || !fileOrPlaceholderExists(*file)) return std::nullopt;
    const auto bytes = readBytes(*file);
    const auto [record, meter] = recordOf(part, songFolder);
    auto parsed = bytes && text::isValidUTF8(*bytes) ? DrumFile::parseWhole(*bytes, record.bars)
                                                     : std::nullopt;
    if (!parsed) throw LibraryError::unreadableText(file->filename().string());
    // People edit drum files by hand and MIDI files in other programs: a file that reads is
    // its grid, and the notes it does not play are kept by the first save.
    if (differs) {
        const auto agree = withMIDIFile(*parsed, record, songFolder, meter);
        *differs = agree && !agree->same;
    }
    return parsed;
}

DrumParts::Standing DrumParts::standing(const fs::path& file, const InstrumentPart& record,
                                        const fs::path& songFolder, TimeSignature songMeter) const {
    if (!itemExists(file)) return {};
    std::optional<std::string> bytes;
    try {
        bytes = LibraryDocument::read(library_, file);
    } catch (const std::exception&) {
        return {};  // the damaged copy's check says why
    }
    if (!bytes || !text::isValidUTF8(*bytes)) return {};
    const auto parsed = DrumFile::parseWhole(*bytes, record.bars);
    if (!parsed) return {};
    Standing found;
    if (parsed->meter && parsed->meter->isValid() &&
        (parsed->meter->beats != songMeter.beats || parsed->meter->unit != songMeter.unit))
        found.otherMeter = *parsed->meter;
    const auto agree = withMIDIFile(*parsed, record, songFolder, songMeter);
    found.otherNotes = agree && !agree->same;
    return found;
}

std::pair<InstrumentPart, TimeSignature> DrumParts::recordOf(const InstrumentPart& part,
                                                             const fs::path& songFolder) const {
    try {
        const SongMeta song = library_.readSongMeta(songFolder).meta;
        return {partWithID(song, part.id).value_or(part), song.timeSignature};
    } catch (const std::exception&) {
        // The given record is all there is to go by.
    }
    return {part, TimeSignature::fourFour};
}

std::optional<DrumParts::NotesAgree> DrumParts::withMIDIFile(const DrumFile::Parsed& parsed,
                                                             const InstrumentPart& part,
                                                             const fs::path& songFolder,
                                                             TimeSignature songMeter) const {
    std::vector<PartNote> stored;
    try {
        stored = SongParts(library_).readPartNotes(part, songFolder);
    } catch (const std::exception&) {
        return std::nullopt;  // no MIDI file to tell by
    }
    // A muted note is kept beside the MIDI file, never in the drum file.
    std::erase_if(stored, [](const PartNote& n) { return n.muted; });
    stored = sortedNotes(std::move(stored));
    // In the meter it was written in, as its MIDI file was.
    const TimeSignature meter = parsed.meter && parsed.meter->isValid() ? *parsed.meter : songMeter;
    const auto rendered = sortedNotes(SongParts::storedForm(parsed.machine.notes(meter)));
    return NotesAgree{rendered == stored};
}

std::optional<std::string> DrumParts::readBytes(const fs::path& file) const {
    try {
        return LibraryDocument::read(library_, file);
    } catch (const std::system_error& error) {
        throw unreadableDrumFile(file, error.code());
    }
}

std::optional<std::string> DrumParts::keepDamaged(const fs::path& file,
                                                  const InstrumentPart& record,
                                                  const fs::path& songFolder,
                                                  TimeSignature songMeter,
                                                  const std::optional<fs::path>& keptCopy) const {
    // Kept unless it is exactly what Cadrillo writes for what it reads and plays what its
    // MIDI file holds: a file cut at a line break, or edited by hand, loses nothing.
    const auto isOwnForm = [&](std::string_view bytes) {
        const auto parsed = DrumFile::parseWhole(bytes, record.bars);
        if (!parsed) return false;
        const TimeSignature meter = parsed->meter.value_or(TimeSignature::fourFour);
        if (DrumFile::write(parsed->machine, parsed->unknownLines, meter) != bytes) return false;
        const auto agree = withMIDIFile(*parsed, record, songFolder, songMeter);
        return agree && agree->same;
    };
    bool damaged = false;
    std::optional<std::string> bytes;
    try {
        damaged = LibraryDocument::needsKeeping(library_, file, isOwnForm, &bytes);
    } catch (const std::system_error& error) {
        throw unreadableDrumFile(file, error.code());
    }
    // One copy is enough: the one in Recently Deleted goes with the part's title.
    if (damaged && bytes && keptCopy && itemExists(*keptCopy)) {
        try {
            damaged = library_.readData(*keptCopy) != *bytes;
        } catch (const std::exception&) {
            // Kept beside the part, then.
        }
    }
    if (damaged)
        LibraryDocument::keep(file,
                              file.filename().string() + std::string(LibraryLayout::damagedSuffix));
    return bytes;
}

InstrumentPart DrumParts::convertDrumPartToNotes(const InstrumentPart& part,
                                                 const std::set<std::int64_t>& regionIndexes,
                                                 const fs::path& songFolder) {
    const SongMeta song = library_.readSongMeta(songFolder).meta;
    const auto parsed = readDrumFile(part, songFolder);
    if (!parsed) throw LibraryError::notADrumPart(part.title);
    const DrumMachine& machine = parsed->machine;
    const auto kept = machine.validRegionIndexes(regionIndexes);
    const auto notes = machine.regionNotes(song.timeSignature, kept);

    SongParts parts(library_);
    const InstrumentPart created =
        parts.createPart(part.title + " \u2013 notes", part.preset(), songFolder);
    std::int64_t bars = 1;
    if (!kept.empty()) {
        bars = 0;
        for (auto i : kept) {
            const DrumRegion& r = machine.regions[static_cast<std::size_t>(i)];
            bars = std::max(bars, machine.regionEnd(r.pattern, r.start));
        }
        bars = DrumMachine::barRange.clamped(bars);
    }
    parts.updatePart(created.id, songFolder, [&](InstrumentPart& p) { p.bars = bars; });
    parts.savePartNotes(notes, std::vector<ControllerEvent>{}, created, songFolder);
    return partWithID(library_.readSongMeta(songFolder).meta, created.id).value_or(created);
}

InstrumentPart DrumParts::createDrumPart(const fs::path& songFolder, bool withDrummer,
                                         std::uint32_t seed) {
    const SongMeta song = library_.readSongMeta(songFolder).meta;
    const InstrumentPart created = SongParts(library_).createPart(
        nextNumberedTitle(song.parts, "Beat"), InstrumentPreset::standardKit, songFolder);
    const DrumMachine machine =
        withDrummer ? DrumMachine::drummerStarter(seed) : DrumMachine::starter();
    saveDrumPart(machine, {}, created, songFolder);
    return partWithID(library_.readSongMeta(songFolder).meta, created.id).value_or(created);
}

std::vector<InstrumentPart> DrumParts::importMIDI(const std::vector<ImportedPart>& imported,
                                                  const fs::path& sourceFile,
                                                  const fs::path& songFolder) {
    const fs::path partsFolder = LibraryLayout::partsFolder(songFolder);
    const fs::path folder = LibraryLayout::importedMIDIFolder(songFolder);
    fs::create_directories(folder);
    std::string extension = sourceFile.extension().string();
    if (!extension.empty()) extension.erase(0, 1);
    extension =
        extension.empty() ? std::string(LibraryLayout::midiExtension) : text::lowercased(extension);
    const fs::path copy = FileNaming::uniqueFileURL(
        folder, FileNaming::safeName(sourceFile.stem().string()), extension);
    CoordinatedFile::copy(sourceFile, copy);

    SongParts parts(library_);
    std::vector<InstrumentPart> created;
    // Sidecars this import may write; left behind they would be taken up by a later part
    // that gets the same file name.
    std::vector<std::optional<fs::path>> newSidecars;
    try {
        for (const auto& part : imported) {
            created.push_back(parts.createPart(part.title, part.preset, songFolder));
            const InstrumentPart& record = created.back();
            auto sidecar = PartExtras::fileURL(record.file, songFolder);
            if (sidecar && !fileOrPlaceholderExists(*sidecar)) newSidecars.push_back(sidecar);
            parts.savePartNotes(part.notes, part.controllers, record, songFolder);
            parts.updatePart(record.id, songFolder, [&](InstrumentPart& p) { p.bars = part.bars; });
        }
    } catch (...) {
        try {
            SongMeta song = library_.readSongMeta(songFolder).meta;
            std::erase_if(song.parts, [&](const InstrumentPart& p) {
                return std::any_of(created.begin(), created.end(),
                                   [&](const InstrumentPart& c) { return c.id == p.id; });
            });
            library_.writeSongMeta(song, songFolder);
        } catch (...) {
            // The parts' files go all the same; the failure that started the undo is thrown.
        }
        for (const auto& part : created)
            removeQuietly(FileNaming::joinStoredName(partsFolder, part.file));
        for (const auto& sidecar : newSidecars)
            if (fileOrPlaceholderExists(*sidecar)) removeQuietly(sidecar);
        removeQuietly(copy);
        throw;
    }

    const SongMeta song = library_.readSongMeta(songFolder).meta;
    std::vector<InstrumentPart> out;
    for (const auto& part : created)
        if (auto entry = partWithID(song, part.id)) out.push_back(std::move(*entry));
    return out;
}

}  // namespace cadrillo
