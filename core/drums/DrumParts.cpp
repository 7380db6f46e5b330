#include "core/drums/DrumParts.h"

#include <algorithm>
#include <system_error>

#include "core/library/CoordinatedFile.h"
#include "core/library/Library.h"
#include "core/library/LibraryDocument.h"
#include "core/library/LibraryError.h"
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

// A drum file that could not be read at all, said in plain words: the system's text names
// the whole path and its own error code.
UserError unreadableDrumFile(const fs::path& file, std::error_code code) {
    const std::string name = "\u201C" + file.filename().string() + "\u201D";
    if (code == std::errc::permission_denied || code == std::errc::operation_not_permitted)
        return UserError("Cadrillo isn't allowed to read " + name +
                         ", so nothing was changed. Check the file's permissions, then try again.");
    return UserError(name + " couldn't be read, so nothing was changed. Try again in a moment.");
}

// Nothing but blanks: a file cut short before anything reached it, with nothing to keep.
bool isBlank(std::string_view bytes) {
    return bytes.find_first_not_of(" \t\r\n") == std::string_view::npos;
}

}  // namespace

std::optional<fs::path> DrumParts::drumFileURL(const InstrumentPart& part,
                                               const fs::path& songFolder) {
    return partCompanionURL(part, songFolder, DrumFile::fileExtension);
}

void DrumParts::saveDrumPart(const DrumMachine& machine, const std::vector<std::string>& keptLines,
                             const InstrumentPart& part, const fs::path& songFolder) {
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
    keepDamaged(*file, stored ? stored->bars : part.bars);

    // A part's record holds 1 to 999 bars; a longer timeline would never compare equal.
    const std::int64_t bars = DrumMachine::barRange.clamped(machine.bars());
    const auto writeBars = [&] {
        parts.updatePart(part.id, songFolder, [&](InstrumentPart& p) { p.bars = bars; });
    };
    // The record never says more than the drum file holds, or a failure between the two
    // writes would leave a whole file read as cut short: fewer bars are recorded before the
    // file is written, more after.
    const bool shorter = stored && bars < stored->bars;
    if (shorter) writeBars();
    library_.writeData(DrumFile::write(machine, keptLines, song.timeSignature), *file);
    if (!shorter && (!stored || stored->bars != bars)) writeBars();

    // The song's meter and tempo, read above, are all the notes' file takes of the record.
    const std::vector<PartNote> notes = machine.notes(song.timeSignature);
    parts.writeNotes(std::move(notesSave), notes, songFolder);
}

std::optional<DrumFile::Parsed> DrumParts::readDrumFile(const InstrumentPart& part,
                                                        const fs::path& songFolder) const {
    const auto file = drumFileURL(part, songFolder);
    if (!file || !fileOrPlaceholderExists(*file)) return std::nullopt;
    const auto bytes = readBytes(*file);
    auto parsed = bytes && text::isValidUTF8(*bytes)
                      ? DrumFile::parseWhole(*bytes, recordedBars(part, songFolder))
                      : std::nullopt;
    if (!parsed) throw LibraryError::unreadableText(file->filename().string());
    return parsed;
}

std::int64_t DrumParts::recordedBars(const InstrumentPart& part, const fs::path& songFolder) const {
    try {
        if (const auto stored = partWithID(library_.readSongMeta(songFolder).meta, part.id))
            return stored->bars;
    } catch (const std::exception&) {
        // The given record is all there is to go by.
    }
    return part.bars;
}

std::optional<std::string> DrumParts::readBytes(const fs::path& file) const {
    try {
        return LibraryDocument::read(library_, file);
    } catch (const std::system_error& error) {
        throw unreadableDrumFile(file, error.code());
    }
}

void DrumParts::keepDamaged(const fs::path& file, std::int64_t recordBars) const {
    std::error_code ec;
    if (!fs::exists(fs::symlink_status(file, ec))) {
        if (ec && ec != std::errc::no_such_file_or_directory) throw unreadableDrumFile(file, ec);
        return;
    }
    const auto bytes = readBytes(file);
    if (bytes && text::isValidUTF8(*bytes) &&
        (isBlank(*bytes) || DrumFile::parseWhole(*bytes, recordBars)))
        return;
    LibraryDocument::keep(file,
                          file.filename().string() + std::string(LibraryLayout::damagedSuffix));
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
