#pragma once

// Turning a take, or one of its stems, into a new part: the take's beat found, its notes
// transcribed on the pool and placed on the song's grid, saved as a part (a redone part's
// new one in the old one's place). One job at a time. A companion of the parts model.

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <stop_token>
#include <vector>

#include "app/parts/NoteJob.h"
#include "core/analysis/FoundNote.h"
#include "core/model/InstrumentPart.h"
#include "core/model/NoteSource.h"
#include "core/model/Take.h"
#include "core/model/Tempo.h"

namespace cadrillo {

class PartsModel;
struct SongNode;

class PartNoteJobs {
  public:
    // The notes in an audio file; the stop token is checked before each window, and each
    // finished share (0...1) goes to `progress` on the transcribing thread.
    using Transcribe = std::function<std::vector<FoundNote>(
        const std::filesystem::path& file, NoteSource source, std::stop_token stop,
        const std::function<void(double)>& progress)>;

    struct Source {
        Take take;
        NoteSource source;

        friend bool operator==(const Source&, const Source&) = default;
    };

    explicit PartNoteJobs(PartsModel& parts);
    // Stops a transcription under way; its outcome is then dropped.
    ~PartNoteJobs();

    const std::optional<NoteJob>& noteJob() const { return job_; }
    bool hasNoteJob() const { return job_.has_value(); }
    // The running job's cancel handle: a stop ends the job at its next check, silently.
    const std::optional<std::stop_source>& noteTask() const { return task_; }

    // Starts a job, unless one runs or the source is the drums stem. Failures reach the
    // parts model's errorMessage or the application's error alert later.
    void findNotes(const Take& take, NoteSource source, const SongNode& song,
                   std::optional<MeterTempo> tempoHint,
                   const std::optional<InstrumentPart>& redone = std::nullopt);
    // The take and source the part can be made from again: its record's, else its title's.
    std::optional<Source> redoSource(const InstrumentPart& part, const SongNode& song) const;
    // Finds the part's notes again into a new part that takes its place.
    void redoFromTake(const InstrumentPart& part, const SongNode& song);

    // The note finder with the application's model, unless a test sets its own.
    Transcribe transcribe;

  private:
    struct Run;

    void transcribeNotes(const std::shared_ptr<Run>& run);
    void placeAndSave(const std::shared_ptr<Run>& run, std::vector<FoundNote> found);
    // Creates and fills the part, and puts a redone part's new one in its place; false
    // (the error reported) when the library failed.
    bool makePart(Run& run, const SongNode& song);
    // The parts section shown, the notes quantized, the sidebar moved to the new part.
    void finishPart(const Run& run);
    void end(const std::shared_ptr<Run>& run);
    bool isCurrent(const std::shared_ptr<Run>& run) const { return run && run == running_; }

    PartsModel& parts_;
    std::optional<NoteJob> job_;
    std::optional<std::stop_source> task_;
    std::shared_ptr<Run> running_;
};

}  // namespace cadrillo
