#pragma once

// Drum parts on disk: a part whose MIDI file always holds what its drum machine plays,
// with the machine itself in a drum file beside it; also the import of a MIDI file's
// tracks as new parts. The song is given by its folder; "song.json" is read afresh before
// every change. Failures are thrown as the library gives them.

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "core/drums/DrumFile.h"
#include "core/drums/DrumMachine.h"
#include "core/library/SongParts.h"
#include "core/model/Date.h"
#include "core/model/InstrumentPart.h"
#include "core/model/MIDIImport.h"

namespace cadrillo {

class Library;

class DrumParts {
  public:
    explicit DrumParts(Library& library) : library_(library) {}
    explicit DrumParts(Library&&) = delete;

    // song folder / "parts" / the part's file without its extension + ".drums"; none
    // when the part's stored file name is no single plain name.
    static std::optional<std::filesystem::path> drumFileURL(
        const InstrumentPart& part, const std::filesystem::path& songFolder);

    // What a save kept in Recently Deleted before it wrote: the wrapper folder and the
    // title it is listed under.
    struct Kept {
        std::filesystem::path wrapper;
        std::string title;
        // The drum file there played other notes than its MIDI file held, or was written in
        // another meter: the copy holds what the grid never showed.
        bool differed = false;
        // The copy is the part's saved notes, restored as a part of notes rather than as a
        // grid that can't show them; else it is the beat as it was.
        bool notes = false;
    };

    // Writes the drum file in the song's meter, keeps the part's bars equal to the
    // machine's (leaving "song.json" alone when they already are) and rewrites the MIDI
    // file with the rendered notes and no controller events. A damaged drum file there
    // (past the bounds of a record, not UTF-8, or holding less than the part's record
    // says: DrumFile::parseWhole) is kept beside it as ".damaged" first; one that can't be
    // read stops the save before anything is written. Before it writes, the part's files
    // as they are go to Recently Deleted under `keepAs` when given, else under
    // savedNotesTitle, as notes (keepNotesInRecentlyDeleted), when the drum file there
    // plays other notes than its MIDI file holds (edited by hand or in another program, cut
    // at a line break), else under beatInMeterTitle when it was written in another meter
    // than the song's; a save that then fails takes the copy back. A drum file that copy
    // holds as it is is kept there only, not also as ".damaged" beside the part.
    std::optional<Kept> saveDrumPart(const DrumMachine& machine,
                                     const std::vector<std::string>& keptLines,
                                     const InstrumentPart& part,
                                     const std::filesystem::path& songFolder,
                                     const std::optional<std::string>& keepAs = std::nullopt);

    // The titles of what a save keeps: the notes a differing drum file's MIDI file held,
    // the beat as it was written in another meter than its song's, and the steps the
    // Drummer switch replaces.
    static std::string savedNotesTitle(const std::string& partTitle);
    static std::string beatInMeterTitle(const std::string& partTitle, TimeSignature meter);
    static std::string stepsBeforeDrummerTitle(const std::string& partTitle);

    // Copies the part's MIDI file and drum file as they are now into Recently Deleted, as a
    // part of their own under the part's title, so that the work a change replaces can be
    // restored beside the part, byte for byte, after a restart. Nothing is kept for a part
    // without a drum file; a drum file without its MIDI file is kept alone. Gives the
    // wrapper folder of what it kept. Listed, and restored, under `title` (the part's own
    // when none).
    std::optional<std::filesystem::path> keepInRecentlyDeleted(
        const InstrumentPart& part, const std::filesystem::path& songFolder,
        Date deletedAt = std::chrono::system_clock::now(),
        const std::optional<std::string>& title = std::nullopt);
    // As keepInRecentlyDeleted, but the copy comes back as a part of notes, whose notes can
    // be seen and edited, as convertDrumPartToNotes makes one: the MIDI file and what is
    // kept beside it, with the drum file as its ".damaged" copy, so that restored it has no
    // grid. Kept as a beat when the part has no MIDI file.
    std::optional<std::filesystem::path> keepNotesInRecentlyDeleted(
        const InstrumentPart& part, const std::filesystem::path& songFolder, Date deletedAt,
        const std::string& title);

