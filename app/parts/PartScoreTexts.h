#pragma once

// Writing the texts of a part's score: one entry open for typing at a time, shown on the
// score before it is stored and committed (one undo step) whenever it is closed or moved,
// stepping by beat for chord symbols and by note for lyrics; and filling chord symbols
// from the song's parts and lyrics from the song's lyrics, read off the main thread. A
// companion of the parts model.

#include <QFuture>

#include <optional>

#include "app/parts/ScoreTextEntry.h"
#include "core/model/InstrumentPart.h"
#include "core/score/ScoreCaret.h"
#include "core/score/ScoreEditing.h"
#include "core/score/ScorePage.h"
#include "core/score/ScoreTexts.h"

namespace cadrillo {

class PartsModel;
struct SongNode;

class PartScoreTexts {
  public:
    static constexpr std::int64_t verses = 5;

    explicit PartScoreTexts(PartsModel& parts) : parts_(parts) {}

    const std::optional<ScoreTextEntry>& scoreTextEntry() const { return entry_; }
    // The stored texts with the open entry of this part in place.
    ScoreTexts scoreTexts(const InstrumentPart& part, const SongNode& song);

    void beginScoreText(ScoreTextKind kind, const InstrumentPart& part, const SongNode& song);
    void typeScoreText(const std::string& text, const InstrumentPart& part, const SongNode& song);
    void stepScoreText(bool forward, const InstrumentPart& part, const SongNode& song);
    void setScoreTextVerse(std::int64_t verse, const InstrumentPart& part, const SongNode& song);
    void moveScoreText(const ScoreTarget& target, const InstrumentPart& part, const SongNode& song);
    void finishScoreText(const InstrumentPart& part, const SongNode& song);
    // The entry shows what undo or redo restored.
    void refreshScoreTextEntry(const InstrumentPart& part, const SongNode& song);

    void fillChordSymbols(const InstrumentPart& part, const SongNode& song);
    // Done once the lyrics were read and (when there were any) filled in.
    QFuture<void> fillLyrics(const InstrumentPart& part, const SongNode& song);

    void commitScoreText(const ScoreTextEntry& entry, const InstrumentPart& part,
                         const SongNode& song);

  private:
    bool isOpenOn(const InstrumentPart& part) const;
    void setEntry(std::optional<ScoreTextEntry> entry);
    // The stored texts of the part, without the open entry.
    ScoreTexts stored(const InstrumentPart& part, const SongNode& song);
    // The first selected position, else the caret, else the start.
    ScoreCaret startSpot(const InstrumentPart& part, const ScoreEditContext& context);
    // Opens the entry at the spot with what is stored there.
    void open(ScoreTextEntry entry, const InstrumentPart& part, const SongNode& song);

    PartsModel& parts_;
    std::optional<ScoreTextEntry> entry_;
};

}  // namespace cadrillo
