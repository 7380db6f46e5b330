#pragma once

// The roll's host for an instrument part of a song: every answer and change goes to the
// parts model, keyed by the part and its song, so every roll, score and step-input view of
// the part shares its notes, selection, cursor and history. Its companions answer for the
// history, the playing and the part settings. The host listens to its own part's signals
// only, keeps copies of the lists it hands out by reference, taken again when their
// concern changes, and passes each change on. Main thread only.

#include <QPointer>

#include <memory>
#include <optional>
#include <vector>

#include "app/parts/PartSettings.h"
#include "app/parts/PartsModel.h"
#include "app/roll/PartRollHistory.h"
#include "app/roll/PartRollSettings.h"
#include "app/roll/PartRollTransport.h"
#include "app/roll/RollHost.h"
#include "core/library/SongNode.h"
#include "core/model/InstrumentPart.h"

namespace cadrillo {

class PartRollHost : public RollHost {
    Q_OBJECT

  public:
    PartRollHost(PartsModel& parts, InstrumentPart part, SongNode song, QObject* parent = nullptr);

    PartsModel& parts() const { return parts_; }
    const InstrumentPart& part() const { return part_; }
    const SongNode& song() const { return song_; }
    // Called each time the view is given its part and song: the song is replaced only when
    // its record or folder differ, not for its file lists or checklist.
    void update(const InstrumentPart& part, const SongNode& song);

    const std::vector<PartNote>& notes() const override { return notes_; }
    QuarterNotes partLength() const override;
    TimeSignature timeSignature() const override { return song_.meta.timeSignature; }
    std::optional<std::string> songKey() const override { return song_.meta.key; }
    const NoteSelection& selection() const override { return selection_; }
    void setSelection(const NoteSelection& selection) override;
    QuarterNotes cursor() const override;
    void setCursor(QuarterNotes position) override;
    QuarterNotes position() const override;
    PartNote defaultNote() const override;
    void setDefaultNote(const PartNote& note) override;
    std::optional<NoteClip> clipboard() const override;
    void setClipboard(const std::optional<NoteClip>& clip) override;
    void commitEdit(NoteEdit edit, const std::string& name) override;
    RollHistory& history() const override { return *history_; }
    RollTransport& transport() const override { return *transport_; }
    RollPartSettings& partSettings() const override { return *settings_; }

    // The lists the companions hand out by reference, as the host last took them.
    const std::vector<ControllerEvent>& controllers() const { return controllers_; }
    const std::optional<std::vector<RollHistory::HistoryName>>& historyNames() const {
        return historyNames_;
    }

  private:
    // Takes the lists of a concern again and announces it.
    void takeNotes();
    void takeSelection();
    void takeHistory();
    void takePlaying();
    // The material was replaced: every list taken again, every concern announced.
    void takeAll();
    static std::optional<std::vector<RollHistory::HistoryName>> names(
        const PartsModel::History* history);

    PartsModel& parts_;
    InstrumentPart part_;
    SongNode song_;
    // The lists handed out by reference, as last taken.
    std::vector<PartNote> notes_;
    // Only indices of the notes the model holds, so taken again with them too.
    NoteSelection selection_;
    std::vector<ControllerEvent> controllers_;
    std::optional<std::vector<RollHistory::HistoryName>> historyNames_;
    // The model's playing concerns every part; only this part's starting or stopping is news.
    bool playing_ = false;
    const std::unique_ptr<PartRollHistory> history_;
    const std::unique_ptr<PartRollTransport> transport_;
    const std::unique_ptr<PartRollSettings> settings_;
};

}  // namespace cadrillo