    // None when the part has no drum file; LibraryError unreadableText when its bytes are
    // not UTF-8, past the bounds of a record (LibraryDocument) or hold less than the part's
    // record says (an empty file, or one cut short: DrumFile::parseWhole); a UserError in
    // plain words when it can't be read. A file that reads is its grid even when its MIDI
    // file holds other notes: `differs`, when given, tells whether it does. Reads only.
    std::optional<DrumFile::Parsed> readDrumFile(const InstrumentPart& part,
                                                 const std::filesystem::path& songFolder,
                                                 bool* differs = nullptr) const;

    // A new part "<title> – notes" with the notes that start in the chosen regions, at
    // their own positions. LibraryError notADrumPart when the part has no drum file.
    InstrumentPart convertDrumPartToNotes(const InstrumentPart& part,
                                          const std::set<std::int64_t>& regionIndexes,
                                          const std::filesystem::path& songFolder);

    // "Beat n" with the standard kit: the starter machine, or one Drummer region of 8 bars.
    InstrumentPart createDrumPart(const std::filesystem::path& songFolder, bool withDrummer,
                                  std::uint32_t seed);

    // Keeps a copy of the MIDI file in "parts/imported" and makes one part per imported
    // track, all or nothing: when one fails, the parts made so far, their MIDI files and
    // the copy are removed again and the failure is thrown.
    std::vector<InstrumentPart> importMIDI(const std::vector<ImportedPart>& parts,
                                           const std::filesystem::path& sourceFile,
                                           const std::filesystem::path& songFolder);

  private:
    // What the drum file plays beside what its part's MIDI file holds.
    struct NotesAgree {
        bool same = false;
    };
    // How a drum file that reads stands to its part: whether it plays other notes than its
    // MIDI file holds, and the other meter it was written in, if any.
    struct Standing {
        bool otherNotes = false;
        std::optional<TimeSignature> otherMeter;
        bool differs() const { return otherNotes || otherMeter.has_value(); }
    };

    // The part's record as "song.json" holds it now, so that a caller's older copy of the
    // record never makes a whole file look cut short, and the song's meter; the given
    // record and 4/4 when none is read.
    std::pair<InstrumentPart, TimeSignature> recordOf(
        const InstrumentPart& part, const std::filesystem::path& songFolder) const;
    // None when the MIDI file can't be read.
    std::optional<NotesAgree> withMIDIFile(const DrumFile::Parsed& parsed,
                                           const InstrumentPart& part,
                                           const std::filesystem::path& songFolder,
                                           TimeSignature songMeter) const;
    // The writes of a checked save: the record's bars, the drum file and the MIDI file, the
    // drum file put back as `before` when the MIDI file can't be written.
    void writeFiles(const std::string& text, const std::optional<std::string>& before,
                    const std::filesystem::path& file, std::int64_t bars,
                    const std::optional<InstrumentPart>& stored, const InstrumentPart& part,
                    const std::filesystem::path& songFolder, SongParts::NotesSave notesSave,
                    SongParts::EncodedNotes encoded);
    // Whether the drum file there reads but is not the beat its MIDI file holds in the
    // song's meter, so that a save would replace what the drum file does not show.
    Standing standing(const std::filesystem::path& file, const InstrumentPart& record,
                      const std::filesystem::path& songFolder, TimeSignature songMeter) const;
    // What a save keeps in Recently Deleted before it writes, if anything.
    std::optional<Kept> keepReplaced(const InstrumentPart& record,
                                     const std::filesystem::path& songFolder,
                                     const std::optional<std::string>& keepAs,
                                     const std::filesystem::path& file, const Standing& was);
    // The file's bytes (none past the bounds of a record); a failure to read them is
    // thrown in plain words.
    std::optional<std::string> readBytes(const std::filesystem::path& file) const;
    // Keeps the file as ".damaged" unless it is Cadrillo's own form of a beat its MIDI file
    // holds, or `keptCopy` (a copy already kept in Recently Deleted) holds its bytes; gives
    // the bytes it read (none for a missing file).
    std::optional<std::string> keepDamaged(
        const std::filesystem::path& file, const InstrumentPart& record,
        const std::filesystem::path& songFolder, TimeSignature songMeter,
        const std::optional<std::filesystem::path>& keptCopy) const;

    Library& library_;
};

}  // namespace cadrillo
