#pragma once

// The score side of the parts: each part's score settings, read once through the library
// and saved only over the file as it was read, and what every score consumer derives from
// them (measures, key, transposition, clef, the notes that sound, the MusicXML record),
// so a part's score looks and sounds the same everywhere. A companion of the parts model.

#include <optional>
#include <string_view>
#include <vector>

#include "core/model/InstrumentPart.h"
#include "core/model/PartNote.h"
#include "core/model/UUID.h"
#include "core/score/KeySignature.h"
#include "core/score/MusicXMLExport.h"
#include "core/score/ScoreClef.h"
#include "core/score/ScoreDetail.h"
#include "core/score/ScoreInstrument.h"
#include "core/score/ScoreReading.h"
#include "core/score/ScoreSettings.h"

namespace cadrillo {

class PartsModel;
struct SongNode;

class PartScores {
  public:
    static constexpr std::string_view concertPitchKey = "scoreConcertPitch";

    explicit PartScores(PartsModel& parts) : parts_(parts) {}

    ScoreSettings scoreSettings(const InstrumentPart& part, const SongNode& song);
    // Takes the part and its song by id, as the parts model's commits do.
    void updateScoreSettings(const ScoreSettings& settings, UUID partID, UUID songID);
    // Whether the stored marks (or texts) now equal the given ones.
    bool storeScoreMarks(const ScoreMarks& marks, const InstrumentPart& part, const SongNode& song);
    bool storeScoreTexts(const ScoreTexts& texts, const InstrumentPart& part, const SongNode& song);

    std::vector<std::vector<ScoreMeasure>> scoreReading(const InstrumentPart& part,
                                                        const SongNode& song,
                                                        std::optional<ScoreDetail> detail = {});
    KeySignature scoreKey(const InstrumentPart& part, const SongNode& song);
    int scoreTransposition(const InstrumentPart& part, const SongNode& song);
    ScoreClef scoreClef(const ScoreSettings& settings, const InstrumentPart& part,
                        const SongNode& song);
    bool isConcertPitchShown(const InstrumentPart& part, const SongNode& song);
    bool isScorePlaying(const InstrumentPart& part, const SongNode& song) const;
    // The unmuted notes with the score's dynamics (none for drum kits).
    std::vector<PartNote> playbackNotes(const InstrumentPart& part, const SongNode& song,
                                        const std::optional<std::vector<PartNote>>& notes = {});
    MusicXMLExport::Score musicXMLScore(const InstrumentPart& part, const SongNode& song);

  private:
    bool concertPitch() const;
    std::optional<ScoreInstrument> instrument(const ScoreSettings& settings,
                                              const InstrumentPart& part) const;
    // 60 less the settings' transposition for a grand staff, else none.
    std::optional<int> split(const ScoreSettings& settings, const InstrumentPart& part,
                             const SongNode& song);
    ScoreReading read(const std::vector<PartNote>& notes, const ScoreSettings& settings,
                      ScoreDetail detail, const InstrumentPart& part, const SongNode& song);
    // Both caches forget the part, so the next read goes to the file.
    void forget(const InstrumentPart& part);

    PartsModel& parts_;
};

}  // namespace cadrillo
