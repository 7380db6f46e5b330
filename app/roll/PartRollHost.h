#pragma once

// The roll's host for an instrument part of a song: every answer and change goes to the
// parts model, keyed by the part and its song, so every roll, score and step-input view of
// the part shares its notes, selection, cursor and history. The host keeps copies of the
// lists it hands out by reference, taken again whenever the parts model changes, and
// announces only the changes of its own part. Main thread only.

#include <QPointer>

#include <optional>
#include <vector>

#include "app/parts/PartSettings.h"
#include "app/parts/PartsModel.h"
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

    const std::vector<PartNote>& notes() const override { return seen_.notes; }
    double partLength() const override;
    TimeSignature timeSignature() const override { return song_.meta.timeSignature; }
    std::optional<std::string> songKey() const override { return song_.meta.key; }
    NoteSelection selection() const override;
    void setSelection(const NoteSelection& selection) override;
    double cursor() const override;
    void setCursor(double position) override;
    double position() const override;
    PartNote defaultNote() const override;
    void setDefaultNote(const PartNote& note) override;
    std::optional<NoteClip> clipboard() const override;
    void setClipboard(const std::optional<NoteClip>& clip) override;
    void commitEdit(const NoteEdit& edit, const std::string& name) override;
    bool canUndo() const override;
    bool canRedo() const override;
    std::optional<std::string> undoName() const override;
    std::optional<std::string> redoName() const override;
    void undo() override;
    void redo() override;
    const std::optional<std::vector<HistoryName>>& historyNames() const override {
        return seen_.history;
    }
    void goToHistoryEntry(std::int64_t position) override;
    std::optional<double> playPosition() const override;
    bool isPlaying() const override;
    void togglePlay() override;
    void returnToStart() override;
    // At velocity 100, let go a quarter second later on the app clock.
    void previewNote(std::uint8_t pitch) override;
    void keyDown(std::uint8_t pitch, std::uint8_t velocity) override;
    void keyUp(std::uint8_t pitch) override;
    bool isSongPart() const override { return true; }
    std::optional<QuantizeSettings> quantizeSettings() const override;
    std::optional<GateTime> gateTime() const override;
    std::optional<PartExpression> expression() const override;
    const std::vector<ControllerEvent>& controllers() const override { return seen_.controllers; }
    void quantize(const std::optional<QuantizeSettings>& settings) override;
    void applyGateTime(const std::optional<GateTime>& gate) override;
    void applyExpression(const std::optional<PartExpression>& expression) override;
    void commitControllers(const std::vector<ControllerEvent>& events,
                           const std::optional<std::vector<PartNote>>& notes,
                           const std::string& name) override;

  private:
    // What the parts model answered for this part when it last changed.
    struct Seen {
        std::vector<PartNote> notes;
        std::vector<ControllerEvent> controllers;
        NoteSelection selection;
        double cursor = 0;
        PartNote defaultNote;
        std::optional<NoteClip> clipboard;
        std::optional<std::vector<HistoryName>> history;
        bool canUndo = false;
        bool canRedo = false;
        bool playing = false;
        PartSettings::Timing timing;
        std::optional<PartExpression> expression;
    };

    Seen look() const;
    // Takes the parts model's answers again and announces those that changed.
    void refresh();

    PartsModel& parts_;
    InstrumentPart part_;
    SongNode song_;
    Seen seen_;
    bool refreshing_ = false;
};

}  // namespace cadrillo
