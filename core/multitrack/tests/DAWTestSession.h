#pragma once

// A song with one multitrack session in a temporary library, and small makers of lanes,
// clips and notes for the multitrack tests.

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/library/Library.h"
#include "core/library/OfflineCopies.h"
#include "core/model/MIDIFile.h"
#include "core/model/SongMeta.h"
#include "core/multitrack/DAWError.h"
#include "core/multitrack/DAWLibraryFiles.h"
#include "core/testing/TestNames.h"

namespace cadrillo::testsupport {

inline UUID uuidFrom(const char* text) {
    return *UUID::parse(text);
}

// The outcome of a call that should be refused: its message ("tooMany" for the limit).
template <class F>
std::string refusal(F&& f) {
    try {
        f();
    } catch (const DAWError& e) {
        return e.kind() == DAWError::Kind::tooMany ? "tooMany" : e.what();
    }
    return "(not refused)";
}

inline std::string midiWithNotes(const std::vector<PartNote>& notes, std::uint8_t program = 0) {
    MIDIFile file(noteTicksPerQuarter, std::nullopt, std::nullopt, {MIDIFile::Track{}});
    file.tracks.front().notes = notes;
    file.tracks.front().program = program;
    const auto bytes = file.encoded();
    return std::string(bytes.begin(), bytes.end());
}

// A library with a song "Demo" and its session "Mix" (120 bpm, 4/4, no lanes).
struct SessionLibrary {
    TempDir dir;
    std::shared_ptr<OfflineCopies> copies =
        std::make_shared<OfflineCopies>(dir / "copies", std::chrono::seconds(5));
    Library library{(std::filesystem::create_directories(dir / "lib"), dir / "lib"), copies,
                    std::chrono::seconds(5)};
    std::filesystem::path song = library.root() / "Band.cwpr" / "Demo.cwso";
    std::string folder;
    std::optional<DAWLibraryFiles> files;

    explicit SessionLibrary(const SongMeta& meta = SongMeta(UUID::random(), "Demo")) {
        std::filesystem::create_directories(song);
        library.writeSongMeta(meta, song);
        folder = DAWLibraryFiles::createSession(library, "Mix", song).folder;
        files.emplace(library, folder, song);
    }

    std::filesystem::path sessionFolder() const { return files->sessionFolder(); }
    DAWSession session() const { return files->readSession(); }
    std::string sessionBytes() const {
        return readFile(sessionFolder() / std::string(DAWSession::fileName));
    }

    // Every clip file of the folder (all but "session.json") with its bytes.
    std::map<std::string, std::string> clipFiles() const {
        std::map<std::string, std::string> out;
        for (const auto& entry : std::filesystem::directory_iterator(sessionFolder())) {
            const std::string name = entry.path().filename().string();
            if (name == DAWSession::fileName || !entry.is_regular_file()) continue;
            out.emplace(name, readFile(entry.path()));
        }
        return out;
    }

    // Applied as the editors apply a user's list, against the stored revision.
    DAWApplyResult apply(const std::vector<DAWEdit>& edits, bool refuseFileWrites = true) {
        return files->applyEdits(edits, session().revision, refuseFileWrites);
    }
    // Applied without writing anything.
    DAWApplyResult dryRun(const std::vector<DAWEdit>& edits, bool refuseFileWrites = false) const {
        return DAWApplier::applyAll(edits, session(), *files, refuseFileWrites);
    }

    // The message a list is refused with, checking that the refusal changed no file.
    std::string refusalOf(const std::vector<DAWEdit>& edits, bool refuseFileWrites = false) {
        const std::string before = sessionBytes();
        const auto clipsBefore = clipFiles();
        const std::string message = refusal([&] { apply(edits, refuseFileWrites); });
        EXPECT_EQ(sessionBytes(), before);
        EXPECT_EQ(clipFiles(), clipsBefore);
        return message;
    }
};

inline DAWLane lane(const char* id, DAWLaneKind kind, InstrumentPreset sound,
                    std::string name = "") {
    if (name.empty()) name = std::string(enumName(kind));
    return DAWLane(uuidFrom(id), kind, std::move(name), sound, 0, false, false);
}

inline DAWClip clip(const char* id, const char* lane, double start, double length, std::string file,
                    std::optional<UUID> take = std::nullopt) {
    return DAWClip(uuidFrom(id), uuidFrom(lane), QuarterNotes(start), QuarterNotes(length),
                   QuarterNotes(0), 1, 0, std::move(file), take);
}

}  // namespace cadrillo::testsupport
