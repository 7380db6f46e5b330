#pragma once

// Writing and changing a part's notes and marks on its score: the notation editor's
// commands, the writing mode with its caret per part, the note value chosen for entry,
// and the one commit by which a score edit of notes reaches the part (grown when notes
// pass its end, marks moved with their notes, stale spellings dropped). Written and newly
// selected notes are heard at once on the keyboard sampler. A companion of the parts model.

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/base/AppClock.h"
#include "app/parts/ScoreCommand.h"
#include "core/model/InstrumentPart.h"
#include "core/model/PartNote.h"
#include "core/model/UUID.h"
#include "core/score/ScoreCaret.h"
#include "core/score/ScoreEditing.h"
#include "core/score/ScoreInput.h"
#include "core/score/ScoreMarks.h"
#include "core/score/ScoreSpelling.h"

namespace cadrillo {

class PartsModel;
struct SongNode;

class PartScoreEditing {
  public:
    // How long a note written or selected on the score sounds.
    static constexpr double soundSeconds = 0.35;
    static constexpr std::uint8_t soundVelocity = 90;

    explicit PartScoreEditing(PartsModel& parts) : parts_(parts) {}
    ~PartScoreEditing();
    PartScoreEditing(const PartScoreEditing&) = delete;
    PartScoreEditing& operator=(const PartScoreEditing&) = delete;

    void runScoreCommand(const ScoreCommand& command, const InstrumentPart& part,
                         const SongNode& song);

    const std::optional<UUID>& scoreWritingPart() const { return writingPart_; }
    bool isWritingScore(const UUID& partID) const { return writingPart_ == partID; }
    std::optional<ScoreCaret> scoreCaret(const UUID& partID) const;
    void setScoreCaret(const UUID& partID, const ScoreCaret& caret);
    const ScoreInput& scoreInput() const { return input_; }
    bool scoreAddsToSelection() const { return addsToSelection_; }
    void setScoreAddsToSelection(bool on);

    // None when the part's notes cannot be read.
    std::optional<ScoreEditContext> scoreEditContext(
        const InstrumentPart& part, const SongNode& song,
        const std::optional<std::vector<PartNote>>& notes = std::nullopt);
    void setScoreWriting(bool on, const InstrumentPart& part, const ScoreEditContext& context);
    // A key played while the part's score is in writing mode.
    void writeScoreKey(int pitch, const UUID& partID);
    void commitScoreResult(const ScoreEditResult& result, const std::string& name,
                           const InstrumentPart& part, const SongNode& song,
                           std::optional<int> pitch = std::nullopt);
    void storeSpellings(const std::vector<ScoreSpelling>& spellings, const InstrumentPart& part,
                        const SongNode& song);
    void soundScoreNote(int pitch, const InstrumentPart& part);
    // None when the marks stay as stored.
    std::optional<ScoreMarks> movedScoreMarks(const std::vector<PartNote>& notes,
                                              const InstrumentPart& part, const SongNode& song);
    void pruneScoreSpellings(const UUID& partID);
    static std::optional<int> letterReferencePitch(const ScoreCaret& caret,
                                                   const ScoreEditContext& context);

  private:
    // The commands without a payload.
    void runPlain(ScoreCommand::Plain command, const InstrumentPart& part, const SongNode& song,
                  const ScoreEditContext& context, const NoteSelection& selection, bool writing);
    void markCommit(const ScoreMarks& marks, const std::string& name, const InstrumentPart& part,
                    const SongNode& song);
    // Sounds one note of the selection with its pitch in the notes.
    void soundOneOf(const NoteSelection& selection, const std::vector<PartNote>& notes,
                    const InstrumentPart& part);

    PartsModel& parts_;
    std::optional<UUID> writingPart_;
    std::map<UUID, ScoreCaret> carets_;
    ScoreInput input_;
    bool addsToSelection_ = false;
    // The pending release of each sounding pitch.
    std::map<int, std::shared_ptr<AppClock::Timer>> releases_;
};

}  // namespace cadrillo
