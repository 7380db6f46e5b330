#pragma once

// The parts of a song: per part a MIDI file in the song's "parts" folder, its hidden
// sidecar, and for some parts a drum file and a score settings file named after the
// MIDI file. The song is given by its folder; "song.json" is read afresh before every
// change. A part whose stored file name is no single plain name has no files: reading
// finds none, writing refuses with unsafeFileName.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/model/ControllerEvent.h"
#include "core/model/InstrumentPart.h"
#include "core/model/InstrumentPreset.h"
#include "core/model/PartExtras.h"
#include "core/model/PartNote.h"
#include "core/model/PartTimingRecord.h"
#include "core/model/SongMeta.h"
#include "core/model/UUID.h"

namespace cadrillo {

class Library;

// A part file name without its extension: the last "." and what follows removed; a name
// without "." stays whole.
std::string partFileBaseName(std::string_view file);

// Where the part's MIDI file lies: song folder / "parts" / its stored name, or its
// differently normalised twin when only that is there. None for a name that is no single
// plain name.
std::optional<std::filesystem::path> partMIDIFileURL(const InstrumentPart& part,
                                                     const std::filesystem::path& songFolder);

// A file beside the part's MIDI file, named after it with another extension: song
// folder / "parts" / the part's file without its extension + "." + extension (or the
// entry already there whose name differs from it only in normalisation). None when the
// stored file name is no single plain name.
std::optional<std::filesystem::path> partCompanionURL(const InstrumentPart& part,
                                                      const std::filesystem::path& songFolder,
                                                      std::string_view extension);

// The word, a space and one more than the largest n of the titles that are exactly the
// word and a whole number n (split at spaces); the word and 1 when none is. Gaps are not
// reused.
std::string nextNumberedTitle(const std::vector<InstrumentPart>& parts, std::string_view word);
// "Part 1", "Part 2", ...
inline std::string nextPartTitle(const std::vector<InstrumentPart>& parts) {
    return nextNumberedTitle(parts, "Part");
}

class SongParts {
  public:
    explicit SongParts(Library& library) : library_(library) {}
    explicit SongParts(Library&&) = delete;

    // Part MIDI files larger than this are refused with LibraryError::tooLarge, neither
    // read nor written over: more than a thousand times what a long part holds, and
    // reading them takes seconds and much memory.
    static constexpr std::uint64_t maxMIDIFileSize = 16 * 1024 * 1024;

    // The names in the song's "parts" folder, hidden ones left out, in the file
    // system's order; empty when the folder cannot be listed.
    static std::vector<std::string> partFileNames(const std::filesystem::path& songFolder);

    // A new part with an empty MIDI file under a free name made from the title (the
    // next "Part n" when none is given), added to "song.json".
    InstrumentPart createPart(std::optional<std::string> title, InstrumentPreset preset,
                              const std::filesystem::path& songFolder);

    // Rewrites the part's MIDI file with the sounding notes and the controller events
    // (none given: the stored file's events are kept), and its sidecar when the muted
    // notes or timing records changed. Everything it needs is read first: when the song's
    // record, the stored events or the sidecar can't be read, it throws having written
    // nothing.
    void savePartNotes(const std::vector<PartNote>& notes,
                       const std::optional<std::vector<ControllerEvent>>& controllers,
                       const InstrumentPart& part, const std::filesystem::path& songFolder);

    // What a save of a part's notes reads before it writes: the song's record, the part's
    // record in it (else the given one), its MIDI file, the controller events to write and
    // the stored sidecar. A caller that writes other files of the part first reads this
    // before them, then writes the notes with writeNotes.
    struct NotesSave {
        SongMeta song;
        InstrumentPart part;
        std::filesystem::path file;
        std::vector<ControllerEvent> controllers;
        PartExtras extras;
    };
    // Throws as savePartNotes would, having written nothing.
    NotesSave prepareNotesSave(const std::optional<std::vector<ControllerEvent>>& controllers,
                               const InstrumentPart& part,
                               const std::filesystem::path& songFolder) const;
    // The second half of savePartNotes, over what prepareNotesSave read.
    void writeNotes(NotesSave save, const std::vector<PartNote>& notes,
                    const std::filesystem::path& songFolder);
    // What writeNotes writes, made before anything is: the MIDI file's bytes and the notes
    // the sidecar keeps. LibraryError tooLargeToSave when the MIDI file would be larger
    // than a part's MIDI file may be to be read (maxMIDIFileSize).
    struct EncodedNotes {
        std::string midi;
        PartExtras::SplitNotes split;
    };
    EncodedNotes encodeNotes(const NotesSave& save, const std::vector<PartNote>& notes) const;
    void writeNotes(NotesSave save, EncodedNotes encoded, const std::filesystem::path& songFolder);
    // The sounding notes as a part's MIDI file keeps them and a read gives them back (on
    // its tick grid), in no particular order.
    static std::vector<PartNote> storedForm(const std::vector<PartNote>& notes);

    // Sounding notes with their offsets and muted notes, by start, then pitch.
    std::vector<PartNote> readPartNotes(const InstrumentPart& part,
                                        const std::filesystem::path& songFolder) const;
    // The controller events of the part's MIDI file, by position.
    std::vector<ControllerEvent> readPartMIDI(const InstrumentPart& part,
                                              const std::filesystem::path& songFolder) const;
    // Both from one read of the MIDI file, ordered as above.
    struct NotesAndEvents {
        std::vector<PartNote> notes;
        std::vector<ControllerEvent> controllers;
    };
    NotesAndEvents readPart(const InstrumentPart& part,
                            const std::filesystem::path& songFolder) const;

    // Changes the first part record with the id; writes "song.json" even when none has it.
    void updatePart(const UUID& id, const std::filesystem::path& songFolder,
                    const std::function<void(InstrumentPart&)>& change);

    // Moves the part's files into one Recently Deleted wrapper and removes its record.
    void deletePart(const InstrumentPart& part, const std::filesystem::path& songFolder);

    // ---- Sidecars ----

    // The stored sidecar, or an empty one when there is none or it does not decode (past
    // the bounds of a record included, LibraryDocument).
    // Throws when it exists and cannot be read.
    PartExtras loadPartExtras(const InstrumentPart& part,
                              const std::filesystem::path& songFolder) const;
    // The same, with every failure giving an empty one.
    PartExtras readPartExtras(const InstrumentPart& part,
                              const std::filesystem::path& songFolder) const noexcept;
    // Reads, changes and stores the sidecar; removes it when nothing is left in it. A
    // sidecar that does not decode (or is past the bounds) is kept beside it as ".damaged"
    // first.
    void updatePartExtras(const InstrumentPart& part, const std::filesystem::path& songFolder,
                          const std::function<void(PartExtras&)>& change);
    void writePartExtras(const InstrumentPart& part, const std::filesystem::path& songFolder,
                         std::vector<PartNote> mutedNotes, std::vector<PartTimingRecord> timing);

  private:
    Library& library_;
};

}  // namespace cadrillo
